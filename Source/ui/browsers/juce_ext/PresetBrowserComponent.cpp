/*
 * Shows the presets of one pack and loads the chosen one through the host. As long as built is
 * false, refreshView asks the catalogue for the pack's load state and shows the animation, a
 * failure text or the filled table. Opening another pack clears built, so the same path runs
 * again. After that the table follows the current program's preset until the user picks one, which
 * userPicked records. Search texts, the filter panel's state and the column layout pass through
 * the browser memory to the next instance.
 */
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/MetadataText.h"

using RigvaleBrowsers::BrowserChrome;
using RigvaleBrowsers::BrowserMemory;
using RigvaleBrowsers::BrowserTableHeader;
using RigvaleBrowsers::PackCatalogue;
using RigvaleBrowsers::PresetRows;

// Shown when the catalogue does not know the pack, when its files are missing, and for any state
// without a text of its own. These texts are also the keys given to juce::translate, so rewording
// one loses its translation until the translations are changed too.
const char* const PresetBrowserComponent::packMissingText =
    "An error has occurred when trying to load the selected Preset Pack.\nPlease try to reinstall it and reload your project.\nIf the "
    "problem persists, contact the support.";
const char* const PresetBrowserComponent::packFailedText =
    "Loading the selected Preset Pack failed.\nPlease try to reinstall it and reload your project.\nIf the problem persists, contact the "
    "support.";
const char* const PresetBrowserComponent::newerVersionText =
    "This Preset Pack needs an updated Rigvale Sola version to be loaded.\nPlease update to the latest version and reload your "
    "project.\nIf the problem persists, contact the support.";

namespace
{
const char* const excludedPickups[] = { "Active",
                                        "Passive",
                                        "Bridge",
                                        "Middle",
                                        "Neck",
                                        "Humbucker",
                                        "Humbucker Bridge",
                                        "Humbucker Middle",
                                        "Humbucker Neck",
                                        "P90",
                                        "P90 Bridge",
                                        "P90 Middle",
                                        "P90 Neck",
                                        "Single Coil",
                                        "Single Coil Bridge",
                                        "Single Coil Middle",
                                        "Single Coil Neck",
                                        "Stock",
                                        "Stock Bridge",
                                        "Stock Middle",
                                        "Stock Neck",
                                        "Alnico 2 humbuckers" };
const char* const excludedCabinets[] = {
    "1x12", "2x12", "2x12 Class A", "4x10", "4x12", "4x12 Celestion Blackback", "4x12 Celestion Greenback", "4x12 Classic 30", "8x10"
};
} // namespace

PresetBrowserComponent::PresetBrowserComponent(Ostrum::juce_ext::AudioApplication& processor, RigvaleBrowsers::BrowserHost& browserHost,
                                               std::unique_ptr<RigvaleBrowsers::FilterPanel> panel)
    : AudioApplicationEditor(processor, "PresetBrowser"), host(browserHost), filterPanel(std::move(panel))
{
    auto& memory = host.getBrowserMemory();
    animation = std::make_unique<FilmStripAnimation>(2000.0f, RigvaleResourceLoader::getImage("AnimationLoading.png"), "animationLoading");
    animation->setTransform(juce::AffineTransform::scale(0.5f));
    addChildComponent(*animation);

    // The cast is unchecked: the settings stored under this id must exist and be a TableSettings.
    auto& defaults = *static_cast<TableSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::presetTableId));
    auto ownedHeader = std::make_unique<BrowserTableHeader>([this] { return PresetRows::factoryColumns(getWidth()); }, defaults);
    // The table takes ownership of the header; this pointer stays valid for as long as the table
    // keeps it.
    header = ownedHeader.get();
    table.setHeader(std::move(ownedHeader));
    table.setModel(this);
    table.addKeyListener(this);
    chrome = std::make_unique<BrowserChrome>(*this, table, *filterPanel, "Load random preset",
                                             memory.getStateValue(BrowserMemory::presetSearchText).toString(),
                                             static_cast<bool>(memory.getStateValue(BrowserMemory::presetFilterPanelShown)));
    chrome->setAsideSearchText = memory.getStateValue(BrowserMemory::presetPendingSearchText).toString();
    chrome->onSearchText = [this](const juce::String& text) { searchTextChanged(text); };
    filterPanel->onSelectionChanged = [this] { getButton(BrowserChrome::filterResetButton).setVisible(filterPanel->hasAnySelection()); };
    // The clicked list is made the active one before the rows are filtered again.
    filterPanel->onListClicked = [this](int listId) {
        filterPanel->setActiveList(listId);
        applyFilters({});
    };
    for (const char* pickup : excludedPickups)
        filterPanel->addExcludedValue(PresetRows::pickup, pickup);
    for (const char* cabinet : excludedCabinets)
        filterPanel->addExcludedValue(PresetRows::cabinet, cabinet);

    setDesignSize(designWidth, designHeight);
    updateTheme();
    header->restoreLayout(memory.presetBrowser.table, defaults, getWidth());
    // An opaque component must fill its whole area in paint, because nothing behind it is drawn.
    setOpaque(true);
}

