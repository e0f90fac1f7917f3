#pragma once

// The display face of the tuners: the embedded seven-segment font, which has no sharp sign, with
// a "#" drawn in its own segments (bars of its segment thickness in a narrow cell beside the note), so that "A#" reads as a note and not as "A" and a box.

#include <juce_graphics/juce_graphics.h>

/** A new typeface: every glyph of the embedded seven-segment font and the sharp sign. */
juce::Typeface::Ptr makeSevenSegmentTypeface();

struct SharpGlyph
{
    juce::Path outline; // in glyph units: height 1, baseline at 0
    float advance = 0.0f;
};

/** The sharp sign of a seven-segment typeface: two upright and two level bars of its segment
    thickness (its "-"), in a cell 0.6 as wide as its "8" and the upper 55 % of its height. */
SharpGlyph sevenSegmentSharpSign(juce::Typeface& segments);
