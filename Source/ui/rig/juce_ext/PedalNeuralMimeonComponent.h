#pragma once

// The face of one capture stomp slot: a pedal that plays a trace of a real pedal, with the usual
// footswitch, LED and knobs, and the name of the slot's trace. A click on the name opens the
// trace browser on the slot's tab with the slot's trace selected; a right-click offers "Remove
// Trace", which empties the slot as one undoable step after a confirmation. The face holds no
// trace: the slot's trace lives in the current program's metadata and in the processor.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/rig/juce_ext/PedalView.h"

#include <array>

class PedalNeuralMimeonComponent : public PedalView
{
public:
    /** One slot's host parameters and trace key. */
    struct Slot
    {
        int status, gain, volume, tone1, tone2, tone3;
        const char* traceKey;
        int browserTab;
    };
    static const Slot& slotOf(int slotIndex);

    static constexpr const char* emptyName = "<Empty>";
    enum MenuItem
    {
        removeTraceItem = 1
    };

    /** host is the main editor and the processor as the face asks them; null: no editor, and a
        click on the trace name does nothing. */
    PedalNeuralMimeonComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost* host, int slotIndex,
                               const juce::String& name);
    ~PedalNeuralMimeonComponent() override;

    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;

    /** The menu of a right-click on the trace name. */
    juce::PopupMenu makeTraceMenu() const;

    /** The menu's answer: "Remove Trace" asks before it empties the slot. */
    void traceMenuChosen(int result);

    /** The menu's item height at the face's current size. */
    int menuItemHeight() const;

    juce::TextButton& getTraceNameButton() noexcept { return traceName; }
    int getSlotIndex() const noexcept { return slotIndex; }

private:
    bool slotHoldsTrace() const;
    void removeTrace();

    RigvaleBrowsers::BrowserHost* const host;
    const int slotIndex;
    const Slot& slot;
    juce::Image picture;
    juce::TextButton traceName;
};
