/*
 * Shows MIDI bindings as table rows whose cells are real labels, buttons and sliders. loadRows
 * copies the handler's published bindings into rows, sorted by the current comparator, and
 * refreshComponentForCell builds a fresh component for each cell from that copy. A button click or
 * a finished slider drag comes back through the listener methods, which pass it to the learn
 * handler or arm a learn on the processor. The feature flag picks the columns, the row source and
 * the cell builder; the scope flag decides which bindings an edit changes. New rows need
 * updateContent after loadRows before the list shows them.
 */
#include "Source/ui/shell/juce_ext/MidiSettingsTables.h"

#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "framework/core/juce_ext/JuceString.h"

#include <iterator>
#include <optional>

using Ostrum::MidiBinding;
using Ostrum::MidiBindingMessage;
using Ostrum::MidiLearnHandler;

namespace
{
// Black made contrasting by 0.09: the rows and the list's own background.
const juce::Colour rowColour = RigvalePalette::black.contrasting(0.09f);

// One header column. The id, not the position, is what JUCE passes to the cell, sort and width
// callbacks.
struct Column
{
    int id;
    const char* title;
    int width;
    int minimum;
    // Set for ids 1 and 2 alone, the two for which sortOrderChanged has a comparator.
    bool sortable;
};

// Id 2 is the message column in both layouts, which lets refreshComponentForCell handle it before
// the layouts part.
const Column parameterColumns[] = { { 1, "Parameter", 200, 40, true },
                                    { 2, "Message", 80, 40, true },
                                    { 3, "Min", 160, 60, false },
                                    { 4, "Max", 160, 60, false },
                                    { 5, "Action", 54, 40, false } };
// Content takes the room of Min and Max together (320 = 160 + 160), so both layouts start 654
// wide.
const Column featureColumns[] = {
    { 1, "Feature", 200, 40, true }, { 2, "Message", 80, 40, true }, { 3, "Content", 320, 120, false }, { 4, "Action", 54, 40, false }
};

// The caller owns the label; as a cell component it passes on to the table.
juce::Label* label(const juce::String& text)
{
    auto* l = new juce::Label();
    l->setText(text, juce::dontSendNotification);
    return l;
}

juce::String toJuce(const Ostrum::String& text) { return Ostrum::juce_ext::toJuceString(text); }
} // namespace

// Copies the binding's values out of the row, because a reload replaces the rows. messageKind
// repeats message.kind, so the two agree.
MidiBindingActionButton::MidiBindingActionButton(int rowNumber, int32_t bindingTarget, MidiBindingMessage bindingMessage,
                                                 const Ostrum::Variant& bindingData, bool isTap, int buttonAction)
    : row(rowNumber)
    , target(bindingTarget)
    , message(bindingMessage)
    , messageKind(bindingMessage.kind)
    , data(bindingData)
    , tap(isTap)
    , action(buttonAction)
{
}

MidiValueSlider::MidiValueSlider(int rowNumber, int32_t bindingTarget, bool editsMax)
    : row(rowNumber), target(bindingTarget), isMax(editsMax)
{
    // Has to be set before the value: setValue clamps to the range and snaps to the step, so a
    // limit of 0.347 shows as 0.35.
    setRange(0.0, 1.0, 0.01);
}

MidiSettingsTable::MidiSettingsTable(const juce::String& name, Ostrum::juce_ext::AudioApplication& owner, bool globalScope, bool isFeature,
                                     int height)
    : juce::TableListBox(name, this), processor(owner), isGlobalScope(globalScope), feature(isFeature)
{
    rows.reserve(16);
    setHeaderHeight(22);
    // The qualified call runs the base layout alone; the column loop of the override has nothing
    // to do yet.
    juce::TableListBox::resized();

    setColour(juce::ListBox::backgroundColourId, rowColour);
    auto& header = getHeader();
    header.setColour(juce::TableHeaderComponent::textColourId, RigvalePalette::white);
    header.setColour(juce::TableHeaderComponent::backgroundColourId, RigvalePalette::darkGrey);
    header.setColour(juce::TableHeaderComponent::outlineColourId, RigvalePalette::black);
    header.setColour(juce::TableHeaderComponent::highlightColourId, RigvalePalette::darkLavender);
    getViewport()->getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, RigvalePalette::grey);
    getViewport()->getHorizontalScrollBar().setColour(juce::ScrollBar::thumbColourId, RigvalePalette::grey);
    // Only the vertical bar can appear; for the width, resized recomputes the columns instead of
    // scrolling sideways.
    getViewport()->setScrollBarsShown(true, false, false, false);

    const Column* columns = feature ? featureColumns : parameterColumns;
    // The count is taken from the arrays themselves, since the pointer above no longer knows its
    // length.
    const size_t columnCount = feature ? std::size(featureColumns) : std::size(parameterColumns);
    for (const Column& c : std::vector<Column>(columns, columns + columnCount))
    {
        // Without the resizable and draggable flags the user can neither widen nor reorder a
        // column.
        const int flags = juce::TableHeaderComponent::visible | (c.sortable ? juce::TableHeaderComponent::sortable : 0);
        header.addColumn(c.title, c.id, c.width, c.minimum, -1, flags);
    }
    header.setPopupMenuActive(false);

    loadRows();
    setOpaque(true);
    // Comes after the columns are added, because a size change calls resized, which sets the width
    // of the columns it finds.
    setSize(tableWidth, height);
}

