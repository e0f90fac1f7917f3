#pragma once

#include "Source/ui/browsers/juce_ext/ProgramManagerTreeViewItem.h"

#include "framework/application/ProgramBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace RigvaleBrowsers
{

/** The folder tree of a sidebar manager: the banks of one aggregator as folders and their
    programs as rows, sorted by name, filtered by the search text, with the current folder and
    program marked. It owns no data: every rebuild reads the aggregator again and keeps the open
    folders, the selection and the scroll position by the items' identifier paths (which follow
    names, not indices). Scrolling waits for the asynchronous update, so it runs after layout.

    Message thread only. */
class ProgramManagerTreeView : public juce::TreeView, public juce::ActionBroadcaster, public juce::AsyncUpdater
{
public:
    /** The action messages; delivered later on the message thread, never during the call. */
    static constexpr const char* launchBackgroundPopupMessage = "Launch Background Pop-up";
    static constexpr const char* loadSelectedItemMessage = "Load Program For Selected Item";

    /** listener may be null (items then get none). Builds no items: the owner calls rebuild. */
    ProgramManagerTreeView(Ostrum::ProgramBankAggregator* aggregator, ProgramManagerTreeViewItem::Listener* listener,
                           const juce::String& searchText);
    ~ProgramManagerTreeView() override;

    /** Deletes and rebuilds every item. Each argument -1 means "not given": the select pair picks
        the item to select (the first folder when it does not exist), the scroll pair the item to
        bring into view, openState opens (non-zero) or closes (0) the selected item. */
    void rebuild(int selectBank, int selectProgram, int scrollBank, int scrollProgram, int openState);

    /** The item of the bank's folder (program -1) or of one of its programs; null for bank -1 or
        an item that is not shown. Finding an item opens the folders on the way to it. */
    ProgramManagerTreeViewItem* findItem(int bankIndex, int programIndex) const;

    /** Moves the current marks to the aggregator's current bank and program; true when a program
        item got the mark. */
    bool highlightCurrent();

    /** Brings the item into view at the next asynchronous update (opening its folder). */
    void scrollToItem(int bankIndex, int programIndex);

    bool isAnyFolderOpen() const;

    /** 1 open, 0 closed, -1 when the bank has no folder item. */
    int isFolderOpen(int bankIndex) const;

    /** The same for the folder item of that name: it holds after the banks' indices moved (a
        folder was removed) and before the next rebuild. */
    int isFolderOpen(const juce::String& bankName) const;

    /** The manager sets it from its layout and then tells the root that the tree changed. */
    void setRowHeight(int height);
    int getRowHeight() const noexcept { return itemHeight; }

    void setSearchText(const juce::String& text) { searchText = text; }
    const juce::String& getSearchText() const noexcept { return searchText; }

    /** Clears the current-program marking of the tree and of every existing item. */
    void stopTrackingCurrentProgram();
    bool isTrackingCurrentProgram() const noexcept { return tracksCurrentProgram; }

    /** The theme the rows are drawn in (the sidebar sets it when the theme changes). */
    void setDarkTheme(bool dark);
    bool isDarkTheme() const noexcept { return darkTheme; }

    ProgramManagerTreeViewItem* getCurrentFolderItem() const noexcept { return currentFolderItem; }
    ProgramManagerTreeViewItem* getCurrentProgramItem() const noexcept { return currentProgramItem; }

    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void handleAsyncUpdate() override;

private:
    class BackgroundPressWatcher;

    /** The open state of the first folder item that matches, -1 when none does. */
    int openStateOfFolder(const std::function<bool(const ProgramManagerTreeViewItem&)>& matches) const;

    /** A right-button press on no row asks for the background menu; true when it did. */
    bool handleBackgroundPress(const juce::MouseEvent& event);

    /** The rows' content is as tall as the rows, so a view position set now is not cut short by
        a size the tree view has not worked out yet. */
    void sizeContentToRows();

    Ostrum::ProgramBankAggregator* aggregator;
    ProgramManagerTreeViewItem::Listener* listener;
    ProgramManagerTreeViewItem* currentFolderItem = nullptr;
    ProgramManagerTreeViewItem* currentProgramItem = nullptr;
    int pendingScrollPosition = -1;
    ProgramManagerTreeViewItem* pendingScrollItem = nullptr;
    int itemHeight = 20;
    juce::String searchText;
    bool tracksCurrentProgram = true;
    bool darkTheme = true;
    std::unique_ptr<ProgramManagerTreeViewItem> root;
    std::unique_ptr<BackgroundPressWatcher> backgroundPressWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramManagerTreeView)
};

} // namespace RigvaleBrowsers
