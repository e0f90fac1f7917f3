/*
 * Keeps an icon, the text and a clear button in proportion to the field's size. resized() works
 * out where each part goes and hands the space they take to the editor as its border, so the text
 * stays between them. Text changes, focus changes and clicks on the button all end in
 * updateClearButtonVisibility(). Tinting replaces one colour inside a drawing by another, so the
 * colour each drawing has now is remembered and must be updated with every replacement.
 */
#include "Source/ui/shell/juce_ext/IconTextEditor.h"

#include <cmath>

IconTextEditor::IconTextEditor() : juce::TextEditor(juce::String(), 0)
{
    // Transparent until the owner chooses: the look-and-feel's background and outline then draw
    // nothing, and a transparent tint leaves a drawing in its own colour.
    for (int id : { (int)focusedIconColourId, (int)iconColourId, (int)clearButtonColourId, (int)backgroundColourId, (int)outlineColourId,
                    (int)focusedOutlineColourId })
        setColour(id, juce::Colours::transparentBlack);
    // With the indents at zero, the border set in resized() alone decides where the text starts.
    setJustification(juce::Justification::centredLeft);
    setMultiLine(false);
    setIndents(0, 0);
    // The field listens to itself, which is how text changes reach textEditorTextChanged().
    addListener(this);
}

IconTextEditor::~IconTextEditor()
{
    removeListener(this);
    clearButton.reset();
    icon.reset();
    onFocusGained = nullptr;
}

void IconTextEditor::setIcon(const juce::Drawable* drawable, juce::Colour colour)
{
    icon = drawable == nullptr ? nullptr : drawable->createCopy();
    // A fresh copy has not been tinted yet, so both the fallback colour and the colour to replace
    // next start from the one given.
    if (icon != nullptr)
        iconColour = currentIconColour = colour;
    repaint();
}

void IconTextEditor::setClearButtonImage(const juce::Drawable* drawable, juce::Colour colour)
{
    if (drawable == nullptr)
    {
        clearButton.reset();
        resized();
        return;
    }
    if (clearButton == nullptr)
    {
        clearButton = std::make_unique<juce::DrawableButton>("buttonClear", juce::DrawableButton::ImageFitted);
        addAndMakeVisible(*clearButton);
        clearButton->onClick = [this] {
            setText({}, juce::sendNotification);
            updateClearButtonVisibility();
            // The click may have taken the focus to the button; typing can go on at once.
            grabKeyboardFocus();
        };
    }
    clearButton->setImages(drawable);
    updateClearButtonVisibility();
    // The new images are in this colour again, and paint() needs it as the colour to replace.
    clearButtonColour = colour;
    resized();
}

void IconTextEditor::setIndentedPlaceholderText(const juce::String& text, juce::Colour colour)
{
    // Rounded up and at least 1, so the division below cannot be by zero. With a left border of
    // 30, blanks 4 wide and an icon, the text gets 30 / 4 + 3 = 10 blanks. The count is fixed here
    // and does not follow a later change of font or border.
    const int blank = std::max(1, static_cast<int>(std::ceil(getFont().getStringWidthFloat(" "))));
    const int count = getBorder().getLeft() / blank + (icon != nullptr ? 3 : 0);
    setTextToShowWhenEmpty(juce::String::repeatedString(" ", count) + text, colour);
}

void IconTextEditor::updateClearButtonVisibility()
{
    if (clearButton == nullptr)
        return;
    // The argument true also counts focus held by a child, such as the clear button itself.
    clearButton->setVisible(getTotalNumChars() > 0 && !isReadOnly() && isEnabled() && (alwaysShowClearButton || hasKeyboardFocus(true)));
}

void IconTextEditor::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The margin follows the width, the icon the height. At 200 by 40 with a ratio of 0.5, m is 5,
    // the icon's square is 20 wide at (5, 10), and leftInset is 2 * 5 + 20 = 30.
    const float m = 0.025f * w;
    if (icon != nullptr)
    {
        const float r = iconHeightRatio;
        iconBounds = { m, (1.0f - r) * 0.5f * h, r * h, r * h };
        leftInset = static_cast<int>(2.0f * m + r * h);
    }
    else
    {
        iconBounds = {};
        leftInset = 0;
    }
    if (clearButton != nullptr)
    {
        const float b = clearButtonHeightRatio, s = b * h;
        clearButton->setBounds(static_cast<int>(w - (s + m)), static_cast<int>((1.0f - b) * 0.5f * h), static_cast<int>(s),
                               static_cast<int>(s));
        rightInset = static_cast<int>(2.0f * m + s);
    }
    else
        rightInset = 0;
    applyFontToAllText(getFont().withHeight(h * fontHeightRatio));

    // setBorder lays the editor out again, which comes back here once.
    if (!resizing)
    {
        // The nested call finds the flag set and skips setBorder; without it the two would call
        // each other endlessly.
        const juce::ScopedValueSetter<bool> inside(resizing, true);
        setBorder({ 0, extraLeftBorder + leftInset, 0, extraRightBorder + rightInset });
    }
    juce::TextEditor::resized();
}

void IconTextEditor::paint(juce::Graphics& g)
{
    if (clearButton != nullptr)
    {
        const juce::Colour tint = findColour(clearButtonColourId);
        auto* image = clearButton->getNormalImage();
        // The remembered colour moves on only if something was replaced, otherwise the next search
        // would look for a colour the image does not contain.
        if (!tint.isTransparent() && tint != clearButtonColour && image != nullptr && image->replaceColour(clearButtonColour, tint))
            clearButtonColour = tint;
    }
    juce::TextEditor::paint(g);
}

void IconTextEditor::paintOverChildren(juce::Graphics& g)
{
    if (icon != nullptr)
    {
        const juce::Colour focused = findColour(focusedIconColourId), normal = findColour(iconColourId);
        // The focus tint comes first, then the normal tint, then the colour given to setIcon(). A
        // focused field without a focus tint therefore uses the normal one.
        juce::Colour tint = iconColour;
        if (hasKeyboardFocus(true) && !focused.isTransparent())
            tint = focused;
        else if (!normal.isTransparent())
            tint = normal;
        if (tint != currentIconColour && icon->replaceColour(currentIconColour, tint))
            currentIconColour = tint;
        icon->drawWithin(g, iconBounds, juce::RectanglePlacement::fillDestination, 1.0f);
    }
    // The placeholder (while empty and not focused) and the outline, as the editor draws them.
    juce::TextEditor::paintOverChildren(g);
}

void IconTextEditor::focusGained(juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    if (onFocusGained)
        onFocusGained(cause);
    updateClearButtonVisibility();
}

void IconTextEditor::focusLost(juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    updateClearButtonVisibility();
}

void IconTextEditor::textEditorTextChanged(juce::TextEditor&) { updateClearButtonVisibility(); }
