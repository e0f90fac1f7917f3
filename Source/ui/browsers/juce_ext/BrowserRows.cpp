/*
 * Table rows pass through three stages: addRow collects them in a pending list, show moves them
 * into the full tree, and copies of those that pass a test form the shown tree. Reading by row
 * number goes through two lists of plain pointers, since an XML element can only reach its nth
 * child by walking. Sorting reorders the shown pointers alone, so the next show brings back the
 * order in which rows were added.
 */
#include "Source/ui/browsers/juce_ext/BrowserRows.h"

#include <algorithm>

namespace RigvaleBrowsers
{

void BrowserRows::indexChildren(const juce::XmlElement* tree, std::vector<juce::XmlElement*>& index)
{
    index.clear();
    if (tree == nullptr)
        return;
    index.reserve(static_cast<size_t>(tree->getNumChildElements()));
    for (auto* row = tree->getFirstChildElement(); row != nullptr; row = row->getNextElement())
        index.push_back(row);
}

void BrowserRows::clear()
{
    // The old tree takes its attached rows with it, so fullIndex has to be emptied as well. Shown
    // rows are copies and survive until the next show.
    full = std::make_unique<juce::XmlElement>("data");
    fullIndex.clear();
    pendingRows.clear();
}

juce::XmlElement& BrowserRows::addRow()
{
    if (full == nullptr)
        clear();
    pendingRows.push_back(std::make_unique<juce::XmlElement>("item"));
    // The element stays at its heap address when pendingRows grows and when the tree takes it
    // over, so this pointer and the returned reference hold until the next clear.
    fullIndex.push_back(pendingRows.back().get());
    return *pendingRows.back();
}

void BrowserRows::attachPendingRows()
{
    // The tree appends by walking its children: rows are put in front, last one first, so that
    // thousands of rows cost one pass.
    if (full->getFirstChildElement() == nullptr)
        for (auto row = pendingRows.rbegin(); row != pendingRows.rend(); ++row)
            full->prependChildElement(row->release());
    else
        for (auto& row : pendingRows)
            full->addChildElement(row.release());
    // The release calls left null pointers behind, which a second show would otherwise hand to the
    // tree.
    pendingRows.clear();
}

const juce::XmlElement* BrowserRows::fullRow(int r) const
{
    return r >= 0 && r < fullCount() ? fullIndex[static_cast<size_t>(r)] : nullptr;
}

void BrowserRows::show(const std::function<bool(const juce::XmlElement&)>& passes)
{
    if (full != nullptr)
        attachPendingRows();
    auto fresh = std::make_unique<juce::XmlElement>("data");
    // Prepending in reverse keeps the order without walking to the end each time: if rows 0, 2 and
    // 5 pass, they go in as 5, 2, 0 and read 0, 2, 5.
    for (auto row = fullIndex.rbegin(); row != fullIndex.rend(); ++row)
        if (!passes || passes(**row))
            fresh->prependChildElement(new juce::XmlElement(**row));
    // This frees the previous shown rows, so shownIndex must be rebuilt at once and pointers from
    // an earlier shownRow are no longer valid.
    shown = std::move(fresh);
    indexChildren(shown.get(), shownIndex);
}

const juce::XmlElement* BrowserRows::shownRow(int r) const
{
    return r >= 0 && r < shownCount() ? shownIndex[static_cast<size_t>(r)] : nullptr;
}

juce::String BrowserRows::shownText(int r, const juce::String& attribute) const
{
    const auto* row = shownRow(r);
    return row != nullptr ? row->getStringAttribute(attribute) : juce::String();
}

void BrowserRows::sortShown(const juce::String& attribute, bool ascending)
{
    sortShown(
        [&attribute](const juce::XmlElement& a, const juce::XmlElement& b) {
            return a.getStringAttribute(attribute).compareNatural(b.getStringAttribute(attribute), false);
        },
        ascending);
}

void BrowserRows::sortShown(const std::function<int(const juce::XmlElement&, const juce::XmlElement&)>& compare, bool ascending)
{
    const int direction = ascending ? 1 : -1;
    // Descending order flips the sign: a result of 5 becomes -5, so a goes first. Equal rows give
    // 0 and false both ways, as std::sort requires.
    std::sort(shownIndex.begin(), shownIndex.end(),
              [&compare, direction](const juce::XmlElement* a, const juce::XmlElement* b) { return compare(*a, *b) * direction < 0; });
}

int BrowserRows::findShown(const std::function<bool(const juce::XmlElement&)>& matches) const
{
    for (size_t r = 0; r < shownIndex.size(); ++r)
        if (matches(*shownIndex[r]))
            return static_cast<int>(r);
    return -1;
}

bool BrowserRows::fieldHasValue(const juce::String& field, const juce::StringArray& values)
{
    juce::StringArray pieces;
    // "A, B" splits into "A" and " B", hence the trim of each piece below. An empty field gives no
    // pieces and so matches no value.
    pieces.addTokens(field.trim(), ",", {});
    for (const auto& piece : pieces)
        if (values.contains(piece.trim(), false))
            return true;
    return false;
}

bool BrowserRows::passesLists(const juce::XmlElement& row, const FilterPanelAccess& panel, const juce::StringArray& attributeOfId)
{
    // Ids start at 1 because entry 0 is a placeholder. Values within one list are alternatives,
    // while lists narrow each other: a row has to match every list that has a selection.
    for (int id = 1; id < attributeOfId.size(); ++id)
    {
        const auto selected = panel.getSelectedValues(id);
        if (!selected.isEmpty() && !fieldHasValue(row.getStringAttribute(attributeOfId[id]), selected))
            return false;
    }
    return true;
}

void BrowserRows::refillLists(FilterPanelAccess& panel, FilterPanelAccess::Rebuild flags, const juce::StringArray& attributeOfId,
                              int firstId, int lastId) const
{
    panel.beginListRebuild(flags);
    for (const auto* row : shownIndex)
        for (int id = firstId; id <= lastId && id < attributeOfId.size(); ++id)
            panel.addListValues(id, row->getStringAttribute(attributeOfId[id]), flags.includeActive);
    panel.endListRebuild(flags);
}

} // namespace RigvaleBrowsers
