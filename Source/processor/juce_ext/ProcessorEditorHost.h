#pragma once

// The rig processor as its editor sees it (RigEditorHost), and the pages of the rig that the
// editor's factory makes. Included by the processor's own sources only.

#include "Source/processor/juce_ext/EditorBrowserHost.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/ui/shell/juce_ext/EditorPages.h"
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

class RigvaleProcessorEditorHost : public RigEditorHost
{
public:
    explicit RigvaleProcessorEditorHost(RigvaleProfilerAudioProcessor& p) : processor(p) {}

    Ostrum::juce_ext::AudioApplication& getApplication() override { return processor; }
    EditorStateValues& getEditorStateValues() override { return values; }
    float getInputLevel(int channel) const override;
    float getOutputLevel(int channel) const override;
    float getInputPeakHold() const override;
    void clearInputPeakHold() override;
    float getTunerParameter(int index) const override;
    void setTunerParameter(int index, float value) override;
    bool isCapturePreviewOn() const override;
    void clearCapturePreview() override;
    void loadTraceIntoSlot(const Ostrum::String& bank, const Ostrum::String& trace, int slot) override;
    Ostrum::String getAmpTraceUuid() const override;
    bool isPackUnusable(const Ostrum::String& packName) const override;
    bool isAmpTraceAlertBypassed() const override;
    void bypassAmpTraceAlert() override;
    bool syncEditorPageIndex() override { return processor.syncEditorPageIndex(); }
    int getEditorPageIndex() const override { return processor.getEditorPageIndex(); }

    /** The editor's pages as far as the rig has them; the others are placeholders. */
    EditorPageFactory pageFactory();

private:
    RigvaleProfilerAudioProcessor& processor;
    EditorStateValues values;
    // Made with the first editor; it keeps the browsers' memory for the next ones.
    std::unique_ptr<EditorBrowserHost> browsers;
};

/** The product's editor on the processor, its timer started (33 ms). */
juce::AudioProcessorEditor* createRigvaleEditor(RigvaleProcessorEditorHost& host);
