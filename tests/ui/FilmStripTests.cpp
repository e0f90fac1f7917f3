// Film-strip controls: which frame a value shows (reversed strips, the ends of the range, switch
// positions, the spinner's wrap), and that the frame drawn is exactly the frame scaled to the
// control's size, kept or not.
#include "Source/ui/shell/juce_ext/FilmStripAnimation.h"
#include "Source/ui/shell/juce_ext/FilmStripKickButton.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
/** A strip whose frame i is filled with grey level 10 i + 5 (frames of w x h, then spare rows in
    red, as a strip whose height the count does not divide). */
juce::Image codedStrip(int frames, int w, int h, int spareRows = 0)
{
    juce::Image strip(juce::Image::ARGB, w, frames * h + spareRows, true);
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour(juce::Colour::greyLevel(static_cast<float>(10 * i + 5) / 255.0f));
        g.fillRect(0, i * h, w, h);
    }
    g.setColour(juce::Colours::red);
    g.fillRect(0, frames * h, w, spareRows);
    return strip;
}

/** The frame a painted control shows, read back from the grey of its centre. */
int shownFrame(juce::Component& control)
{
    const juce::Colour c = UiHarness::pixelAt(UiHarness::snapshot(control), { control.getWidth() / 2, control.getHeight() / 2 });
    if (c.getAlpha() == 0)
        return -1;
    return (c.getRed() - 5) / 10;
}

/** A picture in the control's own pixels (no display scale). */
juce::Image painted(juce::Component& control)
{
    juce::Image picture(juce::Image::ARGB, control.getWidth(), control.getHeight(), true);
    juce::Graphics g(picture);
    control.paintEntireComponent(g, false);
    return picture;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly), db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                return false;
    return true;
}
} // namespace

TEST(FilmStrip, FrameIndexTable)
{
    struct Case
    {
        double value, lo, hi;
        int frames;
        bool reversed;
        int index;
    };
    const Case cases[] = {
        { 0.0, 0, 1, 111, false, 0 },    { 1.0, 0, 1, 111, false, 110 }, // the top shows the last frame, not frame N
        { 0.0, 0, 1, 111, true, 110 },   { 1.0, 0, 1, 111, true, 0 },     { 0.5, 0, 1, 111, false, 55 }, { 0.999, 0, 1, 129, false, 128 },
        { 0.0077, 0, 1, 129, false, 0 }, { 0.0078, 0, 1, 129, false, 1 }, { 5.0, 0, 10, 16, true, 7 },   { -12.0, -24, 24, 10, false, 2 },
        { 0.5, 0, 1, 3, false, 1 },      { 0.5, 0, 1, 1, false, 0 },      { 0.25, 0, 1, 2, false, 0 },   { 0.5, 0, 1, 2, false, 1 },
        { 0.3, 0.3, 0.3, 6, false, 0 }, // an empty range shows frame 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(filmStripFrameIndex(c.value, c.lo, c.hi, c.frames, c.reversed), c.index)
            << c.value << " in " << c.lo << ".." << c.hi << " of " << c.frames << (c.reversed ? " reversed" : "");
}

TEST(FilmStrip, AKnobDrawsTheFrameOfItsValueFromAStripWithSpareRows)
{
    // 13 frames of 12 x 9 and 5 spare rows: frames are 9 rows high, the spare rows never show.
    FilmStripKnob knob(codedStrip(13, 12, 9, 5), 13, false, "octaver");
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 12, 9));
    EXPECT_EQ(knob.getFrameHeight(), 9);
    for (const auto& [value, frame] : { std::pair{ 0.0, 0 }, std::pair{ 0.5, 6 }, std::pair{ 1.0, 12 } })
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(shownFrame(knob), frame) << value;
    }
    knob.reversed = true;
    knob.setValue(1.0 - 1e-9, juce::dontSendNotification);
    EXPECT_EQ(shownFrame(knob), 0);

    // A new strip (a theme change) counts from the top again and resizes the knob.
    knob.setSize(30, 30);
    knob.setFilmStrip(codedStrip(3, 20, 20), 3);
    EXPECT_FALSE(knob.reversed);
    EXPECT_EQ(knob.getBounds().getWidth(), 20);
    EXPECT_EQ(knob.getBounds().getHeight(), 20);
    knob.setValue(0.0, juce::dontSendNotification);
    EXPECT_EQ(shownFrame(knob), 0);

    FilmStripKnob empty(juce::Image(), 111, false, "no strip");
    empty.setSize(20, 20);
    EXPECT_EQ(shownFrame(empty), -1);
}

