#include "Source/ui/browsers/juce_ext/BrowserFilterListComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"

#include <algorithm>

namespace RigvaleBrowsers
{
namespace
{
juce::Colour panelColour(bool dark) { return juce::Colour(dark ? 0xff2f2f2f : 0xffdddcdc); }
juce::Colour lineColour(bool dark) { return juce::Colour(dark ? 0xff161616 : 0xffb6b6b6); }
juce::Colour textColour(bool dark) { return juce::Colour(dark ? 0xffffffff : 0xff000000); }
juce::Colour accentColour(bool dark) { return juce::Colour(dark ? 0xffc78bd5 : 0xff8216b1); }
juce::Colour selectedRowColour(bool dark) { return juce::Colour(dark ? 0xff6f657b : 0xffaf9dc4); }
} // namespace

// ---- the header --------------------------------------------------------------------------------

BrowserFilterListComponent::HeaderComponent::HeaderComponent(BrowserFilterListComponent& list) : owner(list)
{
    setSize(list.getListWidth(), height);
    resetButton.setTooltip("Reset list selection");
    resetButton.onClick = [this] { owner.resetPressed(); };
    addChildComponent(resetButton);
}

void BrowserFilterListComponent::HeaderComponent::setResizing(bool isResizing)
{
    resizing = isResizing;
    updateCursor();
}

void BrowserFilterListComponent::HeaderComponent::updateTheme(bool dark)
{
    darkTheme = dark;
    if (auto icon = RigvaleResourceLoader::getDrawable("IconReset.svg"))
    {
        icon->replaceColour(juce::Colour(0xff000000), accentColour(dark));
        resetButton.setImages(icon.get());
    }
    repaint();
}

void BrowserFilterListComponent::HeaderComponent::paint(juce::Graphics& g)
{
    g.fillAll(panelColour(darkTheme));
    g.setColour(lineColour(darkTheme));
    g.drawLine(0.0f, static_cast<float>(getHeight() - 1), static_cast<float>(getWidth() - 1), static_cast<float>(getHeight() - 1), 1.0f);
    g.setColour(textColour(darkTheme));
    g.setFont(juce::Font(BrowserTypefaces::bold()).withHeight(0.75f * static_cast<float>(getHeight())));
    g.drawText(owner.getColumnName(), juce::Rectangle<int>(4, 0, getWidth() - 8, getHeight()), juce::Justification::centredLeft, true);
}

void BrowserFilterListComponent::HeaderComponent::resized()
{
    const int side = static_cast<int>(0.6 * getHeight());
    const int margin = static_cast<int>(0.2 * getHeight());
    resetButton.setBounds(getWidth() - side - margin, margin, side, side);
}

void BrowserFilterListComponent::HeaderComponent::mouseMove(const juce::MouseEvent& event)
{
    edgeHover = event.eventComponent == this && event.x >= getWidth() - resizeGrip;
    updateCursor();
}

void BrowserFilterListComponent::HeaderComponent::mouseExit(const juce::MouseEvent&)
{
    edgeHover = false;
    updateCursor();
}

void BrowserFilterListComponent::HeaderComponent::updateCursor()
{
    setMouseCursor(edgeHover || resizing ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    // The cursor is otherwise changed only at the pointer's next move; a resize shows it at once.
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

// ---- the list ------------------------------------------------------------------------------------

BrowserFilterListComponent::BrowserFilterListComponent(int id, const juce::String& name) : listId(id), columnName(name)
{
    listBox.setModel(this);
    listBox.setMultipleSelectionEnabled(true);
    listBox.addKeyListener(this);
    auto headerComponent = std::make_unique<HeaderComponent>(*this);
    header = headerComponent.get();
    listBox.setHeaderComponent(std::move(headerComponent));
    addAndMakeVisible(listBox);
    setSize(width, HeaderComponent::height);
    updateTheme(darkTheme);
}

BrowserFilterListComponent::~BrowserFilterListComponent()
{
    listBox.removeKeyListener(this);
    listBox.setModel(nullptr);
}

bool BrowserFilterListComponent::keepsItsValues(bool includeActive) const
{
    return active && !includeActive && listBox.getNumSelectedRows() > 0;
}

bool BrowserFilterListComponent::insertValue(const juce::String& value)
{
    int low = 0;
    int high = values.size();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        const int order = values[middle].compareNatural(value, true);
        if (order == 0)
            return false;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    values.insert(low, value);
    return true;
}

void BrowserFilterListComponent::addValues(const juce::String& fieldText, bool keepActive)
{
    if (keepsItsValues(keepActive))
        return;
    bool inserted = false;
    // The pieces between commas, found in place: most fields have no comma, and then the piece
    // is the field itself, with no text made.
    const int length = fieldText.length();
    for (int start = 0; start <= length;)
    {
        int end = fieldText.indexOfChar(start, ',');
        if (end < 0)
            end = length;
        // (substring makes a new text even for the whole field, which would lose its identity.)
        const juce::String piece = (start == 0 && end == length ? fieldText : fieldText.substring(start, end)).trim();
        start = end + 1;
        // Rows share the texts of repeated values: a text seen here since the rebuild began is
        // in already (or excluded), and skipping it spares the ordered search for most rows.
        if (piece.isEmpty() || !seenTexts.insert(piece).second)
            continue;
        if (!excludedValues.contains(piece, true))
            inserted = insertValue(piece) || inserted;
    }
    if (inserted && !rebuildOpen)
    {
        // A value added outside a rebuild (the active list kept open) shifts the rows below it:
        // the marked rows follow their values, and the list box learns of the new rows.
        juce::SparseSet<int> rows;
        for (const juce::String& value : selectedValues)
            if (const int row = values.indexOf(value); row >= 0)
                rows.addRange({ row, row + 1 });
        const juce::ScopedValueSetter<bool> quiet(rebuilding, true);
        listBox.updateContent();
        listBox.setSelectedRows(rows, juce::dontSendNotification);
    }
}

void BrowserFilterListComponent::beginRebuild(RebuildFlags flags)
{
    if (keepsItsValues(flags.includeActive))
        return;
    rememberedSelection.clear();
    if (!flags.dropSelection)
        for (int k = 0; k < listBox.getNumSelectedRows(); ++k)
            rememberedSelection.add(values[listBox.getSelectedRow(k)]);
    values.clear();
    seenTexts.clear();
    rebuildOpen = true;
    const juce::ScopedValueSetter<bool> quiet(rebuilding, true);
    listBox.updateContent();
}

void BrowserFilterListComponent::endRebuild(RebuildFlags flags)
{
    if (keepsItsValues(flags.includeActive))
        return;
    rebuildOpen = false;
    if (!flags.dropSelection)
        for (const juce::String& value : rememberedSelection)
            insertValue(value);
    {
        const juce::ScopedValueSetter<bool> quiet(rebuilding, true);
        listBox.updateContent();
    }
    if (flags.dropSelection)
    {
        // The rows the list box still marks hold other values now. Filtering on by values the
        // user can no longer see would hide rows for no visible reason, so the selection goes.
        {
            const juce::ScopedValueSetter<bool> quiet(rebuilding, true);
            listBox.deselectAllRows();
        }
        if (!selectedValues.isEmpty())
            selectionUpdated();
        return;
    }
    if (rememberedSelection.isEmpty())
        return;
    juce::SparseSet<int> rows;
    for (int row = 0; row < values.size(); ++row)
        if (rememberedSelection.contains(values[row], true))
            rows.addRange({ row, row + 1 });
    listBox.setSelectedRows(rows, juce::dontSendNotification);
    selectionUpdated();
}

void BrowserFilterListComponent::addListener(Listener* listener)
{
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void BrowserFilterListComponent::removeListener(Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void BrowserFilterListComponent::addExcludedValue(const juce::String& value) { excludedValues.addIfNotAlreadyThere(value, true); }

void BrowserFilterListComponent::clearSelection()
{
    selectedValues.clear();
    {
        // The list box tells the model only when a row was selected; the empty selection is
        // reported once, in any case.
        const juce::ScopedValueSetter<bool> quiet(rebuilding, true);
        listBox.deselectAllRows();
    }
    selectionUpdated();
}

void BrowserFilterListComponent::updateTheme(bool dark)
{
    darkTheme = dark;
    listBox.setColour(juce::ListBox::backgroundColourId, panelColour(dark).contrasting(0.05f));
    header->updateTheme(dark);
    repaint();
}

void BrowserFilterListComponent::paintListBoxItem(int row, juce::Graphics& g, int rowWidth, int rowHeight, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll(selectedRowColour(darkTheme));
    g.setColour(textColour(darkTheme));
    g.setFont(juce::Font(14.0f));
    g.drawText(values[row], juce::Rectangle<int>(4, 0, rowWidth - 4, rowHeight), juce::Justification::centredLeft, true);
}

void BrowserFilterListComponent::listBoxItemClicked(int, const juce::MouseEvent&) { notifyClicked(); }

void BrowserFilterListComponent::selectedRowsChanged(int)
{
    if (!rebuilding)
        selectionUpdated();
}

void BrowserFilterListComponent::selectionUpdated()
{
    selectedValues.clear();
    for (int k = 0; k < listBox.getNumSelectedRows(); ++k)
        if (const int row = listBox.getSelectedRow(k); row >= 0 && row < values.size())
            selectedValues.add(values[row]);
    const juce::StringArray copy = selectedValues;
    for (Listener* listener : std::vector<Listener*>(listeners))
        listener->selectionChanged(listId, copy);
    header->getResetButton().setVisible(!selectedValues.isEmpty());
}

void BrowserFilterListComponent::notifyClicked()
{
    for (Listener* listener : std::vector<Listener*>(listeners))
        listener->listClicked(listId);
}

void BrowserFilterListComponent::resetPressed()
{
    clearSelection();
    notifyClicked();
}

bool BrowserFilterListComponent::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != &listBox)
        return false;
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        listBox.keyPressed(key);
        notifyClicked();
        return true;
    }
    const juce::juce_wchar typed = key.getTextCharacter();
    if (typed <= ' ' || typed == 127)
        return false;
    // From the typed letter's upper case upwards: a lower-case m reaches "Mesa" before "mesa",
    // and a letter no value starts with reaches the next one that does. Characters from code
    // 127 up select nothing.
    const juce::juce_wchar upper = juce::CharacterFunctions::toUpperCase(typed);
    for (juce::juce_wchar code = upper; code <= 126; ++code)
        for (int row = 0; row < values.size(); ++row)
            if (values[row][0] == code)
            {
                listBox.selectRow(row);
                notifyClicked();
                return true;
            }
    return true;
}

void BrowserFilterListComponent::resized() { listBox.setBounds(getLocalBounds()); }

void BrowserFilterListComponent::paintOverChildren(juce::Graphics& g)
{
    g.setColour(lineColour(darkTheme));
    g.drawLine(0.0f, 0.0f, 0.0f, static_cast<float>(getHeight() - 1), 3.0f);
}

} // namespace RigvaleBrowsers
