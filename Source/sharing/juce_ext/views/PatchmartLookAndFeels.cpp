/*
 * Gives the sharing browser's drop-down boxes and search field their pill shape, arrows, fonts and
 * colours. The constructors set the colours, and the drawing methods look them up through the
 * component, so a colour set on one box or field wins over the one given here. A single look
 * serves both kinds of box: the owner marks a box with a boolean property, and drawComboBox picks
 * the arrows from it. Corners, arrows and box text are derived from the component's height, so
 * they follow a resize without stored state.
 */
#include "Source/sharing/juce_ext/views/PatchmartLookAndFeels.h"

#include "Source/ui/shell/juce_ext/FocusedCaret.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

constexpr float textHeight = 13.504f;

// Accepts only a property stored as a bool. A missing one, or a number such as 1, counts as false.
bool propertyIsTrue(const juce::Component& component, const char* name)
{
    const juce::var* value = component.getProperties().getVarPointer(name);
    return value != nullptr && value->isBool() && static_cast<bool>(*value);
}

juce::Font regularFont(float height) { return juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(height); }

} // namespace

// The arrow colour is not set here, so drawComboBox gets it from the LookAndFeel_V4 defaults
// unless a box overrides it.
PatchmartSortLookAndFeel::PatchmartSortLookAndFeel()
{
    setColour(juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::ComboBox::textColourId, juce::Colour(0xffffffff));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff4c4c4c));
    setColour(juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    setColour(juce::ComboBox::focusedOutlineColourId, juce::Colour(0xff4c4c4c));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff1a1a1a));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff373737));
}

void PatchmartSortLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                                 bool isHighlighted, bool, bool hasSubMenu, const juce::String& text,
                                                 const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                 const juce::Colour* textColour)
{
    // The ticked flag is replaced by false, so the list never marks the current entry; the box's
    // own text shows it.
    juce::LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, false, hasSubMenu, text, shortcutKeyText, icon,
                                            textColour);
}

// A fixed height, unlike getComboBoxFont: the list's text does not grow with the box.
juce::Font PatchmartSortLookAndFeel::getPopupMenuFont() { return regularFont(textHeight); }

void PatchmartSortLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float c = h / 2.0f;
    // Arrow measures are in 65ths of the height. For a 36 pixel box u is about 0.55, which makes
    // the 2u stroke about 1.1 pixels wide.
    const float u = h / 65.0f;
    const float corner = 0.45f * h;
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, corner);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The half pixel inset keeps the one pixel line inside the bounds, and std::max stops a tiny
    // box from giving a negative size.
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), corner, 1.0f);

    juce::Colour arrow = box.findColour(juce::ComboBox::arrowColourId);
    if (!box.isEnabled())
        arrow = arrow.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(arrow.getAlpha() * 0.5f))));
    g.setColour(arrow);
    const juce::PathStrokeType stroke(2.0f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path path;
    // With neither property set the path stays empty and no arrow is drawn; with both set, the
    // chevrons win.
    if (propertyIsTrue(box, "DrawChoiceArrows"))
    {
        const float a = std::max(w - 33.0f * u, 0.0f);
        path.startNewSubPath(a, c - 3.5f * u);
        path.lineTo(a + 6.0f * u, c - 9.5f * u);
        path.lineTo(a + 12.0f * u, c - 3.5f * u);
        path.startNewSubPath(a, c + 3.5f * u);
        path.lineTo(a + 6.0f * u, c + 9.5f * u);
        path.lineTo(a + 12.0f * u, c + 3.5f * u);
    }
    else if (propertyIsTrue(box, "DrawSortArrows"))
    {
        // Starts at the left arrow's shaft. Heads reach 5.5u to each side and the shafts are 12u
        // apart, which leaves 1u between the two heads.
        const float a = std::max(w - 40.0f * u, 0.0f) + 5.5f * u;
        const float b = a + 12.0f * u;
        // One arrow: the shaft from its tail to its tip, then the two head lines from the tip.
        const auto arrowLine = [&](float x, float tail, float tip, float headY) {
            path.startNewSubPath(x, tail);
            path.lineTo(x, tip);
            path.startNewSubPath(x, tip);
            path.lineTo(x + 5.5f * u, headY);
            path.startNewSubPath(x, tip);
            path.lineTo(x - 5.5f * u, headY);
        };
        // Y grows downwards, so the first arrow points up and the second down, each head going
        // back 6u from its tip.
        arrowLine(a, c + 6.5f * u, c - 9.5f * u, c - 3.5f * u);
        arrowLine(b, c - 6.5f * u, c + 9.5f * u, c + 3.5f * u);
    }
    g.strokePath(path, stroke);
}

juce::Font PatchmartSortLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // A box 36 high gets the pop-up list's text height of 13.504, and one 72 high gets 27.008.
    return regularFont(static_cast<float>(box.getHeight()) * textHeight / 36.0f);
}

void PatchmartSortLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label spans the full width, so the text is centred on the whole pill and not on the
    // space beside the arrows.
    label.setBounds(1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(juce::Justification::centred);
}

PatchmartTextEditorLookAndFeel::PatchmartTextEditorLookAndFeel()
{
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xffffffff));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xff141414));
    setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff3c3c3c));
    // The outlines are transparent because the base class draws them as a rectangle, which would
    // frame the pill.
    setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
}

juce::CaretComponent* PatchmartTextEditorLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // The text editor that asks for the caret takes ownership of it.
    return new FocusedCaret(keyFocusOwner);
}

void PatchmartTextEditorLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.45f * static_cast<float>(height));
}

} // namespace Rigvale::Sharing
