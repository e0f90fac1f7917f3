/*
 * Draws a toggle button from an image of two frames stacked vertically. The toggle state and the
 * mode together choose the frame, which is stretched to the button's bounds.
 */
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"

FilmStripToggleButton::FilmStripToggleButton(const juce::Image& newStrip, uint8_t newMode, const juce::String& name)
    : MidiAwareButton<juce::ToggleButton>(name), mode(newMode)
{
    takeStrip(newStrip);
}

FilmStripToggleButton::~FilmStripToggleButton() = default;

void FilmStripToggleButton::setFilmStrip(const juce::Image& newStrip)
{
    // From here on the upper frame is the on state, whatever mode the constructor was given.
    mode = 1;
    takeStrip(newStrip);
    repaint();
}

void FilmStripToggleButton::takeStrip(const juce::Image& newStrip)
{
    strip = newStrip;
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / 2;
    setSize(frameWidth, frameHeight);
}

int FilmStripToggleButton::getFrameIndex() const
{
    const int on = getToggleState() ? 1 : 0;
    // Mode 0 has the on state in the lower frame; other values have it in the upper one.
    return mode == 0 ? on : 1 - on;
}

void FilmStripToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (!strip.isValid() || frameHeight < 1)
        return;
    g.drawImage(strip, 0, 0, getWidth(), getHeight(), 0, getFrameIndex() * frameHeight, frameWidth, frameHeight);
}
