// The typefaces compiled into the program load as the faces they are named for, with outlines for
// what their users print (an OpenType face the font engine could not read would draw nothing).
#include "Source/ui/fonts/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Builds a JUCE typeface from each embedded font's bytes, checks its family and style, then maps
// sample text to glyphs and requires an outline for each character other than a space. The name
// checks catch swapped data, and the outlines catch a face that loads but draws nothing.
TEST(EmbeddedFonts, EachLoadsAsItsFaceAndDrawsWhatItsUsersPrint)
{
    using namespace RigvaleFonts;
    struct Case
    {
        const char* what;
        EmbeddedFont font;
        const char* family;
        const char* style;
        const char* printed;
    };
    const char* const text = "Rigvale MIDI Learn - Preset 2,5 dB 440 Hz +12 % Amp & Cab";
    const Case cases[] = {
        { "regular", interRegular(), "Inter", "Regular", text },
        { "bold", interBold(), "Inter", "Bold", text },
        { "italic", interItalic(), "Inter", "Italic", "Update available! Beta version" },
        { "seven segment", sevenSegment(), "DSEG7 Classic", "Regular", "0123456789-.:ABCDEFG" },
    };
    for (const Case& c : cases)
    {
        // Stops the test before a missing font's pointer and size reach the typeface loader.
        ASSERT_NE(c.font.data, nullptr) << c.what;
        const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(c.font.data, c.font.size);
        ASSERT_NE(face, nullptr) << c.what;
        EXPECT_EQ(face->getName(), c.family) << c.what;
        EXPECT_EQ(face->getStyle(), c.style) << c.what;

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const juce::String printed(c.printed);
        face->getGlyphPositions(printed, glyphs, offsets);
        // The loop below uses one index for characters and glyphs, so the counts must match, or it
        // would test the wrong glyph.
        ASSERT_EQ(glyphs.size(), printed.length()) << c.what;
        for (int i = 0; i < printed.length(); ++i)
        {
            // A space has no outline even in a sound font.
            if (printed[i] == ' ')
                continue;
            juce::Path outline;
            face->getOutlineForGlyph(glyphs[i], outline);
            EXPECT_FALSE(outline.isEmpty()) << c.what << ": nothing drawn for '" << printed.substring(i, i + 1) << "'";
        }
    }
}
