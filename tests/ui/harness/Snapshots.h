#pragma once

// Pictures of components, painted off screen (no display needed): what a view looks like at a
// scale, a pixel of it, and the picture written as a PNG file for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiHarness
{

/** The component and its children painted at the scale (1.25 is the editor's largest size), the
    picture's pixels being the component's size times the scale. */
juce::Image snapshot(juce::Component& component, float scale = 1.0f);

/** The colour of a picture at a point given in the component's own coordinates. */
juce::Colour pixelAt(const juce::Image& picture, juce::Point<int> componentPoint, float scale = 1.0f);

/** Writes the picture as a PNG file (its folder is made when missing); false when it cannot. */
bool writePng(const juce::Image& picture, const juce::File& file);

/** Where tests put the pictures they write: $RIGVALE_SNAPSHOT_DIR when set, else a folder below
    the system's temporary folder. */
juce::File snapshotFolder();

} // namespace UiHarness
