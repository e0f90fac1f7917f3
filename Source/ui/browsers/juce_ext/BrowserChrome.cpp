/*
 * Sets up and drives the controls around a browser's table: buttons, search field, filter panel,
 * message label and colours. The constructor adds them to the browser component, layout gives
 * their design bounds to the resize helper, and applyTheme recolours them for the dark or light
 * mode. Typed text goes out through onSearchText and is not written to searchText here, so the
 * set-aside code has to keep field and searchText in step. The static helpers near the end compute
 * rows and positions from their arguments alone.
 */
#include "Source/ui/browsers/juce_ext/BrowserChrome.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace RigvaleBrowsers
{
namespace
{
constexpr int buttonSize = 18;
constexpr int top = 25;
// Half of the height below the top bar, rounded down; the filter panel takes the upper half and
// the table the lower. If 575 units were left, each would get 287 and one would stay free at the
// bottom.
constexpr int halfHeight = static_cast<int>((BrowserChrome::designHeight - top) * 0.5);

struct ButtonSpec
{
    const char* name;
    const char* tooltip;
    int left;
};
// Entry k describes buttons[k] in the constructor and in layout, so the order has to match the
// indexes given to getButton. A null tooltip is replaced by the constructor's randomTooltip.
constexpr std::array<ButtonSpec, 4> buttonSpecs{ {
    { "buttonClose", "Close browser view", 2 },
    { "buttonRandom", nullptr, BrowserChrome::designWidth - 225 },
    { "buttonResetFilterSelection", "Reset filter selection", BrowserChrome::designWidth - 201 },
    { "buttonShowFilterComponent", "Toggle browser filter view", BrowserChrome::designWidth - 180 },
} };

std::unique_ptr<juce::Drawable> icon(const char* entry, juce::Colour colour)
{
    auto drawable = RigvaleResourceLoader::getDrawable(entry);
    // Only pure black is swapped, so parts of an icon in other colours keep them.
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colour(0xff000000), colour);
    return drawable;
}

juce::Colour textColour() { return juce::Colour(BrowserChrome::isDark() ? 0xffffffff : 0xff000000); }
} // namespace

bool BrowserChrome::isDark() { return RigvaleLookAndFeel::getInstance().isDarkMode(); }

BrowserChrome::BrowserChrome(Ostrum::juce_ext::AudioApplicationEditor& browser, juce::TableListBox& browserTable, FilterPanel& filterPanel,
                             const char* randomTooltip, const juce::String& keptSearchText, bool panelShown)
    : searchText(keptSearchText), filterPanelShown(panelShown), table(browserTable), panel(filterPanel), messageLabel({}, {})
{
    filterViewport.setViewedComponent(&panel, false);
    filterViewport.setScrollBarsShown(false, true);
    browser.addChildComponent(filterViewport);
    filterViewport.setVisible(filterPanelShown);

    for (size_t k = 0; k < buttons.size(); ++k)
    {
        buttons[k] = std::make_unique<juce::DrawableButton>(buttonSpecs[k].name, juce::DrawableButton::ImageStretched);
        buttons[k]->setTooltip(juce::translate(buttonSpecs[k].tooltip != nullptr ? buttonSpecs[k].tooltip : randomTooltip));
        buttons[k]->setSize(buttonSize, buttonSize);
        browser.addButton(buttons[k].get(), -1);
    }
    getButton(filterToggleButton).setClickingTogglesState(true);
    getButton(filterResetButton).setVisible(false);

    buildSearchField();
    browser.addAndMakeVisible(searchField);

    messageLabel.setSize(800, 280);
    messageLabel.setJustificationType(juce::Justification::centred);
    messageLabel.setTypefaceAndHeightRatio(BrowserTypefaces::regular(), 16.0f / 280.0f);
    browser.addChildComponent(messageLabel);

    table.setHeaderHeight(20);
    table.setRowHeight(22);
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    table.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00000000));
    table.setOutlineThickness(1);
    browser.addAndMakeVisible(table);
}

// The panel came in by reference and is not owned here, so it is detached before the viewport
// member is destroyed.
BrowserChrome::~BrowserChrome() { filterViewport.setViewedComponent(nullptr, false); }

