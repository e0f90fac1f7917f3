#pragma once

// What the rig's full-page views share: children placed by their centres on design points, and
// the page background that a compact layout (a browser sharing the main area) crops to its
// middle half.

#include "framework/application/juce_ext/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace RigPage
{

/** Sizes the child to its natural size times scale times the page's scale and puts its centre on
    the design point (x, y) scaled to the page. The natural size is the child's size the first
    time it is placed, so placing again does not shrink it further. */
void placeCentred(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> designCentre,
                  float scale = 1.0f);

/** The picture scaled to the page: all of it, or in the compact layout only the band of rows
    h / 4 .. h / 4 + h / 2 (integer divisions). A missing picture draws nothing. */
void drawBackground(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> page, bool compact);

} // namespace RigPage
