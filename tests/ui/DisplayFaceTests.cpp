// The tuners' seven-segment face and where it is drawn: the sharp sign the embedded font lacks,
// note names that fit the tuner page's display, the mini tuner's note kept clear of its bar, and
// calibration digits that fit their box.
#include "Source/ui/rig/juce_ext/TunerComponent.h"
#include "Source/ui/rig/juce_ext/TunerDisplayButton.h"
#include "Source/ui/rig/juce_ext/TunerReadout.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
juce::Rectangle<float> glyphBounds(juce::Typeface& face, const juce::String& text, int which)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(text, glyphs, offsets);
    if (which >= glyphs.size())
        return {};
    juce::Path outline;
    face.getOutlineForGlyph(glyphs[which], outline);
    return outline.getBounds();
}

/** Pixels of the picture's area brighter than half way (the white note on the black display). */
int inkIn(const juce::Image& picture, juce::Rectangle<int> area)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (picture.getPixelAt(x, y).getBrightness() > 0.5f)
                ++ink;
    return ink;
}
} // namespace

TEST(DisplayFace, TheSharpSignIsDrawnInTheUpperPartOfANarrowCell)
{
    const juce::Typeface::Ptr face = getDisplayTypeface();
    const juce::Rectangle<float> digit = glyphBounds(*face, "8", 0);
    const juce::Rectangle<float> sharp = glyphBounds(*face, "A#", 1);
    ASSERT_FALSE(digit.isEmpty());
    ASSERT_FALSE(sharp.isEmpty()) << "the font has a sharp sign";
    EXPECT_NEAR(sharp.getY(), digit.getY(), 1e-3);
    // Not a full-height box standing in for a missing glyph.
    EXPECT_NEAR(sharp.getHeight(), 0.55f * digit.getHeight(), 1e-3);
    EXPECT_LT(sharp.getWidth(), 0.7f * digit.getWidth());
    // The rest of the face is the embedded font's.
    EXPECT_FALSE(glyphBounds(*face, "G", 0).isEmpty());
    EXPECT_FALSE(glyphBounds(*face, "-", 0).isEmpty());
}

TEST(DisplayFace, EveryNoteNameFitsTheTunerPagesDisplay)
{
    UiHarness::FakeRigProcessor processor;
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
    TunerComponent page(processor, tuner);
    AutoResizableLabel& note = page.getNoteLabel();
    const juce::Rectangle<int> upperRight(note.getWidth() * 5 / 6, 0, note.getWidth() / 6, note.getHeight() / 2);
    const auto inkOf = [&](const juce::String& name) {
        note.setText(name, juce::dontSendNotification);
        return inkIn(UiHarness::snapshot(note), upperRight);
    };
    for (int i = 0; i < 12; ++i)
    {
        const juce::String name = tunerNoteName(i);
        if (!name.endsWithChar('#'))
            continue;
        // The sign stands beside the letter at the top right (a name cut short to fit would lose
        // it and end in a dot at the bottom).
        EXPECT_GT(inkOf(name), inkOf(name.dropLastCharacters(1)) + 20) << name;
    }
}

TEST(DisplayFace, TheMiniTunersNoteStaysClearOfItsBar)
{
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
    TunerDisplayButton button(tuner, true);
    for (const auto size : { juce::Point<int>(100, 50), juce::Point<int>(90, 60), juce::Point<int>(113, 75), juce::Point<int>(68, 45) })
    {
        SCOPED_TRACE(size.toString());
        button.setSize(size.x, size.y);
        const juce::Rectangle<int> note = button.getNoteLabel().getBounds();
        for (const double position : { 0.2, 0.5, 0.8 })
            EXPECT_LE(static_cast<float>(note.getBottom()), button.barArea(position).getY()) << position;
        const float e = 0.74f * static_cast<float>(size.x), c = 0.74f * static_cast<float>(size.y);
        const juce::Rectangle<float> box((static_cast<float>(size.x) - e) / 2.0f, (static_cast<float>(size.y) - c) / 2.0f, e, c);
        EXPECT_TRUE(box.contains(note.toFloat())) << note.toString();
        EXPECT_GT(note.getHeight(), c / 2.0f);
    }
}

TEST(DisplayFace, TheCalibrationDigitsFitTheirBox)
{
    UiHarness::FakeRigProcessor processor;
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
    TunerComponent page(processor, tuner);
    for (const bool compact : { false, true })
    {
        page.compactLayout = compact;
        page.setSize(980, compact ? 318 : 637);
        page.layoutComponents();
        juce::TextEditor& box = page.getFrequencyBox();
        EXPECT_LE(box.getFont().getStringWidthFloat("888"), static_cast<float>(box.getWidth() - box.getBorder().getLeftAndRight()));
        EXPECT_GT(box.getFont().getHeight(), 0.5f * static_cast<float>(box.getHeight())) << "not shrunk further than it must";
    }
}
