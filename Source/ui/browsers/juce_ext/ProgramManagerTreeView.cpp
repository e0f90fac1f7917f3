/*
 * Turns the aggregator's banks into a two-level tree, folders above program rows, under a hidden
 * root. A rebuild deletes every item and creates new ones, carrying open folders and selection
 * across as saved state; highlightCurrent only moves the marks on existing items. The item
 * pointers kept between calls point into the tree that root owns, so they must be cleared before
 * root is replaced. Scroll requests are only noted and carried out in handleAsyncUpdate. Right
 * presses on empty space and Return on a program leave as action messages for the owner to act on.
 */
#include "Source/ui/browsers/juce_ext/ProgramManagerTreeView.h"

#include "Source/ui/browsers/juce_ext/NameOrder.h"

#include <vector>

namespace RigvaleBrowsers
{
namespace
{
juce::String nameOf(const Ostrum::String& text) { return text.toJuceString(); }

/** The identifier path part of a unique name, escaped as the tree view escapes it. */
juce::String pathPart(const juce::String& uniqueName) { return "/" + uniqueName.replaceCharacter('/', '\\'); }

// Rejects -1, meaning no bank, as well as an index left over from a longer list.
bool validBank(const Ostrum::ProgramBankAggregator& aggregator, int index) { return index >= 0 && index < aggregator.banks.getCount(); }
} // namespace

/** Watches presses anywhere inside the tree's viewport: the rows and the empty area below them
    are components of the viewport, not of the tree, so the tree's own mouse-down never sees
    them. */
class ProgramManagerTreeView::BackgroundPressWatcher : public juce::MouseListener
{
public:
    explicit BackgroundPressWatcher(ProgramManagerTreeView& treeView) : tree(treeView) {}
    void mouseDown(const juce::MouseEvent& event) override { tree.handleBackgroundPress(event); }

private:
    ProgramManagerTreeView& tree;
};

ProgramManagerTreeView::ProgramManagerTreeView(Ostrum::ProgramBankAggregator* programs, ProgramManagerTreeViewItem::Listener* itemListener,
                                               const juce::String& initialSearchText)
    : aggregator(programs)
    , listener(itemListener)
    , searchText(initialSearchText)
    , backgroundPressWatcher(std::make_unique<BackgroundPressWatcher>(*this))
{
    // The root only holds the folders together. With no indent and no open/close buttons, the tree
    // view itself draws nothing in front of a row.
    setRootItemVisible(false);
    setIndentSize(0);
    setOpenCloseButtonsVisible(false);
    getViewport()->setScrollBarsShown(true, false);
    // The second argument asks for events of nested children too; without it, presses on the
    // content inside the viewport would not reach the watcher.
    getViewport()->addMouseListener(backgroundPressWatcher.get(), true);
    setDarkTheme(true);
}

ProgramManagerTreeView::~ProgramManagerTreeView()
{
    // The viewport belongs to the base class and outlives this class's members, so the watcher has
    // to be unregistered before it is destroyed. The tree view likewise keeps only a plain pointer
    // to the root and must let go of it before the root is deleted.
    getViewport()->removeMouseListener(backgroundPressWatcher.get());
    setRootItem(nullptr);
    root.reset();
}

// The steps depend on their order: save the state, delete, build, restore, then select, scroll and
// set the open state. The explicit requests come after the restore, so they win over what was
// saved.
void ProgramManagerTreeView::rebuild(int selectBank, int selectProgram, int scrollBank, int scrollProgram, int openState)
{
    // These point at items that are about to be deleted. Clearing pendingScrollItem also keeps an
    // update that is already queued from touching a deleted row.
    currentFolderItem = nullptr;
    currentProgramItem = nullptr;
    pendingScrollItem = nullptr;

    std::unique_ptr<juce::XmlElement> savedState;
    // On the first build there is no earlier tree, so nothing is restored. The scroll position is
    // left out of the saved state and kept separately, as it can only be applied once the new rows
    // have a height.
    if (root != nullptr)
    {
        savedState = getOpennessState(false);
        pendingScrollPosition = getViewport()->getViewPositionY();
    }
    setRootItem(nullptr);
    root.reset();

    root = std::make_unique<ProgramManagerTreeViewItem>(-1, -1, "Programs", tracksCurrentProgram, false);
    setRootItem(root.get());

    const int currentBank = aggregator->defaultBankIndex;
    const Ostrum::ProgramBank* current = validBank(*aggregator, currentBank) ? &aggregator->banks[currentBank] : nullptr;
    // This stays null when the current bank or program doesn't exist, and then no program row is
    // marked.
    const Ostrum::Program* currentProgram = current != nullptr ? current->getProgram(current->currentIndex) : nullptr;

    // bankNames has an entry for every bank, so a bank index finds its name directly, while banks
    // lists only the folders to show. If bank 0 has the reserved name, bank 1 is "Zeta" and bank 2
    // is "Alpha", banks goes from 1, 2 to 2, 1 and the names stay put.
    std::vector<juce::String> bankNames;
    std::vector<int> banks;
    for (int b = 0; b < aggregator->banks.getCount(); ++b)
    {
        bankNames.push_back(nameOf(aggregator->banks[b].name));
        if (bankNames.back() != reservedDefaultName())
            banks.push_back(b);
    }
    sortIndicesByName(banks, [&bankNames](int b) -> const juce::String& { return bankNames[static_cast<size_t>(b)]; });

    std::vector<juce::String> programNames;
    std::vector<int> programs;
    for (int b : banks)
    {
        const Ostrum::ProgramBank& bank = aggregator->banks[b];
        const juce::String& bankName = bankNames[static_cast<size_t>(b)];
        auto folder = std::make_unique<ProgramManagerTreeViewItem>(b, -1, bankName, tracksCurrentProgram, b == currentBank);
        if (listener != nullptr)
            folder->addListener(listener);
        if (folder->isCurrent)
            currentFolderItem = folder.get();

        // A folder whose name matches shows all its programs, otherwise only the matching ones.
        // Searching "bass" lists everything in "Bass", but in "Keys" only "Bass Piano" and not
        // "Organ". A folder without matches still appears, empty.
        const bool folderMatches = searchText.isEmpty() || bankName.containsIgnoreCase(searchText);
        programNames.clear();
        programs.clear();
        for (int p = 0; p < bank.getProgramCount(); ++p)
        {
            programNames.push_back(nameOf(bank.getProgram(p)->name));
            const juce::String& name = programNames.back();
            if (name != reservedDefaultName() && (folderMatches || name.containsIgnoreCase(searchText)))
                programs.push_back(p);
        }
        sortIndicesByName(programs, [&programNames](int p) -> const juce::String& { return programNames[static_cast<size_t>(p)]; });

        for (int p : programs)
        {
            // Compares addresses, not names, so a program of the same name in another folder isn't
            // marked as well.
            const bool isCurrent = currentProgram != nullptr && bank.getProgram(p) == currentProgram;
            auto* item = new ProgramManagerTreeViewItem(b, p, programNames[static_cast<size_t>(p)], tracksCurrentProgram, isCurrent);
            if (listener != nullptr)
                item->addListener(listener);
            if (isCurrent)
                currentProgramItem = item;
            // The folder takes ownership of the item, as the root does of the folder below, so
            // deleting the root deletes them all.
            folder->addSubItem(item);
        }
        root->addSubItem(folder.release());
    }

    if (savedState != nullptr)
    {
        restoreOpennessState(*savedState, true);
        triggerAsyncUpdate();
    }

    // A requested item may be missing because it was removed or filtered out; the first folder is
    // selected instead, or nothing in an empty tree. Selecting a folder that has programs also
    // opens it.
    if (selectBank != -1 || selectProgram != -1)
    {
        if (auto* item = findItem(selectBank, selectProgram))
        {
            item->setSelected(true, true);
            if (item->getNumSubItems() > 0)
                item->setOpen(true);
        }
        else if (root->getNumSubItems() > 0)
        {
            root->getSubItem(0)->setSelected(true, true);
        }
    }

    if (scrollBank != -1 || scrollProgram != -1)
    {
        pendingScrollItem = findItem(scrollBank, scrollProgram);
        if (pendingScrollItem != nullptr)
            triggerAsyncUpdate();
    }

    // Runs last so that 0 can close a folder the selection step has just opened, as in rebuild(2,
    // -1, -1, -1, 0).
    if (openState != -1)
        if (auto* item = findItem(selectBank, selectProgram))
            item->setOpen(openState != 0);
}

ProgramManagerTreeViewItem* ProgramManagerTreeView::findItem(int bankIndex, int programIndex) const
{
    if (bankIndex == -1 || root == nullptr || !validBank(*aggregator, bankIndex))
        return nullptr;
    const Ostrum::ProgramBank& bank = aggregator->banks[bankIndex];
    // The parts must match the unique names the items report. For a program "Pad" in bank "A/B"
    // the path is /ProgramBankAggregator/ProgramBank A\B/Program Pad. As paths are made of names,
    // names have to be unique within their level for the right row to be found.
    juce::String path = pathPart("ProgramBankAggregator") + pathPart("ProgramBank " + nameOf(bank.name));
    if (programIndex != -1)
    {
        const Ostrum::Program* program = bank.getProgram(programIndex);
        if (program == nullptr)
            return nullptr;
        path += pathPart("Program " + nameOf(program->name));
    }
    return dynamic_cast<ProgramManagerTreeViewItem*>(findItemFromIdentifierString(path));
}

// False can still leave the folder marked: that happens when the bank has a row but its current
// program has none, for example because the search hides it.
bool ProgramManagerTreeView::highlightCurrent()
{
    if (currentFolderItem != nullptr)
    {
        currentFolderItem->isCurrent = false;
        currentFolderItem->repaintItem();
    }
    if (currentProgramItem != nullptr)
    {
        currentProgramItem->isCurrent = false;
        currentProgramItem->isModified = false;
        currentProgramItem->isUnwritten = false;
        currentProgramItem->repaintItem();
    }

    const int bankIndex = aggregator->defaultBankIndex;
    currentFolderItem = findItem(bankIndex, -1);
    currentProgramItem = nullptr;
    if (currentFolderItem == nullptr)
        return false;
    currentFolderItem->isCurrent = true;
    currentFolderItem->repaintItem();

    // A folder item was found, so bankIndex has passed validBank and can be used here.
    // currentIndex still needs its own range check.
    const int programIndex = aggregator->banks[bankIndex].currentIndex;
    if (programIndex < 0 || programIndex >= aggregator->banks[bankIndex].getProgramCount())
        return false;
    currentProgramItem = findItem(bankIndex, programIndex);
    if (currentProgramItem == nullptr)
        return false;
    currentProgramItem->isCurrent = true;
    currentProgramItem->repaintItem();
    return true;
}

void ProgramManagerTreeView::scrollToItem(int bankIndex, int programIndex)
{
    // The latest request replaces an earlier one, and an item that isn't shown cancels it.
    pendingScrollItem = findItem(bankIndex, programIndex);
    if (pendingScrollItem != nullptr)
        triggerAsyncUpdate();
}

bool ProgramManagerTreeView::isAnyFolderOpen() const
{
    if (root == nullptr)
        return false;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (root->getSubItem(i)->isOpen())
            return true;
    return false;
}

int ProgramManagerTreeView::openStateOfFolder(const std::function<bool(const ProgramManagerTreeViewItem&)>& matches) const
{
    if (root == nullptr)
        return -1;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* folder = dynamic_cast<ProgramManagerTreeViewItem*>(root->getSubItem(i)); matches(*folder))
            return folder->isOpen() ? 1 : 0;
    return -1;
}

