/*
 * Paints buttons, combo boxes, labels, text editors, sliders, alert windows, table headers,
 * tooltips and title-bar buttons through free functions that keep no state between calls. The
 * button backgrounds work out a fill and end in fillButtonShape; dimming goes through
 * multipliedAlpha, and the 1 px rounded outlines are drawn on insetRectangle. Some functions rely
 * on each other's geometry: positionComboBoxText keeps the label clear of the chevron from
 * drawComboBox, and drawTextEditorOutline leaves alert-window editors to fillTextEditorBackground.
 * Colour, font and clip changes stay in the Graphics afterwards, so a caller that draws on must
 * set its own.
 */
#include "Source/ui/shell/juce_ext/LookAndFeelRules.h"

#include <algorithm>
#include <cmath>

namespace LookAndFeelRules
{

// A stroke is centred on its path, so a 1 px line at 0.5 covers exactly the pixel from 0 to 1. For
// a width of 48 the rectangle runs from 0.5 to 47.5 and the stroke covers 0 to 48.
juce::Rectangle<float> insetRectangle(int width, int height)
{
    // A component of width 0 would give -1 without the max; sizes here are never negative.
    return { 0.5f, 0.5f, static_cast<float>(std::max(width - 1, 0)), static_cast<float>(std::max(height - 1, 0)) };
}

juce::Colour multipliedAlpha(juce::Colour colour, float f)
{
    // The product is clamped as an int before the cast, because a uint8 would wrap: alpha 200
    // times 1.5 is 300, which becomes 255 and not 44. Alpha 128 times 0.5 gives 64.
    const int alpha = juce::roundToInt(static_cast<float>(colour.getAlpha()) * f);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0, 255)));
}

// Fill and outline follow the same shape, so the colour edge stays under the line. Both
// drawPillBackground and drawAlternativeBackground finish here, which is why joined buttons look
// alike in either style.
void fillButtonShape(juce::Graphics& g, juce::Button& button, juce::Colour fill, float radius)
{
    const auto bounds = insetRectangle(button.getWidth(), button.getHeight());
    const bool flatLeft = button.isConnectedOnLeft(), flatRight = button.isConnectedOnRight();
    g.setColour(fill);
    // Only a joined button needs a path, since drawRoundedRectangle rounds all four corners alike.
    if (flatLeft || flatRight)
    {
        juce::Path path;
        // The four flags are top-left, top-right, bottom-left and bottom-right, true for a rounded
        // corner. A button joined on its right passes true, false, true, false and so meets its
        // neighbour with a straight edge.
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), radius, radius, !flatLeft, !flatRight,
                                 !flatLeft, !flatRight);
        g.fillPath(path);
        g.setColour(button.findColour(juce::ComboBox::outlineColourId));
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    g.fillRoundedRectangle(bounds, radius);
    g.setColour(button.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(bounds, radius, 1.0f);
}

// The fill depends on the state in two steps: an idle button shows its base colour or, hovered,
// nothing but the outline; a pressed or toggled one lays the "on" colour over the base. Hovering
// makes no difference to a pressed or toggled button. The disabled factor dims only the overlay,
// so the base still shows through at its own strength.
void drawPillBackground(juce::Graphics& g, juce::Button& button, bool highlighted, bool down, float disabledAlpha)
{
    // Integer halves, so the ends are full half circles.
    const float radius = static_cast<float>(std::min(button.getWidth() / 2, button.getHeight() / 2));
    const juce::Colour base = button.findColour(juce::TextButton::buttonColourId);
    juce::Colour fill;
    if (!down && !button.getToggleState())
        fill = highlighted ? juce::Colours::transparentBlack : base;
    else
        fill = base.overlaidWith(
            multipliedAlpha(button.findColour(juce::TextButton::buttonOnColourId), button.isEnabled() ? 1.0f : disabledAlpha)
                .contrasting(down ? 0.2f : 0.0f));
    fillButtonShape(g, button, fill, radius);
}

void drawAlternativeBackground(juce::Graphics& g, juce::Button& button, juce::Colour colour, bool highlighted, bool down)
{
    // Passing true counts focus held by a child component as the button's own.
    juce::Colour fill = colour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f);
    // The alpha is scaled before the contrast is applied, so the press and hover shades are
    // computed from the dimmed colour. An opaque colour drops from 255 to 51 when disabled.
    fill = multipliedAlpha(fill, button.isEnabled() ? 1.0f : 0.2f);
    // Pressed is tested first, because a pressed button is normally hovered too and should get the
    // stronger shade.
    if (down)
        fill = fill.contrasting(0.2f);
    else if (highlighted)
        fill = fill.contrasting(0.05f);
    fillButtonShape(g, button, fill, 4.0f);
}

