// The level meter's 48 steps and the band a change repaints, and the tuner meter's in-tune rule:
// the marker must overlap the centre mark, touching it is not enough.
#include "Source/ui/shell/juce_ext/VectorSimpleTunerMeter.h"
#include "Source/ui/shell/juce_ext/VectorVerticalMeter.h"
#include "tests/ui/harness/RepaintProbe.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const juce::Colour fill = juce::Colours::white, back = juce::Colours::black;

/** The rows of a painted meter that differ between two pictures: first and one past the last. */
juce::Range<int> changedRows(const juce::Image& a, const juce::Image& b)
{
    int first = -1, last = -1;
    for (int y = 0; y < a.getHeight(); ++y)
        if (a.getPixelAt(2, y) != b.getPixelAt(2, y))
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int>(first, last + 1);
}
} // namespace

TEST(VectorVerticalMeter, LevelsSnapToFortyEightSteps)
{
    struct Case
    {
        float level;
        double shown;
    };
    const Case cases[] = {
        { 0.01f, 0.0 }, { 0.011f, 1.0 / 48.0 },  { 0.5f, 0.5 },  { 0.9f, 43.0 / 48.0 },
        { 1.0f, 1.0 },  { 1.5f, 1.0 },           { -0.2f, 0.0 }, { std::numeric_limits<float>::quiet_NaN(), 0.0 },
        { 0.99f, 1.0 }, { 0.989f, 47.0 / 48.0 },
    };
    for (const Case& c : cases)
    {
        VectorVerticalMeter meter(fill, back, "meter");
        meter.setLevel(c.level);
        EXPECT_EQ(meter.getDisplayedLevel(), c.shown) << c.level;
    }
}

TEST(VectorVerticalMeter, TheBarGrowsFromTheBottomAndAChangeRepaintsItsBandOnly)
{
    VectorVerticalMeter meter(fill, back, "meter");
    meter.setBounds(0, 0, 6, 96);
    meter.setVisible(true);
    EXPECT_TRUE(meter.isOpaque());
    UiHarness::RepaintProbe& probe = UiHarness::RepaintProbe::attach(meter);

    juce::Image before = UiHarness::snapshot(meter);
    EXPECT_EQ(UiHarness::pixelAt(before, { 3, 95 }), back) << "level 0: all background";
    for (const float level : { 0.5f, 0.75f, 0.25f, 1.0f, 0.0f, 1.0f / 48.0f, 0.3f })
    {
        SCOPED_TRACE(level);
        const double old = meter.getDisplayedLevel();
        probe.clear();
        meter.setLevel(level);
        ASSERT_EQ(probe.count(), 1);
        const juce::Rectangle<int> band = probe.areas()[0];
        EXPECT_EQ(band, VectorVerticalMeter::bandBetween(meter.getDisplayedLevel(), old, 6, 96));
        EXPECT_EQ(band.getX(), 0);
        EXPECT_EQ(band.getWidth(), 6);

        // Every row that changed lies in the band, and the band is no more than a row taller.
        const juce::Image after = UiHarness::snapshot(meter);
        const juce::Range<int> changed = changedRows(before, after);
        EXPECT_LE(band.getY(), changed.getStart());
        EXPECT_GE(band.getBottom(), changed.getEnd());
        EXPECT_LE(band.getHeight(), changed.getLength() + 1);
        const int top = juce::roundToInt(96.0 * (1.0 - meter.getDisplayedLevel()));
        if (top > 0)
        {
            EXPECT_EQ(UiHarness::pixelAt(after, { 3, top - 1 }), back);
        }
        if (top < 96)
        {
            EXPECT_EQ(UiHarness::pixelAt(after, { 3, top }), fill);
        }
        before = after;
    }

    // The same step again repaints nothing.
    probe.clear();
    meter.setLevel(0.3f);
    meter.setLevel(0.29f);
    EXPECT_EQ(probe.count(), 0);

    EXPECT_FALSE(VectorVerticalMeter(juce::Colours::white, juce::Colours::black.withAlpha(0.07f), "footer").isOpaque());
}

TEST(VectorSimpleTunerMeter, InTuneOnlyWhileTheMarkerOverlapsTheCentreMark)
{
    // 200 px wide: the centre mark spans x 95..105; the plain marker is 10 px wide, the glowing
    // one 8 px (two halves of 5 overlapping by 2).
    struct Case
    {
        bool glow;
        float position;
        bool inTune;
    };
    const Case cases[] = {
        { false, 0.5f, true },     { false, 0.548f, true },  { false, 0.55f, false }, // its left edge at the mark's right edge
        { false, 0.5525f, false }, { false, 0.452f, true },  { false, 0.4475f, false }, { false, 0.0f, false },   { true, 0.5f, true },
        { true, 0.5425f, true },   { true, 0.5475f, false }, { true, 0.4575f, true },   { true, 0.4525f, false }, { true, 1.0f, false },
    };
    for (const Case& c : cases)
    {
        VectorSimpleTunerMeter meter(juce::Colour(0x80c78bd5), juce::Colour(0xff008000), juce::Colours::white, juce::Colours::white,
                                     juce::Colours::black);
        meter.setSize(200, 20);
        meter.glowMarker = c.glow;
        meter.position = c.position;
        EXPECT_EQ(meter.isMarkerInTune(), c.inTune) << c.position << (c.glow ? " glowing" : "");
    }

    // Drawn: the marker in the in-tune colour at 0.5, in its own colour elsewhere.
    VectorSimpleTunerMeter meter(juce::Colour(0xffc78bd5), juce::Colour(0xff008000), juce::Colours::white, juce::Colours::white,
                                 juce::Colours::black);
    meter.setSize(200, 20);
    EXPECT_EQ(UiHarness::pixelAt(UiHarness::snapshot(meter), { 100, 10 }), juce::Colour(0xff008000));
    meter.position = 0.25f;
    const juce::Image flat = UiHarness::snapshot(meter);
    EXPECT_EQ(UiHarness::pixelAt(flat, { 50, 10 }), juce::Colour(0xffc78bd5));
    EXPECT_EQ(UiHarness::pixelAt(flat, { 100, 10 }), juce::Colours::black);
    EXPECT_EQ(UiHarness::pixelAt(flat, { 95, 10 }), juce::Colours::white) << "the centre mark's outline";
}

TEST(VectorSimpleTunerMeter, RepaintsOnlyWhenTheSnappedPositionMoves)
{
    VectorSimpleTunerMeter meter(juce::Colours::grey, juce::Colours::green, juce::Colours::white, juce::Colours::white,
                                 juce::Colours::black);
    meter.setSize(200, 20);
    meter.setVisible(true);
    UiHarness::RepaintProbe& probe = UiHarness::RepaintProbe::attach(meter);
    struct Step
    {
        float target;
        float shown;
        int repaints;
    };
    for (const Step& s : { Step{ 0.5001f, 0.5f, 0 }, Step{ 0.502f, 0.5025f, 1 }, Step{ 0.5026f, 0.5025f, 1 }, Step{ 0.9f, 0.9f, 2 } })
    {
        meter.setTargetPosition(s.target);
        EXPECT_NEAR(meter.position, s.shown, 1e-6f) << s.target;
        EXPECT_EQ(probe.count(), s.repaints) << s.target;
    }
}
