#pragma once

// The colours of the product's pictures (see VISUAL_LANGUAGE.md): the interface palette of the
// look-and-feel, its two themes, and the finishes of the hardware (pedal enclosures, knobs,
// metal).

#include "Source/ui/shell/juce_ext/RigvalePalette.h"

#include <juce_graphics/juce_graphics.h>

namespace Artwork
{

/** The fourteen colours of the editor's look-and-feel. */
namespace Palette = ::RigvalePalette;

/** One theme of the interface: what a panel, its edges, its text and its accents are drawn in. */
struct Theme
{
    bool dark;
    juce::Colour canvas;      // behind everything
    juce::Colour panel;       // raised panels
    juce::Colour panelRaised; // the top of a panel's gradient
    juce::Colour well;        // recessed areas (displays, slots)
    juce::Colour edgeLight;   // the lit upper edge of a raised surface
    juce::Colour edgeDark;    // the shadowed lower edge
    juce::Colour text;        // printed names
    juce::Colour textDim;     // secondary prints, scales
    juce::Colour accent;      // values, selections (lilac / purple)
    juce::Colour active;      // something that is on (green / purple)
    juce::Colour highlight;   // hover and selection fills

    static const Theme& darkTheme();
    static const Theme& lightTheme();
    static const Theme& of(bool dark) { return dark ? darkTheme() : lightTheme(); }
};

/** A painted or anodised metal finish of an enclosure: a base colour, how much lighter its upper
    half is, and the colour its prints are made in. */
struct Finish
{
    juce::Colour base;
    juce::Colour print;
    float sheen = 0.18f;  // lightness added at the top of the face
    bool sparkle = false; // metal-flake paint: a fine deterministic speckle
};

/** The colour of a knob's value arc on hardware and on the interface. */
inline const juce::Colour arcColour{ Palette::lilac };

/** The red of an indicator LED, lit and dark. */
inline const juce::Colour ledRed{ 0xffff2a1f };
inline const juce::Colour ledRedDark{ 0xff4a0d0b };

} // namespace Artwork