// Replaces the whole row copy. Without a handler the old rows stay as they are.
void MidiSettingsTable::loadRows()
{
    const MidiLearnHandler* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return;
    // The published copy: learns finished on another thread never change it under the reader.
    const MidiLearnHandler::BindingsReader reader(*handler);
    // Feature rows take no scope, as they are global; parameter rows also need the handler's names
    // for their targets.
    rows = feature ? MidiBindingRows::featureRows(reader, comparator, ascending)
                   : MidiBindingRows::parameterRows(reader, handler->getParameterNames(), isGlobalScope, comparator, ascending);
}

int MidiSettingsTable::getNumRows() { return static_cast<int>(rows.size()); }

// Ignores the selection, so a selected row looks like the others; the cell components draw the
// text.
void MidiSettingsTable::paintRowBackground(juce::Graphics& g, int, int, int, bool) { g.fillAll(rowColour); }

juce::Component* MidiSettingsTable::refreshComponentForCell(int rowNumber, int columnId, bool, juce::Component* existing)
{
    // JUCE hands over the old component with this call. It is never reused, because the buttons
    // and sliders keep their row's values in const fields.
    delete existing;
    // The old component is already gone here, so null simply leaves the cell empty.
    if (rowNumber < 0 || rowNumber >= getNumRows())
        return nullptr;
    const MidiBindingRows::Row& row = rows[static_cast<size_t>(rowNumber)];
    if (columnId == 2)
    {
        // Action 0 arms a learn. Unlike Remove, this button stays enabled on a place-holder row,
        // where it is the way to bind a first message.
        auto* button = new MidiBindingActionButton(rowNumber, row.target, { row.messageKind, row.messageNumber }, row.data, row.tap, 0);
        button->setButtonText(toJuce(MidiBindingRows::messageText(row)));
        button->setTooltip("Click to bind a different MIDI message");
        button->addListener(this);
        button->setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
        return button;
    }
    return feature ? featureCell(row, columnId) : parameterCell(row, rowNumber, columnId);
}

juce::Component* MidiSettingsTable::parameterCell(const MidiBindingRows::Row& row, int rowNumber, int columnId)
{
    switch (columnId)
    {
        case 1: return label(toJuce(row.name) + (row.tap ? " [TAP]" : ""));
        case 3:
        case 4:
        {
            // Tap bindings and global actions have no value range to edit, so both limit columns
            // show a dash.
            if (row.tap || Ostrum::isGlobalMidiAction(row.target))
                return label("-");
            const bool isMax = columnId == 4;
            auto* slider = new MidiValueSlider(rowNumber, row.target, isMax);
            slider->setSliderStyle(juce::Slider::LinearHorizontal);
            slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 40, 16);
            slider->setSize(160, 16);
            slider->setValue(isMax ? row.max : row.min, juce::dontSendNotification);
            slider->addListener(this);
            return slider;
        }
        case 5: return actionButton(row, rowNumber, 1);
        default: return nullptr;
    }
}

juce::Component* MidiSettingsTable::featureCell(const MidiBindingRows::Row& row, int columnId)
{
    switch (columnId)
    {
        case 1: return label(toJuce(row.name));
        case 3: return label(toJuce(MidiBindingRows::contentText(row)));
        // The -1 stands for no row number; buttonClicked works from the target and message and
        // does not read the row.
        case 4: return actionButton(row, -1, 1);
        default: return nullptr;
    }
}

juce::Component* MidiSettingsTable::actionButton(const MidiBindingRows::Row& row, int rowNumber, int action)
{
    auto* button = new MidiBindingActionButton(rowNumber, row.target, { row.messageKind, row.messageNumber }, row.data, row.tap, action);
    button->setButtonText("Remove");
    button->addListener(this);
    button->setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
    // Real message numbers end at 127. From 128 on the row is a place-holder with nothing to
    // remove, so the button is greyed out.
    if (row.messageNumber >= 128)
    {
        button->setEnabled(false);
        button->setAlpha(0.5f);
    }
    return button;
}

