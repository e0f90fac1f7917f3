// The post equaliser page: where its rows sit in both layouts, which part of its background each
// layout draws, the background following the switch's host parameter, and the value texts.
#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/rig/juce_ext/PostEqComponent.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
// The page keeps working on the processor it is given, so the processor is declared first: it is
// built before the page and destroyed after it.
struct PostEqPage
{
    FakeRigProcessor processor;
    PostEqComponent page{ processor, "PostEqView" };

    // The flag is set before setSize, because a change of size already triggers a layout. JUCE
    // does nothing when the size stays the same, so the explicit layoutComponents() covers that
    // case.
    void layOut(bool compact)
    {
        page.compactLayout = compact;
        page.setSize(980, compact ? 318 : 637);
        page.layoutComponents();
    }
};

/** The picture's pixel that the page's pixel (x, y) shows, for a page of 980 x pageHeight. */
juce::Colour sourcePixel(const juce::Image& picture, int x, int y, int pageHeight, bool compact)
{
    // The compact page shows the picture from a quarter of its height down, over half its height.
    // For a picture 1274 high, top is 318 and rows is 637, so page row 159 of 318 shows picture
    // row 318 + 318 = 636. Multiplying before dividing keeps the integer arithmetic from losing
    // the fraction too early.
    const int top = compact ? picture.getHeight() / 4 : 0;
    const int rows = compact ? picture.getHeight() / 2 : picture.getHeight();
    return picture.getPixelAt(x * picture.getWidth() / 980, top + y * rows / pageHeight);
}

// Allows 12 steps per colour channel, which leaves room for the blending that scaling a picture
// brings. Alpha is not compared.
bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 12 && std::abs(a.getGreen() - b.getGreen()) <= 12
           && std::abs(a.getBlue() - b.getBlue()) <= 12;
}
} // namespace

TEST(PostEqView, RowsMoveUpInTheCompactLayoutAndBack)
{
    PostEqPage p;
    struct Case
    {
        bool compact;
        int upperY, lowerY, labelUpperY, labelLowerY;
        int pageHeight;
    };
    // One page goes from full to compact and back, so a layout that shifted the controls from
    // where they last stood would miss the third case. The rows do not move equally: the upper
    // goes from 260 to 100, by 160, and the lower from 368 to 209, by 159, so the positions are
    // written out instead of derived.
    for (const Case c :
         { Case{ false, 260, 368, 210, 318, 637 }, Case{ true, 100, 209, 50, 159, 318 }, Case{ false, 260, 368, 210, 318, 637 } })
    {
        p.layOut(c.compact);
        const double s = 1.0; // the page keeps its 980-unit width in both layouts
        for (int i = 0; i < PostEqComponent::knobCount; ++i)
        {
            const auto& spot = PostEqComponent::knobSpots()[static_cast<size_t>(i)];
            // A knob's row is told by its full-layout height, 260 for the upper one, whichever
            // layout is being checked.
            const bool upper = spot.fullY == 260;
            SCOPED_TRACE(juce::String(spot.parameter) + (c.compact ? " compact" : " full"));
            EXPECT_EQ(p.page.getKnob(i).getBounds().getCentre(),
                      juce::Point<int>(spot.x, juce::roundToInt((upper ? c.upperY : c.lowerY) * s)));
            EXPECT_EQ(p.page.getValueLabel(i).getBounds().getCentreY(), upper ? c.labelUpperY : c.labelLowerY);
        }
        // The switch sits in line with the lower row of knobs and moves with it.
        EXPECT_EQ(p.page.getSwitch().getBounds().getCentre(), juce::Point<int>(851, c.lowerY));
    }
}

TEST(PostEqView, KnobsAndSwitchAreShrunkByTheirScales)
{
    PostEqPage p;
    p.layOut(false);
    const auto& knob = p.page.getKnob(0);
    // The expected width starts from the knob's own frame, so another knob picture does not break
    // the test while another scale does.
    EXPECT_EQ(knob.getWidth(), juce::roundToInt(knob.getFrameWidth() * 0.55f));
    const juce::Image switchStrip = RigvaleResourceLoader::getImage("ButtonEqV2.png");
    EXPECT_EQ(p.page.getSwitch().getWidth(), juce::roundToInt(switchStrip.getWidth() * 0.5f));
}

