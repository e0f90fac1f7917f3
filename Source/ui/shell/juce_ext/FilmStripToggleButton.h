#pragma once

#include "Source/ui/shell/juce_ext/MidiAwareButtons.h"

#include <cstdint>

/** A footswitch, LED, toggle switch or view button drawn from a two-frame strip scaled into the
    whole button: in mode 0 the upper frame is the off state, in mode 1 the on state. Draws
    nothing without a strip. */
class FilmStripToggleButton : public MidiAwareButton<juce::ToggleButton>
{
public:
    /** A button of one frame's size. */
    FilmStripToggleButton(const juce::Image& strip, uint8_t mode, const juce::String& name);
    ~FilmStripToggleButton() override;

    /** A new strip (a theme change), shown in mode 1, the button resized to one frame. */
    void setFilmStrip(const juce::Image& strip);

    /** The frame the button shows now (0 upper, 1 lower). */
    int getFrameIndex() const;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    uint8_t mode = 0;

private:
    void takeStrip(const juce::Image& newStrip);

    juce::Image strip;
    int frameWidth = 0;
    int frameHeight = 0;
};
