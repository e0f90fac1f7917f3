// The colours of the product's look-and-feel in its two themes and of the dialog look-and-feel,
// row by row; the colours derived from the palettes with the toolkit's colour operations; the
// theme names; colours a component sets on itself; the variants' colours; the typefaces the
// default fonts resolve to; the theme pictures.
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// One expected colour of a look-and-feel: the ROW macro fills the two tables below with these, and
// EveryColourRowOfBothLooksInBothThemes walks the tables and asks the live looks for each id. The
// ids come from the enums of many widget classes, so they are held as plain int. The tests after
// it cover what a table cannot: theme names, colours set by hand, the button variants, fonts and
// pictures. Those that switch the theme go through the ThemedLook fixture, because the product
// look is one shared object whose theme would otherwise carry over into the next test.
struct Row
{
    const char* name;
    int id;
    juce::uint32 dark;
    // Read through value_or(dark), so a row without a light value demands that the dark colour
    // stays put when the theme changes. An explicit light value may differ only in its hidden
    // channels, as 0x00000000 and 0x00ffffff do for the combo box background.
    std::optional<juce::uint32> light; // none: the same in both themes
};

// The id is used twice: as text, so that a failing row names itself, and behind juce:: as the
// constant. ROW(Label::textColourId, ...) gives the name "Label::textColourId" and the value
// juce::Label::textColourId. The colours pass through the variadic part in the order dark, light.
#define ROW(id, ...)                                                                                                                       \
    Row { #id, juce::id, __VA_ARGS__ }

// The product's table, row by row, in both themes.
const Row productRows[] = {
    ROW(ResizableWindow::backgroundColourId, 0xff000000, std::nullopt),
    ROW(AlertWindow::textColourId, 0xffffffff, std::nullopt),
    ROW(AlertWindow::backgroundColourId, 0xff161616, std::nullopt),
    ROW(AlertWindow::outlineColourId, 0xff202020, std::nullopt),
    ROW(Label::backgroundColourId, 0x00000000, std::nullopt),
    ROW(ListBox::textColourId, 0xffffffff, std::nullopt),
    ROW(ListBox::backgroundColourId, 0xff000000, std::nullopt),
    ROW(TableHeaderComponent::textColourId, 0xffffffff, 0xff000000),
    ROW(TableHeaderComponent::backgroundColourId, 0xff2f2f2f, 0xffdddcdc),
    ROW(TableHeaderComponent::highlightColourId, 0xff6f657b, 0xffaf9dc4),
    ROW(ComboBox::backgroundColourId, 0x00000000, 0x00ffffff),
    ROW(ComboBox::outlineColourId, 0xff959595, std::nullopt),
    ROW(ComboBox::textColourId, 0xffffffff, std::nullopt),
    ROW(ComboBox::arrowColourId, 0xffffffff, std::nullopt),
    ROW(PopupMenu::backgroundColourId, 0xff2f2f2f, 0xffdddcdc),
    ROW(PopupMenu::highlightedBackgroundColourId, 0xff6f657b, 0xffaf9dc4),
    ROW(PopupMenu::textColourId, 0xffffffff, 0xff000000),
    ROW(TextButton::buttonColourId, 0xffffffff, std::nullopt),
    ROW(TextButton::buttonOnColourId, 0xffffffff, std::nullopt),
    ROW(TextButton::textColourOnId, 0xff000000, std::nullopt),
    ROW(TextButton::textColourOffId, 0xff000000, std::nullopt),
    ROW(TooltipWindow::backgroundColourId, 0xff000000, std::nullopt),
    ROW(TooltipWindow::textColourId, 0xffffffff, std::nullopt),
    ROW(TooltipWindow::outlineColourId, 0xff000000, std::nullopt),
    ROW(TextEditor::backgroundColourId, 0x00000000, 0x00ffffff),
    ROW(TextEditor::highlightColourId, 0xff4c4c4c, std::nullopt),
    ROW(ScrollBar::thumbColourId, 0xff959595, 0xff6b6b6b),
    ROW(Slider::backgroundColourId, 0xffffffff, std::nullopt),
    ROW(Slider::trackColourId, 0xffffffff, std::nullopt),
    ROW(Slider::thumbColourId, 0xffc78bd5, std::nullopt),
    ROW(Slider::textBoxOutlineColourId, 0x00000000, std::nullopt),
    ROW(Slider::textBoxBackgroundColourId, 0xe0000000, std::nullopt),
    ROW(Slider::textBoxHighlightColourId, 0xe0000000, std::nullopt),
    ROW(Slider::textBoxTextColourId, 0xffffffff, std::nullopt),
    ROW(ProgressBar::foregroundColourId, 0xff43fe65, 0xff8216b1),
    ROW(ProgressBar::backgroundColourId, 0x33ffffff, 0x33000000),
    ROW(TreeView::backgroundColourId, 0x00000000, std::nullopt),
    ROW(TreeView::selectedItemBackgroundColourId, 0x802f2f2f, 0x80dddcdc),
};

// The dialog look's table (the same whatever the product's theme).
const Row dialogRows[] = {
    ROW(ResizableWindow::backgroundColourId, 0xff272727, std::nullopt),
    ROW(AlertWindow::textColourId, 0xffffffff, std::nullopt),
    ROW(AlertWindow::backgroundColourId, 0xff272727, std::nullopt),
    ROW(AlertWindow::outlineColourId, 0xff202020, std::nullopt),
    ROW(Label::backgroundColourId, 0x00000000, std::nullopt),
    ROW(Label::textColourId, 0xffffffff, std::nullopt),
    ROW(ListBox::backgroundColourId, 0xff2f2f2f, std::nullopt),
    ROW(ListBox::textColourId, 0xffffffff, std::nullopt),
    ROW(ComboBox::outlineColourId, 0xff959595, std::nullopt),
    ROW(ComboBox::backgroundColourId, 0xff2f2f2f, std::nullopt),
    ROW(ComboBox::buttonColourId, 0xffcbcbcb, std::nullopt),
    ROW(ComboBox::textColourId, 0xffffffff, std::nullopt),
    ROW(ComboBox::arrowColourId, 0x80ffffff, std::nullopt),
    ROW(PopupMenu::backgroundColourId, 0xff313131, std::nullopt),
    ROW(PopupMenu::highlightedBackgroundColourId, 0xff747474, std::nullopt),
    ROW(PopupMenu::textColourId, 0xffffffff, std::nullopt),
    ROW(PopupMenu::headerTextColourId, 0x80ffffff, std::nullopt),
    ROW(CaretComponent::caretColourId, 0xffffffff, std::nullopt),
    ROW(TextButton::buttonColourId, 0xffffffff, std::nullopt),
    ROW(TextButton::buttonOnColourId, 0xffffffff, std::nullopt),
    ROW(TextButton::textColourOnId, 0xff272727, std::nullopt),
    ROW(TextButton::textColourOffId, 0xff272727, std::nullopt),
    ROW(ToggleButton::textColourId, 0xffffffff, std::nullopt),
    ROW(ToggleButton::tickColourId, 0xffffffff, std::nullopt),
    ROW(ToggleButton::tickDisabledColourId, 0x80ffffff, std::nullopt),
    ROW(Slider::backgroundColourId, 0xff959595, std::nullopt),
    ROW(Slider::trackColourId, 0xff959595, std::nullopt),
    ROW(Slider::thumbColourId, 0xffffffff, std::nullopt),
    ROW(Slider::textBoxOutlineColourId, 0xff959595, std::nullopt),
    ROW(Slider::textBoxBackgroundColourId, 0xff272727, std::nullopt),
    ROW(Slider::textBoxHighlightColourId, 0xffffffff, std::nullopt),
    ROW(Slider::textBoxTextColourId, 0xffffffff, std::nullopt),
    ROW(TooltipWindow::backgroundColourId, 0xff232323, std::nullopt),
    ROW(TooltipWindow::textColourId, 0xffffffff, std::nullopt),
    ROW(TooltipWindow::outlineColourId, 0xff202020, std::nullopt),
    ROW(TextEditor::backgroundColourId, 0xff252525, std::nullopt),
    ROW(TextEditor::highlightColourId, 0xff959595, std::nullopt),
    ROW(TextEditor::focusedOutlineColourId, 0xffffffff, std::nullopt),
    ROW(TextEditor::textColourId, 0xffffffff, std::nullopt),
    ROW(TextEditor::highlightedTextColourId, 0xffffffff, std::nullopt),
    ROW(ScrollBar::thumbColourId, 0xff959595, std::nullopt),
    ROW(ProgressBar::foregroundColourId, 0xff43fe65, std::nullopt),
    ROW(ProgressBar::backgroundColourId, 0x33ffffff, std::nullopt),
};
#undef ROW

// Eight upper-case hex digits with alpha first, so opaque red is "FFFF0000". Comparing text rather
// than Colour objects makes a failure print readable colours, and keeps two fully transparent
// colours apart when their other channels differ: "00000000" is not "00FFFFFF".
std::string hex(juce::Colour c) { return c.toDisplayString(true).toStdString(); }

/** The product look in a theme, and back in the dark one afterwards. */
class ThemedLook : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT as well, since that only returns from the test body. Tests that
    // read the product look without this fixture therefore do not depend on which themed test ran
    // before them.
    ~ThemedLook() override { look.setTheme(RigvaleLookAndFeel::darkThemeName); }
    // A reference, not a copy: setTheme here changes the look that every other user of getInstance
    // sees.
    RigvaleLookAndFeel& look = RigvaleLookAndFeel::getInstance();
};
} // namespace

