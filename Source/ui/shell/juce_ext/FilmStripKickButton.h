#pragma once

#include "Source/ui/shell/juce_ext/MidiAwareButtons.h"

/** A momentary footswitch drawn from a two-frame strip scaled into the whole button: the lower
    frame while it is held down, the upper one otherwise. It does not toggle. */
class FilmStripKickButton : public MidiAwareButton<juce::Button>
{
public:
    /** A button of one frame's size. */
    FilmStripKickButton(const juce::Image& strip, const juce::String& name);
    ~FilmStripKickButton() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image strip;
    int frameWidth = 0;
    int frameHeight = 0;
};
