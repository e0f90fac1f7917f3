// The preset browser's rows: built from the shown pack's bank, filtered by the search text and
// the filter lists, sorted, painted (the Gain Level wedge among them), and the star rating cells
// with their storage per pack.

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "Source/ui/shell/juce_ext/IconStripSlider.h"

using RigvaleBrowsers::BrowserChrome;
using RigvaleBrowsers::PresetRows;

/** The stars of a My Rating cell. The table reuses a cell for other rows; its slider is set from
    the store without notification, so only the user's changes are stored. */
class PresetBrowserComponent::RatingColumnComponent : public juce::Component
{
public:
    // The callback reads the row field when the user changes the stars, not when the cell was
    // made, so a reused cell stores under the preset it shows now.
    explicit RatingColumnComponent(PresetBrowserComponent& owner)
        : browser(owner), slider(RigvaleResourceLoader::getDrawable("IconStar.svg").get(), juce::Colour(0xff000000), "ratingSlider")
    {
        slider.setRange(0.0, 5.0, 1.0);
        slider.onValueChange = [this] { browser.setRatingAtRow(row, static_cast<int>(slider.getValue())); };
        addAndMakeVisible(slider);
    }

    void show(int rowNumber)
    {
        // The row must be set before the lookup, because the rating is read for it and a later
        // change is stored under it.
        row = rowNumber;
        slider.setValue(browser.getRatingAtRow(row), juce::dontSendNotification);
        updateColours();
    }

    void updateColours()
    {
        const juce::Colour text(BrowserChrome::isDark() ? 0xffffffff : 0xff000000);
        slider.setColour(IconStripSlider::filledIconColourId, text);
        // Empty stars use the text colour at alpha 0x33, which is 51 of 255 or one fifth.
        slider.setColour(IconStripSlider::emptyIconColourId, text.withAlpha(static_cast<juce::uint8>(0x33)));
    }

    void resized() override { slider.setBounds(getLocalBounds()); }

    IconStripSlider& getSlider() noexcept { return slider; }

private:
    PresetBrowserComponent& browser;
    IconStripSlider slider;
    int row = -1;
};

// Reads the ratings from the catalogue again and hands over to applyFilters, which also sorts and
// selects. Without packs or a bank it returns early, leaving the old rows and the stale mark as
// they are.
void PresetBrowserComponent::rebuildPresetData()
{
    auto& packs = host.getPackCatalogue();
    if (packs.getPackCount() == 0 || bank == nullptr)
        return;
    rows.rebuild(*bank, [&packs](const juce::String& pack, const juce::String& preset) { return packs.getRating(pack, preset); });
    applyFilters({ true, true });
    dataStale = false;
}

// Brings the table in line with the search text, the filter lists and the header's sort column. It
// does nothing until rows have been built.
void PresetBrowserComponent::applyFilters(Rebuild flags)
{
    if (!rows.rows().exist())
        return;
    rows.filter(chrome->searchText, *filterPanel);
    // Column id 0 means that the header has no sort column, so the rows keep the order the filter
    // left.
    if (header->getSortColumnId() != 0)
        sortRows(header->getSortColumnId(), header->isSortedForwards());
    // The table must learn the new row count before a row is selected, since JUCE ignores a
    // selection beyond the count it knows.
    table.updateContent();
    selectCurrentPreset();
    repaint();
    // The lists are refilled while the panel is on view. Otherwise this needs both flags and a
    // selection: rebuildPresetData passes both, a changed search text only one.
    if ((isVisible() && chrome->filterPanelShown) || (flags.includeActive && flags.dropSelection && filterPanel->hasAnySelection()))
        refreshFilterLists(flags);
}

void PresetBrowserComponent::refreshFilterLists(Rebuild flags)
{
    // When the filters leave no row, the lists keep their entries instead of being refilled from
    // nothing.
    if (rows.rows().shownCount() > 0)
        rows.refillLists(*filterPanel, flags);
}

void PresetBrowserComponent::sortRows(int columnId, bool ascending) { rows.sort(columnId, ascending); }

void PresetBrowserComponent::selectCurrentPreset()
{
    table.deselectAllRows();
    // The row of the current program's pack and preset: a preset of the same name in another
    // pack is not the current one.
    const int r = rows.findShownPreset(currentMetadata("ProfilePack"), currentMetadata("ProfileName"));
    // A negative index means the current preset is not among the shown rows, for example because
    // it was filtered out. The table then stays without a selection.
    if (r >= 0)
    {
        table.selectRow(r);
        table.scrollToEnsureRowIsOnscreen(r);
    }
}

void PresetBrowserComponent::searchTextChanged(const juce::String& boxText)
{
    // Blanks at the ends do not count: typing a space after "lead" gives the same trimmed text and
    // returns without filtering again.
    const auto trimmed = boxText.trim();
    if (trimmed == chrome->searchText)
        return;
    chrome->searchText = trimmed;
    applyFilters({ true, false });
}