TEST(FilmStrip, AKeptFrameIsTheFrameScaledAsOnEveryPaint)
{
    // A strip with detail inside each frame, shown at 125 % of a frame (a 125 % editor).
    const int frames = 111, size = 48;
    juce::Image strip(juce::Image::ARGB, size, size * frames, true);
    {
        juce::Graphics g(strip);
        for (int i = 0; i < frames; ++i)
        {
            g.setColour(juce::Colour::fromHSV(static_cast<float>(i) / frames, 0.7f, 0.9f, 1.0f));
            g.fillEllipse(4.0f, static_cast<float>(i * size) + 4.0f, size - 8.0f, size - 8.0f);
            g.setColour(juce::Colours::white);
            g.drawLine(24.0f, static_cast<float>(i * size) + 24.0f, 24.0f + 18.0f * std::sin(i * 0.05f),
                       static_cast<float>(i * size) + 24.0f - 18.0f * std::cos(i * 0.05f), 2.0f);
        }
    }
    FilmStripKnob knob(strip, frames, false, "knob");
    knob.setSize(60, 60);
    auto scaledEveryTime = [&](double value) {
        const int index = filmStripFrameIndex(value, 0.0, 1.0, frames, false);
        juce::Image expected(juce::Image::ARGB, 60, 60, true);
        juce::Graphics(expected).drawImageAt(
            strip.getClippedImage({ 0, index * size, size, size }).rescaled(60, 60, juce::Graphics::mediumResamplingQuality), 0, 0);
        return expected;
    };
    for (const double value : { 0.3, 0.3, 0.71, 0.3 })
    {
        knob.setValue(value, juce::dontSendNotification);
        EXPECT_TRUE(samePixels(painted(knob), scaledEveryTime(value))) << value;
    }
    knob.setSize(75, 75);
    juce::Image expected(juce::Image::ARGB, 75, 75, true);
    juce::Graphics(expected).drawImageAt(strip.getClippedImage({ 0, 33 * size, size, size }).rescaled(75, 75), 0, 0);
    EXPECT_TRUE(samePixels(painted(knob), expected)) << "a new size scales the frame again";
}

TEST(FilmStrip, ASpinnerRunsItsReversedFramesAndWraps)
{
    // The whole turn in 24 ms: every call after the first millisecond steps one frame.
    FilmStripAnimation spinner(24.0f, codedStrip(24, 8, 8), "loading");
    EXPECT_FALSE(spinner.isEnabled());
    EXPECT_EQ(spinner.getFrameTimeMs(), 1.0f);
    EXPECT_EQ(spinner.getFrameIndex(), 23) << "frames run from the bottom of the strip";
    ASSERT_TRUE(UiHarness::pumpUntil([&] {
        spinner.advanceFrame();
        return spinner.getValue() > 0.0;
    }));
    EXPECT_NEAR(spinner.getValue(), 1.0 / 24.0, 1e-12);
    EXPECT_EQ(spinner.getFrameIndex(), 22);
    spinner.advanceFrame();
    EXPECT_NEAR(spinner.getValue(), 2.0 / 24.0, 1e-12);

    // Every frame of the turn shows once, in order (the top of the range shows the last frame
    // again, then the turn starts over).
    std::vector<int> shown;
    for (int step = 0; step < 25; ++step)
    {
        shown.push_back(spinner.getFrameIndex());
        spinner.advanceFrame();
    }
    std::vector<int> expected;
    for (int frame = 21; frame >= 0; --frame)
        expected.push_back(frame);
    expected.insert(expected.end(), { 0, 23, 22 });
    EXPECT_EQ(shown, expected);

    spinner.setValue(23.0 / 24.0, juce::dontSendNotification);
    spinner.advanceFrame();
    EXPECT_NEAR(spinner.getValue(), 1.0, 1e-9);
    EXPECT_EQ(spinner.getFrameIndex(), 0);
    spinner.advanceFrame();
    EXPECT_EQ(spinner.getValue(), 0.0) << "past the top the spinner starts again";
    EXPECT_EQ(spinner.getFrameIndex(), 23);
}

TEST(FilmStrip, ToggleAndKickFramesFollowTheirStateAndMode)
{
    struct Case
    {
        uint8_t mode;
        bool on;
        int frame;
    };
    for (const Case& c : { Case{ 0, false, 0 }, Case{ 0, true, 1 }, Case{ 1, false, 1 }, Case{ 1, true, 0 } })
    {
        FilmStripToggleButton toggle(codedStrip(2, 10, 6), c.mode, "toggle");
        EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(0, 0, 10, 6));
        toggle.setToggleState(c.on, juce::dontSendNotification);
        toggle.setSize(20, 12); // drawn scaled into the whole button
        EXPECT_EQ(toggle.getFrameIndex(), c.frame);
        EXPECT_EQ(shownFrame(toggle), c.frame) << "mode " << int(c.mode) << (c.on ? " on" : " off");
    }
    FilmStripToggleButton viewButton(codedStrip(2, 10, 6), 0, "view");
    viewButton.setFilmStrip(codedStrip(2, 14, 8));
    EXPECT_EQ(viewButton.mode, 1);
    EXPECT_EQ(viewButton.getBounds(), juce::Rectangle<int>(0, 0, 14, 8));
    EXPECT_EQ(shownFrame(viewButton), 1);

    FilmStripKickButton kick(codedStrip(2, 10, 6, 1), "tap");
    EXPECT_EQ(shownFrame(kick), 0);
    kick.setState(juce::Button::buttonDown);
    EXPECT_EQ(shownFrame(kick), 1);

    FilmStripToggleButton none(juce::Image(), 0, "none");
    FilmStripKickButton noKick(juce::Image(), "none");
    for (juce::Component* c : { static_cast<juce::Component*>(&none), static_cast<juce::Component*>(&noKick) })
    {
        c->setSize(10, 10);
        EXPECT_EQ(shownFrame(*c), -1);
    }
}
