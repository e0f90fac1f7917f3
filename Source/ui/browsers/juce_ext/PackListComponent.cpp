/*
 * Turns the pack catalogue into list rows and keeps selection, hover and the loading animation in
 * step with it. The waiting happens in refreshView: it advances the animation until the scan has
 * succeeded, builds the rows once, then settles the first selection and reports it without showing
 * the browser. Clicks and Return meet in selectPack, which requests the load before it reports the
 * pack. Row items are replaced whenever the list asks, so the hovered row and selected name live
 * in the component. The browser memory carries the name from one instance to the next.
 */
#include "Source/ui/browsers/juce_ext/PackListComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/content/SettingsSections.h"
#include "Source/ui/browsers/juce_ext/BrowserChrome.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"
#include "Source/ui/browsers/juce_ext/MetadataText.h"

using RigvaleBrowsers::BrowserChrome;
using RigvaleBrowsers::BrowserMemory;

/** One pack's row: its kind's icon and its name, in the accent while selected, faint while the
    pack's index is not loaded, the name fading out at the end while hovered or a favourite. */
class PackListComponent::ListItem : public juce::Component
{
public:
    // The pack is looked up once, so an item stays tied to the row and pack it was made with. An
    // unknown name leaves the index at -1, which must not reach isAmpPack.
    ListItem(PackListComponent& ownerList, int rowNumber) : owner(ownerList), row(rowNumber)
    {
        auto& packs = owner.host.getPackCatalogue();
        pack = packs.findPackIndex(owner.getRowPack(row));
        ampPack = pack >= 0 && packs.isAmpPack(pack);
        setSize(160, 22);
    }

    void setHovered(bool v)
    {
        hovered = v;
        repaint();
    }
    void setSelected(bool v)
    {
        selected = v;
        repaint();
    }
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter(const juce::MouseEvent&) override { owner.setHoveredRow(row); }
    // Selecting the row can make the list ask for a new row component, and refreshComponentForRow
    // then deletes this item. Nothing of the item may be used after the call.
    void mouseDown(const juce::MouseEvent&) override { owner.selectPack(row); }

    void paint(juce::Graphics& g) override
    {
        const bool dark = BrowserChrome::isDark();
        const juce::Colour text(dark ? 0xffffffff : 0xff000000);
        const juce::Colour panel(dark ? 0xff2f2f2f : 0xffdddcdc);
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        const float s = w / 160.0f;
        if (hovered)
            g.fillAll(darkened(panel));
        auto& packs = owner.host.getPackCatalogue();
        juce::Colour colour = text;
        // Selection wins over the faint state: a selected pack shows the accent even before its
        // index is loaded.
        if (selected)
            colour = juce::Colour(dark ? 0xff43fe65 : 0xff8216b1);
        else if (pack < 0 || !packs.isIndexLoaded(pack))
            colour = text.withAlpha(static_cast<juce::uint8>(0x66));
        if (auto icon = RigvaleResourceLoader::getDrawable(ampPack ? "IconSpeaker.svg" : "IconArtist.svg"))
        {
            icon->replaceColour(juce::Colour(0xff000000), colour);
            icon->drawWithin(g, { h / 4.0f, h / 4.0f, h / 2.0f, h / 2.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        const bool fade = owner.fadesName(row);
        // The fade positions are for a width of 160. At 182 the scale is 1.1375, so a fading name
        // starts to thin out near 157 and is gone near 168. Without a fade the gradient begins at
        // the right edge, which keeps the visible text solid.
        const float fadeStart = fade ? 138.0f * s : w;
        const float fadeEnd = fade ? 148.0f * s : w + 1.0f;
        g.setGradientFill(juce::ColourGradient(colour, fadeStart, 0.0f, colour.withAlpha(0.0f), fadeEnd, 0.0f, false));
        g.setFont(juce::Font(RigvaleBrowsers::BrowserTypefaces::bold()).withHeight(0.7f * h));
        g.drawText(owner.getRowPack(row), juce::Rectangle<float>(h, 0.0f, w, h), juce::Justification::centredLeft, false);
    }

    /** Each channel over 1.3, truncated; the alpha kept. */
    static juce::Colour darkened(juce::Colour c)
    {
        // For example 47 gives 36.15, cut to 36, and 221 gives 170.
        auto channel = [](juce::uint8 v) { return static_cast<juce::uint8>(static_cast<int>(v / 1.3)); };
        return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
    }

private:
    PackListComponent& owner;
    const int row;
    int pack = -1;
    bool ampPack = false;
    bool hovered = false;
    bool selected = false;
};

PackListComponent::PackListComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& browserHost)
    : AudioApplicationEditor(processor, "PackList"), host(browserHost)
{
    animation = std::make_unique<FilmStripAnimation>(2000.0f, RigvaleResourceLoader::getImage("AnimationLoading.png"), "animationLoading");
    addAndMakeVisible(*animation);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    list.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00000000));
    list.setOutlineThickness(1);
    addAndMakeVisible(list);
    // The name is only read here; the first refreshView to get past the scan reads it again and
    // then empties the stored value.
    const auto& memory = host.getBrowserMemory();
    selectedPackName = memory.getStateValue(BrowserMemory::packListSelection).toString();
    searchText = memory.getStateValue(BrowserMemory::sidebarSearchText).toString();
    setDesignSize(designWidth, designHeight);
    list.setModel(this);
    addKeyListener(this);
}