// Both looks are read under both product themes. For the dialog look the second pass is the point:
// it shows that switching the product's theme does not reach it.
TEST_F(ThemedLook, EveryColourRowOfBothLooksInBothThemes)
{
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    for (const bool darkTheme : { true, false })
    {
        look.setTheme(darkTheme ? "Dark" : "Light");
        // An ASSERT, because in the wrong theme the rows below would be compared with the wrong
        // column and bury the cause under many failures.
        ASSERT_EQ(look.isDarkMode(), darkTheme);
        for (const Row& row : productRows)
        {
            // TableHeaderComponent::textColourId has both values, so white is expected in the dark
            // and black in the light. ListBox::textColourId has no light value, so white is
            // expected twice.
            const juce::uint32 expected = darkTheme ? row.dark : row.light.value_or(row.dark);
            EXPECT_EQ(hex(look.findColour(row.id)), hex(juce::Colour(expected))) << row.name << (darkTheme ? " (dark)" : " (light)");
        }
        // Only the dark column is read, as no row of this table has a light value.
        for (const Row& row : dialogRows)
            EXPECT_EQ(hex(dialog.findColour(row.id)), hex(juce::Colour(row.dark))) << row.name << (darkTheme ? " (dark)" : " (light)");
        // The colour scheme is a store of its own beside the colour ids, so the rows above say
        // nothing about it. It too must stay the same in both themes, and it differs between the
        // two looks.
        EXPECT_EQ(hex(look.getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground)), "FF1F1F1F");
        EXPECT_EQ(hex(dialog.getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground)), "FF000000");
    }
}

