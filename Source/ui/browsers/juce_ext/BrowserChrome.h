#pragma once

// What the preset browser and the trace browser have alike around their tables: the close,
// random, filter reset and filter toggle buttons, the search field with its remembered text, the
// message label, the filter viewport, their places in the 980 x 318 design, their theme, the
// painting of rows and cells, and the row steps and type-ahead of the keys.

#include "Source/ui/browsers/juce_ext/FilterPanel.h"
#include "Source/ui/shell/juce_ext/AutoResizableLabel.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <array>
#include <functional>
#include <memory>

namespace RigvaleBrowsers
{

class BrowserChrome
{
public:
    static constexpr int designWidth = 980;
    static constexpr int designHeight = 318;

    enum ButtonId
    {
        closeButton,
        randomButton,
        filterResetButton,
        filterToggleButton
    };

    /** Builds the parts and adds them to the browser: the buttons (the reset button hidden), the
        search field showing searchText, the message label (hidden), the filter viewport on the
        panel (shown when panelShown) and the table, whose model the browser is. */
    BrowserChrome(Ostrum::juce_ext::AudioApplicationEditor& browser, juce::TableListBox& table, FilterPanel& panel,
                  const char* randomTooltip, const juce::String& searchText, bool panelShown);
    ~BrowserChrome();

    /** The field's trimmed text, for the browser's search. */
    std::function<void(const juce::String&)> onSearchText;

    /** The search text the browser holds, and the one set aside by a reset; the field offers the
        latter again when it gains the focus while empty. */
    juce::String searchText, setAsideSearchText;

    /** Moves the search text aside and empties the field (no notification). */
    void setSearchAside();

    juce::DrawableButton& getButton(ButtonId which) const { return *buttons[static_cast<size_t>(which)]; }
    IconTextEditor& getSearchField() noexcept { return searchField; }
    AutoResizableLabel& getMessageLabel() noexcept { return messageLabel; }
    juce::Viewport& getFilterViewport() noexcept { return filterViewport; }

    bool filterPanelShown;

    /** The table under the viewport while the panel is shown, else under the buttons. */
    void layout(Ostrum::juce_ext::ComponentResizeHelper& helper);

    /** The theme's colours on every part and the panel; the row colours for painting. */
    void applyTheme();

    /** The controls of a table (table, random, filter toggle and search field) shown or not; the
        reset button follows the panel's selection and the viewport the panel flag. */
    void showTableControls(bool show);

    void paintBackground(juce::Graphics& g) const;
    void paintRowBackground(juce::Graphics& g, int rowNumber, bool selected) const;

    /** A cell's text in the theme's colour with the column separator. */
    void paintCellText(juce::Graphics& g, const juce::String& text, int width, int height) const;
    void paintColumnSeparator(juce::Graphics& g, int width, int height) const;

    juce::Colour evenRowColour, oddRowColour;

    /** The row after (or before) the selected one, wrapping at both ends; the first (or last)
        when none is selected. */
    static int steppedRow(int selected, int count, bool forward);

    /** The first row whose text starts with the character typed (upper case) or, failing that,
        with a later character code up to '~'; rows with an empty text or that skip says to pass
        over are passed over. -1 when none. */
    static int typeAheadRow(juce::juce_wchar typed, int count, const std::function<juce::String(int)>& textOf,
                            const std::function<bool(const juce::String&)>& skip = {});

    /** Whether a key is one type-ahead answers (a printable character other than the blank). */
    static bool isTypeAheadKey(const juce::KeyPress& key);

    static bool isDark();

    /** Draws the child at half its size times scale, centred in a parent of that size (its
        transform scales its position too). */
    static void centreAtHalfScale(juce::Component& child, int parentWidth, int parentHeight, double scale);

private:
    void buildSearchField();
    void searchFieldGainedFocus();

    juce::TableListBox& table;
    FilterPanel& panel;
    std::array<std::unique_ptr<juce::DrawableButton>, 4> buttons;
    IconTextEditor searchField;
    AutoResizableLabel messageLabel;
    juce::Viewport filterViewport;
};

} // namespace RigvaleBrowsers
