#pragma once

// Pictures the tests and the screenshot tool hand to views as if a user had chosen them.

#include <juce_graphics/juce_graphics.h>

namespace UiHarness
{

/** A profile picture as a user might choose one: a blue-to-green gradient with a white disc at
    the centre, of that size (400 x 300 shows the editor cutting out the centred square). */
juce::Image samplePortrait(int width = 400, int height = 300);

/** The picture written as a PNG file; false when it cannot be. */
bool writePortraitFile(const juce::Image& picture, const juce::File& file);

} // namespace UiHarness
