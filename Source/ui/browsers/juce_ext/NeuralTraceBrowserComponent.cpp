/*
 * Shows the traces in a sortable table beside a filter panel and asks the host to load the chosen
 * one. Double click, return, the arrow keys, the random button and the step messages all end in
 * loadRow, which works out the slot from the mode and the row. Row numbers refer to the shown
 * rows, so they change meaning with each filter or sort. Layout, search texts, panel state and
 * mode go into the browser memory when the component is destroyed.
 */
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"

using RigvaleBrowsers::BrowserMemory;
using RigvaleBrowsers::BrowserTableHeader;
using RigvaleBrowsers::TraceRows;

using RigvaleBrowsers::BrowserChrome;

std::vector<BrowserTableHeader::Column> NeuralTraceBrowserComponent::factoryColumns(int browserWidth)
{
    // Factory order and width factors (of one eighth of the browser's width).
    struct Factory
    {
        // The field number doubles as the column id, so cell text, sorting and filter lists can
        // all use it directly.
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
    // At a browser width of 1200 one eighth is 150: factor 0.75 gives 112 after truncation and the
    // notes column gets 450.
    for (const auto& column : order)
        columns.push_back({ column.field, TraceRows::columnName(column.field), static_cast<int>(browserWidth * 0.125 * column.factor) });
    return columns;
}

NeuralTraceBrowserComponent::NeuralTraceBrowserComponent(Ostrum::juce_ext::AudioApplication& processor,
                                                         RigvaleBrowsers::BrowserHost& browserHost,
                                                         std::unique_ptr<RigvaleBrowsers::FilterPanel> panel)
    : AudioApplicationEditor(processor, "NeuralTraceBrowser"), host(browserHost), filterPanel(std::move(panel))
{
    auto& memory = host.getBrowserMemory();
    auto& defaults = *static_cast<TableSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::traceTableId));
    // The lambda reads the width when it is called, so restoring the factory layout later uses the
    // current size. The table takes ownership of the header in setHeader, and the plain pointer
    // kept here is valid only while the table holds that header.
    auto ownedHeader = std::make_unique<BrowserTableHeader>([this] { return factoryColumns(getWidth()); }, defaults);
    header = ownedHeader.get();
    table.setHeader(std::move(ownedHeader));
    table.setModel(this);
    table.addKeyListener(this);
    chrome = std::make_unique<BrowserChrome>(*this, table, *filterPanel, "Load random Trace",
                                             memory.getStateValue(BrowserMemory::traceSearchText).toString(),
                                             static_cast<bool>(memory.getStateValue(BrowserMemory::traceFilterPanelShown)));
    chrome->setAsideSearchText = memory.getStateValue(BrowserMemory::traceRememberedSearchText).toString();
    chrome->onSearchText = [this](const juce::String& text) { applySearchText(text); };
    for (const char* cabinet : { "1x12", "2x12", "2x12 Class A", "4x10", "4x12", "4x12 Celestion Blackback", "4x12 Celestion Greenback",
                                 "4x12 Classic 30", "8x10" })
        filterPanel->addExcludedValue(TraceRows::cabinet, cabinet);
    filterPanel->onSelectionChanged = [this] { getButton(filterResetButton).setVisible(filterPanel->hasAnySelection()); };
    // The clicked list is made active before filtering with both flags false, so the refill leaves
    // all its values on offer and the user can select further ones.
    filterPanel->onListClicked = [this](int listId) {
        filterPanel->setActiveList(listId);
        applyFilters({});
    };

    // The size comes before restoreLayout, which derives factory widths and the width of columns
    // without a record from getWidth().
    setDesignSize(designWidth, designHeight);
    updateTheme();
    // The stored sort column is thus in the header before the rows are read.
    header->restoreLayout(memory.traceBrowser.table, defaults, getWidth());
    rebuildTraceData();
}

NeuralTraceBrowserComponent::~NeuralTraceBrowserComponent()
{
    auto& memory = host.getBrowserMemory();
    // Runs while the header, panel and chrome still exist, since the values saved here are read
    // from them.
    header->storeLayout(memory.traceBrowser.table);
    filterPanel->storeLayout();
    memory.setStateValue(BrowserMemory::traceFilterPanelShown, chrome->filterPanelShown);
    memory.setStateValue(BrowserMemory::traceSearchText, chrome->searchText);
    memory.setStateValue(BrowserMemory::traceRememberedSearchText, chrome->setAsideSearchText);
    memory.setStateValue(BrowserMemory::traceBrowserMode, mode);
    table.removeKeyListener(this);
}

void NeuralTraceBrowserComponent::updateTheme() { chrome->applyTheme(); }

void NeuralTraceBrowserComponent::layoutComponents()
{
    if (resizeHelper != nullptr)
        chrome->layout(*resizeHelper);
}

