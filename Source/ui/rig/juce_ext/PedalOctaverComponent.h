#pragma once

// The octaver's face: dry and wet knobs and one shift parameter with two knobs in one place, a
// continuous one and a semitone-stepped one. The semitone-mode toggle's parameter decides which
// of the two shows; both always hold the shift's position.

#include "Source/ui/rig/juce_ext/StompPedalViews.h"

class PedalOctaverComponent : public PedalView
{
public:
    // The controls in description order.
    static constexpr int dryKnob = 0, wetKnob = 1, continuousShiftKnob = 2, steppedShiftKnob = 3, semitoneToggle = 4;

    PedalOctaverComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~PedalOctaverComponent() override;

    /** The pattern's refresh; then the shift knob of the mode shows and the other hides, and the
        stepped knob's label follows the shift (unless it is being typed into), since the refresh
        moves the knob silently. */
    void refreshView() override;

    static juce::String semitoneStepText(float position) { return ::semitoneStepText(position); }
};
