// The bold action-button look on a 90 x 36 wizard button, drawn: half-circle ends of radius 18,
// the pressed fill the toolkit's colour arithmetic gives (0xffcbcbcb), the hovered pill that keeps
// only its outline, and text that stays inside its area (9, 4, 72, 28).
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
struct BoldButton
{
    explicit BoldButton(const juce::String& text = "Next") : button(text)
    {
        button.setLookAndFeel(&RigvaleBoldTextButtonLookAndFeel::getInstance());
        button.setSize(90, 36);
    }
    ~BoldButton() { button.setLookAndFeel(nullptr); }

    juce::Image background(bool highlighted, bool down)
    {
        juce::Image image(juce::Image::ARGB, 90, 36, true);
        juce::Graphics g(image);
        RigvaleBoldTextButtonLookAndFeel::getInstance().drawButtonBackground(g, button, juce::Colours::red, highlighted, down);
        return image;
    }

    juce::Image text(bool highlighted, bool down)
    {
        juce::Image image(juce::Image::ARGB, 90, 36, true);
        juce::Graphics g(image);
        RigvaleBoldTextButtonLookAndFeel::getInstance().drawButtonText(g, button, highlighted, down);
        return image;
    }

    juce::TextButton button;
};

/** The box around every pixel with some ink. */
juce::Rectangle<int> inkBounds(const juce::Image& image)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({ x, y, 1, 1 });
    return ink;
}
} // namespace

TEST(BoldButtonLook, PillGeometryAndFillsPerState)
{
    BoldButton b;
    const juce::Image plain = b.background(false, false);
    EXPECT_EQ(plain.getPixelAt(2, 2).getAlpha(), 0);            // outside the radius-18 end
    EXPECT_EQ(plain.getPixelAt(45, 18).getARGB(), 0xffffffffu); // the white fill
    EXPECT_EQ(plain.getPixelAt(18, 18).getARGB(), 0xffffffffu); // the end's centre is inside
    EXPECT_GT(plain.getPixelAt(0, 18).getAlpha(), 60);          // the outline reaches the left edge at mid height
    EXPECT_NEAR(plain.getPixelAt(45, 0).getRed(), 0x95, 48);    // the grey outline along the top

    EXPECT_EQ(b.background(false, true).getPixelAt(45, 18).getARGB(), 0xffcbcbcbu); // pressed
    const juce::Image hovered = b.background(true, false);
    EXPECT_EQ(hovered.getPixelAt(45, 18).getAlpha(), 0); // the fill is gone
    EXPECT_GT(hovered.getPixelAt(45, 0).getAlpha(), 60); // the outline stays
}

TEST(BoldButtonLook, TextColoursAndArea)
{
    BoldButton b("WWWWWWWWWWWWWWWWWWWW");
    const juce::Image plain = b.text(false, false);
    const auto ink = inkBounds(plain);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(juce::Rectangle<int>(9, 4, 72, 28).contains(ink)) << ink.toString();

    BoldButton next;
    const auto blackInk = inkBounds(next.text(false, false));
    const juce::Image hovered = next.text(true, false);
    const auto hoveredInk = inkBounds(hovered);
    EXPECT_EQ(hoveredInk, blackInk);
    // Hovered text takes the button colour (white) instead of black.
    const juce::Colour sample = hovered.getPixelAt(hoveredInk.getCentreX(), hoveredInk.getCentreY());
    const juce::Colour dark = next.text(false, false).getPixelAt(blackInk.getCentreX(), blackInk.getCentreY());
    EXPECT_TRUE(sample.getAlpha() == 0 || sample.getBrightness() > 0.9f);
    EXPECT_TRUE(dark.getAlpha() == 0 || dark.getBrightness() < 0.1f);
}