// Another column id keeps the last comparator and changes only the direction. Both settings
// persist for later reloads.
void MidiSettingsTable::sortOrderChanged(int columnId, bool forwards)
{
    if (columnId == 1)
        comparator = MidiBindingRows::compareNames;
    else if (columnId == 2)
        comparator = MidiBindingRows::compareMessages;
    ascending = forwards;
    loadRows();
    updateContent();
}

int MidiSettingsTable::getColumnAutoSizeWidth(int columnId) { return MidiBindingRows::columnWidth(feature, columnId, getWidth()); }

void MidiSettingsTable::visibilityChanged()
{
    juce::TableListBox::visibilityChanged();
    // Bindings may have changed while the table was hidden, so it reloads each time it is shown.
    if (isVisible())
    {
        loadRows();
        updateContent();
    }
}

void MidiSettingsTable::resized()
{
    juce::TableListBox::resized();
    auto& header = getHeader();
    // Both calls pass false to count hidden columns too; the index and the count must use the same
    // numbering.
    for (int i = 0; i < header.getNumColumns(false); ++i)
    {
        const int id = header.getColumnIdOfIndex(i, false);
        header.setColumnWidth(id, getColumnAutoSizeWidth(id));
    }
}

void MidiSettingsTable::sliderDragEnded(juce::Slider* slider)
{
    auto* value = dynamic_cast<MidiValueSlider*>(slider);
    MidiLearnHandler* handler = processor.getMidiLearnHandler();
    if (value == nullptr || handler == nullptr)
        return;
    // Ending a drag of a preset table's Max slider at 0.8 sends 0.8, true for the preset scope and
    // 1 for the upper limit; a Min slider sends 0.
    handler->setBindingLimit(value->target, static_cast<float>(value->getValue()), !isGlobalScope, value->isMax ? 1 : 0);
}

void MidiSettingsTable::buttonClicked(juce::Button* clicked)
{
    auto* button = dynamic_cast<MidiBindingActionButton*>(clicked);
    MidiLearnHandler* handler = processor.getMidiLearnHandler();
    // A feature table goes on without a handler, since arming its learn needs only the processor;
    // the removal branches test the handler again.
    if (button == nullptr || (!feature && handler == nullptr))
        return;
    const int32_t scope = isGlobalScope ? MidiBinding::ScopeGlobal : MidiBinding::ScopeProgram;
    // If the binding has gone since the row was built, the lookup finds nothing, no learn is armed
    // and only the reload below takes place.
    if (button->action == 0 && !feature)
    {
        // Learn again from the live binding: the row is a copy and may be out of date.
        if (const auto live = handler->getBinding(scope, button->messageKind, button->target, button->message.number))
            processor.armMidiLearn(scope, live->target, live->min, live->max, live->data, live->tap,
                                   MidiBindingMessage{ button->messageKind, static_cast<uint8_t>(live->number) });
    }
    else if (button->action == 0)
    {
        // A place-holder row has no message that the learn could replace.
        std::optional<MidiBindingMessage> previous;
        if (button->message.number < 128)
            previous = button->message;
        // Feature bindings have no editable limits, so the learn gets the full range 0 to 1.
        processor.armMidiLearn(MidiBinding::ScopeGlobal, button->target, 0.0f, 1.0f, button->data, button->tap, previous);
    }
    else if (handler != nullptr && isGlobalScope)
    {
        handler->removeBinding(button->target, button->message);
    }
    else if (handler != nullptr)
    {
        // Taking the binding returns what was removed, so that the change can be announced with
        // its full contents. A negative target means nothing was taken and nothing is sent.
        const MidiBinding taken = handler->takeBinding(button->target, button->message, true);
        if (taken.target >= 0)
            handler->sendBindingChange(taken, Ostrum::BindingRemoved);
    }
    loadRows();
    // Stays last: rebuilding the cells can delete the clicked button, so its fields must not be
    // read afterwards.
    updateContent();
}

MidiSettingsTableListBox::MidiSettingsTableListBox(Ostrum::juce_ext::AudioApplication& owner, bool isGlobalScope, int height)
    : MidiSettingsTable("MidiSettingsTableListBox", owner, isGlobalScope, false, height)
{
}

// The scope is fixed to global to match buttonClicked, which arms feature learns in the global
// scope.
MidiSettingsSpecialBindingsTableListBox::MidiSettingsSpecialBindingsTableListBox(Ostrum::juce_ext::AudioApplication& owner)
    : MidiSettingsTable("MidiSettingsSpecialBindingsTableListBox", owner, true, true, 220)
{
}
