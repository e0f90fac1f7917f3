/*
 * Lets the base refresh set everything from the host parameters, then shows whichever of the two
 * shift knobs the semitone toggle selects.
 */
#include "Source/ui/rig/juce_ext/PedalOctaverComponent.h"

PedalOctaverComponent::PedalOctaverComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name)
    : PedalView(processor, name, describeStompPedal(StompPedal::octaver))
{
}

PedalOctaverComponent::~PedalOctaverComponent() = default;

void PedalOctaverComponent::refreshView()
{
    PedalView::refreshView();
    // Read after the base refresh, which sets this toggle from its parameter; read earlier, it
    // could show the previous mode's knob.
    const bool semitones = getToggle(semitoneToggle)->getToggleState();
    getControl(continuousShiftKnob).setVisible(!semitones);
    getControl(steppedShiftKnob).setVisible(semitones);
    KnobListeningValueLabel* stepped = getValueLabel(steppedShiftKnob);
    if (stepped != nullptr && !stepped->isBeingEdited())
        stepped->sliderValueChanged(getSlider(steppedShiftKnob));
}
