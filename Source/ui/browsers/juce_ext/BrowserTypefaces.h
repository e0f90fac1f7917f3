#pragma once

#include <juce_graphics/juce_graphics.h>

namespace RigvaleBrowsers::BrowserTypefaces
{
/** The product's embedded Inter faces, made once per process on first use. */
juce::Typeface::Ptr regular();
juce::Typeface::Ptr bold();
juce::Typeface::Ptr italic();
} // namespace RigvaleBrowsers::BrowserTypefaces
