#pragma once

#include "Source/ui/shell/juce_ext/FilmStripKnob.h"

/** A switch of N positions drawn from an N-frame strip that steps to the next position on each
    click (after the last, the first); its value is the middle of its position's share of 0..1.
    Drags and double clicks do nothing; the right button opens the MIDI-learn menu. */
class FilmStripMultiStateButton : public FilmStripKnob
{
public:
    FilmStripMultiStateButton(const juce::Image& strip, int frameCount, const juce::String& name);
    ~FilmStripMultiStateButton() override;

    /** The position a value shows (0 to N - 1). */
    static int stateOf(double value, int frameCount);

    void mouseDrag(const juce::MouseEvent&) override {}
    void mouseDoubleClick(const juce::MouseEvent&) override {}

    /** The next position, told to the listeners at once. */
    void mouseUp(const juce::MouseEvent& e) override;
};