void BrowserChrome::buildSearchField()
{
    searchField.setName("searchField");
    searchField.setSize(150, buttonSize);
    searchField.setIcon(RigvaleResourceLoader::getDrawable("IconSearch.svg").get(), juce::Colours::white);
    // Restores the kept text without a change message, so it is not reported as a new search.
    searchField.setText(searchText, false);
    searchField.setClearButtonImage(RigvaleResourceLoader::getDrawable("IconReset.svg").get(), juce::Colours::white);
    searchField.setFont(juce::Font(BrowserTypefaces::bold()));
    searchField.iconHeightRatio = 0.8f;
    searchField.fontHeightRatio = 0.9f;
    searchField.clearButtonHeightRatio = 0.65f;
    searchField.onTextChange = [this] {
        if (onSearchText)
            onSearchText(searchField.getText());
    };
    searchField.onReturnKey = [this] { searchField.giveAwayKeyboardFocus(); };
    searchField.onEscapeKey = [this] {
        // This is the one setText here that announces the change, so the empty text reaches
        // onSearchText as if the user had deleted it.
        searchField.setText({}, true);
        searchField.giveAwayKeyboardFocus();
    };
    searchField.onFocusLost = [this] { searchField.setHighlightedRegion({}); };
    searchField.onFocusGained = [this](juce::Component::FocusChangeType) { searchFieldGainedFocus(); };
}

// Brings back the text stored by setSearchAside, once, and only while no search is active. With
// "bass" set aside, focusing the field calls onSearchText with "bass" and then selects the field's
// text, so that the next key typed replaces it.
void BrowserChrome::searchFieldGainedFocus()
{
    if (searchText.isNotEmpty() || setAsideSearchText.isEmpty())
        return;
    const juce::String offered = setAsideSearchText;
    if (onSearchText)
        onSearchText(offered);
    setAsideSearchText.clear();
    // The field is filled from searchText and not from the offered text, so it shows what the
    // handler left there. A handler that does not store the text leaves the field empty.
    searchField.setText(searchText, false);
    searchField.updateClearButtonVisibility();
    searchField.selectAll();
}

void BrowserChrome::setSearchAside()
{
    // Returning on an empty search keeps the text stored by an earlier call from being overwritten
    // with nothing.
    if (searchText.isEmpty())
        return;
    setAsideSearchText = searchText;
    searchText.clear();
    // No change message is sent and onSearchText is not called, so the caller has to account for
    // the emptied search itself.
    searchField.setText({}, false);
    searchField.updateClearButtonVisibility();
}

void BrowserChrome::layout(Ostrum::juce_ext::ComponentResizeHelper& helper)
{
    for (size_t k = 0; k < buttons.size(); ++k)
    {
        helper.setDesignSize(buttons[k].get(), buttonSize, buttonSize);
        helper.setDesignBounds(buttons[k].get(), buttonSpecs[k].left, 3);
    }
    helper.setDesignSize(&searchField, 150, buttonSize);
    helper.setDesignBounds(&searchField, designWidth - 153, 3);
    helper.setDesignSize(&filterViewport, designWidth, halfHeight);
    helper.setDesignBounds(&filterViewport, 0, top);
    // The flag is read when layout runs, so a change of filterPanelShown moves the table only
    // after another layout. Without the panel the table starts right below the top bar and takes
    // both halves.
    helper.setDesignSize(&table, designWidth, filterPanelShown ? halfHeight : designHeight - top);
    helper.setDesignBounds(&table, 0, filterPanelShown ? halfHeight + top : top);
    helper.setDesignSize(&messageLabel, 800, 280);
    helper.setDesignBounds(&messageLabel, designWidth / 2 - 400, designHeight / 2 - 140);
}

void BrowserChrome::applyTheme()
{
    const bool dark = isDark();
    const juce::Colour text = textColour();
    const juce::Colour accent(dark ? 0xffc78bd5 : 0xff8216b1);
    const juce::Colour panelColour(dark ? 0xff2f2f2f : 0xffdddcdc);

    // setImages copies the drawables it is given, so the temporaries from icon may go at the end
    // of each statement.
    getButton(closeButton).setImages(icon("IconClose.svg", text).get());
    getButton(randomButton).setImages(icon("IconDice.svg", text).get());
    auto filterOn = icon("IconBrowserFilter.svg", accent);
    // The fifth argument is the image for the on state; the states left null fall back to the
    // normal or the on image.
    getButton(filterToggleButton)
        .setImages(icon("IconBrowserFilter.svg", text).get(), nullptr, nullptr, nullptr, filterOn.get(), nullptr, nullptr, nullptr);
    getButton(filterToggleButton)
        .setColour(juce::DrawableButton::backgroundOnColourId, RigvaleLookAndFeel::getInstance().getAccentColour());
    getButton(filterResetButton).setImages(icon("IconResetArrow.svg", accent).get());

    searchField.setIndentedPlaceholderText(juce::translate("Search..."), text);
    searchField.applyColourToAllText(accent);
    searchField.setColour(juce::TextEditor::textColourId, accent);
    searchField.setColour(juce::TextEditor::highlightedTextColourId, accent);
    searchField.setColour(juce::TextEditor::highlightColourId, panelColour.contrasting(0.1f));
    searchField.setColour(juce::CaretComponent::caretColourId, accent.withAlpha(static_cast<juce::uint8>(0x80)));
    searchField.setColour(juce::TextEditor::backgroundColourId, panelColour);
    searchField.setColour(IconTextEditor::focusedIconColourId, accent);
    searchField.setColour(IconTextEditor::iconColourId, text);
    searchField.setColour(IconTextEditor::clearButtonColourId, text);

    messageLabel.setColour(juce::Label::textColourId, text);
    table.getHeader().setColour(juce::TableHeaderComponent::outlineColourId, juce::Colour(dark ? 0xff161616 : 0xffb6b6b6));
    // Set before the repaint below, because paintRowBackground and paintColumnSeparator read these
    // colours.
    evenRowColour = panelColour.contrasting(0.1f);
    oddRowColour = panelColour.contrasting(0.05f);
    table.updateContent();
    table.repaint();
    panel.updateTheme();
}

