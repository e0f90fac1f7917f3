#pragma once

// Placing a child of the shell's views by its centre: the child gets a design size (its size
// before the first placement, times a scale) and its centre goes to a design point, both scaled
// by the view's resize helper.

#include "framework/application/juce_ext/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace DesignPlacement
{

/** The child's design size becomes width x height and its centre the design point. */
void centreSized(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre, int width, int height);

/** The child's design size becomes its natural size (its size the first time it is placed here)
    times scale, truncated, and its centre the design point. */
void centreScaled(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre, float scale = 1.0f);

/** The child keeps its size; its centre goes to the design point scaled. */
void centreMoved(Ostrum::juce_ext::ComponentResizeHelper& helper, juce::Component& child, juce::Point<int> centre);

} // namespace DesignPlacement