PackListComponent::~PackListComponent()
{
    removeKeyListener(this);
    host.getBrowserMemory().setStateValue(BrowserMemory::packListSelection, selectedPackName);
    // The list is a member and outlives this body, so it lets go of the model before the row names
    // the model reads are destroyed.
    list.setModel(nullptr);
}

// Rows outside the list give an empty name, which selectPack takes as nothing to open.
juce::String PackListComponent::getRowPack(int row) const { return row >= 0 && row < rowPacks.size() ? rowPacks[row] : juce::String(); }

bool PackListComponent::isFavourite(const juce::String& packName) const
{
    // Settings that are absent or of another type count as no favourites.
    auto* favourites = dynamic_cast<FavoritePackSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::favoritePacksId));
    return favourites != nullptr && favourites->packs.indexOf(Ostrum::String::fromJuceString(packName)) >= 0;
}

bool PackListComponent::fadesName(int row) const { return row == hoveredRow || isFavourite(getRowPack(row)); }

void PackListComponent::rebuildList()
{
    auto& packs = host.getPackCatalogue();
    // With no packs in the catalogue the present rows are left as they are.
    if (packs.getPackCount() == 0)
        return;
    rowPacks.clear();
    for (int i = 0; i < packs.getPackCount(); ++i)
    {
        const juce::String name = packs.getPackName(i);
        if (searchText.isNotEmpty() && !name.containsIgnoreCase(searchText) && !packs.getPackInfo(i).containsIgnoreCase(searchText))
            continue;
        rowPacks.add(name);
    }
    // The list must know the new row count before a row is selected. The selection is restored by
    // name because filtering shifts rows: when the first of three packs drops out, the second
    // moves from row 1 to row 0.
    list.updateContent();
    selectRowOf(selectedPackName);
}

// Moves the highlight only, without loading. A name the search has filtered out leaves no row
// selected.
void PackListComponent::selectRowOf(const juce::String& packName)
{
    list.deselectAllRows();
    const int row = rowPacks.indexOf(packName);
    if (row >= 0)
    {
        list.selectRow(row);
        list.scrollToEnsureRowIsOnscreen(row);
    }
}