// Ties the literal colours of the tables to the toolkit operations that yield them, so a change of
// the base colour, of an amount or of the toolkit's rounding shows up here. No theme is involved,
// hence no fixture.
TEST(LookAndFeelColours, TheDerivedColoursComeFromTheToolkitsColourOperations)
{
    const juce::Colour base(ActivationComponentsLookAndFeelImpl::baseArgb), white(0xffffffff);
    // The cast picks the overload that takes alpha as 0 to 255; a bare int would be ambiguous
    // between that one and the float one. Worked for a grey channel of 47 (0x2f): white at alpha
    // 191 leaves 64/256 of the distance to white, 255 - 208 * 64 / 256 = 203, which is 0xcb.
    const juce::Colour comboButton = base.brighter(0.04f).overlaidWith(white.withAlpha(static_cast<juce::uint8>(0xbf)));
    // darker(a) divides a channel by 1 + a, and brighter(a) divides its distance to 255 by 1 + a;
    // the fraction is then dropped. For a channel of 39 (0x27), darker(0.2) gives 39 / 1.2 = 32.5,
    // so 32 (0x20), and brighter(0.04) gives 255 - 216 / 1.04 = 47.3, so 47 (0x2f). The menu
    // highlight starts from the combo button instead: 203 / 1.75 = 116 (0x74).
    const std::pair<juce::Colour, juce::uint32> derived[] = {
        { base.darker(0.2f), 0xff202020 },                                               // dialog outlines
        { base.brighter(0.04f), 0xff2f2f2f },                                            // lists and combo boxes
        { comboButton, 0xffcbcbcb },                                                     // a hovered combo box
        { comboButton.darker(0.75f), 0xff747474 },                                       // the menu highlight
        { base.brighter(0.05f), 0xff313131 },                                            // menus
        { base.darker(0.1f), 0xff232323 },                                               // tooltips
        { base.darker(0.04f), 0xff252525 },                                              // text editors
        { base.brighter(0.15f), 0xff434343 },                                            // the dialog alert icon
        { RigvalePalette::panelBlack.brighter(0.1f), 0xff2b2b2b },                       // the product alert icon
        { RigvalePalette::white.withAlpha(static_cast<juce::uint8>(0x33)), 0x33ffffff }, // progress backgrounds
    };
    for (const auto& [computed, literal] : derived)
        EXPECT_EQ(hex(computed), hex(juce::Colour(literal)));
}

