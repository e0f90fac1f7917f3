#pragma once

// The rows of a browser table: the full rows, one "item" element per row under a "data" element
// with one attribute per column, and the rows shown, copies of those that pass the browser's
// filter, in the table's order. Both are rebuilt whole, never edited in place.

#include "Source/ui/browsers/juce_ext/FilterPanelAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace RigvaleBrowsers
{

class BrowserRows
{
public:
    /** The attribute name of a column: its name without blanks. */
    static juce::String attributeName(const juce::String& columnName) { return columnName.removeCharacters(" "); }

    /** Empties the full rows (they exist from now on). */
    void clear();

    /** A new row at the end of the full rows. */
    juce::XmlElement& addRow();

    bool exist() const noexcept { return full != nullptr; }
    bool shownExist() const noexcept { return shown != nullptr; }
    int fullCount() const noexcept { return static_cast<int>(fullIndex.size()); }
    const juce::XmlElement* fullRow(int r) const;

    /** The shown rows become copies of every full row that passes (all of them without a test). */
    void show(const std::function<bool(const juce::XmlElement&)>& passes = {});

    int shownCount() const noexcept { return static_cast<int>(shownIndex.size()); }

    /** Shown row r, or null outside the rows. */
    const juce::XmlElement* shownRow(int r) const;

    /** The text of a shown row's attribute (empty outside the rows). */
    juce::String shownText(int r, const juce::String& attribute) const;

    /** Orders the shown rows by the natural comparison ignoring case of an attribute's text, or by
        a comparison of the caller's; equal rows may come in any order. */
    void sortShown(const juce::String& attribute, bool ascending);
    void sortShown(const std::function<int(const juce::XmlElement&, const juce::XmlElement&)>& compare, bool ascending);

    /** The first shown row for which matches holds, -1 when none. */
    int findShown(const std::function<bool(const juce::XmlElement&)>& matches) const;

    /** True when the field has a comma-separated piece that, trimmed, is one of the values (exact
        comparison), so "A, B" is selected by "A" and by "B". */
    static bool fieldHasValue(const juce::String& field, const juce::StringArray& values);

    /** True when every list of the ids whose selection is not empty is matched by the row's field
        of that list (the column of the list's id). */
    static bool passesLists(const juce::XmlElement& row, const FilterPanelAccess& panel, const juce::StringArray& attributeOfId);

    /** Refills the lists of the ids from the shown rows. */
    void refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags, const juce::StringArray& attributeOfId, int firstId,
                     int lastId) const;

private:
    static void indexChildren(const juce::XmlElement* tree, std::vector<juce::XmlElement*>& index);
    void attachPendingRows();

    std::unique_ptr<juce::XmlElement> full, shown;
    std::vector<std::unique_ptr<juce::XmlElement>> pendingRows; // added, not yet in the tree
    std::vector<juce::XmlElement*> fullIndex, shownIndex;
};

} // namespace RigvaleBrowsers
