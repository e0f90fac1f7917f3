#pragma once

// The trace browser: a sortable table of the user's traces (one row per trace, eleven columns)
// under a filter panel, a search field, and buttons that close the browser, load a random trace,
// show or hide the filter panel and clear its selections. The main editor shows it in a mode:
// 0 from the sidebar, 1 to 3 for a capture stomp slot, 4 for the amplifier. Loading a row hands
// the trace's folder and name, with the slot the mode implies, to the main editor.
//
// The rows are rebuilt from the user trace banks the trace manager publishes, by whoever changed
// the user's traces (rebuildTraceData). Message thread only.

#include "Source/ui/browsers/juce_ext/BrowserChrome.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/BrowserTableHeader.h"
#include "Source/ui/browsers/juce_ext/TraceRows.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class NeuralTraceBrowserComponent : public Ostrum::juce_ext::AudioApplicationEditor,
                                    public juce::TableListBoxModel,
                                    public juce::ActionListener,
                                    public juce::KeyListener
{
public:
    using Rebuild = RigvaleBrowsers::FilterPanelAccess::Rebuild;

    static constexpr int designWidth = 980;
    static constexpr int designHeight = 318;
    static constexpr const char* emptyText = "Add Traces here using the Mimeon or the Swapdeck...";

    /** The panel is the trace browser's filter panel (its lists 2 to 10 by field number). */
    NeuralTraceBrowserComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& host,
                                std::unique_ptr<RigvaleBrowsers::FilterPanel> panel);
    ~NeuralTraceBrowserComponent() override;

    // ---- rows, filtering and selection -----------------------------------------------------------

    /** The full rows again from the user trace banks, then re-filtered with both flags. */
    void rebuildTraceData();
    void applyFilters(Rebuild flags);
    void refreshFilterLists(Rebuild flags);
    void sortRows(int columnId, bool ascending);
    void applySearchText(const juce::String& text);
    void resetSearchAndFilters();
    void selectTrace(const juce::String& folderName, const juce::String& traceName, bool resetFirst);
    void selectTraceByUuid(const juce::String& traceUuid);

    /** Written by the main editor; a change re-filters with both flags. */
    void setMode(int newMode);
    int getMode() const noexcept { return mode; }

    const juce::String& getSearchText() const noexcept { return chrome->searchText; }
    const juce::String& getRememberedSearchText() const noexcept { return chrome->setAsideSearchText; }
    const RigvaleBrowsers::TraceRows& getRows() const noexcept { return rows; }

    /** Loads shown row r into the slot of the mode; nothing outside the shown rows. */
    void loadRow(int r);

    /** The generator of the random button (the toolkit's shared one unless replaced). */
    void setRandomSource(juce::Random& source) { random = &source; }

    void updateTheme();

    // ---- parts, for the main editor and the tests ------------------------------------------------

    using ButtonId = RigvaleBrowsers::BrowserChrome::ButtonId;
    static constexpr ButtonId closeButton = RigvaleBrowsers::BrowserChrome::closeButton;
    static constexpr ButtonId randomButton = RigvaleBrowsers::BrowserChrome::randomButton;
    static constexpr ButtonId filterResetButton = RigvaleBrowsers::BrowserChrome::filterResetButton;
    static constexpr ButtonId filterToggleButton = RigvaleBrowsers::BrowserChrome::filterToggleButton;
    juce::DrawableButton& getButton(ButtonId which) const { return chrome->getButton(which); }
    juce::TableListBox& getTable() noexcept { return table; }
    RigvaleBrowsers::BrowserTableHeader& getHeader() noexcept { return *header; }
    IconTextEditor& getSearchField() noexcept { return chrome->getSearchField(); }
    AutoResizableLabel& getEmptyLabel() noexcept { return chrome->getMessageLabel(); }
    juce::Viewport& getFilterViewport() noexcept { return chrome->getFilterViewport(); }
    RigvaleBrowsers::FilterPanel& getFilterPanel() noexcept { return *filterPanel; }
    bool isFilterPanelShown() const noexcept { return chrome->filterPanelShown; }

    /** The factory columns for a browser of that width, in factory order. */
    static std::vector<RigvaleBrowsers::BrowserTableHeader::Column> factoryColumns(int browserWidth);

    // ---- the table's model -----------------------------------------------------------------------

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellDoubleClicked(int rowNumber, int columnId, const juce::MouseEvent&) override;
    void returnKeyPressed(int lastRowSelected) override;
    void sortOrderChanged(int newSortColumnId, bool isForwards) override;

    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void actionListenerCallback(const juce::String& message) override;
    void buttonClicked(juce::Button* button) override;

    void paint(juce::Graphics& g) override;
    void refreshView() override;
    void layoutComponents() override;
    void visibilityUpdated() override;

private:
    void loadAndSelect(int r);
    void selectRow(int r);
    bool hasSomethingToShow() const;

    RigvaleBrowsers::BrowserHost& host;
    RigvaleBrowsers::TraceRows rows;
    int mode = 0;
    juce::String currentFolder, currentTrace;
    juce::Random* random = &juce::Random::getSystemRandom();

    std::unique_ptr<RigvaleBrowsers::FilterPanel> filterPanel;
    juce::TableListBox table;
    RigvaleBrowsers::BrowserTableHeader* header = nullptr; // owned by the table
    std::unique_ptr<RigvaleBrowsers::BrowserChrome> chrome;
};
