/*
 * Dresses individual buttons by passing the toolkit's paint callbacks on to the shared
 * LookAndFeelRules functions, with the font, colours and factors of each look filled in. The
 * alternative text looks share one base, whose drawButtonText asks the virtual textFont for the
 * font, so a subclass supplies nothing but that. The toggle look paints by itself:
 * drawToggleButton calls drawTickBox and then writes the text, and
 * changeToggleButtonWidthToFitText repeats its gaps, so the two must change together.
 */
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"

#include "Source/ui/shell/juce_ext/LookAndFeelRules.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace Rules = LookAndFeelRules;

namespace
{
juce::Font faceAt(juce::Typeface::Ptr face, float height) { return juce::Font(face).withHeight(height); }
// A button 50 high gets text 20 high; at 20 the factor gives 8 and the floor lifts it to 14, which
// holds up to a height of 35.
float height40(int buttonHeight) { return std::max(0.4f * static_cast<float>(buttonHeight), 14.0f); }
} // namespace

RigvaleBoldTextButtonLookAndFeel::RigvaleBoldTextButtonLookAndFeel()
{
    RigvaleLookAndFeel::getInstance();
    // Doubles as the text colour while the button is hovered, since drawButtonText reads this id.
    setColour(juce::TextButton::buttonColourId, RigvalePalette::white);
    setColour(juce::TextButton::buttonOnColourId, RigvalePalette::white);
    setColour(juce::ComboBox::outlineColourId, RigvalePalette::grey);
    setColour(juce::TextButton::textColourOnId, RigvalePalette::black);
    setColour(juce::TextButton::textColourOffId, RigvalePalette::black);
}

void RigvaleBoldTextButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                                            bool down)
{
    Rules::drawPillBackground(g, button, highlighted, down, 0.5f);
}

void RigvaleBoldTextButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const juce::Colour colour =
        (highlighted && !down) ? button.findColour(juce::TextButton::buttonColourId) : Rules::toggleStateTextColour(button, 0.5f);
    // No floor of 14 here, so a button 20 high gets text 8 high.
    Rules::drawButtonText(g, button, faceAt(RigvaleLookAndFeel::getBoldTypeface(), 0.4f * static_cast<float>(button.getHeight())), colour,
                          1.0f);
}

RigvaleAlternativeTextButtonLookAndFeel::RigvaleAlternativeTextButtonLookAndFeel()
{
    RigvaleLookAndFeel::getInstance();
    setColour(juce::TextButton::buttonColourId, RigvalePalette::black);
}

void RigvaleAlternativeTextButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                                                   bool highlighted, bool down)
{
    Rules::drawAlternativeBackground(g, button, colour, highlighted, down);
}

void RigvaleAlternativeTextButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    Rules::drawButtonText(g, button, textFont(button.getHeight()), Rules::toggleStateTextColour(button, 0.2f), 1.0f);
}

juce::Font RigvaleAltTextButtonLookAndFeel::textFont(int h) const { return faceAt(RigvaleLookAndFeel::getRegularTypeface(), height40(h)); }

juce::Font RigvaleBoldAltTextButtonLookAndFeel::textFont(int h) const { return faceAt(RigvaleLookAndFeel::getBoldTypeface(), height40(h)); }

juce::Font RigvaleAltLargeTextButtonLookAndFeel::textFont(int h) const
{
    return faceAt(RigvaleLookAndFeel::getRegularTypeface(), 0.75f * static_cast<float>(h));
}

void RigvaleAltToggleButtonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const int w = button.getWidth(), h = button.getHeight();
    const float side = static_cast<float>(h);
    drawTickBox(g, button, 4.0f, 0.0f, side, side, button.getToggleState(), button.isEnabled(), highlighted, down);
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(side);
    // setOpacity replaces the alpha of the current colour, so it has to follow setColour. It dims
    // the text alone, as the tick box is already drawn and ignores the enabled flag.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    // At 120 by 20 the box spans 4 to 24, the text starts at 30 and gets 88, which leaves 2 at the
    // right. A button too narrow for text ends at 0 instead of a negative width.
    const int textWidth = std::max(std::max(w - h - 10, 0) - 2, 0);
    g.drawFittedText(button.getButtonText(), h + 10, 0, textWidth, h, juce::Justification::centredLeft, 1);
}

void RigvaleAltToggleButtonLookAndFeel::changeToggleButtonWidthToFitText(juce::ToggleButton& button)
{
    const int h = button.getHeight();
    const float textWidth = juce::Font(static_cast<float>(h)).getStringWidthFloat(button.getButtonText());
    // Text 50.3 wide on a height of 20 gives 20 + 51 + 14 = 85, of which drawToggleButton leaves
    // 85 - 32 = 53 for the text.
    button.setSize(h + static_cast<int>(std::ceil(textWidth)) + 14, h);
}

void RigvaleAltToggleButtonLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& button, float x, float y, float w, float h,
                                                    bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> box(x, y, w, h);
    g.setColour(button.findColour(juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    if (!ticked)
        return;
    const juce::Path tick = getTickShape(0.75f);
    g.setColour(button.findColour(juce::ToggleButton::tickColourId));
    // For a box of 20 the margin is 3 on each side, so the tick fills 14 by 14. It is stretched to
    // that area, so the height given to getTickShape does not affect the result.
    g.fillPath(tick, tick.getTransformToScaleToFit(box.reduced(0.15f * w, 0.15f * h), false));
}
