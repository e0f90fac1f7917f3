// Alert windows of the two looks: where the message starts (after the icon's 80 px or at the
// inner edge), and the dialog look's larger window with its buttons moved. An alert window is a
// desktop window (its layout asks for the screen), so these run under the virtual display.
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Icon = juce::MessageBoxIconType;

// The returned alert is owned by the caller, but the look is only borrowed: the tests set it back
// to null before the alert goes. With buttons at 1 only "Replace" is made, with 2 also "Cancel".
std::unique_ptr<juce::AlertWindow> alertOf(juce::LookAndFeel& look, Icon icon, int buttons)
{
    std::unique_ptr<juce::AlertWindow> alert(
        look.createAlertWindow("Replace preset?", "A preset of that name exists.", "Replace", "Cancel", {}, icon, buttons, nullptr));
    alert->setLookAndFeel(&look);
    return alert;
}

// Paints the component with its children into a transparent image of its own size, so pixel
// positions are the component's local coordinates.
juce::Image picture(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

// The pointers stay owned by the alert and come in child order, so two alerts built from the same
// arguments can be compared index by index.
std::vector<juce::TextButton*> buttonsOf(juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*>(child))
            buttons.push_back(b);
    return buttons;
}
} // namespace

TEST(AlertLook, TheMessageStartsAfterTheIconOrAtTheInnerEdge)
{
    struct Case
    {
        juce::LookAndFeel& look;
        Icon icon;
        // The x where the layout should begin: 1 without an icon, 1 + 80 = 81 with one.
        int start;
    };
    auto& product = RigvaleLookAndFeel::getInstance();
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    const Case cases[] = { { product, Icon::NoIcon, 1 },
                           { product, Icon::InfoIcon, 81 },
                           { product, Icon::WarningIcon, 81 },
                           { dialog, Icon::NoIcon, 1 },
                           { dialog, Icon::QuestionIcon, 81 } };
    // A left-aligned capital I, whose own left bearing is measured from the typeface.
    const juce::Font font = juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(40.0f);
    // Laid out at x = 0, so the outline's left edge is the bearing itself; with a bearing of 4,
    // text starting at 81 would first show near column 85.
    juce::GlyphArrangement glyph;
    glyph.addLineOfText(font, "I", 0.0f, 0.0f);
    juce::Path outline;
    glyph.createPath(outline);
    const float bearing = outline.getBounds().getX();
    for (const Case& c : cases)
    {
        auto alert = alertOf(c.look, c.icon, 1);
        juce::AttributedString text;
        text.setJustification(juce::Justification::topLeft);
        text.append("I", font, juce::Colours::white);
        juce::TextLayout layout;
        layout.createLayout(text, 300.0f);
        juce::Image image(juce::Image::ARGB, alert->getWidth(), alert->getHeight(), true);
        {
            // The inner scope ends the Graphics before the pixels are read, so that any drawing it
            // still holds has reached the image.
            juce::Graphics g(image);
            c.look.drawAlertBox(g, *alert, alert->getLocalBounds(), layout);
        }
        // Columns are scanned from the left, and the first with a bright pixel in rows 30 to 79
        // wins. Anything bright left of the text in those rows, such as part of an icon, would be
        // taken for its edge. If nothing is found, -1 remains and the check fails.
        int left = -1;
        for (int x = 0; x < image.getWidth() && left < 0; ++x)
            for (int y = 30; y < 80; ++y)
                if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                {
                    left = x;
                    break;
                }
        EXPECT_NEAR(static_cast<float>(left), static_cast<float>(c.start) + bearing, 1.0f) << static_cast<int>(c.icon);
        alert->setLookAndFeel(nullptr);
    }
}

// The reference alert comes from a qualified call to the base class, which bypasses the look's own
// override; both then carry the same look, so only the override's layout changes can differ.
TEST(AlertLook, TheDialogLooksAlertIsLargerWithItsButtonsMoved)
{
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    for (const int count : { 1, 2 })
    {
        auto made = alertOf(dialog, Icon::QuestionIcon, count);
        // The toolkit's own layout in the same look.
        std::unique_ptr<juce::AlertWindow> plain(dialog.juce::LookAndFeel_V4::createAlertWindow(
            "Replace preset?", "A preset of that name exists.", "Replace", "Cancel", {}, Icon::QuestionIcon, count, nullptr));
        plain->setLookAndFeel(&dialog);

        EXPECT_EQ(made->getWidth(), plain->getWidth() + 50);
        EXPECT_EQ(made->getHeight(), plain->getHeight() + 50);
        // Growing by 50 around the same centre moves the top left corner by 25 each way. Buttons
        // shifted by (25, 40) inside the window therefore keep their x on the screen and sit 15 px
        // lower.
        EXPECT_EQ(made->getBounds().getCentre(), plain->getBounds().getCentre());
        const auto moved = buttonsOf(*made), placed = buttonsOf(*plain);
        ASSERT_EQ(moved.size(), static_cast<size_t>(count));
        // Equal counts must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(placed.size(), moved.size());
        const juce::Image madePicture = picture(*made), plainPicture = picture(*plain);
        for (size_t i = 0; i < moved.size(); ++i)
        {
            EXPECT_EQ(moved[i]->getBounds(), placed[i]->getBounds().translated(25, 40));
            // The white pill is drawn where the button went; the toolkit's window has none there.
            const juce::Point<int> probe(moved[i]->getX() + moved[i]->getHeight() / 2 + 2, moved[i]->getBounds().getCentreY());
            EXPECT_EQ(madePicture.getPixelAt(probe.x, probe.y), juce::Colour(0xffffffff));
            // The same point is read in the smaller picture; if it falls outside, the pixel reads
            // as transparent, which also differs from white.
            EXPECT_NE(plainPicture.getPixelAt(probe.x, probe.y), juce::Colour(0xffffffff));
        }
        made->setLookAndFeel(nullptr);
        plain->setLookAndFeel(nullptr);
    }
}