// Only the alpha reacts to the enabled state; the hue keeps following the toggle state, so a
// disabled button still shows whether it is on.
juce::Colour toggleStateTextColour(juce::TextButton& button, float disabledAlpha)
{
    const auto id = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    return multipliedAlpha(button.findColour(id), button.isEnabled() ? 1.0f : disabledAlpha);
}

void drawButtonText(juce::Graphics& g, juce::TextButton& button, const juce::Font& font, juce::Colour colour, float minimumHorizontalScale)
{
    const int w = button.getWidth(), h = button.getHeight();
    // For a 460 x 40 button with a 16 px font, yIndent is min(4, 12) = 4 and indent is min(10, 10)
    // = 10, which leaves a text area of 440 x 32.
    const int yIndent = std::min(4, juce::roundToInt(0.3f * static_cast<float>(h)));
    const int indent = std::min(juce::roundToInt(0.6f * font.getHeight()), std::min(w, h) / 4);
    const int textWidth = w - 2 * indent;
    // The indent is at most a quarter of the width, so at least half the width remains and this
    // return is taken only for a button without width.
    if (textWidth <= 0)
        return;
    g.setFont(font);
    g.setColour(colour);
    g.drawFittedText(button.getButtonText(), indent, yIndent, textWidth, h - 2 * yIndent, juce::Justification::centred, 2,
                     minimumHorizontalScale);
}

// The fill covers the full bounds while the outline sits half a pixel inside, so the line is drawn
// on top of the fill's edge.
void drawComboBox(juce::Graphics& g, int width, int height, juce::ComboBox& box, juce::Colour fill, juce::Colour arrow)
{
    g.setColour(fill);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 4.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(insetRectangle(width, height), 4.0f, 1.0f);

    // The integer division keeps the chevron on whole pixels: a height of 25 gives a centre of 12.
    // In a 100 x 40 box its points are (83, 18), (88, 23) and (93, 18).
    const float right = static_cast<float>(width), cy = static_cast<float>(height / 2);
    juce::Path chevron;
    chevron.startNewSubPath(right - 17.0f, cy - 2.0f);
    chevron.lineTo(right - 12.0f, cy + 3.0f);
    chevron.lineTo(right - 7.0f, cy - 2.0f);
    g.setColour(arrow);
    g.strokePath(chevron, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void positionComboBoxText(juce::ComboBox& box, juce::Label& label, juce::Typeface::Ptr regular)
{
    // The label starts at 1 and is 20 narrower than the box, so it ends at w - 19, just left of
    // the chevron's first point at w - 17. Changing either number means checking the other.
    label.setBounds(1, 1, box.getWidth() - 20, box.getHeight() - 2);
    // A box 24 high gets 14.4 px text; from about 27 px upwards the limit of 16 applies.
    const float height = std::min(0.6f * static_cast<float>(box.getHeight()), 16.0f);
    label.setFont(juce::Font(regular).withHeight(height).withStyle(juce::Font::plain));
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType(juce::Justification::centred);
}

// The background is always drawn, the text only while no editor is open, since the editor shows
// the text then. The branches differ in the colour they leave set, and the shared outline call at
// the end uses whichever was set last.
void drawLabel(juce::Graphics& g, juce::Label& label, const juce::Font& font, float disabledAlpha)
{
    const int w = label.getWidth(), h = label.getHeight();
    g.setColour(label.findColour(juce::Label::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 4.0f);

    const bool enabled = label.isEnabled();
    if (!label.isBeingEdited())
    {
        const float a = enabled ? 1.0f : disabledAlpha;
        g.setColour(multipliedAlpha(label.findColour(juce::Label::textColourId), a));
        g.setFont(font);
        // The border is asked of the label's own look-and-feel, so the text lines up with whatever
        // border that look defines.
        const auto area = label.getLookAndFeel().getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // Only whole lines count: an area 36 high with a 15 px font holds 2. An area lower than
        // one line gives 0, which is raised to 1 so that the text is still drawn.
        const int lines = std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
        g.drawFittedText(label.getText(), area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
        g.setColour(multipliedAlpha(label.findColour(juce::Label::outlineColourId), a));
    }
    else if (enabled)
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    // Edited and disabled: the outline keeps the colour last set, the background's.
    g.drawRoundedRectangle(insetRectangle(w, h), 4.0f, 1.0f);
}

void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Colour background = editor.findColour(juce::TextEditor::backgroundColourId);
    // Only the direct parent is tested; an editor nested deeper in an alert window gets the
    // rounded background.
    if (dynamic_cast<juce::AlertWindow*>(editor.getParentComponent()) != nullptr)
    {
        g.setColour(background);
        g.fillRect(0, 0, width, height);
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        // The line lies on the last pixel row, at height - 1; at height it would fall outside the
        // editor.
        g.drawHorizontalLine(height - 1, 0.0f, static_cast<float>(width));
        return;
    }
    g.setColour(background);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 4.0f);
}

// Editors in an alert window already have their bottom line from fillTextEditorBackground, and
// disabled editors go without an outline.
void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*>(editor.getParentComponent()) != nullptr || !editor.isEnabled())
        return;
    // A read-only editor can hold the focus, for instance to copy text, but keeps the normal
    // outline because nothing can be typed.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(insetRectangle(width, height), 4.0f, 1.0f);
}