// Writes back what the constructor reads, so the next browser opens with the same columns, filter
// panel state and search texts. The header belongs to the table, which still exists here.
PresetBrowserComponent::~PresetBrowserComponent()
{
    auto& memory = host.getBrowserMemory();
    header->storeLayout(memory.presetBrowser.table);
    filterPanel->storeLayout();
    memory.setStateValue(BrowserMemory::presetFilterPanelShown, chrome->filterPanelShown);
    memory.setStateValue(BrowserMemory::presetSearchText, chrome->searchText);
    memory.setStateValue(BrowserMemory::presetPendingSearchText, chrome->setAsideSearchText);
    table.removeKeyListener(this);
}

juce::String PresetBrowserComponent::currentMetadata(const char* key) const
{
    return RigvaleBrowsers::metadataText(getApplication().getProgramMetadata(Ostrum::String::fromUTF8(key)));
}

// An empty or unknown name leaves the browser as it is. Otherwise nothing is loaded here: the
// reset clears built, and the next refreshView starts on the new pack. Forgetting lastPresetName
// lets the current preset be selected again even though it has not changed.
void PresetBrowserComponent::showPack(const juce::String& packName)
{
    if (packName.isEmpty() || host.getPackCatalogue().findPackIndex(packName) < 0)
        return;
    shownPackName = packName;
    lastPresetName.clear();
    table.deselectAllRows();
    resetFilterSelection();
}

// Lets the table follow the current preset again and has the next refresh rebuild it. The filter
// selections go on each call, the search text only from the second call on.
void PresetBrowserComponent::resetFilterSelection()
{
    userPicked = false;
    built = false;
    filterPanel->clearAllSelections();
    // The first reset after the editor opened keeps the search text it restored.
    if (!resetArmed)
    {
        resetArmed = true;
        return;
    }
    chrome->setSearchAside();
}

void PresetBrowserComponent::updateTheme() { chrome->applyTheme(); }

void PresetBrowserComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    chrome->layout(*resizeHelper);
    BrowserChrome::centreAtHalfScale(*animation, getWidth(), getHeight(), resizeHelper->getScale());
}

void PresetBrowserComponent::paint(juce::Graphics& g) { chrome->paintBackground(g); }

// Becoming visible brings the filter lists up to date if their panel is open; buttonClicked does
// the same when the panel is opened.
void PresetBrowserComponent::visibilityUpdated()
{
    if (isVisible() && chrome->filterPanelShown)
        refreshFilterLists({ true, false });
}

void PresetBrowserComponent::showFailure(const juce::String& message)
{
    chrome->showTableControls(false);
    animation->setVisible(false);
    getMessageLabel().setText(juce::translate(message), juce::dontSendNotification);
    getMessageLabel().setVisible(true);
    // A failure counts as settled, which stops the polling. The text stays until
    // resetFilterSelection clears built.
    built = true;
}

// Leaves built false, so each refresh during the load comes back here and moves the animation on
// by one frame.
void PresetBrowserComponent::showLoading()
{
    chrome->showTableControls(false);
    getMessageLabel().setVisible(false);
    animation->setVisible(true);
    animation->advanceFrame();
}

void PresetBrowserComponent::settleStateDisplay()
{
    auto& packs = host.getPackCatalogue();
    const juce::String currentPack = currentMetadata("ProfilePack");
    // A pack opened by name goes before the current program's pack, which is used only while no
    // pack has been chosen.
    const juce::String wanted = shownPackName.isNotEmpty() ? shownPackName : currentPack;
    const int i = packs.findPackIndex(wanted);
    if (i < 0)
    {
        showFailure(packMissingText);
        return;
    }
    switch (packs.getLoadState(i))
    {
        // Only requests the load. A later refresh finds the pack loading, and a later one still
        // finds it loaded and fills the table.
        case PackCatalogue::idle: packs.requestPackLoad(i); break;
        case PackCatalogue::loading: showLoading(); break;
        case PackCatalogue::loaded:
            animation->setVisible(false);
            getMessageLabel().setVisible(false);
            chrome->showTableControls(true);
            // Points at the catalogue's own bank rather than a copy.
            bank = &packs.getPackBank(i);
            // The name of the pack whose bank is shown, not the current program's pack: a pack
            // opened from the pack list stays the one the rows belong to.
            shownPackName = wanted;
            rebuildPresetData();
            built = true;
            break;
        case PackCatalogue::failed: showFailure(packFailedText); break;
        case PackCatalogue::needsNewerVersion: showFailure(newerVersionText); break;
        default: showFailure(packMissingText); break;
    }
}

