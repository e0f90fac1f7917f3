#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

using RigvaleBrowsers::BrowserMemory;
using RigvaleBrowsers::BrowserTableHeader;
using RigvaleBrowsers::TraceRows;

namespace
{
constexpr int buttonSize = 18;
constexpr int top = 25;
constexpr int halfHeight = static_cast<int>((NeuralTraceBrowserComponent::designHeight - top) * 0.5);

struct ButtonSpec
{
    const char* name;
    const char* tooltip;
};
constexpr std::array<ButtonSpec, 4> buttonSpecs{ {
    { "buttonClose", "Close browser view" },
    { "buttonRandom", "Load random Trace" },
    { "buttonResetFilterSelection", "Reset filter selection" },
    { "buttonShowFilterComponent", "Toggle browser filter view" },
} };

std::unique_ptr<juce::Drawable> icon(const char* entry, juce::Colour colour)
{
    auto drawable = RigvaleResourceLoader::getDrawable(entry);
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colour(0xff000000), colour);
    return drawable;
}

bool isDark() { return RigvaleLookAndFeel::getInstance().isDarkMode(); }
} // namespace

std::vector<BrowserTableHeader::Column> NeuralTraceBrowserComponent::factoryColumns(int browserWidth)
{
    // Factory order and width factors (of one eighth of the browser's width).
    struct Factory
    {
        int field;
        double factor;
    };
    static constexpr std::array<Factory, TraceRows::fieldCount> order{ {
        { TraceRows::traceName, 1.0 },
        { TraceRows::folder, 1.0 },
        { TraceRows::user, 0.66 },
        { TraceRows::instrument, 0.66 },
        { TraceRows::traceType, 0.75 },
        { TraceRows::gainType, 0.66 },
        { TraceRows::stomp, 1.0 },
        { TraceRows::amplifier, 1.0 },
        { TraceRows::cabinet, 1.0 },
        { TraceRows::microphone, 1.0 },
        { TraceRows::notes, 3.0 },
    } };
    std::vector<BrowserTableHeader::Column> columns;
    for (const auto& column : order)
        columns.push_back({ column.field, TraceRows::columnName(column.field), static_cast<int>(browserWidth * 0.125 * column.factor) });
    return columns;
}

NeuralTraceBrowserComponent::NeuralTraceBrowserComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                         RigvaleBrowsers::BrowserHost& browserHost,
                                                         std::unique_ptr<RigvaleBrowsers::FilterPanel> panel)
    : AudioApplicationEditor(processor, "NeuralTraceBrowser"), host(browserHost), emptyLabel({}, {}), filterPanel(std::move(panel))
{
    auto& memory = host.getBrowserMemory();
    rememberedSearchText = memory.getStateValue(BrowserMemory::traceRememberedSearchText).toString();
    filterPanelShown = static_cast<bool>(memory.getStateValue(BrowserMemory::traceFilterPanelShown));
    const juce::String keptSearch = memory.getStateValue(BrowserMemory::traceSearchText).toString();
    searchText = keptSearch;

    filterPanel->onSelectionChanged = [this] { getButton(filterResetButton).setVisible(filterPanel->hasAnySelection()); };
    filterPanel->onListClicked = [this](int listId) {
        filterPanel->setActiveList(listId);
        applyFilters({});
    };
    filterViewport.setViewedComponent(filterPanel.get(), false);
    filterViewport.setScrollBarsShown(false, true);
    addChildComponent(filterViewport);
    filterViewport.setVisible(filterPanelShown);

    for (size_t k = 0; k < buttons.size(); ++k)
    {
        buttons[k] = std::make_unique<juce::DrawableButton>(buttonSpecs[k].name, juce::DrawableButton::ImageStretched);
        buttons[k]->setTooltip(juce::translate(buttonSpecs[k].tooltip));
        buttons[k]->setSize(buttonSize, buttonSize);
        addButton(buttons[k].get(), -1);
    }
    getButton(filterToggleButton).setClickingTogglesState(true);
    getButton(filterResetButton).setVisible(false);

    buildSearchField(keptSearch);

    emptyLabel.setSize(800, 280);
    emptyLabel.setJustificationType(juce::Justification::centred);
    emptyLabel.setTypefaceAndHeightRatio(RigvaleBrowsers::BrowserTypefaces::regular(), 16.0f / 280.0f);
    addChildComponent(emptyLabel);

    auto ownedHeader = std::make_unique<BrowserTableHeader>(
        [this] { return factoryColumns(getWidth()); },
        *static_cast<TableSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::traceTableId)));
    header = ownedHeader.get();
    table.setHeader(std::move(ownedHeader));
    table.setModel(this);
    table.setHeaderHeight(20);
    table.setRowHeight(22);
    table.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    table.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00000000));
    table.setOutlineThickness(1);
    table.addKeyListener(this);
    addAndMakeVisible(table);

    setDesignSize(designWidth, designHeight);
    updateTheme();
    header->restoreLayout(memory.traceBrowser.table,
                          *static_cast<TableSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::traceTableId)),
                          getWidth());
    rebuildTraceData();
}