// The breadth is the side across the direction of travel. A breadth of 10 gives 8 (8.5 truncated),
// 14 gives 11, and from 15 upwards the limit of 12 applies.
int sliderThumbDiameter(const juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    const int breadth = horizontal ? slider.getHeight() : slider.getWidth();
    return std::min(12, static_cast<int>(0.85f * static_cast<float>(breadth)));
}

void drawLinearSlider(juce::Graphics& g, juce::LookAndFeel_V4& look, int x, int y, int width, int height, float position, float minPosition,
                      float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider, juce::Colour thumbOutline)
{
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        // The qualified name calls the base class version directly. A virtual call would go back
        // to the look's own override and could recurse without end if that override calls this
        // function.
        look.juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }
    const bool horizontal = slider.isHorizontal();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(width), fh = static_cast<float>(height);
    // A breadth of 20 gives a track 5 thick; from 24 upwards it stays at 6.
    const float thickness = std::min(6.0f, 0.25f * (horizontal ? fh : fw));
    // The path begins at the low end of the range: left for a horizontal slider, bottom for a
    // vertical one, as y grows downwards. The filled part therefore grows from there towards the
    // thumb.
    const juce::Point<float> start = horizontal ? juce::Point<float>(fx, fy + fh * 0.5f) : juce::Point<float>(fx + fw * 0.5f, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float>(fx + fw, fy + fh * 0.5f) : juce::Point<float>(fx + fw * 0.5f, fy);
    // The position is already a pixel coordinate along the track, not a proportion, so it is used
    // as x or y directly.
    const juce::Point<float> thumb = horizontal ? juce::Point<float>(position, start.y) : juce::Point<float>(start.x, position);
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath(start);
    track.lineTo(end);
    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.strokePath(track, stroke);
    juce::Path filled;
    filled.startNewSubPath(start);
    filled.lineTo(thumb);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.strokePath(filled, stroke);

    // The look's thumb radius is used as the circle's full diameter: a value of 12 draws a thumb
    // 12 px across with an outline of 1.2 px.
    const float d = static_cast<float>(look.getSliderThumbRadius(slider));
    const auto circle = juce::Rectangle<float>(d, d).withCentre(thumb);
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillEllipse(circle);
    g.setColour(thumbOutline);
    g.drawEllipse(circle, 0.1f * d);
}

// The order matters: the outline goes first, then the clip shrinks by 1 px so that the fill and
// the icon cannot paint over the remaining rim, and the message comes last, on top of the icon.
void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& layout,
                  juce::Colour iconColour, int buttonHeight)
{
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), 8.0f, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced(1);
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), 8.0f);

    constexpr int iconWidth = 80;
    // With bounds 200 high the size is min(130, 220) = 130. With extra components or more than two
    // buttons and a text area 40 high it falls to 90, so the icon stays clear of the controls
    // below the text.
    int size = std::min(iconWidth + 50, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        size = std::min(size, textArea.getHeight() + 50);
    // The negative offset pushes the icon past the top-left corner, where the clip cuts it: a size
    // of 130 starts at (-13, -13) and ends at 117. That is beyond the 80 px reserved for it, so
    // the message may lie over its right part.
    const juce::Rectangle<int> iconArea(size / -10, size / -10, size, size);

    int iconSpace = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        const auto area = iconArea.toFloat();
        char character = '!';
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners(5.0f);
        }
        else
        {
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse(area);
        }
        juce::GlyphArrangement glyph;
        glyph.addFittedText(juce::Font(0.9f * area.getHeight(), juce::Font::bold), juce::String::charToString(character), area.getX(),
                            area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
        glyph.createPath(icon);
        icon.setUsingNonZeroWinding(false); // the character is cut out of the shape
        g.setColour(iconColour);
        g.fillPath(icon);
        iconSpace = iconWidth;
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    const juce::Rectangle<int> text(bounds.getX() + iconSpace, 30, bounds.getWidth(), bounds.getHeight() - buttonHeight - 20);
    layout.draw(g, text.toFloat());
}

