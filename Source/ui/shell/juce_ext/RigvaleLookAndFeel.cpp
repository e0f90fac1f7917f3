/*
 * Keeps the state behind the product's look: the colour table of the current theme, the embedded
 * typefaces, the choice of theme pictures, and who holds the look as the toolkit's default. The
 * constructor sets the default typeface, fills the table for the dark theme and then publishes the
 * object through madeLook. Whatever depends on the theme goes through isDarkMode, which compares
 * the stored name, so setTheme is the one place that switches it. RigvaleDefaultLookAndFeel counts
 * its holders and installs or withdraws the look.
 */
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/FocusedCaret.h"
#include "Source/ui/shell/juce_ext/InterTypefaces.h"

#include <atomic>

namespace
{
/** This look's own faces, made on first use. */
const InterTypefaces& faces()
{
    // A local static is built once, on the first call and under the language's own lock, so the
    // static typeface getters work even before the look exists.
    static const InterTypefaces made;
    return made;
}

/** The family name of the embedded faces. */
const juce::String interFamily("Inter");

// Live RigvaleDefaultLookAndFeel objects; the step from 1 to 0 is what gives the default back.
std::atomic<int> defaultHolders{ 0 };

// Lets getInstanceIfMade look without building. The release store pairs with the acquire load
// there, so a thread that sees the pointer also sees the colours and typeface set before it.
std::atomic<RigvaleLookAndFeel*> madeLook{ nullptr };
} // namespace

RigvaleLookAndFeel::RigvaleLookAndFeel()
{
    setDefaultSansSerifTypeface(getRegularTypeface());
    setTheme(darkThemeName);
    // Stored last, so nobody gets the look from getInstanceIfMade while its table is still being
    // filled.
    madeLook.store(this, std::memory_order_release);
}

// From here on getInstanceIfMade answers null instead of pointing at a destroyed look.
RigvaleLookAndFeel::~RigvaleLookAndFeel() { madeLook.store(nullptr, std::memory_order_release); }

RigvaleLookAndFeel* RigvaleLookAndFeel::getInstanceIfMade() noexcept { return madeLook.load(std::memory_order_acquire); }

void RigvaleLookAndFeel::setTheme(const juce::String& themeName)
{
    namespace P = RigvalePalette;
    // Must come first: isDarkMode, and through it the accent and text colours below, read the
    // stored name.
    theme = themeName;
    // This changes the scheme in place, for drawing code that reads the scheme directly. It does
    // not touch the colour ids, which the rows below set.
    getCurrentColourScheme().setUIColour(ColourScheme::widgetBackground, juce::Colour(widgetBackground));

    const bool dark = isDarkMode();
    const auto byTheme = [dark](juce::Colour darkColour, juce::Colour lightColour) { return dark ? darkColour : lightColour; };
    const juce::Colour accent = getAccentColour(), text = getTextColour();
    // The cast picks the withAlpha overload that counts from 0 to 255, not the float one from 0 to
    // 1: 0xe0 is 224 of 255, about 88 percent opaque.
    const juce::Colour textBoxShade = P::black.withAlpha(static_cast<juce::uint8>(0xe0));
    // Both themes assign the same ids, so a switch leaves no row with the former theme's colour. A
    // new themed colour belongs here through byTheme, dark value first; ids without a row keep
    // what LookAndFeel_V4 gave them.
    const std::pair<int, juce::Colour> rows[] = {
        { juce::ResizableWindow::backgroundColourId, P::black },
        { juce::AlertWindow::textColourId, P::white },
        { juce::AlertWindow::backgroundColourId, P::panelBlack },
        { juce::AlertWindow::outlineColourId, juce::Colour(0xff202020) },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::ListBox::textColourId, P::white },
        { juce::ListBox::backgroundColourId, P::black },
        { juce::TableHeaderComponent::textColourId, byTheme(P::white, P::textBlack) },
        { juce::TableHeaderComponent::backgroundColourId, byTheme(P::darkGrey, P::lightGrey) },
        { juce::TableHeaderComponent::highlightColourId, byTheme(P::darkLavender, P::lavender) },
        { juce::ComboBox::backgroundColourId, accent },
        { juce::ComboBox::outlineColourId, P::grey },
        { juce::ComboBox::textColourId, P::white },
        { juce::ComboBox::arrowColourId, P::white },
        { juce::PopupMenu::backgroundColourId, byTheme(P::darkGrey, P::lightGrey) },
        { juce::PopupMenu::highlightedBackgroundColourId, byTheme(P::darkLavender, P::lavender) },
        { juce::PopupMenu::textColourId, byTheme(P::white, P::textBlack) },
        { juce::TextButton::buttonColourId, P::white },
        { juce::TextButton::buttonOnColourId, P::white },
        { juce::TextButton::textColourOnId, P::black },
        { juce::TextButton::textColourOffId, P::black },
        { juce::TooltipWindow::backgroundColourId, P::black },
        { juce::TooltipWindow::textColourId, P::white },
        { juce::TooltipWindow::outlineColourId, P::black },
        { juce::TextEditor::backgroundColourId, accent },
        { juce::TextEditor::highlightColourId, juce::Colour(0xff4c4c4c) },
        { juce::ScrollBar::thumbColourId, byTheme(P::grey, P::midGrey) },
        { juce::Slider::backgroundColourId, P::white },
        { juce::Slider::trackColourId, P::white },
        { juce::Slider::thumbColourId, P::lilac },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, textBoxShade },
        { juce::Slider::textBoxHighlightColourId, textBoxShade },
        { juce::Slider::textBoxTextColourId, P::white },
        { juce::ProgressBar::foregroundColourId, byTheme(P::green, P::purple) },
        { juce::ProgressBar::backgroundColourId, text.withAlpha(static_cast<juce::uint8>(0x33)) },
        { juce::TreeView::backgroundColourId, juce::Colours::transparentBlack },
        { juce::TreeView::selectedItemBackgroundColourId, byTheme(P::darkGrey, P::lightGrey).withAlpha(static_cast<juce::uint8>(0x80)) },
    };
    for (const auto& [id, colour] : rows)
        setColour(id, colour);
}

