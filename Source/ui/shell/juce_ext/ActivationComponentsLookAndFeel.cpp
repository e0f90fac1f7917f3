/*
 * Styles JUCE dialogs with a fixed palette and Inter typefaces. The constructor fills the colour
 * table once; later the drawing methods look colours up there or use the palette constants, choose
 * a font, and mostly pass both to the drawing functions in LookAndFeelRules. The fonts come from
 * one set of typefaces shared by the whole process, so the static getters work without an
 * instance. Alert windows depend on order: the toolkit builds the window, it receives this look,
 * and only then is it enlarged.
 */
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"

#include "Source/ui/shell/juce_ext/DocumentWindowButtons.h"
#include "Source/ui/shell/juce_ext/InterTypefaces.h"
#include "Source/ui/shell/juce_ext/LookAndFeelRules.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include <algorithm>

namespace Rules = LookAndFeelRules;

namespace
{
/** This look's own faces, made on first use. */
const InterTypefaces& faces()
{
    // A function-local static is built by the first caller, even if several threads arrive
    // together, and every later call returns the same set.
    static const InterTypefaces made;
    return made;
}
// The cast picks the overload of withAlpha that takes 0 to 255; the float overload expects 0 to 1.
// 0x80 is 128 of 255, about half, so opaque white becomes 0x80ffffff.
juce::Colour halfAlpha(juce::uint32 argb) { return juce::Colour(argb).withAlpha(static_cast<juce::uint8>(0x80)); }
} // namespace

ActivationComponentsLookAndFeelImpl::ActivationComponentsLookAndFeelImpl()
{
    // Serves fonts that name no family of their own. The base class would use this one face for
    // every style, which is why getTypefaceForFont is overridden for bold and italic.
    setDefaultSansSerifTypeface(getRegularTypeface());
    // Changes the scheme entry alone, for toolkit code that asks the scheme directly, such as the
    // title bar of a document window. Colours the base constructor has already copied from the
    // scheme to colour ids do not follow it.
    getCurrentColourScheme().setUIColour(ColourScheme::widgetBackground, juce::Colour(0xff000000));

    const juce::Colour baseColour(baseArgb), textColour(textArgb), accentColour(accentArgb), outlineColour(outlineArgb);
    const juce::Colour white(0xffffffff), transparent(0x00000000);
    // brighter moves each channel towards 255: 0x27 (39) becomes 255 - 216 / 1.04, about 47. Lists
    // and combo boxes thus stand out slightly from the dialog's background.
    const juce::Colour listColour = baseColour.brighter(0.04f);
    // The colours are set in two groups because the popup highlight in the second is derived from
    // the combo box's button colour in the first. That colour is the list grey under white at
    // alpha 0xbf, roughly 203 per channel, and darker(0.75f) divides it by 1.75 to about 116.
    const std::pair<int, juce::Colour> rows[] = {
        { juce::ResizableWindow::backgroundColourId, baseColour },
        { juce::AlertWindow::textColourId, textColour },
        { juce::AlertWindow::backgroundColourId, baseColour },
        { juce::AlertWindow::outlineColourId, baseColour.darker(0.2f) },
        { juce::Label::backgroundColourId, transparent },
        { juce::Label::textColourId, textColour },
        { juce::ListBox::backgroundColourId, listColour },
        { juce::ListBox::textColourId, textColour },
        { juce::ComboBox::outlineColourId, outlineColour },
        { juce::ComboBox::backgroundColourId, listColour },
        { juce::ComboBox::buttonColourId, listColour.overlaidWith(white.withAlpha(static_cast<juce::uint8>(0xbf))) },
        { juce::ComboBox::textColourId, textColour },
        { juce::ComboBox::arrowColourId, halfAlpha(textArgb) },
        { juce::PopupMenu::backgroundColourId, baseColour.brighter(0.05f) },
    };
    for (const auto& [id, colour] : rows)
        setColour(id, colour);
    // Read back, as the popup highlight is the combo box's button colour darkened.
    const juce::Colour highlight = findColour(juce::ComboBox::buttonColourId).darker(0.75f);
    // This needs the product's look, so building this one builds that one first if it does not
    // exist yet. The colour is copied here, so a later change of the product's text colour does
    // not reach the progress bar. 0x33 is 51 of 255, a fifth of full opacity.
    const juce::Colour progressBackground = RigvaleLookAndFeel::getInstance().getTextColour(true).withAlpha(static_cast<juce::uint8>(0x33));
    // Text buttons get the same colours for on and off, so these entries alone do not tell the two
    // states apart; drawButtonText asks for a colour by toggle state.
    const std::pair<int, juce::Colour> moreRows[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, highlight },
        { juce::PopupMenu::textColourId, textColour },
        { juce::PopupMenu::headerTextColourId, halfAlpha(textArgb) },
        { juce::CaretComponent::caretColourId, accentColour },
        { juce::TextButton::buttonColourId, white },
        { juce::TextButton::buttonOnColourId, white },
        { juce::TextButton::textColourOnId, baseColour },
        { juce::TextButton::textColourOffId, baseColour },
        { juce::ToggleButton::textColourId, textColour },
        { juce::ToggleButton::tickColourId, textColour },
        { juce::ToggleButton::tickDisabledColourId, halfAlpha(textArgb) },
        { juce::Slider::backgroundColourId, outlineColour },
        { juce::Slider::trackColourId, outlineColour },
        { juce::Slider::thumbColourId, accentColour },
        { juce::Slider::textBoxOutlineColourId, outlineColour },
        { juce::Slider::textBoxBackgroundColourId, baseColour },
        { juce::Slider::textBoxHighlightColourId, accentColour },
        { juce::Slider::textBoxTextColourId, textColour },
        { juce::TooltipWindow::backgroundColourId, baseColour.darker(0.1f) },
        { juce::TooltipWindow::textColourId, textColour },
        { juce::TooltipWindow::outlineColourId, baseColour.darker(0.2f) },
        { juce::TextEditor::backgroundColourId, baseColour.darker(0.04f) },
        { juce::TextEditor::highlightColourId, outlineColour },
        { juce::TextEditor::focusedOutlineColourId, accentColour },
        { juce::TextEditor::textColourId, textColour },
        { juce::TextEditor::highlightedTextColourId, textColour },
        { juce::ScrollBar::thumbColourId, outlineColour },
        { juce::ProgressBar::foregroundColourId, RigvalePalette::green },
        { juce::ProgressBar::backgroundColourId, progressBackground },
    };
    // Replaces what the base constructor set for these ids. A component that sets one of them on
    // itself still wins wherever the colour is looked up through the component.
    for (const auto& [id, colour] : moreRows)
        setColour(id, colour);
}