// The background, the sort arrow and the name are laid out in that order because the arrow takes
// its space from the area left for the name.
void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& name, int width, int height,
                           bool isMouseOver, bool isMouseDown, int columnFlags, juce::Colour arrowColour, const juce::Font& font,
                           float minimumHorizontalScale)
{
    const juce::Colour highlight = header.findColour(juce::TableHeaderComponent::highlightColourId);
    if (isMouseDown)
        g.fillAll(highlight);
    else if (isMouseOver)
        g.fillAll(multipliedAlpha(highlight, 0.625f));

    juce::Rectangle<int> area(width, height);
    area.reduce(4, 0);
    constexpr int sorted = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;
    if ((columnFlags & sorted) != 0)
    {
        juce::Path arrow;
        // Only direction and proportions matter here, as the triangle is scaled later. Since y
        // grows downwards, a tip at -0.8 points up for forward sorting and one at 0.8 points down.
        arrow.addTriangle(0.0f, 0.0f, 0.5f, (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f, 1.0f, 0.0f);
        // removeFromRight also shrinks the area, so the name cannot run under the arrow. In a 100
        // x 28 cell the 92 px area gives up 14 and keeps 78; the box is then 10 x 24, and the
        // arrow fills 10 x 8 of it.
        const auto box = area.removeFromRight(std::min(area.getWidth(), height / 2)).reduced(2).toFloat();
        g.setColour(arrowColour);
        g.fillPath(arrow, arrow.getTransformToScaleToFit(box, true));
    }
    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));
    g.setFont(font);
    g.drawFittedText(name, area, juce::Justification::centredLeft, 1, minimumHorizontalScale);
}

// The size is given by the caller and the text is not measured against it here; the layout only
// breaks the lines and is centred in the bounds.
void drawTooltip(juce::Graphics& g, juce::LookAndFeel& look, const juce::String& text, int width, int height, float cornerRadius)
{
    const juce::Rectangle<float> bounds(static_cast<float>(width), static_cast<float>(height));
    g.setColour(look.findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(look.findColour(juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle(insetRectangle(width, height), cornerRadius, 1.0f);

    // As the toolkit lays out tooltips (so its tooltip bounds fit): bold default sans-serif 13,
    // balanced lines at most 400 wide.
    juce::AttributedString string;
    string.setJustification(juce::Justification::centred);
    string.append(text, juce::Font(13.0f, juce::Font::bold), look.findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(string, 400.0f);
    layout.draw(g, bounds);
}

// The shapes use arbitrary units, because fillWindowButtonShape scales them to the button; only
// proportions count. They are outlines to be filled, not lines to be stroked. For an unknown type
// the output is left untouched, so the result must be checked before it is used.
bool windowButtonShapes(int buttonType, WindowButtonShapes& shapes)
{
    constexpr float thickness = 0.15f;
    juce::Path shape;
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        shapes = { "close", shape, shape };
        return true;
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        shapes = { "minimise", shape, shape };
        return true;
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        juce::Path fullScreen;
        // Two overlapping squares: the rear one is left open where the front one, from 45 to 145,
        // covers its corner.
        fullScreen.startNewSubPath(45.0f, 100.0f);
        fullScreen.lineTo(0.0f, 100.0f);
        fullScreen.lineTo(0.0f, 0.0f);
        fullScreen.lineTo(100.0f, 0.0f);
        fullScreen.lineTo(100.0f, 45.0f);
        fullScreen.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
        // Stroking turns the open lines into a closed outline, as the button code only fills
        // paths.
        juce::PathStrokeType(30.0f).createStrokedPath(fullScreen, fullScreen);
        shapes = { "maximise", shape, fullScreen };
        return true;
    }
    return false;
}

// The enclosing window's look is asked, not the button's, so the button blends into its title bar.
// The grey also serves a button that is in no ResizableWindow.
juce::Colour windowButtonBackground(juce::Button& button)
{
    if (auto* window = button.findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* look = dynamic_cast<juce::LookAndFeel_V4*>(&window->getLookAndFeel()))
            return look->getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground);
    return juce::Colour(0xff808080);
}

// Fills with the colour already set on the Graphics, so the caller chooses it first. A height of
// 30 gives a 30 x 30 square reduced by 9 on each side, hence a 12 x 12 symbol whose proportions
// are kept.
void fillWindowButtonShape(juce::Graphics& g, juce::Button& button, const juce::Path& shape)
{
    const int h = button.getHeight();
    const auto square = juce::Justification(juce::Justification::centred)
                            .appliedToRectangle(juce::Rectangle<int>(h, h), button.getLocalBounds())
                            .toFloat()
                            .reduced(0.3f * static_cast<float>(h));
    g.fillPath(shape, shape.getTransformToScaleToFit(square, true));
}

} // namespace LookAndFeelRules