int ProgramManagerTreeView::isFolderOpen(const juce::String& bankName) const
{
    return openStateOfFolder([&bankName](const ProgramManagerTreeViewItem& folder) { return folder.name == bankName; });
}

int ProgramManagerTreeView::isFolderOpen(int bankIndex) const
{
    return openStateOfFolder([bankIndex](const ProgramManagerTreeViewItem& folder) { return folder.bankIndex == bankIndex; });
}

void ProgramManagerTreeView::setRowHeight(int height)
{
    // handleAsyncUpdate multiplies row numbers by this value, so every row is expected to have
    // this height.
    itemHeight = height;
    if (root != nullptr)
        root->treeHasChanged();
}

void ProgramManagerTreeView::stopTrackingCurrentProgram()
{
    // The tree's own flag is what the next rebuild passes to new items; the loops below bring the
    // existing ones in line.
    tracksCurrentProgram = false;
    if (root == nullptr)
        return;
    root->tracksCurrentProgram = false;
    for (int i = 0; i < root->getNumSubItems(); ++i)
    {
        // rebuild adds only items of this type at both levels, which is what makes the static
        // casts valid.
        auto* folder = static_cast<ProgramManagerTreeViewItem*>(root->getSubItem(i));
        folder->tracksCurrentProgram = false;
        folder->repaintItem();
        for (int j = 0; j < folder->getNumSubItems(); ++j)
        {
            auto* program = static_cast<ProgramManagerTreeViewItem*>(folder->getSubItem(j));
            program->tracksCurrentProgram = false;
            program->repaintItem();
        }
    }
}

