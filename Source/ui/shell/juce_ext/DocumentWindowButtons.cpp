/*
 * Paints the title-bar buttons of two looks. Both take their background and the placing of the
 * shape from LookAndFeelRules and pick the normal or toggled path from the toggle state on each
 * paint. They differ in hovering: the first swaps its two colours, the second lays a hover colour
 * under an unchanged shape.
 */
#include "Source/ui/shell/juce_ext/DocumentWindowButtons.h"

#include "Source/ui/shell/juce_ext/LookAndFeelRules.h"

namespace
{
// 153 of 255, or 60% opaque. withAlpha replaces a colour's own alpha rather than multiplying it.
constexpr juce::uint8 dimmedAlpha = 0x99;
}

RigvaleLookAndFeelDocumentWindowButton::RigvaleLookAndFeelDocumentWindowButton(const juce::String& name, juce::Colour c,
                                                                               const juce::Path& normal, const juce::Path& toggled)
    : juce::Button(name), colour(c), normalShape(normal), toggledShape(toggled)
{
}

void RigvaleLookAndFeelDocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Colour background = LookAndFeelRules::windowButtonBackground(*this);
    g.fillAll(background);
    g.setColour((!isEnabled() || down) ? colour.withAlpha(dimmedAlpha) : colour);
    if (highlighted)
    {
        // Fills with the colour set just above, so dimming carries over to the hovered button; the
        // background colour must be set after this fill, ready for the shape.
        g.fillAll();
        g.setColour(background);
    }
    LookAndFeelRules::fillWindowButtonShape(g, *this, getToggleState() ? toggledShape : normalShape);
}

ActivationComponentsLookAndFeelImplDocumentWindowButton::ActivationComponentsLookAndFeelImplDocumentWindowButton(
    const juce::String& name, juce::Colour shape, juce::Colour hover, const juce::Path& normal, const juce::Path& toggled)
    : juce::Button(name), shapeColour(shape), hoverColour(hover), normalShape(normal), toggledShape(toggled)
{
}

void ActivationComponentsLookAndFeelImplDocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    g.fillAll(LookAndFeelRules::windowButtonBackground(*this));
    // Painted over the background fill, which shows through when the hover colour is dimmed.
    if (highlighted)
        g.fillAll((!isEnabled() || down) ? hoverColour.withAlpha(dimmedAlpha) : hoverColour);
    g.setColour(shapeColour);
    LookAndFeelRules::fillWindowButtonShape(g, *this, getToggleState() ? toggledShape : normalShape);
}