NeuralTraceBrowserComponent::~NeuralTraceBrowserComponent()
{
    auto& memory = host.getBrowserMemory();
    header->storeLayout(memory.traceBrowser.table);
    filterPanel->storeLayout();
    memory.setStateValue(BrowserMemory::traceFilterPanelShown, filterPanelShown);
    memory.setStateValue(BrowserMemory::traceSearchText, searchText);
    memory.setStateValue(BrowserMemory::traceRememberedSearchText, rememberedSearchText);
    memory.setStateValue(BrowserMemory::traceBrowserMode, mode);
    table.removeKeyListener(this);
    filterViewport.setViewedComponent(nullptr, false);
}

void NeuralTraceBrowserComponent::buildSearchField(const juce::String& keptSearchText)
{
    searchField.setName("searchField");
    searchField.setSize(150, buttonSize);
    searchField.setIcon(RigvaleResourceLoader::getDrawable("IconSearch.svg").get(), juce::Colours::white);
    searchField.setText(keptSearchText, false);
    searchField.setClearButtonImage(RigvaleResourceLoader::getDrawable("IconReset.svg").get(), juce::Colours::white);
    searchField.setFont(juce::Font(RigvaleBrowsers::BrowserTypefaces::bold()));
    searchField.iconHeightRatio = 0.8f;
    searchField.fontHeightRatio = 0.9f;
    searchField.clearButtonHeightRatio = 0.65f;
    searchField.onTextChange = [this] { applySearchText(searchField.getText()); };
    searchField.onReturnKey = [this] { searchField.giveAwayKeyboardFocus(); };
    searchField.onEscapeKey = [this] {
        searchField.setText({}, true);
        searchField.giveAwayKeyboardFocus();
    };
    searchField.onFocusLost = [this] { searchField.setHighlightedRegion({}); };
    searchField.onFocusGained = [this](juce::Component::FocusChangeType) { searchFieldGainedFocus(); };
    addAndMakeVisible(searchField);
}

void NeuralTraceBrowserComponent::searchFieldGainedFocus()
{
    // A search cleared by a selection by trace id is offered again.
    if (searchText.isNotEmpty() || rememberedSearchText.isEmpty())
        return;
    applySearchText(rememberedSearchText);
    rememberedSearchText.clear();
    searchField.setText(searchText, false);
    searchField.updateClearButtonVisibility();
    searchField.selectAll();
}

juce::DrawableButton& NeuralTraceBrowserComponent::getButton(ButtonId which) const { return *buttons[static_cast<size_t>(which)]; }

