#pragma once

// The footer's mini tuner: a film-strip toggle that, while active, shows the detected note in the
// display face and a flat / in-tune / sharp bar over its face. It advances the tuner unit's
// needle like the tuner page (the footer keeps it inactive while that page shows).

#include "Source/effects/GuitarTuner.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/MiniTunerButton.h"

class TunerDisplayButton : public MiniTunerButton
{
public:
    /** The strip follows the theme at construction and is kept afterwards. */
    TunerDisplayButton(Ostrum::GuitarTuner& tuner, bool active);
    ~TunerDisplayButton() override;

    void setTunerActive(bool active) override;

    /** One display update while active: the note, one smoothing step, the note's colour and a
        repaint. Inactive: nothing. */
    void updateNoteDisplay() override;

    /** The bar drawn for a smoothed position, in the button's coordinates, and its colour. */
    juce::Rectangle<float> barArea(double position) const;
    static juce::Colour barColour(double position, bool dark);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    AutoResizableLabel& getNoteLabel() { return noteLabel; }
    double getSmoothedPosition() const noexcept { return smoothed; }

private:
    Ostrum::GuitarTuner& tuner;
    double smoothed = 0.5;
    AutoResizableLabel noteLabel;
};