void PackListComponent::refreshView()
{
    if (!listBuilt)
    {
        animation->advanceFrame();
        if (!host.getPackCatalogue().scanSucceeded())
            return;
        rebuildList();
        animation->setVisible(false);
        listBuilt = true;
    }
    // Runs once after the rows are built, and again on each refresh while no name is known. A
    // remembered name is used up here; otherwise the current program's pack is taken.
    if (!selectionInitialised || selectedPackName.isEmpty())
    {
        selectionInitialised = true;
        auto& memory = host.getBrowserMemory();
        const juce::String kept = memory.getStateValue(BrowserMemory::packListSelection).toString();
        if (kept.isNotEmpty())
        {
            selectedPackName = kept;
            memory.setStateValue(BrowserMemory::packListSelection, juce::String());
        }
        else
            selectedPackName = RigvaleBrowsers::metadataText(getApplication().getProgramMetadata(Ostrum::String::fromUTF8("ProfilePack")));
        selectRowOf(selectedPackName);
        if (onPackSelected)
            onPackSelected(selectedPackName, false);
    }
    // Items report only the mouse entering, so its leaving the list is noticed here.
    if (hoveredRow >= 0 && !list.isMouseOverOrDragging(true))
    {
        if (auto* item = dynamic_cast<ListItem*>(list.getComponentForRowNumber(hoveredRow)))
            item->setHovered(false);
        hoveredRow = -1;
    }
}

void PackListComponent::setHoveredRow(int row)
{
    // The previous item is found by row number and may be gone or scrolled out of view, in which
    // case the cast gives null and there is nothing to reset.
    if (hoveredRow != row)
        if (auto* previous = dynamic_cast<ListItem*>(list.getComponentForRowNumber(hoveredRow)))
            previous->setHovered(false);
    hoveredRow = row;
    if (auto* item = dynamic_cast<ListItem*>(list.getComponentForRowNumber(row)))
        item->setHovered(true);
}

void PackListComponent::selectPack(int row)
{
    const juce::String name = getRowPack(row);
    if (name.isEmpty())
        return;
    auto& packs = host.getPackCatalogue();
    packs.requestPackLoad(packs.findPackIndex(name));
    selectedPackName = name;
    if (onPackSelected)
        onPackSelected(name, true);
    list.selectRow(row);
    list.scrollToEnsureRowIsOnscreen(row);
    repaint();
}

int PackListComponent::getNumRows() { return rowPacks.size(); }

juce::Component* PackListComponent::refreshComponentForRow(int rowNumber, bool isRowSelected, juce::Component* existing)
{
    // The list hands over the old component and owns the one returned. A new item starts
    // unhovered, so hover is restored from hoveredRow.
    delete existing;
    if (rowNumber < 0 || rowNumber >= rowPacks.size())
        return nullptr;
    auto* item = new ListItem(*this, rowNumber);
    item->setSelected(isRowSelected);
    item->setHovered(rowNumber == hoveredRow);
    return item;
}

void PackListComponent::returnKeyPressed(int lastRowSelected) { selectPack(lastRowSelected); }

bool PackListComponent::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != this || !BrowserChrome::isTypeAheadKey(key))
        return false;
    // The core pack is passed over: type-ahead finds the other packs.
    const int row = BrowserChrome::typeAheadRow(
        key.getTextCharacter(), rowPacks.size(), [this](int r) { return rowPacks[r]; },
        [](const juce::String& name) { return name == corePackName; });
    // Type-ahead only moves the highlight; Return opens the pack. The key counts as used even when
    // no row matches.
    if (row >= 0)
    {
        list.selectRow(row);
        list.scrollToEnsureRowIsOnscreen(row);
    }
    return true;
}

void PackListComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    resizeHelper->setDesignSize(&list, designWidth, designHeight - 22);
    resizeHelper->setDesignBounds(&list, 0, 0);
    // Rows scale with the width: 22 at 182, 33 at 273. The minimum of 1 keeps the height positive
    // at tiny widths, and one vertical scroll step equals one row.
    const int rowHeight = std::max(1, static_cast<int>(22.0 * getWidth() / designWidth));
    list.setRowHeight(rowHeight);
    list.getViewport()->setSingleStepSizes(20, rowHeight);
    BrowserChrome::centreAtHalfScale(*animation, getWidth(), getHeight(), resizeHelper->getScale());
    list.updateContent();
}