// The reference names a fixed palette colour, so one kept across setTheme still shows the former
// theme: ask again after a switch.
const juce::Colour& RigvaleLookAndFeel::getTextColour(bool forceDark) const
{
    return (forceDark || isDarkMode()) ? RigvalePalette::white : RigvalePalette::textBlack;
}

const juce::Colour& RigvaleLookAndFeel::getAccentColour(bool forceDark) const
{
    if (forceDark || isDarkMode())
    {
        // Both accents have alpha 0 and paint nothing as they are; black or white shows once a
        // caller raises the alpha. They are static because a reference to them is returned.
        static const juce::Colour clearBlack(0x00000000);
        return clearBlack;
    }
    static const juce::Colour clearWhite(0x00ffffff);
    return clearWhite;
}

juce::Typeface::Ptr RigvaleLookAndFeel::getRegularTypeface() { return faces().regular; }
juce::Typeface::Ptr RigvaleLookAndFeel::getBoldTypeface() { return faces().bold; }
juce::Typeface::Ptr RigvaleLookAndFeel::getItalicTypeface() { return faces().italic; }

juce::Typeface::Ptr RigvaleLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Bold is tested before italic, so a font that is both gets the bold face.
    if (font.getTypefaceName() == interFamily)
        return font.isBold() ? getBoldTypeface() : font.isItalic() ? getItalicTypeface() : getRegularTypeface();
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

juce::String RigvaleLookAndFeel::themedEntryName(const juce::String& baseName, const juce::String& extension) const
{
    // In the dark theme "KnobFooter" and ".png" give "KnobFooterDarkMode.png", the same pattern as
    // the names written out below.
    return baseName + (isDarkMode() ? "DarkMode" : "LightMode") + extension;
}

juce::Image RigvaleLookAndFeel::themeImage(const char* darkEntry, const char* lightEntry) const
{
    // The theme is read at the call, so a view that keeps the image has to fetch it again after
    // setTheme.
    return RigvaleResourceLoader::getImage(isDarkMode() ? darkEntry : lightEntry);
}

juce::Image RigvaleLookAndFeel::getKnobFooterImage() const { return themeImage("KnobFooterDarkMode.png", "KnobFooterLightMode.png"); }

juce::Image RigvaleLookAndFeel::getAmpCabViewSelectorImage() const
{
    return themeImage("ButtonAmpCabViewSelectorDarkMode.png", "ButtonAmpCabViewSelectorLightMode.png");
}

juce::Image RigvaleLookAndFeel::getEqViewSelectorImage() const
{
    return themeImage("ButtonEqViewSelectorDarkMode.png", "ButtonEqViewSelectorLightMode.png");
}

juce::Image RigvaleLookAndFeel::getFxViewSelectorImage() const
{
    return themeImage("ButtonFxViewSelectorDarkMode.png", "ButtonFxViewSelectorLightMode.png");
}

juce::Image RigvaleLookAndFeel::getStompsViewSelectorImage() const
{
    return themeImage("ButtonStompsViewSelectorDarkMode.png", "ButtonStompsViewSelectorLightMode.png");
}

juce::Image RigvaleLookAndFeel::getMidiButtonImage() const { return themeImage("ButtonMidiDarkMode.png", "ButtonMidiLightMode.png"); }

juce::Image RigvaleLookAndFeel::getThreeWayToggleImage() const
{
    return themeImage("ButtonThreeWayToggleDarkMode.png", "ButtonThreeWayToggleLightMode.png");
}

namespace
{
// Null hands the toolkit back its own default. The cache is emptied after the switch, since a font
// resolved in between would otherwise bring back a face from the former look.
void makeDefault(juce::LookAndFeel* look)
{
    juce::LookAndFeel::setDefaultLookAndFeel(look);
    // The toolkit keeps the typefaces it resolved through the default look-and-feel: fonts
    // resolved through the one before would keep its faces.
    juce::Typeface::clearTypefaceCache();
}
} // namespace

// Each new holder installs the look again, not just the first, so it also takes the default back
// from another look set in the meantime. The first use builds the look.
RigvaleDefaultLookAndFeel::RigvaleDefaultLookAndFeel()
{
    ++defaultHolders;
    makeDefault(&RigvaleLookAndFeel::getInstance());
}

// With two holders the first to go takes the count from 2 to 1 and changes nothing; the second
// reaches 0 and goes on to compare the current default with this look.
RigvaleDefaultLookAndFeel::~RigvaleDefaultLookAndFeel()
{
    // A default set by someone else since stays theirs.
    if (--defaultHolders == 0 && &juce::LookAndFeel::getDefaultLookAndFeel() == &RigvaleLookAndFeel::getInstance())
        makeDefault(nullptr);
}

int RigvaleDefaultLookAndFeel::getHolderCount() noexcept { return defaultHolders.load(); }

// The text editor that asks for the caret takes ownership of it.
juce::CaretComponent* RigvaleLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner) { return new FocusedCaret(keyFocusOwner); }
