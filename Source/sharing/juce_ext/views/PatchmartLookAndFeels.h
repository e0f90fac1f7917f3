#pragma once

#include "framework/core/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Rigvale::Sharing
{

/** The sharing browser's filter and sort choices: a transparent pill with a grey outline, white
    text, and the chevrons (property "DrawChoiceArrows") or up and down arrows ("DrawSortArrows")
    at its right; the pop-up list ticks no entry. One per process, built on first use. */
class PatchmartSortLookAndFeel : public juce::LookAndFeel_V4, public Ostrum::Singleton<PatchmartSortLookAndFeel>
{
public:
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                           bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                      juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

private:
    PatchmartSortLookAndFeel();
    friend class Ostrum::Singleton<PatchmartSortLookAndFeel>;
};

/** The sharing browser's search box: a white pill with dark text. One per process. */
class PatchmartTextEditorLookAndFeel : public juce::LookAndFeel_V4, public Ostrum::Singleton<PatchmartTextEditorLookAndFeel>
{
public:
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    /** The product's caret, which blinks only while its field has the focus (FocusedCaret). */
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;

private:
    PatchmartTextEditorLookAndFeel();
    friend class Ostrum::Singleton<PatchmartTextEditorLookAndFeel>;
};

} // namespace Rigvale::Sharing
