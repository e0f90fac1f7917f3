/*
 * Copies the embedded seven-segment font into a custom typeface and adds a sharp sign built from
 * rectangles. The sign's measures come from the font's own "8" and "-", so it follows the font if
 * that is replaced.
 */
#include "Source/ui/rig/juce_ext/SevenSegmentTypeface.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

namespace
{
/** The character ranges the embedded font has (space to "!", "-" ".", digits and ":", letters,
    "_", the degree sign). */
struct Range
{
    juce::juce_wchar first;
    int count;
};
// Each pair is a first code point and a count, so 0x30 with 11 reaches 0x3a, the colon. "#" (0x23)
// lies in none of them, so the glyph added later does not clash.
constexpr Range copiedRanges[] = { { 0x20, 2 }, { 0x2d, 2 }, { 0x30, 11 }, { 0x41, 26 }, { 0x5f, 1 }, { 0x61, 26 }, { 0xb0, 1 } };

juce::Rectangle<float> outlineBounds(juce::Typeface& face, juce::juce_wchar c, float* advance = nullptr)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    // Without a glyph the bounds are empty and the advance keeps the caller's value.
    if (glyphs.isEmpty())
        return {};
    // The offsets hold the start of each glyph and then the end of the last, so for one character
    // the second entry is its advance.
    if (advance != nullptr && offsets.size() > 1)
        *advance = offsets[1];
    juce::Path outline;
    face.getOutlineForGlyph(glyphs.getFirst(), outline);
    return outline.getBounds();
}
} // namespace

SharpGlyph sevenSegmentSharpSign(juce::Typeface& segments)
{
    float digitAdvance = 0.0f;
    const juce::Rectangle<float> digit = outlineBounds(segments, '8', &digitAdvance);
    const float thickness = outlineBounds(segments, '-').getHeight();
    // A narrow cell (a note name must fit the tuners' displays) in the upper part of a digit's.
    constexpr float share = 0.6f;
    // The left bearing shrinks with the width and the advance, which keeps the spacing in
    // proportion.
    const float left = digit.getX() * share, width = digit.getWidth() * share;
    const float top = digit.getY(), height = 0.55f * digit.getHeight();
    SharpGlyph sharp;
    // For an "8" at x 0, 0.5 wide, reaching from -1 to 0, the uprights stand at x 0.09 and 0.21
    // and run from -1 down to -0.45. The bars overlap, and the path's default non-zero winding
    // keeps the crossings filled.
    for (const float x : { left + 0.3f * width, left + 0.7f * width })
        sharp.outline.addRectangle(x - thickness / 2.0f, top, thickness, height);
    for (const float y : { top + height / 3.0f, top + 2.0f * height / 3.0f })
        sharp.outline.addRectangle(left, y - thickness / 2.0f, width, thickness);
    sharp.advance = digitAdvance * share;
    return sharp;
}

juce::Typeface::Ptr makeSevenSegmentTypeface()
{
    const RigvaleFonts::EmbeddedFont font = RigvaleFonts::sevenSegment();
    const juce::Typeface::Ptr segments = juce::Typeface::createSystemTypefaceFor(font.data, font.size);
    auto* face = new juce::CustomTypeface();
    // The reference-counted pointer takes ownership at once; face is only used to fill the
    // typeface.
    const juce::Typeface::Ptr result(face);
    face->setCharacteristics(segments->getName(), segments->getStyle(), segments->getAscent(), ' ');
    for (const Range& range : copiedRanges)
        face->addGlyphsFromOtherTypeface(*segments, range.first, range.count);
    const SharpGlyph sharp = sevenSegmentSharpSign(*segments);
    face->addGlyph('#', sharp.outline, sharp.advance);
    return result;
}
