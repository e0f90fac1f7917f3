#pragma once

#include "Source/ui/shell/juce_ext/ConfigurableControl.h"

#include "framework/application/MidiBinding.h"
#include "framework/core/Variant.h"

#include <cstdint>

/** What a control learns a MIDI message for: a host parameter index or a global action
    (Ostrum::GlobalMidiAction), the range the message sweeps, the target's data and whether the
    message is a tap. */
struct MidiLearnTarget
{
    int32_t index = -1;
    float min = 0.0f;
    float max = 1.0f;
    Ostrum::Variant data;
    bool tap = false;
};

/** The MIDI-learn side of a control: its menu offers "MIDI Learn - Preset" and "MIDI Learn -
    Global" once a view has given it a target, and choosing one asks the listener (the processor)
    to arm MIDI learn in that scope. The menu opens on the right button alone. */
class MidiConfigurableControl : public ConfigurableControl
{
public:
    static constexpr const char* learnPresetText = "MIDI Learn - Preset";
    static constexpr const char* learnGlobalText = "MIDI Learn - Global";

    MidiConfigurableControl();
    ~MidiConfigurableControl() override;

    /** The first call adds a separator, the two learn items and a separator (the leading one is
        not added to an empty menu); every call stores the listener (not owned; it must outlive the control) and copies the
        target. */
    void setMidiLearnTarget(MidiLearnListener* listener, const MidiLearnTarget& target);

    const MidiLearnTarget& getMidiLearnTarget() const noexcept { return learnTarget; }
    MidiLearnListener* getMidiLearnListener() const noexcept { return learnListener; }

private:
    /** The learn item's action: the request of the scope for the stored target. A control
        without a listener or without a target (index below 0) asks nothing: learn would bind a
        controller to no parameter. */
    void requestMidiLearn(int32_t scope);

    MidiLearnTarget learnTarget;
    MidiLearnListener* learnListener = nullptr;
    bool learnItemsAdded = false;

    // The menu runs its items after it closes, possibly after the control is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE(MidiConfigurableControl)
};

/** The provider for controls that are learnt globally only (the footer's mini tuner button, the
    tap-tempo button): "MIDI Learn - Preset" disabled, nothing ticked. Built on first use, kept
    for the life of the module. */
MenuStateProvider* getGlobalOnlyMidiLearnMenuState();
