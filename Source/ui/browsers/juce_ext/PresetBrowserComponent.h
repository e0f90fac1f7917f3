#pragma once

// The preset browser: the table of the presets of one pack, shown above the main view when the
// user opens a pack or asks for the browser of the current program. The user searches, filters,
// sorts, rates presets with stars and loads one by double-click, Return, the arrow keys, a random
// pick or the information strip's steps. While the pack loads it shows an animation; a pack that
// cannot be shown gives a message instead of the table. Message thread only.

#include "Source/ui/browsers/juce_ext/BrowserChrome.h"
#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/PresetRows.h"
#include "Source/ui/shell/juce_ext/FilmStripAnimation.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

class PresetBrowserComponent : public Ostrum::juce_ext::AudioApplicationEditor,
                               public juce::TableListBoxModel,
                               public juce::ActionListener,
                               public juce::KeyListener
{
public:
    using Rebuild = RigvaleBrowsers::FilterPanelAccess::Rebuild;
    using Rows = RigvaleBrowsers::PresetRows;

    static constexpr int designWidth = 980;
    static constexpr int designHeight = 318;
    static const char* const packMissingText;
    static const char* const packFailedText;
    static const char* const newerVersionText;

    /** The panel is the preset browser's filter panel (its lists by column id). */
    PresetBrowserComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& host,
                           std::unique_ptr<RigvaleBrowsers::FilterPanel> panel);
    ~PresetBrowserComponent() override;

    /** Shows that pack from the next refresh on (nothing for a pack that is not installed). */
    void showPack(const juce::String& packName);

    /** Forgets the rows' pack state and the user's picks, so the next refresh looks again. */
    void resetFilterSelection();

    // ---- rows ------------------------------------------------------------------------------------

    void rebuildPresetData();
    void applyFilters(Rebuild flags);
    void refreshFilterLists(Rebuild flags);
    void sortRows(int columnId, bool ascending);
    void selectCurrentPreset();
    void searchTextChanged(const juce::String& boxText);
    int getRatingAtRow(int row) const;
    void setRatingAtRow(int row, int rating);

    /** Loads shown row r; stepPreset and the random pick as the keys and buttons do. */
    void loadPresetAtRow(int r);
    void stepPreset(bool forward);
    void loadRandomPreset();

    void setRandomSource(juce::Random& source) { random = &source; }
    void updateTheme();

    // ---- parts and state, for the main editor and the tests ----------------------------------------

    using ButtonId = RigvaleBrowsers::BrowserChrome::ButtonId;
    juce::DrawableButton& getButton(ButtonId which) const { return chrome->getButton(which); }
    juce::TableListBox& getTable() noexcept { return table; }
    RigvaleBrowsers::BrowserTableHeader& getHeader() noexcept { return *header; }
    IconTextEditor& getSearchField() noexcept { return chrome->getSearchField(); }
    AutoResizableLabel& getMessageLabel() noexcept { return chrome->getMessageLabel(); }
    FilmStripAnimation& getLoadingAnimation() noexcept { return *animation; }
    RigvaleBrowsers::FilterPanel& getFilterPanel() noexcept { return *filterPanel; }
    const Rows& getRows() const noexcept { return rows; }
    const juce::String& getShownPackName() const noexcept { return shownPackName; }
    const juce::String& getSearchText() const noexcept { return chrome->searchText; }
    const juce::String& getPendingSearchText() const noexcept { return chrome->setAsideSearchText; }
    bool isBuilt() const noexcept { return built; }
    bool hasUserPicked() const noexcept { return userPicked; }

    // ---- the table's model -------------------------------------------------------------------------

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell(juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell(int rowNumber, int columnId, bool isRowSelected, juce::Component* existing) override;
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
    class RatingColumnComponent;

    void settleStateDisplay();
    void showFailure(const juce::String& message);
    void showLoading();
    void followCurrentPreset();
    void loadAndSelect(int r);
    void paintGainLevel(juce::Graphics& g, const juce::String& value, int rowNumber, bool selected, int width, int height) const;
    juce::String currentMetadata(const char* key) const;

    RigvaleBrowsers::BrowserHost& host;
    Rows rows;
    juce::String shownPackName, lastPresetName;
    const Ostrum::ProgramBank* bank = nullptr;
    bool built = false, userPicked = false, resetArmed = false, dataStale = false;
    juce::Random* random = &juce::Random::getSystemRandom();

    std::unique_ptr<FilmStripAnimation> animation;
    std::unique_ptr<RigvaleBrowsers::FilterPanel> filterPanel;
    juce::TableListBox table;
    RigvaleBrowsers::BrowserTableHeader* header = nullptr; // owned by the table
    std::unique_ptr<RigvaleBrowsers::BrowserChrome> chrome;
};
