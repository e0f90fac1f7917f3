#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's fourteen fixed colours (ARGB), shared by the look-and-feel and the views. */
namespace RigvalePalette
{
inline const juce::Colour textBlack{ 0xff000000 };    // light-theme text
inline const juce::Colour green{ 0xff43fe65 };        // dark-theme progress
inline const juce::Colour purple{ 0xff8216b1 };       // light-theme progress
inline const juce::Colour midGrey{ 0xff6b6b6b };      // light-theme scroll-bar thumb
inline const juce::Colour panelBlack{ 0xff161616 };   // alert windows, call-out boxes
inline const juce::Colour lightGrey{ 0xffdddcdc };    // light-theme headers, menus, selections
inline const juce::Colour white{ 0xffffffff };        // dark-theme text, button fills, tracks
inline const juce::Colour black{ 0xff000000 };        // fixed black backgrounds, button text
inline const juce::Colour silverGrey{ 0xffb6b6b6 };   // views only
inline const juce::Colour darkLavender{ 0xff6f657b }; // dark-theme highlights
inline const juce::Colour darkGrey{ 0xff2f2f2f };     // dark-theme headers, menus, selections
inline const juce::Colour grey{ 0xff959595 };         // outlines, dark-theme scroll-bar thumb
inline const juce::Colour lilac{ 0xffc78bd5 };        // slider thumbs
inline const juce::Colour lavender{ 0xffaf9dc4 };     // light-theme highlights
} // namespace RigvalePalette