// Selects the current preset once per change of its name. If the user then highlights another row
// without loading it, the name is still the same and the highlight stays. A preset from a pack
// other than the shown one is not recorded, so it can still be selected once its pack is shown.
void PresetBrowserComponent::followCurrentPreset()
{
    if (userPicked)
        return;
    const juce::String currentPack = currentMetadata("ProfilePack");
    const juce::String currentPreset = currentMetadata("ProfileName");
    if (currentPreset.isNotEmpty() && currentPreset == lastPresetName)
        return;
    if (currentPack.isEmpty() || shownPackName.isEmpty() || currentPack != shownPackName)
        return;
    selectCurrentPreset();
    lastPresetName = currentPreset;
}

void PresetBrowserComponent::refreshView()
{
    getButton(BrowserChrome::filterToggleButton).setToggleState(chrome->filterPanelShown, juce::dontSendNotification);
    // Settling comes first because it may set shownPackName, and followCurrentPreset does nothing
    // while that is empty.
    if (!built)
        settleStateDisplay();
    followCurrentPreset();
}

void PresetBrowserComponent::loadPresetAtRow(int r)
{
    // Rows are counted after filtering. A row outside them, such as -1 for no selection, loads
    // nothing.
    if (r < 0 || r >= rows.rows().shownCount())
        return;
    host.loadPackPreset(rows.text(r, PresetRows::pack), rows.text(r, PresetRows::preset));
}

void PresetBrowserComponent::loadAndSelect(int r)
{
    loadPresetAtRow(r);
    table.selectRow(r);
    table.scrollToEnsureRowIsOnscreen(r);
}

void PresetBrowserComponent::stepPreset(bool forward)
{
    const int selected = table.getSelectedRow();
    const int count = rows.rows().shownCount();
    // With no row to step from, the host moves to the adjacent pack preset and the browser is
    // shown for the resulting program.
    if (selected < 0 || count == 0)
    {
        host.selectAdjacentPackPreset(forward);
        host.showBrowserForCurrentProgram();
        return;
    }
    loadAndSelect(BrowserChrome::steppedRow(selected, count, forward));
}

void PresetBrowserComponent::loadRandomPreset()
{
    const int count = rows.rows().shownCount();
    // nextInt needs a positive bound and gives 0 to count - 1, so five shown rows give 0 to 4.
    // Presets that are filtered out cannot come up.
    if (count >= 1)
        loadAndSelect(random->nextInt(count));
}

void PresetBrowserComponent::cellDoubleClicked(int rowNumber, int, const juce::MouseEvent&)
{
    // Set before loading, so later refreshes leave the selection to the user.
    userPicked = true;
    loadPresetAtRow(rowNumber);
}

void PresetBrowserComponent::returnKeyPressed(int lastRowSelected)
{
    userPicked = true;
    loadPresetAtRow(lastRowSelected);
}

bool PresetBrowserComponent::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != &table)
        return false;
    // Key listeners are asked before the table itself. Returning true keeps the table from also
    // moving its selection, so an arrow key loads the preset it steps to.
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        userPicked = true;
        stepPreset(key.isKeyCode(juce::KeyPress::downKey));
        return true;
    }
    if (!BrowserChrome::isTypeAheadKey(key))
        return false;
    // Type-ahead looks in the column the table is sorted by, or in the pack column when there is
    // no sorting (id 0).
    const int column = header->getSortColumnId() != 0 ? header->getSortColumnId() : PresetRows::pack;
    const int r = BrowserChrome::typeAheadRow(key.getTextCharacter(), rows.rows().shownCount(),
                                              [this, column](int row) { return rows.text(row, column); });
    // Moves the highlight without loading; the key is used up even when nothing matches.
    if (r >= 0)
    {
        table.selectRow(r);
        table.scrollToEnsureRowIsOnscreen(r);
    }
    return true;
}

void PresetBrowserComponent::actionListenerCallback(const juce::String& message)
{
    userPicked = true;
    if (message == "NextProfile")
        stepPreset(true);
    else if (message == "PreviousProfile")
        stepPreset(false);
}

void PresetBrowserComponent::buttonClicked(juce::Button* button)
{
    if (button == &getButton(BrowserChrome::closeButton))
        host.showPresetBrowser(!isVisible());
    else if (button == &getButton(BrowserChrome::randomButton))
        loadRandomPreset();
    else if (button == &getButton(BrowserChrome::filterToggleButton))
    {
        chrome->filterPanelShown = !chrome->filterPanelShown;
        chrome->getFilterViewport().setVisible(chrome->filterPanelShown);
        // The layout is redone because showing or hiding the panel changes how the space is
        // shared.
        layoutComponents();
        if (isShowing() && chrome->filterPanelShown)
            refreshFilterLists({ true, false });
    }
    else if (button == &getButton(BrowserChrome::filterResetButton))
    {
        // The selections are cleared first so that filtering already works without them.
        filterPanel->clearAllSelections();
        applyFilters({});
    }
}
