#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button of the product look: the window's widget background, the shape in the
    button colour (0x99 alpha while disabled or down); hovered, the button filled in that colour
    with the shape cut in the background. Named "close", "minimise" or "maximise". */
class RigvaleLookAndFeelDocumentWindowButton : public juce::Button
{
public:
    RigvaleLookAndFeelDocumentWindowButton(const juce::String& name, juce::Colour colour, const juce::Path& normal,
                                           const juce::Path& toggled);

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;
};

/** A title-bar button of the dialog look: hovered, the whole button in the hover colour (0x99
    alpha while disabled or down), and the shape in the shape colour on top at full alpha. */
class ActivationComponentsLookAndFeelImplDocumentWindowButton : public juce::Button
{
public:
    ActivationComponentsLookAndFeelImplDocumentWindowButton(const juce::String& name, juce::Colour shapeColour, juce::Colour hoverColour,
                                                            const juce::Path& normal, const juce::Path& toggled);

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Colour shapeColour, hoverColour;
    juce::Path normalShape, toggledShape;
};
