#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The single-line search and name field: a leading icon, an optional clear button at the right
    end, a placeholder that stays clear of the icon, and icon, text and button sizes that follow
    the field's height. The owners set the ratios and extra borders right after building it. */
class IconTextEditor : public juce::TextEditor, private juce::TextEditor::Listener
{
public:
    enum ColourIds
    {
        focusedIconColourId = 1000, // icon tint while the field has the focus
        iconColourId = 1001,        // icon tint otherwise
        clearButtonColourId = 1002  // tint of the clear button's image
    };

    IconTextEditor();
    ~IconTextEditor() override;

    /** Null removes the icon; otherwise a copy is kept, drawn in the colour given. */
    void setIcon(const juce::Drawable* drawable, juce::Colour colour);

    /** Null removes the clear button; otherwise the button "buttonClear" shows a copy of the
        drawing, drawn in the colour given, and a click on it empties the field. */
    void setClearButtonImage(const juce::Drawable* drawable, juce::Colour colour);

    /** The text shown while the field is empty, indented by blanks past the icon. */
    void setIndentedPlaceholderText(const juce::String& text, juce::Colour colour);

    /** Shows the clear button exactly when the field holds text, is editable and enabled, and
        either always shows it or has the focus. Owners call it after setting the text. */
    void updateClearButtonVisibility();

    juce::Rectangle<float> getIconBounds() const noexcept { return iconBounds; }
    juce::DrawableButton* getClearButton() const noexcept { return clearButton.get(); }

    std::function<void(juce::Component::FocusChangeType)> onFocusGained;
    int extraLeftBorder = 0;
    int extraRightBorder = 0;
    float iconHeightRatio = 0.5f;
    float fontHeightRatio = 0.5f;
    float clearButtonHeightRatio = 0.5f;
    bool alwaysShowClearButton = true;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void focusLost(juce::Component::FocusChangeType cause) override;

private:
    void textEditorTextChanged(juce::TextEditor&) override;

    std::unique_ptr<juce::Drawable> icon;
    juce::Colour iconColour, currentIconColour;
    juce::Rectangle<float> iconBounds;
    int leftInset = 0;
    int rightInset = 0;
    std::unique_ptr<juce::DrawableButton> clearButton;
    juce::Colour clearButtonColour;
    bool resizing = false;
};