TEST_F(ThemedLook, OnlyTheExactNameDarkSelectsTheDarkTheme)
{
    // The order matters: "dark" comes straight after "Dark", so it has to move the look out of the
    // dark theme and not merely leave the current one alone. The name is matched with its case and
    // its blanks, and whatever does not match, the empty name included, means light.
    const std::pair<const char*, bool> names[] = { { "Dark", true }, { "dark", false }, { "Light", false },
                                                   { "", false },    { "DARK", false }, { "Dark ", false } };
    for (const auto& [name, dark] : names)
    {
        look.setTheme(name);
        EXPECT_EQ(look.isDarkMode(), dark) << '"' << name << '"';
        // One colour from the table is checked along with the flag, so a look that changed its
        // mode without assigning its colours again would fail.
        EXPECT_EQ(hex(look.findColour(juce::PopupMenu::textColourId)), dark ? "FFFFFFFF" : "FF000000") << '"' << name << '"';
        EXPECT_EQ(hex(look.getTextColour()), dark ? "FFFFFFFF" : "FF000000");
        // Both accents are fully transparent; they differ only in the channels beneath the alpha,
        // which hex keeps.
        EXPECT_EQ(hex(look.getAccentColour()), dark ? "00000000" : "00FFFFFF");
        // Forced, the dark answers in either theme.
        EXPECT_EQ(hex(look.getTextColour(true)), "FFFFFFFF");
        // In the light theme this differs from the unforced answer above, "00FFFFFF", so the
        // argument is seen to override the theme.
        EXPECT_EQ(hex(look.getAccentColour(true)), "00000000");
    }
}

TEST_F(ThemedLook, AThemeChangeAssignsEveryRowAgainButKeepsWhatAComponentSetOnItself)
{
    // A row changed on the look by someone is assigned again; a colour a view set on its own
    // component stays; ids outside the table keep the toolkit's dark scheme in both themes.
    juce::TextButton button("OK");
    // From here the button takes any colour it has not set itself from the shared look.
    button.setLookAndFeel(&look);
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::red);
    // Written to the shared look itself, not to a component. It is set once, before the loop, so
    // the first setTheme has to replace it.
    look.setColour(juce::Slider::thumbColourId, juce::Colours::blue);
    // An untouched toolkit look, as the reference for ids that have no row.
    const juce::LookAndFeel_V4 toolkit;
    // Light twice covers naming the theme that is already active; ending on Dark covers the way
    // back.
    for (const char* theme : { "Light", "Light", "Dark" })
    {
        look.setTheme(theme);
        // This row has no light value, so the same colour is expected after each of the three
        // changes.
        EXPECT_EQ(hex(look.findColour(juce::Slider::thumbColourId)), "FFC78BD5") << theme;
        // findColour on a component looks at the component's own colours before it asks the look,
        // so the red must survive each change.
        EXPECT_EQ(hex(button.findColour(juce::TextButton::buttonColourId)), "FFFF0000") << theme;
        // None of these four ids is in productRows. Each constant belongs to a different enum, so
        // int{} gives the list the single element type it needs.
        for (const int id : { int{ juce::TextEditor::textColourId }, int{ juce::TextEditor::outlineColourId },
                              int{ juce::ToggleButton::tickColourId }, int{ juce::Slider::rotarySliderFillColourId } })
            EXPECT_EQ(hex(look.findColour(id)), hex(toolkit.findColour(id))) << theme << " id " << id;
    }
    // Null returns the button to the default look, so no component still refers to the shared look
    // when the test ends.
    button.setLookAndFeel(nullptr);
}