juce::Typeface::Ptr ActivationComponentsLookAndFeelImpl::getRegularTypeface() { return faces().regular; }
juce::Typeface::Ptr ActivationComponentsLookAndFeelImpl::getBoldTypeface() { return faces().bold; }
juce::Typeface::Ptr ActivationComponentsLookAndFeelImpl::getItalicTypeface() { return faces().italic; }

// JUCE resolves fonts through the default look, so this applies to fonts without a typeface when
// this look is the default. Bold is tested first, so a bold italic font gets the upright bold
// face. Fonts naming another family go to the toolkit.
juce::Typeface::Ptr ActivationComponentsLookAndFeelImpl::getTypefaceForFont(const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return font.isBold() ? getBoldTypeface() : font.isItalic() ? getItalicTypeface() : getRegularTypeface();
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

// The background colour JUCE hands in is left unnamed and unused; the rule is given the button
// itself instead.
void ActivationComponentsLookAndFeelImpl::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                               bool highlighted, bool down)
{
    Rules::drawPillBackground(g, button, highlighted, down, 0.5f);
}

// The height follows the button unless the button carries its own proportion. At a height of 20
// the text is 12 high; at 30 it would be 18 but is held at 14.
juce::Font ActivationComponentsLookAndFeelImpl::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const float h = static_cast<float>(buttonHeight);
    const juce::var proportion = button.getProperties()["TextButtonFontProportion"];
    // Only a property stored as a double counts; a missing one or an integer falls back to the
    // capped size. The property's result has no cap: 0.8 on a button 30 high gives 30 x 0.8 x 0.6
    // = 14.4.
    const float height = proportion.isDouble() ? h * static_cast<float>(static_cast<double>(proportion)) * 0.6f : std::min(0.6f * h, 14.0f);
    // The plain style drops the bold face: the font is found again by family and style.
    return juce::Font(getBoldTypeface()).withHeight(height).withStyle(juce::Font::plain);
}