void BrowserChrome::showTableControls(bool show)
{
    table.setVisible(show);
    getButton(randomButton).setVisible(show);
    getButton(filterToggleButton).setVisible(show);
    searchField.setVisible(show);
    // The reset button needs a selection in the panel as well as visible controls, so it can stay
    // hidden when the others return.
    getButton(filterResetButton).setVisible(show && panel.hasAnySelection());
    // filterPanelShown is read but not changed, so hiding the controls and showing them again
    // brings the panel back as it was.
    filterViewport.setVisible(show && filterPanelShown);
}

void BrowserChrome::paintBackground(juce::Graphics& g) const { g.fillAll(juce::Colour(isDark() ? 0xff161616 : 0xffb6b6b6)); }

void BrowserChrome::paintRowBackground(juce::Graphics& g, int rowNumber, bool selected) const
{
    if (selected)
        g.fillAll(juce::Colour(isDark() ? 0xff6f657b : 0xffaf9dc4));
    else
        g.fillAll(rowNumber % 2 == 1 ? oddRowColour : evenRowColour);
}

void BrowserChrome::paintCellText(juce::Graphics& g, const juce::String& text, int width, int height) const
{
    g.setColour(textColour());
    g.setFont(juce::Font(14.0f));
    g.drawText(text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    paintColumnSeparator(g, width, height);
}

void BrowserChrome::paintColumnSeparator(juce::Graphics& g, int width, int height) const
{
    g.setColour(evenRowColour);
    g.drawLine(static_cast<float>(width - 1), 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1));
}

// Steps through the rows and wraps at both ends. Of 5 rows, forward from 4 or from no selection
// (-1) gives 0, and back from 0 or -1 gives 4. The count has to be above 0 for the result to be an
// existing row.
int BrowserChrome::steppedRow(int selected, int count, bool forward)
{
    if (forward)
        return selected < 0 || selected >= count - 1 ? 0 : selected + 1;
    return selected <= 0 ? count - 1 : selected - 1;
}

bool BrowserChrome::isTypeAheadKey(const juce::KeyPress& key)
{
    const juce::juce_wchar c = key.getTextCharacter();
    // Codes up to 32 are control characters and the space, and 127 is delete. A key without a text
    // character has code 0 and fails as well.
    return key.getKeyCode() != juce::KeyPress::spaceKey && c > 32 && c != 127;
}

// Finds the first row that starts with the typed letter in upper case, or else with the nearest
// higher character code. With rows Alpha, Delta and Echo, typing b tries B and C in vain and
// returns row 1 at D. The row's first character is compared as it stands, so rows in lower case
// are met only after the upper-case codes. Beyond code 126 the answer is -1.
int BrowserChrome::typeAheadRow(juce::juce_wchar typed, int count, const std::function<juce::String(int)>& textOf,
                                const std::function<bool(const juce::String&)>& skip)
{
    for (juce::juce_wchar code = juce::CharacterFunctions::toUpperCase(typed); code <= 126; ++code)
        for (int r = 0; r < count; ++r)
        {
            const auto text = textOf(r);
            if (text.isNotEmpty() && text[0] == code && !(skip && skip(text)))
                return r;
        }
    return -1;
}

void BrowserChrome::centreAtHalfScale(juce::Component& child, int parentWidth, int parentHeight, double scale)
{
    const float k = static_cast<float>(0.5 * scale);
    // Leaves the child as it was when the scale is zero or negative, which also avoids a division
    // by zero below.
    if (k <= 0.0f)
        return;
    child.setTransform(juce::AffineTransform::scale(k));
    // The transform scales the position along with the size, so the position is computed in the
    // child's unscaled units. With scale 1, k is 0.5: in a parent 1000 wide, a child of 400 goes
    // to 1000 - 200 = 800, which appears at 400 with a width of 200, centred on 500.
    child.setTopLeftPosition(
        juce::roundToInt(static_cast<float>(parentWidth) / (2.0f * k) - static_cast<float>(child.getWidth()) / 2.0f),
        juce::roundToInt(static_cast<float>(parentHeight) / (2.0f * k) - static_cast<float>(child.getHeight()) / 2.0f));
}

} // namespace RigvaleBrowsers
