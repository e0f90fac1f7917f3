#pragma once

// The tuner page of the main area: the detected note, a deviation meter, a mute button, the
// calibration frequency box and the sensitivity knob. The page binds no host parameter: its three
// settings are session metadata that the processor hands to the tuner unit, and the note and the
// needle are read from the unit on every refresh. Two layouts like the post equaliser's.

#include "Source/effects/GuitarTuner.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/VectorSimpleTunerMeter.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class TunerComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int knobFrames = 129;

    /** The page of the processor, reading the processor's tuner unit (neither owned). */
    TunerComponent(Ostrum::juce_ext::AudioApplication& processor, Ostrum::GuitarTuner& tuner);
    ~TunerComponent() override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;

    /** The frequency box's Return: a complete number is clamped into the calibration range,
        stored as "TunerFrequency" and the focus given away; in every case the box then shows the
        frequency in use. */
    void commitFrequencyText();

    VectorSimpleTunerMeter& getMeter() { return meter; }
    AutoResizableLabel& getNoteLabel() { return noteLabel; }
    juce::TextEditor& getFrequencyBox() { return frequencyBox; }
    juce::DrawableButton& getMuteButton() { return muteButton; }
    FilmStripKnob& getSensitivityKnob() { return *sensitivityKnob; }

    /** Written by the main editor before it re-lays the page out (see PostEqComponent). */
    bool compactLayout = false;

private:
    /** The calibration the unit uses now, whole hertz. */
    int calibrationInUse() const;
    void restoreFrequencyText(juce::NotificationType notification);

    Ostrum::GuitarTuner& tuner;
    VectorSimpleTunerMeter meter;
    AutoResizableLabel noteLabel;
    juce::TextEditor frequencyBox;
    juce::DrawableButton muteButton;
    std::unique_ptr<FilmStripKnob> sensitivityKnob;
};