void ActivationComponentsLookAndFeelImpl::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // White is for hovering only. While the button is pressed the text returns to the colour of
    // its toggle state, even though the mouse is still over it.
    const juce::Colour colour = (highlighted && !down) ? juce::Colour(0xffffffff) : Rules::toggleStateTextColour(button, 0.5f);
    Rules::drawButtonText(g, button, getTextButtonFont(button, button.getHeight()), colour, 0.0f);
}

void ActivationComponentsLookAndFeelImpl::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    Rules::drawTextEditorOutline(g, width, height, editor);
}

juce::AlertWindow* ActivationComponentsLookAndFeelImpl::createAlertWindow(const juce::String& title, const juce::String& message,
                                                                          const juce::String& button1, const juce::String& button2,
                                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                                          int numButtons, juce::Component* associatedComponent)
{
    // The toolkit allocates the window and the caller owns the result. Its first layout may have
    // used another look's fonts, so the sizes are final only after the steps below.
    auto* window =
        juce::LookAndFeel_V4::createAlertWindow(title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    // The look is given first: giving it lays the window out again, which would undo the
    // growth and the moved buttons.
    if (&window->getLookAndFeel() != this)
        window->setLookAndFeel(this);
    enlargeAlertWindow(*window);
    return window;
}

// Works from the current bounds and positions, so each call adds to the last: call it once per
// layout. A window of 400 x 200 becomes 450 x 250 around the same centre.
void ActivationComponentsLookAndFeelImpl::enlargeAlertWindow(juce::AlertWindow& window)
{
    window.setBounds(window.getBounds().expanded(alertGrowth));
    // Child positions count from the window's corner, which has just moved 25 left and up.
    // Shifting a button by 25 and 40 therefore keeps its place across the screen and puts it 15
    // lower: with the window at 200, 200, a button at 100, 150 goes from 300, 350 to 300, 365 on
    // screen. Other children, such as text editors, keep their position relative to the corner.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setTopLeftPosition(button->getPosition() + juce::Point<int>(alertButtonShiftX, alertButtonShiftY));
}

void ActivationComponentsLookAndFeelImpl::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                                       juce::TextLayout& layout)
{
    Rules::drawAlertBox(g, alert, textArea, layout, juce::Colour(0xff434343), getAlertWindowButtonHeight());
}

// The toolkit measures an alert's text with the title and message fonts when it lays the window
// out, so changing these heights also changes the window's size before the growth is added.
juce::Font ActivationComponentsLookAndFeelImpl::getAlertWindowTitleFont() { return juce::Font(getBoldTypeface()).withHeight(18.0f); }
juce::Font ActivationComponentsLookAndFeelImpl::getAlertWindowMessageFont() { return juce::Font(getRegularTypeface()).withHeight(16.0f); }
juce::Font ActivationComponentsLookAndFeelImpl::getAlertWindowFont() { return juce::Font(getRegularTypeface()).withHeight(14.0f); }
juce::Font ActivationComponentsLookAndFeelImpl::getPopupMenuFont() { return juce::Font(getRegularTypeface()).withHeight(16.0f); }

void ActivationComponentsLookAndFeelImpl::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    // fillAll covers the whole clip region, so the width and height are not needed.
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void ActivationComponentsLookAndFeelImpl::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                     const juce::String& name)
{
    const juce::Font menu = getPopupMenuFont();
    // Adds bold to whatever style the menu font has instead of replacing the style.
    g.setFont(menu.withStyle(menu.getStyleFlags() | juce::Font::bold).withHeight(16.0f));
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // The text starts 12 from the left and ends 4 before the right edge. It sits at the bottom of
    // the upper 80 percent of the area: in a header 30 high it ends at 24, leaving 6 free above
    // the first item. A long name is squeezed into the one line.
    g.drawFittedText(name, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(0.8f * static_cast<float>(area.getHeight())), juce::Justification::bottomLeft, 1);
}