void NeuralTraceBrowserComponent::updateTheme()
{
    const bool dark = isDark();
    const juce::Colour text(dark ? 0xffffffff : 0xff000000);
    const juce::Colour accent(dark ? 0xffc78bd5 : 0xff8216b1);
    const juce::Colour panel(dark ? 0xff2f2f2f : 0xffdddcdc);

    getButton(closeButton).setImages(icon("IconClose.svg", text).get());
    getButton(randomButton).setImages(icon("IconDice.svg", text).get());
    auto filterOn = icon("IconBrowserFilter.svg", accent);
    getButton(filterToggleButton)
        .setImages(icon("IconBrowserFilter.svg", text).get(), nullptr, nullptr, nullptr, filterOn.get(), nullptr, nullptr, nullptr);
    getButton(filterToggleButton)
        .setColour(juce::DrawableButton::backgroundOnColourId, RigvaleLookAndFeel::getInstance().getAccentColour());
    getButton(filterResetButton).setImages(icon("IconResetArrow.svg", accent).get());

    searchField.setIndentedPlaceholderText(juce::translate("Search..."), text);
    searchField.applyColourToAllText(accent);
    searchField.setColour(juce::TextEditor::textColourId, accent);
    searchField.setColour(juce::TextEditor::highlightedTextColourId, accent);
    searchField.setColour(juce::TextEditor::highlightColourId, panel.contrasting(0.1f));
    searchField.setColour(juce::CaretComponent::caretColourId, accent.withAlpha(static_cast<juce::uint8>(0x80)));
    searchField.setColour(juce::TextEditor::backgroundColourId, panel);
    searchField.setColour(IconTextEditor::focusedIconColourId, accent);
    searchField.setColour(IconTextEditor::iconColourId, text);
    searchField.setColour(IconTextEditor::clearButtonColourId, text);

    emptyLabel.setColour(juce::Label::textColourId, text);
    table.getHeader().setColour(juce::TableHeaderComponent::outlineColourId, juce::Colour(dark ? 0xff161616 : 0xffb6b6b6));
    evenRowColour = panel.contrasting(0.1f);
    oddRowColour = panel.contrasting(0.05f);
    table.updateContent();
    table.repaint();
    filterPanel->updateTheme();
}

void NeuralTraceBrowserComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    const int w = designWidth;
    const std::array<int, 4> lefts{ 2, w - 225, w - 201, w - 180 };
    for (size_t k = 0; k < buttons.size(); ++k)
    {
        resizeHelper->setDesignSize(buttons[k].get(), buttonSize, buttonSize);
        resizeHelper->setDesignBounds(buttons[k].get(), lefts[k], 3);
    }
    resizeHelper->setDesignSize(&searchField, 150, buttonSize);
    resizeHelper->setDesignBounds(&searchField, w - 153, 3);
    resizeHelper->setDesignSize(&filterViewport, w, halfHeight);
    resizeHelper->setDesignBounds(&filterViewport, 0, top);
    if (filterPanelShown)
    {
        resizeHelper->setDesignSize(&table, w, halfHeight);
        resizeHelper->setDesignBounds(&table, 0, halfHeight + top);
    }
    else
    {
        resizeHelper->setDesignSize(&table, w, designHeight - top);
        resizeHelper->setDesignBounds(&table, 0, top);
    }
    resizeHelper->setDesignSize(&emptyLabel, 800, 280);
    resizeHelper->setDesignBounds(&emptyLabel, w / 2 - 400, designHeight / 2 - 140);
}

void NeuralTraceBrowserComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(isDark() ? 0xff161616 : 0xffb6b6b6)); }

bool NeuralTraceBrowserComponent::hasSomethingToShow() const
{
    if (rows.rows().fullCount() == 0)
        return false;
    if (mode == TraceRows::ampMode)
        return rows.hasAmpTraces();
    if (mode >= 1 && mode <= 3)
        return rows.hasStompTraces();
    return true;
}

void NeuralTraceBrowserComponent::refreshView()
{
    getButton(filterToggleButton).setToggleState(filterPanelShown, juce::dontSendNotification);
    const bool showing = hasSomethingToShow();
    if (!showing)
        emptyLabel.setText(juce::translate(emptyText), juce::dontSendNotification);
    emptyLabel.setVisible(!showing);
    table.setVisible(showing);
    getButton(randomButton).setVisible(showing);
    getButton(filterToggleButton).setVisible(showing);
    searchField.setVisible(showing);
    getButton(filterResetButton).setVisible(showing && filterPanel->hasAnySelection());
    filterViewport.setVisible(showing && filterPanelShown);
}

void NeuralTraceBrowserComponent::visibilityUpdated()
{
    if (isVisible() && filterPanelShown)
        refreshFilterLists({ true, false });
}

// ---- the table -------------------------------------------------------------------------------------

int NeuralTraceBrowserComponent::getNumRows() { return rows.rows().shownCount(); }

void NeuralTraceBrowserComponent::paintRowBackground(juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll(juce::Colour(isDark() ? 0xff6f657b : 0xffaf9dc4));
    else
        g.fillAll(rowNumber % 2 == 1 ? oddRowColour : evenRowColour);
}

