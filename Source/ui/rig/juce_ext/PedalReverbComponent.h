#pragma once

// The post reverb's face: the common pedal face with a metal toggle for the reverb's position and
// a small two-step knob that picks the algorithm. That knob is no host parameter: it writes the
// current program's "ReverbAlgorithm" (undoably), so the algorithm is kept with presets but is
// neither automated nor MIDI-learnt.

#include "Source/ui/rig/juce_ext/PedalView.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"

class PedalReverbComponent : public PedalView
{
public:
    PedalReverbComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& name);
    ~PedalReverbComponent() override;

    /** The common refresh, then the algorithm knob from the metadata: 0 for "LongPlate" (or no
        name), 1 for "Hall"; any other name leaves the knob where it is. */
    void refreshView() override;
    void layoutComponents() override;
    void sliderValueChanged(juce::Slider* slider) override;

    /** The algorithm of the knob's value ("Hall" from 0.5 up) stored as the program's metadata,
        when it is not the stored one already: a drag across one half records no undo steps that
        change nothing. */
    void algorithmKnobChanged();

    FilmStripKnob& getAlgorithmKnob() noexcept { return *algorithmKnob; }

private:
    std::unique_ptr<FilmStripKnob> algorithmKnob;
};