TEST(PostEqView, FullLayoutDrawsTheWholePictureCompactOnlyItsMiddleHalf)
{
    for (const bool compact : { false, true })
    {
        PostEqPage p;
        p.layOut(compact);
        const juce::Image picture = RigvaleResourceLoader::getImage("PostEqViewOff.png");
        // An invalid image would return the same transparent colour for each probe and make the
        // comparisons below meaningless.
        ASSERT_TRUE(picture.isValid());
        const juce::Image shot = UiHarness::snapshot(p.page);
        const int h = p.page.getHeight();
        // Probes away from the controls: the corners and the middle of the left and right edges.
        for (const auto probe : { juce::Point<int>(8, 3), juce::Point<int>(970, 3), juce::Point<int>(8, h / 2),
                                  juce::Point<int>(970, h - 4), juce::Point<int>(60, h - 4) })
        {
            SCOPED_TRACE(juce::String(compact ? "compact " : "full ") + probe.toString());
            EXPECT_TRUE(near(shot.getPixelAt(probe.x, probe.y), sourcePixel(picture, probe.x, probe.y, h, compact)))
                << shot.getPixelAt(probe.x, probe.y).toDisplayString(true).toStdString() << " vs "
                << sourcePixel(picture, probe.x, probe.y, h, compact).toDisplayString(true).toStdString();
        }
    }
}

TEST(PostEqView, HostChangeOfTheSwitchSwapsTheBackgroundOnTheNextRefresh)
{
    PostEqPage p;
    p.layOut(false);
    // Sets the switch off explicitly, so the test does not lean on the parameter's default.
    p.processor.automate("PostEq Status", 0.0f);
    p.page.refreshView();
    ASSERT_FALSE(p.page.getSwitch().getToggleState());
    const juce::Image off = UiHarness::snapshot(p.page);
    p.processor.automate("PostEq Status", 1.0f);
    // Automation alone must not move the switch: the page takes host values over when it is
    // refreshed, not when they change.
    EXPECT_FALSE(p.page.getSwitch().getToggleState());
    p.page.refreshView();
    EXPECT_TRUE(p.page.getSwitch().getToggleState());
    const juce::Image on = UiHarness::snapshot(p.page);
    const juce::Image onPicture = RigvaleResourceLoader::getImage("PostEqViewOn.png");
    // Samples one pixel in seven both ways, 140 by 91 or 12740 points. More than 20 have to differ
    // beyond near()'s tolerance, which shows that more than a stray pixel changed.
    int differing = 0;
    for (int y = 0; y < 637; y += 7)
        for (int x = 0; x < 980; x += 7)
            if (!near(off.getPixelAt(x, y), on.getPixelAt(x, y)))
                ++differing;
    EXPECT_GT(differing, 20);
    EXPECT_TRUE(near(on.getPixelAt(8, 3), sourcePixel(onPicture, 8, 3, 637, false)));
}

TEST(PostEqView, ValueTextsFollowTheirMappers)
{
    PostEqPage p;
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    // HP frequency in whole hertz; peak 2 in kilohertz with one decimal; the low-shelf gain has
    // one blank more before its unit than the other gains.
    for (const Case c : { Case{ 0, 0.0, "10 Hz" }, Case{ 0, 1.0, "400 Hz" }, Case{ 6, 0.0, "1.0 KHz" }, Case{ 6, 1.0, "22.0 KHz" },
                          Case{ 2, 1.0, "18.0  dB" }, Case{ 4, 1.0, "18.0 dB" } })
    {
        // The synchronous notification runs the listeners before setValue returns, so the label
        // can be read on the next line. Without a change of value JUCE sends none, so for a knob
        // already at 0 the text has to be right from construction.
        p.page.getKnob(c.knob).setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(p.page.getValueLabel(c.knob).getText(), juce::String(c.text)) << c.knob;
    }
}

TEST(PostEqView, RefreshCopiesTheHostValuesIntoTheKnobs)
{
    PostEqPage p;
    // The names must match the processor's spelling exactly: this one has a blank in "Post Eq",
    // the switch's "PostEq Status" has none.
    p.processor.automate("Post Eq Level", 0.25f);
    p.page.refreshView();
    EXPECT_FLOAT_EQ(static_cast<float>(p.page.getKnob(12).getValue()), 0.25f);
    // Pins the learn targets to fixed indices, so reordering the knobs or parameters shows up
    // here.
    EXPECT_EQ(p.page.getKnob(12).getMidiLearnTarget().index, 74);
    EXPECT_EQ(p.page.getSwitch().getMidiLearnTarget().index, 9);
}