void NeuralTraceBrowserComponent::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    g.setColour(juce::Colour(isDark() ? 0xffffffff : 0xff000000));
    g.setFont(juce::Font(14.0f));
    g.drawText(rows.text(rowNumber, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    g.setColour(evenRowColour);
    g.drawLine(static_cast<float>(width - 1), 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1));
}

void NeuralTraceBrowserComponent::cellDoubleClicked(int rowNumber, int, const juce::MouseEvent&) { loadRow(rowNumber); }

void NeuralTraceBrowserComponent::returnKeyPressed(int lastRowSelected) { loadRow(lastRowSelected); }

void NeuralTraceBrowserComponent::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    if (rows.rows().shownCount() == 0)
        return;
    if (newSortColumnId == 0)
    {
        applyFilters({});
        return;
    }
    sortRows(newSortColumnId, isForwards);
    table.updateContent();
    selectTrace(currentFolder, currentTrace, false);
    repaint();
}

bool NeuralTraceBrowserComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const int count = rows.rows().shownCount();
    const int selected = table.getSelectedRow();
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        if (count > 0)
        {
            const bool up = key.isKeyCode(juce::KeyPress::upKey);
            int r;
            if (up)
                r = selected <= 0 ? count - 1 : selected - 1;
            else
                r = selected < 0 || selected >= count - 1 ? 0 : selected + 1;
            loadAndSelect(r);
        }
        return true;
    }
    const juce::juce_wchar c = key.getTextCharacter();
    if (key.getKeyCode() == juce::KeyPress::spaceKey || c < 32 || c == 127)
        return false;
    // Type-ahead: the first row whose sort-column text starts with the character or, failing
    // that, with the next character code up to '~'.
    const int sortColumn = header->getSortColumnId();
    const int column = sortColumn != 0 ? sortColumn : TraceRows::folder;
    const juce::juce_wchar upper = juce::CharacterFunctions::toUpperCase(c);
    for (juce::juce_wchar code = upper; code <= 126; ++code)
        for (int r = 0; r < count; ++r)
        {
            const auto text = rows.text(r, column);
            if (text.isNotEmpty() && text[0] == code)
            {
                selectRow(r);
                return true;
            }
        }
    return true;
}

void NeuralTraceBrowserComponent::selectRow(int r)
{
    table.selectRow(r);
    table.scrollToEnsureRowIsOnscreen(r);
}

void NeuralTraceBrowserComponent::loadAndSelect(int r)
{
    loadRow(r);
    selectRow(r);
}

void NeuralTraceBrowserComponent::loadRow(int r)
{
    if (r < 0 || r >= rows.rows().shownCount())
        return;
    int slot = mode;
    if (mode == 0)
        slot = rows.text(r, TraceRows::traceType) == "Stomp" ? 1 : TraceRows::ampMode;
    host.confirmAmpTraceLoad(rows.text(r, TraceRows::folder), rows.text(r, TraceRows::traceName), slot);
}

void NeuralTraceBrowserComponent::actionListenerCallback(const juce::String& message)
{
    const bool next = message == "NextNeuralAmpTrace";
    if (!next && message != "PreviousNeuralAmpTrace")
        return;
    setMode(TraceRows::ampMode);
    const int count = rows.rows().shownCount();
    if (count == 0)
        return;
    const int selected = table.getSelectedRow();
    int r;
    if (next)
        r = selected < 0 || selected >= count - 1 ? 0 : selected + 1;
    else
        r = selected <= 0 ? count - 1 : selected - 1;
    loadAndSelect(r);
}

void NeuralTraceBrowserComponent::buttonClicked(juce::Button* button)
{
    if (button == &getButton(closeButton))
        host.showTraceBrowser(false, mode);
    else if (button == &getButton(randomButton))
    {
        const int count = rows.rows().shownCount();
        if (count > 0)
            loadAndSelect(random->nextInt(count));
    }
    else if (button == &getButton(filterToggleButton))
    {
        filterPanelShown = !filterPanelShown;
        filterViewport.setVisible(filterPanelShown);
        layoutComponents();
        if (isVisible() && filterPanelShown)
            refreshFilterLists({ true, false });
    }
    else if (button == &getButton(filterResetButton))
    {
        filterPanel->clearAllSelections();
        applyFilters({});
    }
}