TEST(LookAndFeelColours, TheVariantsAreSingletonsWithTheirOwnFixedColours)
{
    struct Case
    {
        // Two separate getInstance calls are kept as references, so that their addresses can be
        // compared below.
        juce::LookAndFeel& first;
        juce::LookAndFeel& again;
        juce::uint32 buttonColour;
    };
    // Supplies the expected button colour of the toggle variant, which must show the toolkit's own
    // value where the other four show white or black.
    const juce::LookAndFeel_V4 toolkit;
    const Case cases[] = {
        { RigvaleBoldTextButtonLookAndFeel::getInstance(), RigvaleBoldTextButtonLookAndFeel::getInstance(), 0xffffffff },
        { RigvaleAltTextButtonLookAndFeel::getInstance(), RigvaleAltTextButtonLookAndFeel::getInstance(), 0xff000000 },
        { RigvaleBoldAltTextButtonLookAndFeel::getInstance(), RigvaleBoldAltTextButtonLookAndFeel::getInstance(), 0xff000000 },
        { RigvaleAltLargeTextButtonLookAndFeel::getInstance(), RigvaleAltLargeTextButtonLookAndFeel::getInstance(), 0xff000000 },
        { RigvaleAltToggleButtonLookAndFeel::getInstance(), RigvaleAltToggleButtonLookAndFeel::getInstance(),
          toolkit.findColour(juce::TextButton::buttonColourId).getARGB() },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(&c.first, &c.again);
        EXPECT_EQ(hex(c.first.findColour(juce::TextButton::buttonColourId)), hex(juce::Colour(c.buttonColour)));
    }
    // These three ids have no light value in productRows, and the bold variant must give the same
    // colours as that table, so the result does not hang on the theme.
    auto& bold = RigvaleBoldTextButtonLookAndFeel::getInstance();
    EXPECT_EQ(hex(bold.findColour(juce::TextButton::buttonOnColourId)), "FFFFFFFF");
    EXPECT_EQ(hex(bold.findColour(juce::ComboBox::outlineColourId)), "FF959595");
    EXPECT_EQ(hex(bold.findColour(juce::TextButton::textColourOffId)), "FF000000");
    EXPECT_EQ(&ActivationComponentsLookAndFeel::getInstance(), &ActivationComponentsLookAndFeel::getInstance());
}

TEST(LookAndFeelColours, ThePopUpAlertsAreTheDialogLookWithTallerButtons)
{
    // The progress and pop-up alert windows dress as the editor's other dialogs do; only their
    // buttons (35) and text font differ.
    auto& popUp = PopupAlertsLookAndFeel::getInstance();
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    EXPECT_EQ(&popUp, &PopupAlertsLookAndFeel::getInstance());
    // The pop-up look must be a kind of the dialog look, not just a look with equal colours; the
    // pointer form of the cast gives null instead of throwing when it is not.
    EXPECT_NE(dynamic_cast<ActivationComponentsLookAndFeelImpl*>(&popUp), nullptr);
    for (const int id : { int{ juce::AlertWindow::backgroundColourId }, int{ juce::AlertWindow::textColourId },
                          int{ juce::TextButton::buttonColourId }, int{ juce::ResizableWindow::backgroundColourId } })
        EXPECT_EQ(hex(popUp.findColour(id)), hex(dialog.findColour(id))) << "id " << id;
    EXPECT_EQ(popUp.getAlertWindowButtonHeight(), 35);
    EXPECT_TRUE(popUp.getAlertWindowFont().isBold());
    EXPECT_FLOAT_EQ(popUp.getAlertWindowFont().getHeight(), 14.0f);
}

