/*
 * Arranges a browser's filter lists side by side in a panel, and lets the mouse reorder, resize,
 * hide and show them; a viewport scrolls the panel sideways. The order of the vector of lists is
 * the display order, and each list carries its own width and shown flag, so the layout records can
 * be rebuilt from the lists alone. Mouse events from the headers inside the lists reach the panel,
 * where a press sets the state that later drag steps and the release read. Layout changes end in a
 * pass that places the shown lists from the left and fits the panel's width to them.
 */
#include "Source/ui/browsers/juce_ext/BrowserFilterComponent.h"

#include <algorithm>
#include <cmath>

namespace RigvaleBrowsers
{
namespace
{
using Flags = BrowserFilterListComponent::RebuildFlags;
using Header = BrowserFilterListComponent::HeaderComponent;
constexpr int defaultWidth = BrowserFilterListComponent::defaultWidth;
} // namespace

// ---- the drag overlay ---------------------------------------------------------------------------------

BrowserFilterComponent::DragOverlayComp::DragOverlayComp(juce::Image snapshot) : image(std::move(snapshot))
{
    // Lists are reordered beneath the picture during a drag, so it has to stay above its siblings
    // whatever is added or moved.
    setAlwaysOnTop(true);
    // Neither the picture nor its children take the mouse, so the lists below stay the targets.
    setInterceptsMouseClicks(false, false);
}

// The snapshot is taken at twice the list's size, so it is scaled to the bounds here: a list of
// 150 x 136 gives a picture of 300 x 272, drawn back into 150 x 136.
void BrowserFilterComponent::DragOverlayComp::paint(juce::Graphics& g)
{
    g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

// ---- construction and destruction ------------------------------------------------------------------------

BrowserFilterComponent::BrowserFilterComponent(std::vector<Column> descriptors, BrowserFilterListComponent::Listener* listener,
                                               BrowserFilterComponentSettings* saved, Layout* memory)
    : columns(std::move(descriptors)), savedDefaults(saved), instanceMemory(memory)
{
    const int n = static_cast<int>(columns.size());
    // The index n lies behind the stored places 0 to n - 1, so a column the source lacks sorts to
    // the end, shown and at the default width.
    auto appended = [n](int id) { return ListSettings{ id, n, defaultWidth, true }; };

    // The first source that applies: the instance memory (always written whole, so one entry
    // tells), the saved defaults (a column they lack is appended), the factory layout.
    std::vector<ListSettings> records;
    Layout* source = nullptr;
    // Only the first column is looked up, which is enough because the destructor writes a record
    // for every list. An empty memory falls through to the saved defaults.
    if (instanceMemory != nullptr && !columns.empty() && instanceMemory->contains(columns.front().id))
        source = instanceMemory;
    else if (savedDefaults != nullptr && savedDefaults->lists.getCount() > 0)
        source = &savedDefaults->lists;
    for (int k = 0; k < n; ++k)
    {
        const int id = columns[static_cast<size_t>(k)].id;
        const auto* stored = source != nullptr ? source->findEntry(id) : nullptr;
        records.push_back(stored != nullptr ? stored->value : source != nullptr ? appended(id) : ListSettings{ id, k, defaultWidth, true });
    }
    // Stable, so that several appended columns, which share the index n, keep the browser's order.
    // With columns 3, 5, 7 and stored places 3 at 1 and 7 at 0, column 5 gets index 3 and the
    // order becomes 7, 3, 5.
    std::stable_sort(records.begin(), records.end(), [](const ListSettings& a, const ListSettings& b) { return a.index < b.index; });

    int total = 0;
    for (const ListSettings& record : records)
    {
        auto list = std::make_unique<BrowserFilterListComponent>(record.id, getListName(record.id));
        list->setListWidth(record.width);
        list->setShown(record.visible);
        if (listener != nullptr)
            list->addListener(listener);
        // Adds the list without making it visible. The shown flag is the layout's choice and
        // visibility is what is on screen; they differ while a list is dragged, when it is shown
        // but not visible.
        addChildComponent(*list);
        if (list->isShown())
        {
            list->setVisible(true);
            total += list->getListWidth();
        }
        lists.push_back(std::move(list));
    }
    // The true asks for events of all nested children, which is how presses on a header inside a
    // list arrive here. Such events keep the header as their component, and their coordinates are
    // relative to it.
    addMouseListener(this, true);
    // Changing the size calls resized(), which gives the lists their places, so this comes after
    // all of them are added.
    setSize(total, panelHeight);
    updateTheme(true);
}

// The layout is read from the lists, so it has to be written before they are cleared. The index
// stored is the current display position, hidden lists included.
BrowserFilterComponent::~BrowserFilterComponent()
{
    removeMouseListener(this);
    if (instanceMemory != nullptr)
        for (int i = 0; i < getNumLists(); ++i)
        {
            const BrowserFilterListComponent& list = getListAt(i);
            instanceMemory->set(list.getListId(), ListSettings{ list.getListId(), i, list.getListWidth(), list.isShown() });
        }
    overlay.reset();
    lists.clear();
}

// ---- what the browser does ----------------------------------------------------------------------------------

BrowserFilterListComponent* BrowserFilterComponent::getList(int listId) const
{
    // Returns null for an unknown id. Column ids start at 1, so 0 finds nothing, and the drag code
    // uses 0 for "no list".
    for (const auto& list : lists)
        if (list->getListId() == listId)
            return list.get();
    return nullptr;
}

void BrowserFilterComponent::addExcludedValue(int listId, const juce::String& value)
{
    if (BrowserFilterListComponent* list = getList(listId))
        list->addExcludedValue(value);
}

void BrowserFilterComponent::addListValues(int listId, const juce::String& fieldText, bool keepActive)
{
    if (BrowserFilterListComponent* list = getList(listId))
        list->addValues(fieldText, keepActive);
}

void BrowserFilterComponent::beginListRebuild(Flags flags)
{
    for (const auto& list : lists)
        list->beginRebuild(flags);
}

void BrowserFilterComponent::endListRebuild(Flags flags)
{
    for (const auto& list : lists)
        list->endRebuild(flags);
}

// At most the list with this id stays active; an id that no list has leaves them all inactive.
void BrowserFilterComponent::setActiveList(int listId)
{
    for (const auto& list : lists)
        list->setActive(list->getListId() == listId);
}

juce::StringArray BrowserFilterComponent::getSelectedValues(int listId) const
{
    const BrowserFilterListComponent* list = getList(listId);
    return list != nullptr ? list->getSelectedValues() : juce::StringArray();
}

void BrowserFilterComponent::clearAllSelections()
{
    for (const auto& list : lists)
        list->clearSelection();
}

bool BrowserFilterComponent::hasAnySelection() const
{
    return std::any_of(lists.begin(), lists.end(), [](const auto& list) { return !list->getSelectedValues().isEmpty(); });
}

void BrowserFilterComponent::updateTheme(bool dark)
{
    for (const auto& list : lists)
        list->updateTheme(dark);
}

// ---- the layout ---------------------------------------------------------------------------------------------

juce::String BrowserFilterComponent::getListName(int listId) const
{
    for (const Column& column : columns)
        if (column.id == listId)
            return column.name;
    return {};
}

int BrowserFilterComponent::indexOf(int listId) const
{
    for (int i = 0; i < getNumLists(); ++i)
        if (getListAt(i).getListId() == listId)
            return i;
    return -1;
}

int BrowserFilterComponent::countShownLists() const
{
    return static_cast<int>(std::count_if(lists.begin(), lists.end(), [](const auto& list) { return list->isShown(); }));
}

// Hidden lists get no place and keep their old bounds, so their positions mean nothing to the drag
// code.
void BrowserFilterComponent::resized()
{
    int x = 0;
    for (const auto& list : lists)
        if (list->isShown())
        {
            list->setBounds(x, 0, list->getListWidth(), getHeight() - 10);
            x += list->getListWidth();
        }
    // This calls resized() once more with the new width; the second pass finds the sum equal to
    // the width and stops there.
    if (x != getWidth())
        setSize(x, getHeight());
}

void BrowserFilterComponent::relayout()
{
    resized();
    repaint();
}

// Does nothing for an unknown id or an unchanged place. A negative index means the end, like one
// past it.
void BrowserFilterComponent::moveList(int listId, int newIndex)
{
    const int from = indexOf(listId);
    if (from == -1 || from == newIndex)
        return;
    const int to = newIndex < 0 || newIndex >= getNumLists() ? getNumLists() - 1 : newIndex;
    auto moved = std::move(lists[static_cast<size_t>(from)]);
    // Erasing first makes the target the final index: moving A to 2 in A B C D leaves B C D, then
    // gives B C A D.
    lists.erase(lists.begin() + from);
    lists.insert(lists.begin() + to, std::move(moved));
    relayout();
}

// Walks up from the event's component, so a header or anything else inside a list resolves to that
// list. The walk stops at the panel itself.
int BrowserFilterComponent::getListIdAt(const juce::MouseEvent& event) const
{
    for (juce::Component* c = event.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* list = dynamic_cast<BrowserFilterListComponent*>(c))
            return list->getListId();
    return 0;
}

juce::PopupMenu BrowserFilterComponent::buildLayoutMenu() const
{
    juce::PopupMenu menu;
    const bool lastShown = countShownLists() == 1;
    // The list id serves as the item id, so column ids must differ from 0 and from the two command
    // ids. Disabling the last shown list is what keeps the panel from becoming empty, since the
    // result handler doesn't check for it.
    for (const auto& list : lists)
        menu.addItem(list->getListId(), list->getColumnName(), !(lastShown && list->isShown()), list->isShown());
    menu.addSeparator();
    menu.addItem(restoreFactoryId, "Restore factory settings");
    menu.addSeparator();
    menu.addItem(saveAsDefaultId, "Save as default settings");
    return menu;
}

void BrowserFilterComponent::handleLayoutMenuResult(int resultId)
{
    if (resultId == restoreFactoryId)
    {
        for (const auto& list : lists)
        {
            list->setShown(true);
            list->setVisible(true);
            list->setListWidth(defaultWidth);
            list->setSize(list->getListWidth(), list->getHeight());
        }
        // Going through the columns in factory order, step k settles place k and leaves places 0
        // to k - 1 alone, so one pass restores the order.
        for (size_t k = 0; k < columns.size(); ++k)
            moveList(columns[k].id, static_cast<int>(k));
        // Needed even after the moves, because moveList() does no layout when a list is already in
        // its place.
        relayout();
    }
    else if (resultId == saveAsDefaultId)
    {
        if (savedDefaults == nullptr)
            return;
        for (int i = 0; i < getNumLists(); ++i)
        {
            const BrowserFilterListComponent& list = getListAt(i);
            savedDefaults->lists.set(list.getListId(), ListSettings{ list.getListId(), i, list.getListWidth(), list.isShown() });
        }
        savedDefaults->save(); // not reported to the user
    }
    else if (BrowserFilterListComponent* list = getList(resultId))
    {
        list->setShown(!list->isShown());
        list->setVisible(list->isShown());
        relayout();
    }
}

// ---- the mouse ----------------------------------------------------------------------------------------------

void BrowserFilterComponent::mouseMove(const juce::MouseEvent& event) { hoveredId = getListIdAt(event); }

void BrowserFilterComponent::mouseEnter(const juce::MouseEvent& event) { hoveredId = getListIdAt(event); }

// Records what the press was for; nothing moves until dragStep() sees a real drag. Presses outside
// a header clear the flag, so the drag and release that follow are ignored.
void BrowserFilterComponent::mouseDown(const juce::MouseEvent& event)
{
    pressedOnHeader = false;
    auto* header = dynamic_cast<Header*>(event.eventComponent);
    if (header == nullptr)
        return;
    pressedOnHeader = true;
    pressedHeader = header;
    resizedId = 0;
    draggedId = 0;
    // The x is relative to the header, so the last resizeGrip pixels at its right edge count as
    // the grip.
    resizePress = event.x >= header->getWidth() - Header::resizeGrip;
    header->setResizing(resizePress);
    rightPress = event.mods.isPopupMenu();
    hoveredId = getListIdAt(event);
    // Keeps the grabbed point under the pointer: a list at 300 pressed at 340 gives 40, and the
    // picture's left edge later follows at pointer minus 40.
    if (const BrowserFilterListComponent* hovered = getList(hoveredId))
        dragOffset = event.getEventRelativeTo(this).x - hovered->getX();
    if (rightPress)
        showLayoutMenu();
}

void BrowserFilterComponent::showLayoutMenu()
{
    // The result arrives after this call has returned, and the panel may be gone by then.
    juce::Component::SafePointer<BrowserFilterComponent> self(this);
    buildLayoutMenu().showMenuAsync(juce::PopupMenu::Options(), [self](int result) {
        if (self != nullptr)
            self->handleLayoutMenuResult(result);
    });
}

void BrowserFilterComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (pressedOnHeader)
        dragStep(event);
}

// Runs for each movement and once more on release. While neither id is set it chooses between
// resizing and moving; afterwards it carries on with that choice.
void BrowserFilterComponent::dragStep(const juce::MouseEvent& event)
{
    if (resizedId == 0 && draggedId == 0)
    {
        // The first movement decides: a right-button drag does nothing, a press on the grip
        // resizes, any other press moves the list.
        if (rightPress || !event.mouseWasDraggedSinceMouseDown())
            return;
        // Any old picture has to go before beginDrag() takes its snapshot of the panel, or it
        // would be drawn into it.
        overlay.reset();
        if (resizePress)
            resizedId = getListIdAt(event);
        if (resizedId != 0)
            resizeStartWidth = getList(resizedId)->getListWidth();
        else
            beginDrag(event);
    }

    if (BrowserFilterListComponent* resizing = getList(resizedId))
    {
        // Counts from the width at the start of the drag, not the last one, so movement beyond a
        // limit doesn't add up. From 150, a pointer 30 to the right gives 180, and back at 10
        // gives 160, if the limits allow them.
        const int width = juce::jlimit(BrowserFilterListComponent::minimumWidth, BrowserFilterListComponent::maximumWidth,
                                       juce::roundToInt(resizeStartWidth + event.getDistanceFromDragStartX()));
        if (width != resizing->getListWidth())
        {
            resizing->setListWidth(width);
            relayout();
        }
        return;
    }

    BrowserFilterListComponent* dragged = getList(draggedId);
    if (dragged == nullptr || overlay == nullptr)
        return;
    const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
    // With a panel 146 high, the drag is given up at y below -50 or from 196 on, and the list
    // returns to where it started. The button is still down, so the next movement starts a new
    // drag, and coming back into range picks the list up again.
    if (at.y < -abandonDistance || at.y >= getHeight() + abandonDistance)
    {
        endDragAt(dragStartIndex);
        return;
    }
    overlay->setVisible(true);
    // The picture stays within the panel; the inner maximum keeps the upper limit from falling
    // below 0 when the panel is narrower than the picture.
    overlay->setBounds(juce::jlimit(0, std::max(0, getWidth() - overlay->getWidth()), at.x - dragOffset), 0, overlay->getWidth(),
                       getHeight());

    // Step the dragged list towards the overlay, one place at a time; at most n - 1 places.
    const int n = getNumLists();
    for (int step = 0; step < n - 1; ++step)
    {
        const int c = indexOf(draggedId);
        int t = c;
        if (c > 0)
        {
            // Hidden lists are skipped when measuring but still passed one place at a time, so
            // crossing one takes an extra round.
            int previous = 0;
            for (int k = c - 1; k >= 0; --k)
                if (getListAt(k).isShown())
                {
                    previous = k;
                    break;
                }
            // Compares the distance to the place the list would take with the distance to its
            // present one. For two lists 150 wide with the second dragged, a picture at 70 is 70
            // from the first place and 80 from its own, so it steps left; the change comes at 75.
            if (std::abs(overlay->getX() - getListAt(previous).getX()) < std::abs(overlay->getRight() - dragged->getRight()))
                t = c - 1;
        }
        if (t < n - 1)
        {
            int next = n - 1;
            for (int k = t + 1; k < n; ++k)
                if (getListAt(k).isShown())
                {
                    next = k;
                    break;
                }
            // The mirror image for a step right: the picture's right edge has to be nearer to the
            // next shown list's right edge than its left edge is to the left edge at t.
            if (std::abs(overlay->getX() - getListAt(t).getX()) > std::abs(overlay->getRight() - getListAt(next).getRight()))
                t = t + 1;
        }
        if (t == c)
            break;
        // Lays the panel out again, so the next round measures against the new positions.
        moveList(draggedId, t);
    }
}

void BrowserFilterComponent::beginDrag(const juce::MouseEvent& event)
{
    if (draggedId != 0)
        return;
    draggedId = getListIdAt(event);
    BrowserFilterListComponent* dragged = getList(draggedId);
    if (dragged == nullptr)
    {
        draggedId = 0;
        return;
    }
    dragStartIndex = indexOf(draggedId);
    // Taken while the list is still visible; hiding it first would leave it out of the picture.
    juce::Image picture = createComponentSnapshot(dragged->getBounds(), false, 2.0f);
    picture.multiplyAllAlphas(0.8f);
    overlay = std::make_unique<DragOverlayComp>(picture);
    addAndMakeVisible(*overlay);
    overlay->setBounds(dragged->getBounds());
    // The list's place stays empty in the layout while its picture moves.
    dragged->setVisible(false);
}

// Ends a drag at its present place or, when it is given up, at the starting one. The move needs
// draggedId, so the id is cleared only afterwards, and the list then stands at displayIndex, where
// it becomes visible again.
void BrowserFilterComponent::endDragAt(int displayIndex)
{
    moveList(draggedId, displayIndex);
    overlay.reset();
    draggedId = 0;
    if (displayIndex >= 0 && displayIndex < getNumLists())
        getListAt(displayIndex).setVisible(getListAt(displayIndex).isShown());
    relayout();
}

void BrowserFilterComponent::mouseUp(const juce::MouseEvent& event)
{
    if (!pressedOnHeader)
        return;
    // Applies the release position first. This may itself give the drag up and clear draggedId, in
    // which case the check below finds nothing to end.
    dragStep(event);
    resizedId = 0;
    // The header pointer is a safe one and turns null if the header was deleted during the press.
    if (resizePress && pressedHeader != nullptr)
        pressedHeader->setResizing(false);
    resizePress = false;
    pressedHeader = nullptr;
    relayout();
    if (draggedId != 0)
        endDragAt(indexOf(draggedId));
    hoveredId = getListIdAt(event);
    pressedOnHeader = false;
}

// ---- the viewport ------------------------------------------------------------------------------------------

BrowserFilterViewport::BrowserFilterViewport() { setScrollBarsShown(false, true, false, false); }

void BrowserFilterViewport::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The event is handled here only if the viewport itself is its component, so wheel events of
    // components inside it pass on.
    if (event.eventComponent == this && !event.mods.isCtrlDown() && !event.mods.isAltDown() && wheel.deltaX != 0.0f)
    {
        // A movement of 0.02 with a single step of 16 gives 4.48, so 4 pixels; one of 0.001 gives
        // 0.224, which is raised to 1 so that slow scrolling still moves.
        const double s = static_cast<double>(wheel.deltaX) * 14.0 * getHorizontalScrollBar().getSingleStepSize();
        const int step = juce::roundToInt(s < 0.0 ? std::min(s, -1.0) : std::max(s, 1.0));
        const int before = getViewPositionX();
        setViewPosition(before - step, getViewPositionY());
        // At either end the position doesn't change, and the event goes on to the parent.
        if (getViewPositionX() != before)
            return;
    }
    // Calls the Component version on purpose, passing over the Viewport's own wheel scrolling.
    juce::Component::mouseWheelMove(event, wheel);
}

} // namespace RigvaleBrowsers
