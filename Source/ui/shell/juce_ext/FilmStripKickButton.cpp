/*
 * Draws a button from an image of two equal frames stacked vertically, chosen by the pressed state
 * at each paint.
 */
#include "Source/ui/shell/juce_ext/FilmStripKickButton.h"

// The frame sizes read the strip member, which is declared first and so already set. An odd strip
// height loses its last row.
FilmStripKickButton::FilmStripKickButton(const juce::Image& newStrip, const juce::String& name)
    : MidiAwareButton<juce::Button>(name), strip(newStrip), frameWidth(strip.getWidth()), frameHeight(strip.getHeight() / 2)
{
    setSize(frameWidth, frameHeight);
}

FilmStripKickButton::~FilmStripKickButton() = default;

void FilmStripKickButton::paintButton(juce::Graphics& g, bool, bool down)
{
    if (!strip.isValid() || frameHeight < 1)
        return;
    g.drawImage(strip, 0, 0, getWidth(), getHeight(), 0, down ? frameHeight : 0, frameWidth, frameHeight);
}
