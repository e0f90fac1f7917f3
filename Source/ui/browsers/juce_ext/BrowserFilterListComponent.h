#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace RigvaleBrowsers
{

/** One column of a browser's filter panel: a titled list of the distinct values one field takes
    in the browser's rows, in which the user selects values to filter the table by. It knows
    nothing of traces or presets: the browser feeds it field texts during a rebuild
    (beginRebuild, addValues for every row, endRebuild, all with the same flags), reads
    getSelectedValues and hears of the user through Listener.

    A rebuild keeps the selection where the values still exist, and a selected value stays on
    offer even when no row has it any more. The active list (the one the user last worked in)
    with a selection is left alone by a rebuild that does not include it, so its other values
    stay on offer while the other lists shrink.

    Values are in natural order, case-sensitive (juce::String::compareNatural): "Amp 9" before
    "Amp 10", and "Mesa" and "mesa" are two values.

    Message thread only. */
class BrowserFilterListComponent : public juce::Component, public juce::ListBoxModel, public juce::KeyListener
{
public:
    struct RebuildFlags
    {
        bool includeActive = false; // rebuild this list even when it is the active list
        bool dropSelection = false; // do not carry the selection over the rebuild
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The selected values changed (by the user, a rebuild or a reset), in row order. */
        virtual void selectionChanged(int listId, const juce::StringArray& selectedValues) = 0;
        /** The user clicked a row, typed ahead, stepped with the arrows or pressed the reset. */
        virtual void listClicked(int listId) = 0;
    };

    /** The list's header: the column name and the button that clears the selection. The filter
        panel recognises a press on it (move and resize start here) and sets its resizing flag. */
    class HeaderComponent : public juce::Component
    {
    public:
        static constexpr int height = 20;
        /** The rightmost pixels in which a press resizes the list instead of moving it. */
        static constexpr int resizeGrip = 5;

        explicit HeaderComponent(BrowserFilterListComponent& owner);

        void setResizing(bool isResizing);
        bool isResizing() const noexcept { return resizing; }
        bool isEdgeHovered() const noexcept { return edgeHover; }
        juce::DrawableButton& getResetButton() noexcept { return resetButton; }
        BrowserFilterListComponent& getOwner() const noexcept { return owner; }

        void updateTheme(bool dark);
        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseMove(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;

    private:
        void updateCursor();

        BrowserFilterListComponent& owner;
        juce::DrawableButton resetButton{ "buttonReset", juce::DrawableButton::ImageFitted };
        bool edgeHover = false;
        bool resizing = false;
        bool darkTheme = true;
    };

    static constexpr int defaultWidth = 150;
    static constexpr int minimumWidth = 50;
    static constexpr int maximumWidth = 1000;

    BrowserFilterListComponent(int listId, const juce::String& columnName);
    ~BrowserFilterListComponent() override;

    // ---- what the browser does ---------------------------------------------------------------------

    /** One row's field text: its comma-separated pieces, trimmed, become values (empty pieces
        and excluded values are skipped). Nothing while this is the active list with a selection
        and keepActive is false. */
    void addValues(const juce::String& fieldText, bool keepActive);

    void beginRebuild(RebuildFlags flags);
    void endRebuild(RebuildFlags flags);

    /** The values of the selected rows, in row order. */
    const juce::StringArray& getSelectedValues() const noexcept { return selectedValues; }

    /** A value the list never offers, compared ignoring case ("N/A", "NA", "-" and "Unknown" are
        excluded from the start). */
    void addExcludedValue(const juce::String& value);

    /** A listener is added once; none is owned. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** Deselects every row; the listeners hear of an empty selection. */
    void clearSelection();

    void updateTheme(bool dark);

    // ---- what the filter panel keeps ------------------------------------------------------------------

    int getListId() const noexcept { return listId; }
    const juce::String& getColumnName() const noexcept { return columnName; }
    bool isShown() const noexcept { return shown; }
    void setShown(bool isShown) noexcept { shown = isShown; }
    int getListWidth() const noexcept { return width; }
    /** Kept within minimumWidth..maximumWidth. */
    void setListWidth(int newWidth) noexcept { width = juce::jlimit(minimumWidth, maximumWidth, newWidth); }
    bool isActive() const noexcept { return active; }
    void setActive(bool isActive) noexcept { active = isActive; }

    /** The values on offer, in row order. */
    const juce::StringArray& getValues() const noexcept { return values; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    HeaderComponent& getHeader() const noexcept { return *header; }
    bool isDarkTheme() const noexcept { return darkTheme; }

    // ---- the list box's model and keys, the component -----------------------------------------------

    int getNumRows() override { return values.size(); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    friend class HeaderComponent;

    /** The guard of a rebuild: the active list with a selection keeps everything. */
    bool keepsItsValues(bool includeActive) const;

    /** Inserts a value in order unless an equal one is there; true when it was inserted. */
    bool insertValue(const juce::String& value);

    /** Reads the selected rows into selectedValues, tells the listeners and shows or hides the
        reset button. */
    void selectionUpdated();

    void notifyClicked();
    void resetPressed();

    const int listId;
    const juce::String columnName;
    juce::StringArray values;
    // The texts addValues met since the rebuild began, by identity (see there); holding them
    // keeps their addresses from being reused.
    struct SameText
    {
        size_t operator()(const juce::String& s) const noexcept { return std::hash<const void*>{}(s.getCharPointer().getAddress()); }
        bool operator()(const juce::String& a, const juce::String& b) const noexcept
        {
            return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
        }
    };
    std::unordered_set<juce::String, SameText, SameText> seenTexts;
    juce::StringArray selectedValues;
    juce::StringArray rememberedSelection;
    juce::StringArray excludedValues{ "N/A", "NA", "-", "Unknown" };
    bool shown = true;
    int width = defaultWidth;
    bool active = false;
    bool darkTheme = true;
    // The list box trims its selection when its rows shrink and tells the model; in the middle of
    // a rebuild that is no selection change of the user's, so it is not passed on.
    bool rebuilding = false;
    bool rebuildOpen = false; // between beginRebuild and endRebuild of a list that is rebuilt
    juce::ListBox listBox;
    HeaderComponent* header = nullptr; // owned by the list box
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrowserFilterListComponent)
};

} // namespace RigvaleBrowsers
