#pragma once

// The list of the installed preset packs on the sidebar's packs page: one row per pack with an
// icon for its kind and its name, following the sidebar's search text. A click (or Return) opens
// the pack: it starts loading and the preset browser is shown on it. Until the packs folder has
// been scanned the list shows a loading animation. Message thread only.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/shell/juce_ext/FilmStripAnimation.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <functional>
#include <memory>

class PackListComponent : public Ostrum::juce_ext::AudioApplicationEditor, public juce::ListBoxModel, public juce::KeyListener
{
public:
    static constexpr int designWidth = 182;
    static constexpr int designHeight = 341;
    static constexpr const char* corePackName = "Rigvale Sola Core";

    PackListComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& host);
    ~PackListComponent() override;

    /** The editor's: the preset browser set to the pack, and shown when show is set. */
    std::function<void(const juce::String& packName, bool show)> onPackSelected;

    /** The sidebar's search text; rebuildList follows it. */
    void setSearchText(const juce::String& text) { searchText = text; }

    /** The rows again: every pack whose name or info text holds the search text. */
    void rebuildList();

    /** Opens the pack of the row. */
    void selectPack(int row);

    void updateTheme() {}

    juce::ListBox& getList() noexcept { return list; }
    FilmStripAnimation& getLoadingAnimation() noexcept { return *animation; }
    const juce::String& getSelectedPackName() const noexcept { return selectedPackName; }
    juce::String getRowPack(int row) const;

    /** Whether the pack's name fades out at the row's end (hovered, or a favourite). */
    bool fadesName(int row) const;

    int getNumRows() override;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int rowNumber, bool isRowSelected, juce::Component* existing) override;
    void returnKeyPressed(int lastRowSelected) override;

    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    void refreshView() override;
    void layoutComponents() override;

private:
    class ListItem;

    void selectRowOf(const juce::String& packName);
    void setHoveredRow(int row);
    bool isFavourite(const juce::String& packName) const;

    RigvaleBrowsers::BrowserHost& host;
    juce::StringArray rowPacks; // the pack of each row, in order
    juce::String selectedPackName, searchText;
    bool listBuilt = false, selectionInitialised = false;
    int hoveredRow = -1;

    std::unique_ptr<FilmStripAnimation> animation;
    juce::ListBox list;
};