void ProgramManagerTreeView::setDarkTheme(bool dark)
{
    darkTheme = dark;
    // The sidebar's panel shows through; a selected row takes the browsers' selected-row colour.
    setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::TreeView::selectedItemBackgroundColourId, juce::Colour(dark ? 0xff6f657b : 0xffaf9dc4));
    repaint();
    getViewport()->getViewedComponent()->repaint();
}

bool ProgramManagerTreeView::handleBackgroundPress(const juce::MouseEvent& event)
{
    // The event may come from a component nested in the viewport, so its position is converted to
    // the tree's coordinates before the row is looked up.
    if (!event.mods.isRightButtonDown() || getItemAt(event.getEventRelativeTo(this).y) != nullptr)
        return false;
    sendActionMessage(launchBackgroundPopupMessage);
    return true;
}

void ProgramManagerTreeView::mouseDown(const juce::MouseEvent& event)
{
    if (!handleBackgroundPress(event))
        juce::TreeView::mouseDown(event);
}

bool ProgramManagerTreeView::keyPressed(const juce::KeyPress& key)
{
    if (root == nullptr)
        return false;
    // Return together with a modifier key is not handled here and goes to the base class like any
    // other key.
    const bool plainReturn = key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown();
    if (!plainReturn)
        return juce::TreeView::keyPressed(key);

    // A program is loaded by whoever listens for the message, while a folder just toggles. Return
    // is consumed even when nothing is selected.
    if (auto* selected = dynamic_cast<ProgramManagerTreeViewItem*>(getSelectedItem(0)))
    {
        if (selected->kind == ProgramManagerTreeViewItem::ItemKind::program)
            sendActionMessage(loadSelectedItemMessage);
        else
            selected->setOpen(!selected->isOpen());
    }
    return true;
}

