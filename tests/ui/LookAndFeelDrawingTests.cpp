// How the look-and-feels draw, read back from pictures of the widgets painted off screen: the
// pill button's fill and outline in its states, the combo box's chevron, the linear slider's
// thumb and track, the dimming of disabled labels, the title-bar buttons under the mouse, and
// the text sizes of the text buttons (measured as the height of a capital's ink against the
// same typeface's own capital height, so no glyph picture is compared).
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Opaque black makes a see-through part of a widget read back as exactly this colour, and lets the
// brightness checks below count from zero.
const juce::Colour backdrop(0xff000000);

/** The component painted over a solid backdrop. */
juce::Image render(juce::Component& component, juce::Colour under = backdrop)
{
    // The picture takes its size from the component, so a widget must have its size before it is
    // rendered. No window is needed.
    juce::Image picture(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(picture);
    g.fillAll(under);
    // Children are painted too, which is why the chevron test hides the combo box's. The true flag
    // ignores the component's own alpha level.
    component.paintEntireComponent(g, true);
    return picture;
}

// Alpha is included, so an opaque grey reads "FF808080": eight upper-case digits, the form the
// title-bar test compares with.
std::string hex(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

// The integer mean of the three channels, 0 to 255. Alpha does not count.
int brightness(juce::Colour c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3; }

// Each channel is compared by itself and a difference equal to the tolerance still passes. Alpha
// is ignored.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

/** A widget drawn by a look, detached from it again before either goes. */
template <class Widget>
struct Drawn
{
    // The arguments after the size go to the widget's own constructor. The look is set before the
    // size, so the layout done on resizing already goes by that look.
    template <class... Args>
    Drawn(juce::LookAndFeel& look, int w, int h, Args&&... args) : widget(std::forward<Args>(args)...)
    {
        widget.setLookAndFeel(&look);
        widget.setSize(w, h);
    }
    ~Drawn() { widget.setLookAndFeel(nullptr); }
    Widget widget;
};
} // namespace

// Each case builds a fresh button, forces its state by hand and reads single pixels of a 120 x 30
// picture: one for the fill, two for the outline, one for the corner.
TEST(LookAndFeelDrawing, ThePillButtonsFillAndOutlineFollowItsState)
{
    // Discriminating colours on the button: off navy, on red.
    const juce::Colour off(0xff000080), on(0xffff0000), outline(0xff959595);
    struct Case
    {
        const char* name;
        juce::LookAndFeel& look;
        juce::Button::ButtonState state;
        bool toggled, enabled;
        // Connected-edge flags as setConnectedEdges takes them; 0 means the button stands alone.
        int edges;
        juce::Colour fill;  // inside, left of the text
        bool squareTopLeft; // the corner pixel (1, 1) is painted
    };
    auto& product = RigvaleLookAndFeel::getInstance();
    auto& bold = RigvaleBoldTextButtonLookAndFeel::getInstance();
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    // The disabled rows tell the looks apart by how strongly the red lies over the navy: at 0.2
    // the fill is about (51, 0, 102), at 0.5 about (128, 0, 64). The pressed row's overlay is
    // opaque, so it replaces the navy altogether.
    const Case cases[] = {
        { "normal", product, juce::Button::buttonNormal, false, true, 0, off, false },
        { "hovered: see-through", product, juce::Button::buttonOver, false, true, 0, backdrop, false },
        { "toggled", product, juce::Button::buttonNormal, true, true, 0, on, false },
        { "toggled and hovered: stays filled", product, juce::Button::buttonOver, true, true, 0, on, false },
        { "pressed: 20 % contrasting", product, juce::Button::buttonDown, false, true, 0, off.overlaidWith(on.contrasting(0.2f)), false },
        { "toggled, disabled", product, juce::Button::buttonNormal, true, false, 0, off.overlaidWith(on.withAlpha(0.2f)), false },
        { "bold, toggled, disabled", bold, juce::Button::buttonNormal, true, false, 0, off.overlaidWith(on.withAlpha(0.5f)), false },
        { "dialog, toggled, disabled", dialog, juce::Button::buttonNormal, true, false, 0, off.overlaidWith(on.withAlpha(0.5f)), false },
        { "connected on the left", product, juce::Button::buttonNormal, false, true, juce::Button::ConnectedOnLeft, off, true },
        { "connected on the top: round", product, juce::Button::buttonNormal, false, true, juce::Button::ConnectedOnTop, off, false },
    };
    for (const Case& c : cases)
    {
        Drawn<juce::TextButton> b(c.look, 120, 30, "OK");
        b.widget.setColour(juce::TextButton::buttonColourId, off);
        b.widget.setColour(juce::TextButton::buttonOnColourId, on);
        b.widget.setColour(juce::ComboBox::outlineColourId, outline);
        b.widget.setToggleState(c.toggled, juce::dontSendNotification);
        b.widget.setEnabled(c.enabled);
        // Set after setEnabled, because a change of enablement makes a juce button work out its
        // state anew from the mouse and would drop a state forced earlier.
        b.widget.setState(c.state);
        b.widget.setConnectedEdges(c.edges);
        const juce::Image picture = render(b.widget);
        // A tolerance of 1 absorbs the rounding of the blended fills. The outline checks below
        // need none, as they expect the plain colour.
        EXPECT_TRUE(near(picture.getPixelAt(12, 15), c.fill, 1)) << c.name << ": " << hex(picture.getPixelAt(12, 15)) << " " << hex(c.fill);
        EXPECT_EQ(hex(picture.getPixelAt(60, 0)), hex(outline)) << c.name; // 1 px on the top edge
        EXPECT_EQ(hex(picture.getPixelAt(60, 29)), hex(outline)) << c.name;
        // With half-circle ends of radius 15, the centre of this pixel, (1.5, 1.5), lies about 19
        // from (15, 15), so a round corner leaves it as backdrop and only a squared one paints it.
        EXPECT_EQ(picture.getPixelAt(1, 1) != backdrop, c.squareTopLeft) << c.name << ": " << hex(picture.getPixelAt(1, 1));
    }
}

TEST(LookAndFeelDrawing, TheComboChevronSitsInItsZoneAtTheRight)
{
    // A box 30 wide: the chevron runs from x = 13 to x = 23 (stroked 2 px, butt ends).
    for (juce::LookAndFeel* look : { static_cast<juce::LookAndFeel*>(&RigvaleLookAndFeel::getInstance()),
                                     static_cast<juce::LookAndFeel*>(&ActivationComponentsLookAndFeel::getInstance()) })
    {
        Drawn<juce::ComboBox> box(*look, 30, 20, "box");
        // The background equals the backdrop and the arrow is white, so inside the border only the
        // chevron is bright.
        box.widget.setColour(juce::ComboBox::backgroundColourId, backdrop);
        box.widget.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
        for (auto* child : box.widget.getChildren())
            child->setVisible(false); // the text
        const juce::Image picture = render(box.widget);
        // The start values are the wrong way round on purpose: if no bright pixel is found, first
        // stays 30 and last stays -1, and the checks on them fail.
        int first = 30, last = -1, top = 20, bottom = -1;
        // Two pixels are left out on each side to keep the box's outline out of the measurement.
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 28; ++x)
                if (brightness(picture.getPixelAt(x, y)) > 60)
                {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The sloping butt ends reach about 0.7 px beyond x = 13 and x = 23, so pixels 12 and 23
        // are partly covered and may fall on either side of the threshold. Hence a range of two
        // columns at each end.
        EXPECT_GE(first, 12);
        EXPECT_LE(first, 13);
        EXPECT_GE(last, 22);
        EXPECT_LE(last, 23);
        // From h/2 - 2 = 8 down to h/2 + 3 = 13, with the stroke's half width around it.
        EXPECT_GE(top, 6);
        EXPECT_LE(bottom, 15);
        EXPECT_GT(brightness(picture.getPixelAt(18, 13)), 100); // the point of the chevron
    }
}

TEST(LookAndFeelDrawing, TheSlidersThumbAndTrackScaleWithItsHeight)
{
    // The grey's red of 128 is the zero of the scale on which the track's coverage is measured
    // below; a red of 255 is full cover.
    const juce::Colour lilac = RigvalePalette::lilac, grey(0xff808080);
    struct Case
    {
        // Compared with what getSliderThumbRadius returns, yet the picture checks take the same
        // number as the thumb's whole width, not half of it.
        int height, thumb;
        float track;
    };
    // The track figures fit a quarter of the height with a ceiling of 6: 10 gives 2.5, 20 gives 5,
    // and 40 would give 10 but stops at 6. The thumb likewise stays at 12 from height 20 to 40.
    const Case cases[] = { { 10, 8, 2.5f }, { 20, 12, 5.0f }, { 40, 12, 6.0f } };
    for (const Case& c : cases)
    {
        Drawn<juce::Slider> slider(RigvaleLookAndFeel::getInstance(), 200, c.height, "level");
        slider.widget.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.widget.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        // A juce slider runs from 0 to 10 by default, so 5 puts the thumb in the middle, near x =
        // 100 of 200.
        slider.widget.setValue(5.0, juce::dontSendNotification);
        EXPECT_EQ(RigvaleLookAndFeel::getInstance().getSliderThumbRadius(slider.widget), c.thumb);
        const juce::Image picture = render(slider.widget, grey);

        const int cy = c.height / 2;
        int thumbLeft = -1, thumbRight = -1;
        for (int x = 0; x < 200; ++x)
            if (near(picture.getPixelAt(x, cy), lilac, 20))
            {
                thumbLeft = thumbLeft < 0 ? x : thumbLeft;
                thumbRight = x;
            }
        // Without a thumb both ends stay -1 and the centre column would lie outside the picture,
        // so the test stops here.
        ASSERT_GE(thumbLeft, 0) << c.height;
        const int centre = (thumbLeft + thumbRight) / 2;
        EXPECT_NEAR(centre, 100, 2);
        int lilacRows = 0;
        for (int y = 0; y < c.height; ++y)
            lilacRows += near(picture.getPixelAt(centre, y), lilac, 20) ? 1 : 0;
        // The fill inside the outline, which is a tenth of the diameter thick.
        EXPECT_NEAR(lilacRows, 0.9f * static_cast<float>(c.thumb), 1.5f) << c.height;
        // For a thumb of 12 the expected width is 10.8, so 10 to 12 lilac pixels pass; for 8 it is
        // 7.2, so 6 to 8 pass.
        EXPECT_NEAR(thumbRight - thumbLeft + 1, 0.9f * static_cast<float>(c.thumb), 1.5f) << c.height;

        // The track: t thick (partly covered pixels summed) right of the thumb; left of it the
        // filled part alone, drawn again with a see-through background stroke.
        const auto covered = [&](const juce::Image& p, int x) {
            // Each pixel adds the share of the way its red has gone from 128 to 255. A 2.5 px
            // track centred on y = 5 covers rows 4 and 5 fully and a quarter of rows 3 and 6,
            // which sums to 2.5.
            float sum = 0.0f;
            for (int y = 0; y < c.height; ++y)
                sum += static_cast<float>(p.getPixelAt(x, y).getRed() - grey.getRed()) / static_cast<float>(255 - grey.getRed());
            return sum;
        };
        EXPECT_NEAR(covered(picture, 160), c.track, 0.2f) << c.height;
        // Two strokes on top of each other would spoil the sum: an edge pixel a quarter covered by
        // both would count about 0.44 instead of 0.25.
        slider.widget.setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        const juce::Image filledOnly = render(slider.widget, grey);
        EXPECT_NEAR(covered(filledOnly, 40), c.track, 0.2f) << c.height;
        // Right of the thumb nothing may remain now, which shows that the filled part ends at the
        // thumb.
        EXPECT_NEAR(covered(filledOnly, 160), 0.0f, 0.01f) << c.height;
    }
}

TEST(LookAndFeelDrawing, ADisabledLabelsTextIsDimmedByItsLook)
{
    const std::pair<juce::LookAndFeel*, float> cases[] = {
        { &RigvaleLookAndFeel::getInstance(), 0.2f },
        { &ActivationComponentsLookAndFeel::getInstance(), 0.5f },
    };
    for (const auto& [look, factor] : cases)
        for (const bool enabled : { true, false })
        {
            Drawn<juce::Label> label(*look, 120, 24, "name", "Rhythm Crunch");
            label.widget.setColour(juce::Label::textColourId, juce::Colours::white);
            label.widget.setEnabled(enabled);
            const juce::Image picture = render(label.widget);
            // Letter edges are blended with the black backdrop, so only the brightest pixel, one
            // wholly inside a stroke, shows the text's real strength.
            int brightest = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 120; ++x)
                    brightest = std::max(brightest, brightness(picture.getPixelAt(x, y)));
            // White text on black makes the brightness equal to the opacity: 255 when enabled, 51
            // at 0.2 and 127.5 at 0.5.
            EXPECT_NEAR(brightest, 255.0f * (enabled ? 1.0f : factor), 8.0f) << factor;
        }
}