TEST(LookAndFeelTypefaces, DefaultFontsResolveToInterRegularAndInterFontsToTheirEmbeddedStyle)
{
    // As the processor makes it the default look.
    const RigvaleDefaultLookAndFeel installed;
    // The reference for the identity checks below. They compare pointers, not names, because
    // another face of the family could carry the same name.
    const juce::Typeface::Ptr regular = RigvaleLookAndFeel::getRegularTypeface();
    EXPECT_EQ(regular->getName(), "Inter");
    EXPECT_EQ(RigvaleLookAndFeel::getRegularTypeface().get(), regular.get()); // shared, made once
    EXPECT_EQ(juce::Font(14.0f).getTypefacePtr().get(), regular.get());
    EXPECT_EQ(juce::Font(14.0f, juce::Font::bold).getTypefacePtr().get(), regular.get()); // the default rule ignores the style
    // A font made from the bold face and given the plain style is found again by family.
    const juce::Font plain = juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(20.0f).withStyle(juce::Font::plain);
    EXPECT_EQ(plain.getTypefacePtr().get(), regular.get());
    // The same lookup by family in the other direction: starting from the regular face, the
    // requested style alone must lead to the bold one, and below to the italic one.
    const juce::Font bold = juce::Font(regular).withHeight(20.0f).withStyle(juce::Font::bold);
    EXPECT_EQ(bold.getTypefacePtr().get(), RigvaleLookAndFeel::getBoldTypeface().get());
    const juce::Font italic = juce::Font(regular).withHeight(20.0f).withStyle(juce::Font::italic);
    EXPECT_EQ(italic.getTypefacePtr().get(), RigvaleLookAndFeel::getItalicTypeface().get());

    // The dialog look's own rule for the default family, and its own instances.
    auto& dialog = ActivationComponentsLookAndFeel::getInstance();
    // Both looks have a bold face, but each holds an object of its own, so a typeface pointer from
    // one must not be expected from the other.
    EXPECT_NE(ActivationComponentsLookAndFeelImpl::getBoldTypeface().get(), RigvaleLookAndFeel::getBoldTypeface().get());
    // The dialog look is asked directly because it is not the default look. Unlike the product's
    // rule above, it honours the style of a default font: bold gives its bold face, italic its
    // italic one.
    EXPECT_EQ(dialog.getTypefaceForFont(juce::Font(12.0f, juce::Font::bold)).get(),
              ActivationComponentsLookAndFeelImpl::getBoldTypeface().get());
    EXPECT_EQ(dialog.getTypefaceForFont(juce::Font(12.0f, juce::Font::italic)).get(),
              ActivationComponentsLookAndFeelImpl::getItalicTypeface().get());
    EXPECT_EQ(dialog.getTypefaceForFont(juce::Font(12.0f)).get(), ActivationComponentsLookAndFeelImpl::getRegularTypeface().get());
}

TEST_F(ThemedLook, TheThemePicturesFollowTheTheme)
{
    using Getter = juce::Image (RigvaleLookAndFeel::*)() const;
    // Each getter is paired with the number of equal frames stacked from top to bottom in its
    // picture. Holding the getters as member pointers lets one loop ask each of them in both
    // themes.
    const std::pair<Getter, int> getters[] = {
        { &RigvaleLookAndFeel::getKnobFooterImage, 111 },       { &RigvaleLookAndFeel::getAmpCabViewSelectorImage, 2 },
        { &RigvaleLookAndFeel::getEqViewSelectorImage, 2 },     { &RigvaleLookAndFeel::getFxViewSelectorImage, 2 },
        { &RigvaleLookAndFeel::getStompsViewSelectorImage, 2 }, { &RigvaleLookAndFeel::getMidiButtonImage, 2 },
        { &RigvaleLookAndFeel::getThreeWayToggleImage, 3 },
    };
    for (const auto& [getter, frames] : getters)
    {
        look.setTheme("Dark");
        // Keeping this handle also keeps its pixel data alive, so the light picture cannot be
        // given the same address and the comparison of pointers below stays meaningful.
        const juce::Image dark = (look.*getter)();
        look.setTheme("Light");
        const juce::Image light = (look.*getter)();
        // Has to come before the height check: an invalid image has height 0, and 0 % frames is 0,
        // so a picture that failed to load would pass it.
        ASSERT_TRUE(dark.isValid() && light.isValid());
        // The height must divide evenly or the frames would drift: with 3 frames a height of 90
        // gives 30 each, while 91 leaves a row over.
        EXPECT_EQ(dark.getHeight() % frames, 0);
        EXPECT_NE(dark.getPixelData(), light.getPixelData());             // two pictures
        EXPECT_EQ((look.*getter)().getPixelData(), light.getPixelData()); // decoded once, then cached
    }
    // Relies on the loop having left the light theme active; the theme's suffix goes between the
    // name and the extension.
    EXPECT_EQ(look.themedEntryName("Background", ".png"), "BackgroundLightMode.png");
}
