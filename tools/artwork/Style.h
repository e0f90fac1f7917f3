#pragma once

// The colours of the product's pictures (see VISUAL_LANGUAGE.md): the interface palette of the
// look-and-feel, its two themes, and the finishes of the hardware (pedal enclosures, knobs,
// metal).

#include <juce_graphics/juce_graphics.h>

namespace Artwork
{

/** The fourteen colours of the editor's look-and-feel. */
namespace Palette
{
inline const juce::Colour textBlack{ 0xff000000 };
inline const juce::Colour green{ 0xff43fe65 };
inline const juce::Colour purple{ 0xff8216b1 };
inline const juce::Colour midGrey{ 0xff6b6b6b };
inline const juce::Colour panelBlack{ 0xff161616 };
inline const juce::Colour lightGrey{ 0xffdddcdc };
inline const juce::Colour white{ 0xffffffff };
inline const juce::Colour black{ 0xff000000 };
inline const juce::Colour silverGrey{ 0xffb6b6b6 };
inline const juce::Colour darkLavender{ 0xff6f657b };
inline const juce::Colour darkGrey{ 0xff2f2f2f };
inline const juce::Colour grey{ 0xff959595 };
inline const juce::Colour lilac{ 0xffc78bd5 };
inline const juce::Colour lavender{ 0xffaf9dc4 };
} // namespace Palette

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
