// The footer's mini tuner: its flat, in-tune and sharp bars and colours in both themes, the note
// label that follows activation, and the needle that does not move while it is inactive.
#include "Source/ui/rig/juce_ext/TunerDisplayButton.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
struct ThemeScope
{
    explicit ThemeScope(bool dark) : previous(RigvaleLookAndFeel::getInstance().getTheme())
    {
        RigvaleLookAndFeel::getInstance().setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
    }
    ~ThemeScope() { RigvaleLookAndFeel::getInstance().setTheme(previous); }
    juce::String previous;
};
} // namespace

TEST(MiniTuner, BarsByPositionAndTheme)
{
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
    TunerDisplayButton button(tuner, true);
    button.setSize(100, 50);
    struct Case
    {
        double position;
        float left, width;
        juce::uint32 dark, light;
    };
    // e = 74, g = 13, t = 3, u = 24.42: flat left third, centre third, sharp right third.
    const float e = 74.0f, g = 13.0f, t = 3.0f, u = 0.33f * e;
    for (const Case c : { Case{ 0.4599, g + t, u - t, 0xffc78bd5, 0xffc78bd5 }, Case{ 0.46, g + u, u, 0xff43fe65, 0xff8216b1 },
                          Case{ 0.5, g + u, u, 0xff43fe65, 0xff8216b1 }, Case{ 0.54, g + u, u, 0xff43fe65, 0xff8216b1 },
                          Case{ 0.5401, g + 0.66f * e, u - t, 0xffc78bd5, 0xffc78bd5 } })
    {
        SCOPED_TRACE(c.position);
        const auto bar = button.barArea(c.position);
        EXPECT_FLOAT_EQ(bar.getX(), c.left);
        EXPECT_FLOAT_EQ(bar.getWidth(), c.width);
        EXPECT_FLOAT_EQ(bar.getY(), 6.5f + 0.8f * 37.0f);
        EXPECT_EQ(TunerDisplayButton::barColour(c.position, true).getARGB(), c.dark);
        EXPECT_EQ(TunerDisplayButton::barColour(c.position, false).getARGB(), c.light);
    }
}

TEST(MiniTuner, PaintsTheBarAndOutlineInTheCurrentTheme)
{
    for (const bool dark : { true, false })
    {
        ThemeScope theme(dark);
        Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
        TunerDisplayButton button(tuner, true);
        button.setSize(100, 50);
        button.updateNoteDisplay(); // nothing detected: position 0, flat
        const juce::Image shot = UiHarness::snapshot(button);
        const auto bar = button.barArea(button.getSmoothedPosition());
        EXPECT_EQ(shot.getPixelAt(static_cast<int>(bar.getCentreX()), static_cast<int>(bar.getCentreY())).getARGB(), 0xffc78bd5u);
        // The outline's left edge, half way down.
        const juce::Colour outline = shot.getPixelAt(13, 25);
        EXPECT_EQ(outline.getBrightness() > 0.5f, dark);
        EXPECT_EQ(button.getNoteLabel().findColour(juce::Label::textColourId).getARGB(), dark ? 0xffffffffu : 0xff000000u);
    }
}

TEST(MiniTuner, InactiveChangesNothingAndHidesTheNote)
{
    Ostrum::GuitarTuner tuner(Ostrum::String::fromUTF8("Tuner"), 48000.0f);
    TunerDisplayButton button(tuner, false);
    button.setSize(100, 50);
    EXPECT_FALSE(button.getNoteLabel().isVisible());
    button.updateNoteDisplay();
    EXPECT_EQ(button.getNoteLabel().getText(), "");
    EXPECT_DOUBLE_EQ(button.getSmoothedPosition(), 0.5);
    button.setTunerActive(true);
    EXPECT_TRUE(button.getNoteLabel().isVisible());
    // The inner box (13, 6.5, 74, 37) inside its 3-pixel outline, above the bar (top 36.1).
    EXPECT_EQ(button.getNoteLabel().getBounds(), juce::Rectangle<int>(16, 10, 68, 24));
    button.updateNoteDisplay();
    EXPECT_EQ(button.getNoteLabel().getText(), "A");
}
