// The faders and rating strips: where an image fader draws its cap (never outside the control),
// how a rating strip tints its icons and which value a click on an icon sets.
#include "Source/ui/shell/juce_ext/IconStripSlider.h"
#include "Source/ui/shell/juce_ext/ImageSlider.h"
#include "tests/ui/harness/Snapshots.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
juce::Image solid(int w, int h, juce::Colour c)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics(image).fillAll(c);
    return image;
}

/** The rows (or columns) of a painted control that the cap covers: first and one past the last. */
juce::Range<int> capRows(juce::Component& fader, bool horizontal)
{
    const juce::Image picture = UiHarness::snapshot(fader);
    int first = -1, last = -1;
    const int length = horizontal ? picture.getWidth() : picture.getHeight();
    for (int i = 0; i < length; ++i)
    {
        const juce::Colour c = horizontal ? picture.getPixelAt(i, picture.getHeight() / 2) : picture.getPixelAt(picture.getWidth() / 2, i);
        if (c.getAlpha() > 0)
        {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    return first < 0 ? juce::Range<int>() : juce::Range<int>(first, last + 1);
}

/** A square icon drawn in black. */
std::unique_ptr<juce::Drawable> blackSquare()
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);
    icon->setPath(square);
    icon->setFill(juce::Colours::black);
    return icon;
}

/** The colour of the middle of icon i. */
juce::Colour iconColourAt(IconStripSlider& strip, const juce::Image& picture, int i)
{
    return UiHarness::pixelAt(picture, strip.getIconArea(i).getCentre().toInt());
}
} // namespace

TEST(ImageSlider, TheCapTravelsInsideTheFader)
{
    ImageSlider fader(solid(14, 9, juce::Colours::red), "band");
    EXPECT_EQ(fader.getBounds(), juce::Rectangle<int>(0, 0, 14, ImageSlider::trackLength));
    struct Case
    {
        int width, height;
        bool horizontal;
        double value;
        juce::Range<int> covered;
    };
    const Case cases[] = {
        { 14, 250, false, 1.0, { 0, 9 } },                                           // the top edge
        { 14, 250, false, 0.0, { 241, 250 } },                                       // the bottom edge
        { 14, 250, false, 0.5, { 120, 129 } },                                       // trunc(0.5 x 241)
        { 28, 250, false, 0.0, { 232, 250 } },                                       // a wider fader scales the cap: 18 rows
        { 21, 100, false, 0.25, { 65, 78 } },                                        // trunc(21 / 14 x 9) = 13 rows, trunc(0.75 x 87)
        { 250, 9, true, 1.0, { 236, 250 } },                                         // horizontal: the right edge
        { 250, 9, true, 0.0, { 0, 14 } },      { 250, 18, true, 0.5, { 111, 139 } }, // 28 columns, trunc(0.5 x 222)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.value);
        fader.setSliderStyle(c.horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
        fader.setSize(c.width, c.height);
        fader.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(capRows(fader, c.horizontal), c.covered);
    }

    ImageSlider capless(juce::Image(), "no cap");
    capless.setSize(14, 100);
    EXPECT_TRUE(capRows(capless, false).isEmpty());
}

TEST(IconStripSlider, IconsAtOrBelowTheValueTakeTheFilledTint)
{
    const juce::Colour filled(0xffc78bd5), empty(0xff404040);
    struct Case
    {
        double value;
        juce::Colour filledTint, emptyTint;
        const char* shown; // per icon: f filled tint, e empty tint, b black (the icon's own colour)
    };
    const Case cases[] = {
        { 0, filled, empty, "eeeee" },
        { 5, filled, empty, "fffff" },
        { 3, filled, empty, "fffee" },
        { 3, juce::Colours::transparentBlack, juce::Colours::transparentBlack, "bbbbb" }, // untinted until the owner sets tints
        { 2, filled, juce::Colours::transparentBlack, "fffff" },                          // a transparent tint keeps the current colour
        { 2, juce::Colours::transparentBlack, empty, "bbeee" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.shown);
        const auto icon = blackSquare();
        IconStripSlider strip(icon.get(), juce::Colours::black, "rating");
        EXPECT_EQ(strip.findColour(IconStripSlider::filledIconColourId), juce::Colours::transparentBlack);
        strip.setSize(140, 20);
        strip.setValue(c.value, juce::dontSendNotification);
        strip.setColour(IconStripSlider::filledIconColourId, c.filledTint);
        strip.setColour(IconStripSlider::emptyIconColourId, c.emptyTint);
        const juce::Image picture = UiHarness::snapshot(strip);
        for (int i = 1; i <= 5; ++i)
        {
            const char want = c.shown[i - 1];
            const juce::Colour expected = want == 'f' ? filled : (want == 'e' ? empty : juce::Colours::black);
            EXPECT_EQ(iconColourAt(strip, picture, i), expected) << "icon " << i;
        }
    }
    IconStripSlider none(nullptr, juce::Colours::black, "no icon");
    none.setSize(140, 20);
    EXPECT_EQ(UiHarness::pixelAt(UiHarness::snapshot(none), { 31, 10 }).getAlpha(), 0);
}

TEST(IconStripSlider, AClickOnAnIconSetsItsNumber)
{
    const auto icon = blackSquare();
    IconStripSlider strip(icon.get(), juce::Colours::black, "rating");
    strip.setVisible(true);
    strip.setSize(140, 20); // cells of 20: icon i spans x 20 i + 2 .. 20 i + 20
    for (int i = 1; i <= 5; ++i)
    {
        const juce::Rectangle<float> area = strip.getIconArea(i);
        EXPECT_EQ(area, juce::Rectangle<float>(20.0f * (i + 1) - 18.0f, 1.0f, 18.0f, 18.0f));
        for (const float x : { area.getX() + 1.0f, area.getCentreX(), area.getRight() - 1.0f })
        {
            UiHarness::click(strip, { x, 10.0f });
            EXPECT_EQ(strip.getValue(), i) << "x " << x;
        }
    }
    UiHarness::click(strip, { 6.0f, 10.0f });
    EXPECT_EQ(strip.getValue(), 0.0) << "left of the first icon";

    strip.setValue(4, juce::dontSendNotification);
    UiHarness::click(strip, { 70.0f, 10.0f }, 2, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(strip.getValue(), 3.0) << "a right double click does not return to 0";
    UiHarness::click(strip, { 70.0f, 10.0f }, 2);
    EXPECT_EQ(strip.getValue(), 0.0);
}