int PresetBrowserComponent::getRatingAtRow(int row) const
{
    // Asks the catalogue, not the row's own text, so the stars are right even while dataStale is
    // set.
    return host.getPackCatalogue().getRating(rows.text(row, PresetRows::pack), rows.text(row, PresetRows::preset));
}

void PresetBrowserComponent::setRatingAtRow(int row, int rating)
{
    host.getPackCatalogue().setRating(rows.text(row, PresetRows::pack), rows.text(row, PresetRows::preset), rating);
    dataStale = true; // the row keeps its old rating text until the rows are built again
}

// Without a bank the table is empty, even if rows from an earlier build remain.
int PresetBrowserComponent::getNumRows() { return bank != nullptr ? rows.rows().shownCount() : 0; }

void PresetBrowserComponent::paintRowBackground(juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    chrome->paintRowBackground(g, rowNumber, rowIsSelected);
}

// Draws a faint full bar, fills it up to the level, then covers the upper left half with the row's
// background so that a wedge rising to the right remains. The level is rounded first: "7.4"
// becomes 7 and fills 0.7 of the bar, while text without a number gives 0 and leaves it faint.
void PresetBrowserComponent::paintGainLevel(juce::Graphics& g, const juce::String& value, int rowNumber, bool selected, int width,
                                            int height) const
{
    const juce::Colour text(BrowserChrome::isDark() ? 0xffffffff : 0xff000000);
    // The cover has to match the row's own background, selected, odd or even, or the triangle and
    // the gaps would show.
    const juce::Colour background = selected ? juce::Colour(BrowserChrome::isDark() ? 0xff6f657b : 0xffaf9dc4)
                                             : (rowNumber % 2 == 1 ? chrome->oddRowColour : chrome->evenRowColour);
    // A cell of 100 by 20 gets a bar at 7, 2 that is 86 wide and 16 high.
    const float x0 = static_cast<float>(width) * 0.07f;
    const float y0 = static_cast<float>(height) * 0.1f;
    const float tw = static_cast<float>(width) - 2.0f * x0;
    const float th = static_cast<float>(height) - 2.0f * y0;
    g.setColour(text.withAlpha(static_cast<juce::uint8>(0x33)));
    g.fillRect(x0, y0, tw, th);
    // Levels above 10 fill the bar and no more.
    const float f = juce::jlimit(0.0f, 1.0f, static_cast<float>(juce::roundToInt(value.getDoubleValue())) * 0.1f);
    if (f > 0.0f)
    {
        g.setColour(text);
        g.fillRect(x0, y0, tw * f, th);
    }
    g.setColour(background);
    juce::Path upperLeft;
    upperLeft.addTriangle(x0, y0, x0, y0 + th - 1.0f, x0 + tw, y0);
    g.fillPath(upperLeft);
    g.drawLine(x0, y0, x0, y0 + th, 1.0f);
    g.drawLine(x0, y0, x0 + tw, y0, 1.0f);
    for (int i = 1; i <= 9; ++i)
    {
        // Nine gaps at the tenths of the bar cut it into ten steps, so level 7 ends at the seventh
        // gap.
        const float x = x0 + static_cast<float>(i) * tw * 0.1f;
        g.drawLine(x, 0.0f, x, static_cast<float>(height - 1), 2.0f);
    }
}

void PresetBrowserComponent::paintCell(juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    if (rows.rows().shownRow(rowNumber) == nullptr)
        return;
    const juce::String value = rows.text(rowNumber, columnId);
    // An unknown level is written as text, because an empty wedge would look like level 0.
    if (columnId == PresetRows::gainLevel && value != "Unknown")
    {
        paintGainLevel(g, value, rowNumber, rowIsSelected, width, height);
        chrome->paintColumnSeparator(g, width, height);
    }
    else
        chrome->paintCellText(g, value, width, height);
}

// JUCE hands over ownership of the existing component, so it has to be returned or deleted here. A
// null result leaves the cell to paintCell.
juce::Component* PresetBrowserComponent::refreshComponentForCell(int rowNumber, int columnId, bool, juce::Component* existing)
{
    if (columnId != PresetRows::myRating)
    {
        delete existing;
        return nullptr;
    }
    auto* cell = dynamic_cast<RatingColumnComponent*>(existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new RatingColumnComponent(*this);
    }
    // Runs for reused cells too, which would otherwise keep the row and stars of their last use.
    cell->show(rowNumber);
    return cell;
}

void PresetBrowserComponent::sortOrderChanged(int newSortColumnId, bool isForwards)
{
    if (rows.rows().shownCount() == 0)
        return;
    if (newSortColumnId == 0)
    {
        // With no sort column left, filtering again without the sort step replaces the sorted
        // order.
        applyFilters({});
        return;
    }
    // Sorting the present rows would use their old rating text. The rebuild sorts by the header's
    // column through applyFilters, so nothing remains to be done after it.
    if (dataStale)
    {
        rebuildPresetData(); // sorts again with the ratings changed since the rows were built
        return;
    }
    sortRows(newSortColumnId, isForwards);
    table.updateContent();
    selectCurrentPreset();
    repaint();
}
