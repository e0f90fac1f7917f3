#pragma once

// The typefaces compiled into the program: the bytes of each font file as the toolkit's typeface
// loader takes them (juce::Typeface::createSystemTypefaceFor).

#include <cstddef>

namespace RigvaleFonts
{
struct EmbeddedFont
{
    const void* data;
    size_t size;
};

/** Inter Regular, Bold and Italic: the product's text. */
EmbeddedFont interRegular();
EmbeddedFont interBold();
EmbeddedFont interItalic();

/** A seven-segment display face (digits, letters, '-', '.' and ':'; no '#'): the tuners' note
    and frequency displays. */
EmbeddedFont sevenSegment();
} // namespace RigvaleFonts
