#pragma once

#include "Source/content/SettingsSections.h"
#include "Source/ui/browsers/juce_ext/BrowserFilterListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace RigvaleBrowsers
{

/** The filter panel a browser shows above its table: one filter list per filterable column, side
    by side. The user drags a list's header to move the list, drags the right edge of a header to
    change its width, and right-clicks a header for a menu that hides or shows lists, restores the
    factory layout or saves the layout as the default.

    The layout comes from the processor's instance memory (so a panel rebuilt when the editor
    reopens looks as the user left it), else from the saved defaults in the global settings, else
    from the factory layout (every list shown, 150 wide, in the browser's order). It goes back to
    the instance memory when the panel is destroyed; the saved defaults are written only by "Save
    as default settings".

    The panel only arranges the lists and keeps their layout; the browser fills them and reads
    their selections (through the list listener). Message thread only. */
class BrowserFilterComponent : public juce::Component
{
public:
    /** A filterable column of the browser: its field number (1 or more) and its name. */
    struct Column
    {
        int id = 0;
        juce::String name;
    };

    using ListSettings = BrowserFilterComponentSettings::ListSettings;
    /** Layout records by column id: the instance memory and the saved section's content. */
    using Layout = BrowserFilterComponentSettings::Map;

    /** The dragged list's picture while a drag runs, on top of the lists. */
    class DragOverlayComp : public juce::Component
    {
    public:
        explicit DragOverlayComp(juce::Image snapshot);
        void paint(juce::Graphics& g) override;
        const juce::Image& getImage() const noexcept { return image; }

    private:
        juce::Image image;
    };

    static constexpr int panelHeight = 146;
    static constexpr int listHeight = panelHeight - 10;
    /** How far above or below the panel a drag is given up. */
    static constexpr int abandonDistance = 50;

    enum MenuId
    {
        saveAsDefaultId = 1001,
        restoreFactoryId = 1002
    };

    /** columns in the browser's factory order; listener (may be null) hears every list;
        savedDefaults and instanceMemory (either may be null) are not owned and must outlive the
        panel. */
    BrowserFilterComponent(std::vector<Column> columns, BrowserFilterListComponent::Listener* listener,
                           BrowserFilterComponentSettings* savedDefaults, Layout* instanceMemory);

    /** Writes the layout into the instance memory. */
    ~BrowserFilterComponent() override;

    // ---- what the browser does -----------------------------------------------------------------------

    void addExcludedValue(int listId, const juce::String& value);
    void addListValues(int listId, const juce::String& fieldText, bool keepActive);
    /** beginRebuild, then endRebuild, on every list in display order. */
    void beginListRebuild(BrowserFilterListComponent::RebuildFlags flags);
    void endListRebuild(BrowserFilterListComponent::RebuildFlags flags);
    void setActiveList(int listId);
    /** Empty when no list has that id. */
    juce::StringArray getSelectedValues(int listId) const;
    void clearAllSelections();
    bool hasAnySelection() const;
    void updateTheme(bool dark);

    // ---- the layout ----------------------------------------------------------------------------------

    int countShownLists() const;
    /** Moves the list (shown or not) to the display index; an index past the end means the end. */
    void moveList(int listId, int newIndex);
    /** The id of the list that is the event's component or holds it; 0 for none. */
    int getListIdAt(const juce::MouseEvent& event) const;
    juce::String getListName(int listId) const;

    int getNumLists() const noexcept { return static_cast<int>(lists.size()); }
    /** The list at a display position, left to right. */
    BrowserFilterListComponent& getListAt(int displayIndex) const { return *lists[static_cast<size_t>(displayIndex)]; }
    BrowserFilterListComponent* getList(int listId) const;

    /** The header menu: a ticked entry per list (the last shown one disabled), the factory
        layout and the save of the layout as the default. */
    juce::PopupMenu buildLayoutMenu() const;
    void handleLayoutMenuResult(int resultId);

    /** Shows the header menu without blocking (a right-button press on a header). */
    virtual void showLayoutMenu();

    DragOverlayComp* getDragOverlay() const noexcept { return overlay.get(); }
    int getDraggedListId() const noexcept { return draggedId; }
    int getResizedListId() const noexcept { return resizedId; }

    void resized() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    int indexOf(int listId) const;
    void beginDrag(const juce::MouseEvent& event);
    void dragStep(const juce::MouseEvent& event);
    void endDragAt(int displayIndex);
    void relayout();

    std::vector<Column> columns;
    std::vector<std::unique_ptr<BrowserFilterListComponent>> lists;
    BrowserFilterComponentSettings* const savedDefaults;
    Layout* const instanceMemory;

    int hoveredId = 0;
    int draggedId = 0;
    int dragOffset = 0;
    int dragStartIndex = 0;
    std::unique_ptr<DragOverlayComp> overlay;
    int resizedId = 0;
    int resizeStartWidth = 0;
    bool pressedOnHeader = false;
    bool resizePress = false;
    bool rightPress = false;
    juce::Component::SafePointer<BrowserFilterListComponent::HeaderComponent> pressedHeader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrowserFilterComponent)
};

/** Shows the filter panel and scrolls it sideways: a horizontal scroll bar only, and the
    sideways wheel. It does not own the panel. */
class BrowserFilterViewport : public juce::Viewport
{
public:
    BrowserFilterViewport();

    /** Events of the viewport itself, without Ctrl or Alt, with a sideways movement: the view
        moves by the movement times 14 single steps (at least one pixel). Everything else goes
        to the parent. */
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
};

} // namespace RigvaleBrowsers