void ActivationComponentsLookAndFeelImpl::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                                       juce::ComboBox& box)
{
    // The argument true counts child components as well, so the hover fill stays while the mouse
    // is over the box's text label. Asking the box rather than this look lets a single box
    // override its colours.
    const juce::Colour fill = box.findColour(box.isMouseOver(true) ? juce::ComboBox::buttonColourId : juce::ComboBox::backgroundColourId);
    const juce::Colour arrow = Rules::multipliedAlpha(box.findColour(juce::ComboBox::arrowColourId), box.isEnabled() ? 1.0f : 0.5f);
    Rules::drawComboBox(g, width, height, box, fill, arrow);
}

void ActivationComponentsLookAndFeelImpl::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    Rules::positionComboBoxText(box, label, getRegularTypeface());
}

void ActivationComponentsLookAndFeelImpl::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // Only a style that is exactly "bold", in any case, selects the bold face; "Bold Italic" and
    // all others are drawn regular. Of the label's own font just this choice and the height
    // survive, so its family has no effect here.
    const bool bold = label.getFont().getTypefaceStyle().equalsIgnoreCase("bold");
    const juce::Font font = juce::Font(bold ? getBoldTypeface() : getRegularTypeface()).withHeight(getLabelFont(label).getHeight());
    Rules::drawLabel(g, label, font, 0.5f);
}

void ActivationComponentsLookAndFeelImpl::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                                           float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                                           juce::Slider& slider)
{
    // The accent is passed as the palette constant rather than looked up as the slider's thumb
    // colour.
    Rules::drawLinearSlider(g, *this, x, y, width, height, position, minPosition, maxPosition, style, slider, juce::Colour(accentArgb));
}

int ActivationComponentsLookAndFeelImpl::getSliderThumbRadius(juce::Slider& slider) { return Rules::sliderThumbDiameter(slider); }

juce::Button* ActivationComponentsLookAndFeelImpl::createDocumentWindowButton(int buttonType)
{
    Rules::WindowButtonShapes shapes;
    // shapes is filled by the call and read only when it succeeds. A button type the rules do not
    // know gives nullptr, and the window then has no such button; otherwise the window takes
    // ownership of the new one.
    if (!Rules::windowButtonShapes(buttonType, shapes))
        return nullptr;
    return new ActivationComponentsLookAndFeelImplDocumentWindowButton(shapes.name, juce::Colour(0xffffffff), juce::Colour(accentArgb),
                                                                       shapes.normal, shapes.toggled);
}

void ActivationComponentsLookAndFeelImpl::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    Rules::drawTooltip(g, *this, text, width, height, 4.0f);
}

void ActivationComponentsLookAndFeelImpl::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                                const juce::String& columnName, int, int width, int height,
                                                                bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // The font scales with the header: a header 20 high gets bold text 15 high. It names no
    // typeface, unlike the other fonts here, so JUCE resolves its face through the default look.
    Rules::drawTableHeaderColumn(g, header, columnName, width, height, isMouseOver, isMouseDown, columnFlags, juce::Colour(0x99000000),
                                 juce::Font(0.75f * static_cast<float>(height), juce::Font::bold), 0.0f);
}

void ActivationComponentsLookAndFeelImpl::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                                          const juce::String& text)
{
    // Equal sides are what makes the toolkit draw a spinner, so this test has to match its own.
    // Other bars pass their text along, while the spinner is given an empty text so that it is not
    // drawn twice.
    if (width != height)
    {
        juce::LookAndFeel_V4::drawProgressBar(g, bar, width, height, progress, text);
        return;
    }
    // A square bar is the toolkit's spinner; its text goes on top, small and white.
    juce::LookAndFeel_V4::drawProgressBar(g, bar, width, height, progress, {});
    if (text.isEmpty())
        return;
    g.setColour(juce::Colour(0xffffffff));
    g.setFont(juce::Font(getRegularTypeface()).withHeight(12.0f));
    // Leaves a margin of 2 on each side; the limit of 0 keeps the size from going negative on a
    // bar smaller than 4. The last argument turns off the ellipsis, so text that is too wide is
    // not shortened with dots.
    g.drawText(text, 2, 2, std::max(width - 4, 0), std::max(height - 4, 0), juce::Justification::centred, false);
}
