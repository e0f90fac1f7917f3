#pragma once

// The editor's view of the processor over the stand-in processor: levels, the peak hold, the
// tuner's two switches and the capture preview are plain values a test sets, and what the editor
// asks of the trace slots and the settings is logged.

#include "tests/ui/harness/FakeRigProcessor.h"

#include "Source/ui/shell/juce_ext/RigEditorHost.h"

#include <array>

namespace UiHarness
{

class FakeEditorHost : public RigEditorHost
{
public:
    /** Seeds the session values the processor seeds and the editor relies on (scale 0.93, input
        level 0 dB, no locks, no locked routing, mini tuner and tuner mute off). */
    explicit FakeEditorHost(FakeRigProcessor& p);

    Ostrum::juce_ext::AudioApplication& getApplication() override { return processor; }
    EditorStateValues& getEditorStateValues() override { return values; }
    float getInputLevel(int channel) const override { return inputLevels[static_cast<size_t>(channel & 1)]; }
    float getOutputLevel(int channel) const override { return outputLevels[static_cast<size_t>(channel & 1)]; }
    float getInputPeakHold() const override { return peakHold; }
    void clearInputPeakHold() override { peakHold = 0.0f; }
    float getTunerParameter(int index) const override { return tuner[static_cast<size_t>(index & 1)]; }
    void setTunerParameter(int index, float value) override { tuner[static_cast<size_t>(index & 1)] = value; }
    bool isCapturePreviewOn() const override { return capturePreview; }
    void clearCapturePreview() override { capturePreview = false; }
    void loadTraceIntoSlot(const Ostrum::String& bank, const Ostrum::String& trace, int slot) override;
    Ostrum::String getAmpTraceUuid() const override { return ampTraceUuid; }
    bool isPackUnusable(const Ostrum::String& packName) const override;
    bool isAmpTraceAlertBypassed() const override { return alertBypassed; }
    void bypassAmpTraceAlert() override { alertBypassed = true; }
    bool syncEditorPageIndex() override;
    int getEditorPageIndex() const override { return pageIndex; }

    FakeRigProcessor& processor;
    EditorStateValues values;
    std::array<float, 2> inputLevels{}, outputLevels{}, tuner{};
    float peakHold = 0.0f;
    bool capturePreview = false;
    bool alertBypassed = false;
    Ostrum::String ampTraceUuid;
    juce::StringArray usablePacks;  // packs that are installed and loadable
    juce::StringArray loadedTraces; // "bank/trace@slot"
    int pageIndex = 1;
};

} // namespace UiHarness