void ProgramManagerTreeView::sizeContentToRows()
{
    juce::Component* content = getViewport()->getViewedComponent();
    // With 100 rows of 20 pixels, content 600 high grows to 2000, and a view position of 1500 is
    // then reachable. The content is only ever enlarged here.
    const int rowsHeight = getNumRowsInTree() * itemHeight;
    if (content != nullptr && content->getHeight() < rowsHeight)
        content->setSize(juce::jmax(content->getWidth(), getViewport()->getMaximumVisibleWidth()), rowsHeight);
}

// Several triggers before this runs lead to a single call. The saved position is applied first and
// the requested item second, so an item already visible at the restored position causes no further
// scrolling.
void ProgramManagerTreeView::handleAsyncUpdate()
{
    juce::Viewport& viewport = *getViewport();
    if (pendingScrollPosition != -1)
    {
        sizeContentToRows();
        viewport.setViewPosition(0, pendingScrollPosition);
        pendingScrollPosition = -1;
    }
    if (pendingScrollItem != nullptr)
    {
        // The folder is opened before the row is counted, because the row number and the content
        // height both depend on which folders are open.
        if (auto* parent = pendingScrollItem->getParentItem())
            parent->setOpen(true);
        sizeContentToRows();
        const int y = pendingScrollItem->getRowNumberInTree() * itemHeight;
        const int h = pendingScrollItem->getItemHeight();
        const int v = viewport.getViewPositionY();
        const int viewHeight = viewport.getViewHeight();
        // A fully visible row is left where it is; any other is centred. Row 50 at 20 pixels has y
        // 1000, and in a view 400 high the position becomes 1000 + 10 - 200 = 810. Near the top
        // the result can be negative, which the viewport limits to 0.
        if (y < v || y + h > v + viewHeight)
            viewport.setViewPosition(0, y + h / 2 - viewHeight / 2);
        pendingScrollItem = nullptr;
    }
}

} // namespace RigvaleBrowsers