TEST(LookAndFeelDrawing, TitleBarButtonsUnderTheMouse)
{
    // The product's hovered button is filled white with its shape cut in the background; the
    // dialog's is white all over, its white shape on white.
    struct Case
    {
        juce::LookAndFeel& look;
        juce::Colour centre;
    };
    const Case cases[] = { { RigvaleLookAndFeel::getInstance(), juce::Colour(0xff808080) },
                           { ActivationComponentsLookAndFeel::getInstance(), juce::Colours::white } };
    for (const Case& c : cases)
    {
        // The look hands over a new button that the caller must delete, hence the unique_ptr.
        std::unique_ptr<juce::Button> close(c.look.createDocumentWindowButton(juce::DocumentWindow::closeButton));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->getName(), "close");
        // 0x40 is none of juce's title-bar button flags, and the look must answer it with null.
        EXPECT_EQ(c.look.createDocumentWindowButton(0x40), nullptr);
        close->setSize(30, 30);
        const juce::Image idle = render(*close);
        EXPECT_EQ(hex(idle.getPixelAt(2, 2)), "FF808080");   // no enclosing window: grey
        EXPECT_EQ(hex(idle.getPixelAt(15, 15)), "FFFFFFFF"); // the cross, white
        // The state is forced, so neither a real mouse nor a window is involved.
        close->setState(juce::Button::buttonOver);
        const juce::Image hovered = render(*close);
        EXPECT_EQ(hex(hovered.getPixelAt(2, 2)), "FFFFFFFF");
        EXPECT_EQ(hex(hovered.getPixelAt(15, 15)), hex(c.centre));
    }
}