void NeuralTraceBrowserComponent::paint(juce::Graphics& g) { chrome->paintBackground(g); }

// Judges by the full rows, not the shown ones, so a search or filter that hides every trace does
// not bring up the empty label. Mode 0 is content with any trace, modes 1 to 3 need a stomp trace
// and amp mode needs an amp trace.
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
    // Set without notification, so that refreshing the button does not act like a click and toggle
    // the panel again.
    getButton(filterToggleButton).setToggleState(chrome->filterPanelShown, juce::dontSendNotification);
    const bool showing = hasSomethingToShow();
    if (!showing)
        getEmptyLabel().setText(juce::translate(emptyText), juce::dontSendNotification);
    getEmptyLabel().setVisible(!showing);
    chrome->showTableControls(showing);
}

void NeuralTraceBrowserComponent::visibilityUpdated()
{
    if (isVisible() && chrome->filterPanelShown)
        refreshFilterLists({ true, false });
}

// ---- the table -------------------------------------------------------------------------------------

int NeuralTraceBrowserComponent::getNumRows() { return rows.rows().shownCount(); }

void NeuralTraceBrowserComponent::paintRowBackground(juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    chrome->paintRowBackground(g, rowNumber, rowIsSelected);
}

void NeuralTraceBrowserComponent::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    // Looks the text up by column id rather than position, so cells stay right after the user has
    // moved columns.
    chrome->paintCellText(g, rows.text(rowNumber, columnId), width, height);
}

void NeuralTraceBrowserComponent::cellDoubleClicked(int rowNumber, int, const juce::MouseEvent&) { loadRow(rowNumber); }

void NeuralTraceBrowserComponent::returnKeyPressed(int lastRowSelected) { loadRow(lastRowSelected); }

void NeuralTraceBrowserComponent::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    if (rows.rows().shownCount() == 0)
        return;
    if (newSortColumnId == 0)
    {
        // Sorting has overwritten the order of the shown rows, so the unsorted order can only come
        // back by building them again from the full rows.
        applyFilters({});
        return;
    }
    sortRows(newSortColumnId, isForwards);
    table.updateContent();
    // The table remembers its selection as a row number, which now belongs to another trace. The
    // current trace is therefore looked up again by its names, without filtering anew.
    selectTrace(currentFolder, currentTrace, false);
    repaint();
}

bool NeuralTraceBrowserComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const int count = rows.rows().shownCount();
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        if (count > 0)
            loadAndSelect(BrowserChrome::steppedRow(table.getSelectedRow(), count, key.isKeyCode(juce::KeyPress::downKey)));
        // The arrow keys count as handled even when there are no rows, so they do not travel on to
        // other components.
        return true;
    }
    if (!BrowserChrome::isTypeAheadKey(key))
        return false;
    // Type-ahead in the sort column, or in the folders while unsorted; it selects, never loads.
    const int column = header->getSortColumnId() != 0 ? header->getSortColumnId() : TraceRows::folder;
    const int r = BrowserChrome::typeAheadRow(key.getTextCharacter(), count, [this, column](int row) { return rows.text(row, column); });
    if (r >= 0)
        selectRow(r);
    // The key is consumed whether or not a row matched.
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
    // Return can arrive with -1 when no row is selected, which ends here.
    if (r < 0 || r >= rows.rows().shownCount())
        return;
    // Modes other than 0 are used as the slot directly. Mode 0 mixes both kinds, so the row
    // decides: type "Stomp" goes to slot 1, any other type to the amp slot.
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
    // The mode changes first because it re-filters the rows; the count taken afterwards and the
    // step then refer to the amp traces.
    setMode(TraceRows::ampMode);
    const int count = rows.rows().shownCount();
    if (count > 0)
        loadAndSelect(BrowserChrome::steppedRow(table.getSelectedRow(), count, next));
}

void NeuralTraceBrowserComponent::buttonClicked(juce::Button* button)
{
    if (button == &getButton(closeButton))
        host.showTraceBrowser(false, mode);
    else if (button == &getButton(randomButton))
    {
        const int count = rows.rows().shownCount();
        // nextInt gives 0 to count - 1 and needs a count above 0.
        if (count > 0)
            loadAndSelect(random->nextInt(count));
    }
    else if (button == &getButton(filterToggleButton))
    {
        chrome->filterPanelShown = !chrome->filterPanelShown;
        getFilterViewport().setVisible(chrome->filterPanelShown);
        layoutComponents();
        if (isVisible() && chrome->filterPanelShown)
            refreshFilterLists({ true, false });
    }
    else if (button == &getButton(filterResetButton))
    {
        // Selections are cleared before filtering, so that the filter run finds none and the lists
        // no longer hold rows back.
        filterPanel->clearAllSelections();
        applyFilters({});
    }
}
