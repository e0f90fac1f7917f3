#pragma once

// What every capture page draws with: fixed colours (the same in both themes), labels in the
// embedded typefaces sized as fractions of their height, and icons of the resource archive
// recoloured by replacing their opaque black.

#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace CaptureStyle
{

inline const juce::Colour background{ 0xff000000 };
inline const juce::Colour panel{ 0xff2f2f2f };
inline const juce::Colour text{ 0xffffffff };
inline const juce::Colour good{ 0xff43fe65 };
inline const juce::Colour warning{ 0xffffff00 };
inline const juce::Colour error{ 0xffff0000 };
inline const juce::Colour field{ 0xff161616 };
/** The on-background of the toggle icons: the forced-dark accent colour (see-through). */
inline const juce::Colour toggleOn{ 0x00000000 };

inline constexpr float panelCorner = 10.0f;

/** A label of the design height h whose font is fontHeight at that height (bold or regular),
    with its justification and no horizontal squeezing. */
std::unique_ptr<AutoResizableLabel> makeLabel(const juce::String& name, const juce::String& text, bool bold, float fontHeight,
                                              float designHeight, juce::Justification justification = juce::Justification::centred);

/** The archive's drawing with opaque black replaced by colour; null when the archive lacks it. */
std::unique_ptr<juce::Drawable> recolouredIcon(const juce::String& entryName, juce::Colour colour);

/** An icon toggle of the capture pages: normal image in white, on image in the accent green,
    a see-through on-background, toggled by clicks, in a radio group. */
void makeIconToggle(juce::DrawableButton& button, const juce::String& iconName, int radioGroup);

/** An information button: white, and white at 70 % while the mouse is over it. */
void makeInfoButton(juce::DrawableButton& button);

/** The combo box colours of the capture pages. */
void styleComboBox(juce::ComboBox& box);

/** Fills the page black and draws the rounded panels, each given as fractions (x, y, w, h) of
    the page's size. */
void paintPanels(juce::Graphics& g, juce::Rectangle<int> page, std::initializer_list<juce::Rectangle<float>> fractions);

} // namespace CaptureStyle