// Checks the font height through the ink of a single "H", whose flat top and foot make its inked
// rows equal the capital height.
TEST(LookAndFeelDrawing, TextButtonFontsKeepTheirProportionsOfTheButtonHeight)
{
    struct Case
    {
        const char* name;
        juce::LookAndFeel& look;
        juce::Typeface::Ptr face; // what the text is drawn with
        int height;
        float fontHeight;
        bool proportion = false; // "TextButtonFontProportion" 1.0
    };
    auto& product = RigvaleLookAndFeel::getInstance();
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    const auto regular = RigvaleLookAndFeel::getRegularTypeface(), boldFace = RigvaleLookAndFeel::getBoldTypeface();
    // Most heights are 0.4 of the button: 40 gives 16, 50 gives 20, and 20 gives 8, which the
    // product look raises to 14. The large look takes 0.75, so 40 gives 30. The dialog takes 0.6:
    // 20 gives 12, 40 would give 24 but stops at 14, unless the proportion property is set, when
    // 24 stands.
    const Case cases[] = {
        { "product 40", product, regular, 40, 16.0f },
        { "product 20: at least 14", product, regular, 20, 14.0f },
        { "bold 40", RigvaleBoldTextButtonLookAndFeel::getInstance(), boldFace, 40, 16.0f },
        { "bold 20: no minimum", RigvaleBoldTextButtonLookAndFeel::getInstance(), boldFace, 20, 8.0f },
        { "alternative 40", RigvaleAltTextButtonLookAndFeel::getInstance(), regular, 40, 16.0f },
        { "bold alternative 50", RigvaleBoldAltTextButtonLookAndFeel::getInstance(), boldFace, 50, 20.0f },
        { "large 40", RigvaleAltLargeTextButtonLookAndFeel::getInstance(), regular, 40, 30.0f },
        { "dialog 40: at most 14", dialog, regular, 40, 14.0f },
        { "dialog 20", dialog, regular, 20, 12.0f },
        { "dialog 40, proportion 1.0", dialog, regular, 40, 24.0f, true },
    };
    for (const Case& c : cases)
    {
        Drawn<juce::TextButton> b(c.look, 240, c.height, "H");
        if (c.proportion)
            b.widget.getProperties().set("TextButtonFontProportion", 1.0);
        // Looks are told apart by address. For the dialog the font is also asked for directly,
        // which is exact where the ink allows 1.5 px.
        if (&c.look == &dialog)
        {
            EXPECT_FLOAT_EQ(dialog.getTextButtonFont(b.widget, c.height).getHeight(), c.fontHeight) << c.name;
        }

        // The ink of the capital: rows in the middle columns that differ from the fill.
        const juce::Image picture = render(b.widget);
        // Sampled at mid height well left of the centred letter: x = 80 for a height of 40, x =
        // 100 for 20.
        const juce::Colour fill = picture.getPixelAt(120 - c.height, c.height / 2);
        int top = -1, bottom = -1;
        // The outermost two rows are skipped so that the button's outline is not taken for ink.
        for (int y = 2; y < c.height - 2; ++y)
            for (int x = 80; x < 160; ++x)
                if (std::abs(brightness(picture.getPixelAt(x, y)) - brightness(fill)) > 100)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << c.name;
        juce::GlyphArrangement capital;
        // The reference is the same letter, face and height as a vector path, so its bounds give
        // the capital height without any pixel rounding.
        capital.addLineOfText(juce::Font(c.face).withHeight(c.fontHeight), "H", 0.0f, 0.0f);
        juce::Path outline;
        capital.createPath(outline);
        const float capHeight = outline.getBounds().getHeight();
        // Both rows belong to the ink, hence the + 1. The tolerance allows for partly covered rows
        // at the top and foot, which may or may not pass the threshold.
        EXPECT_NEAR(static_cast<float>(bottom - top + 1), capHeight, 1.5f) << c.name;
    }
}
