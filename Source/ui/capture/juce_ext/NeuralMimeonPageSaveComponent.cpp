/*
 * Lets the user name a trace, choose its folder and describe its gear, with the fields and boxes
 * acting as views of the trace manager. Each time the page shows, visibilityUpdated reloads the
 * controls from the manager without notifications; edits go back when a field loses focus or a box
 * changes. The trace type decides which gear rows appear, and in edit mode the name and folder are
 * locked.
 */
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSaveComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/capture/juce_ext/CapturePageStyle.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/juce_ext/JuceString.h"

namespace
{
namespace tv = Ostrum::TraceVocabulary;

// The label of each field row, and the row's label among the field labels.
constexpr std::array<const char*, NeuralMimeonPageSaveComponent::labelCount> labelTexts = {
    "Trace Name:", "Folder:", "Instrument:", "Gain Type:", "Notes:", "Amplifer:", "Cabinet:", "Microphone:", "Stomp:"
};
// Gear row r uses label 5 + r and field amplifierField + r, so row 1 is the cabinet in both. The
// label texts, the field indexes and the places from rowPlaces have to keep the same order:
// amplifier, cabinet, microphone, stomp.
constexpr int firstRowLabel = 5;
constexpr int firstRowField = NeuralMimeonPageSaveComponent::amplifierField;

// The metadata of the descriptive fields, from the notes on.
constexpr std::array<tv::TraceKey, 5> fieldKeys = { tv::notesKey, tv::amplifierKey, tv::cabinetKey, tv::microphoneKey, tv::stompKey };
} // namespace

// Gives each gear row the design point of its label's centre; a row left at zero is hidden. For
// "Amp + Cab" the amplifier sits centred at 490 with the cabinet and microphone beneath it at 343
// and 637, and the stomp row stays zero. The match is exact, so an empty or unknown type hides all
// four rows.
std::array<NeuralMimeonPageSaveComponent::RowPlace, NeuralMimeonPageSaveComponent::rowCount>
NeuralMimeonPageSaveComponent::rowPlaces(const juce::String& type)
{
    // Columns 0.35, 0.5 and 0.65 of the design width.
    if (type == "Amp")
        return { { { 490, 390 }, {}, {}, {} } };
    if (type == "Amp + Cab")
        return { { { 490, 390 }, { 343, 460 }, { 637, 460 }, {} } };
    if (type == "Stomp")
        return { { {}, {}, {}, { 490, 390 } } };
    if (type == "Stomp + Amp")
        return { { { 490, 390 }, {}, {}, { 490, 460 } } };
    if (type == "Stomp + Amp + Cab")
        return { { { 343, 390 }, { 637, 390 }, { 343, 460 }, { 637, 460 } } };
    return {};
}

juce::String NeuralMimeonPageSaveComponent::makeLegalFileName(const juce::String& text)
{
    // One pass is not always enough: ". .Lead" first becomes ".Lead", then "Lead", and the loop
    // ends when a pass changes nothing. Dots inside the name stay, and text made up of dots and
    // blanks alone ends as an empty name.
    juce::String name = juce::File::createLegalFileName(text.trim());
    // Dots at either end go, and the blanks they uncover, so the name never climbs out of its
    // folder nor hides itself.
    for (juce::String cleaner = name.trimCharactersAtStart(".").trimCharactersAtEnd(".").trim(); cleaner != name;
         cleaner = name.trimCharactersAtStart(".").trimCharactersAtEnd(".").trim())
        name = cleaner;
    return name;
}

NeuralMimeonPageSaveComponent::NeuralMimeonPageSaveComponent(Ostrum::juce_ext::AudioApplication& processor, NeuralTraceManager& manager,
                                                             int mode)
    : NeuralMimeonPageBase(processor, manager, mode)
{
    using CaptureStyle::makeLabel;
    titleLabel = makeLabel("titleLabel", "Save", true, 24.0f, 30.0f);
    instructionLabel =
        makeLabel("instructionLabel",
                  "For the metadata below:\n\n1. Please include the brand name followed by the product name,\ncorrectly capitalized "
                  "and formatted as per the product's website.\n2. If entering multiple products, please separate each product "
                  "with a comma.\n\nThis ensures that your Trace will be optimally integrated into the Rigvale Trace Browser.",
                  false, 14.0f, 100.0f, juce::Justification::centredTop);
    addAndMakeVisible(*titleLabel);
    addAndMakeVisible(*instructionLabel);
    for (size_t i = 0; i < fieldLabels.size(); ++i)
    {
        fieldLabels[i] = makeLabel(juce::String("fieldLabel") + juce::String(static_cast<int>(i)), labelTexts[i], true, 18.0f, 30.0f);
        addAndMakeVisible(*fieldLabels[i]);
    }

    const auto clearImage = RigvaleResourceLoader::getDrawable("IconReset.svg");
    for (int i = 0; i < fieldCount; ++i)
    {
        auto& field = fields[static_cast<size_t>(i)];
        field = std::make_unique<IconTextEditor>();
        field->alwaysShowClearButton = false;
        field->setClearButtonImage(clearImage.get(), CaptureStyle::text);
        field->setFont(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(14.0f));
        field->setSelectAllWhenFocused(true);
        field->setColour(juce::TextEditor::backgroundColourId, CaptureStyle::field);
        field->setColour(juce::TextEditor::textColourId, CaptureStyle::text);
        field->setColour(juce::TextEditor::highlightedTextColourId, CaptureStyle::text);
        field->setColour(juce::TextEditor::highlightColourId, CaptureStyle::panel);
        field->setColour(juce::TextEditor::focusedOutlineColourId, CaptureStyle::panel);
        field->setColour(juce::CaretComponent::caretColourId, juce::Colour(0x8043fe65));
        // Return only gives the focus away; the value is stored by onFocusLost, so leaving by key
        // or by mouse goes through the same commitField.
        field->onReturnKey = [f = field.get()] { f->giveAwayKeyboardFocus(); };
        // Escape clears the field instead of bringing back the old text, and the loss of focus
        // then commits the empty value.
        field->onEscapeKey = [f = field.get()] {
            f->setText({}, true);
            f->giveAwayKeyboardFocus();
        };
        field->onFocusLost = [this, i] { commitField(i); };
        addAndMakeVisible(*field);
    }

    for (auto& box : boxes)
    {
        box = std::make_unique<juce::ComboBox>();
        CaptureStyle::styleComboBox(*box);
        addAndMakeVisible(*box);
    }
    getBox(instrumentBox).addItemList({ "Guitar", "Bass" }, 1);
    getBox(gainTypeBox).addItemList({ "Clean", "Low Gain", "Mid Gain", "High Gain" }, 1);
    getBox(folderBox).onChange = [this] { applyFolderChoice(); };
    getBox(instrumentBox).onChange = [this] { writeBoxText(instrumentBox, tv::instrumentTypeKey); };
    getBox(gainTypeBox).onChange = [this] { writeBoxText(gainTypeBox, tv::gainTypeKey); };
    setOpaque(true);
    // The base sized the page before this page had children to place.
    layoutComponents();
}

NeuralMimeonPageSaveComponent::~NeuralMimeonPageSaveComponent() = default;

void NeuralMimeonPageSaveComponent::writeBoxText(int box, tv::TraceKey key) { writeMetadata(key, getBox(box).getText()); }

void NeuralMimeonPageSaveComponent::showBoxText(juce::ComboBox& box, const juce::String& text)
{
    // The item of that text, or the text itself with no item selected.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
        {
            box.setSelectedItemIndex(i, juce::dontSendNotification);
            return;
        }
    box.setText(text, juce::dontSendNotification);
}

void NeuralMimeonPageSaveComponent::visibilityUpdated()
{
    if (!isVisible())
        return;
    // The trace type may have changed since the page was last shown, so the gear rows are worked
    // out again each time.
    updateRowVisibility();
    refreshFolderList();
    const bool newCapture = wizardMode == 0;
    titleLabel->setText(juce::translate(newCapture ? "Save" : "Info"), juce::dontSendNotification);

    IconTextEditor& name = getField(nameField);
    name.setEnabled(newCapture);
    name.setInterceptsMouseClicks(newCapture, newCapture);
    const juce::Colour nameColour = newCapture ? CaptureStyle::text : juce::Colour(0x33ffffff);
    name.setColour(juce::TextEditor::textColourId, nameColour);
    // Setting the colour id affects text inserted later, so text already in the editor has to be
    // recoloured separately.
    name.applyColourToAllText(nameColour, true);
    for (juce::Component* c : { static_cast<juce::Component*>(&getField(newFolderField)), static_cast<juce::Component*>(&getBox(folderBox)),
                                static_cast<juce::Component*>(&getFieldLabel(0)), static_cast<juce::Component*>(&getFieldLabel(1)) })
        c->setEnabled(newCapture);

    // Filling the fields sends no change notification, as this is a load from the trace and not an
    // edit.
    name.setText(Ostrum::juce_ext::toJuceString(traceManager.currentTrace.name), false);
    getField(newFolderField).setText(traceManager.newFolderName, false);
    // Key i belongs to field notesField + i, so fieldKeys has to follow the order of the field
    // indexes; commitField relies on the same offset in reverse.
    for (size_t i = 0; i < fieldKeys.size(); ++i)
        getField(notesField + static_cast<int>(i)).setText(metadataText(fieldKeys[i]), false);
    showBoxText(getBox(instrumentBox), metadataText(tv::instrumentTypeKey));
    showBoxText(getBox(gainTypeBox), metadataText(tv::gainTypeKey));
    // Puts the caret at the start, so a text longer than its field shows its beginning.
    for (auto& field : fields)
        field->setCaretPosition(0);
}

// Empties the controls only, without notifications, so no metadata is overwritten with blanks. The
// trace manager's values are left alone, and the next showing loads whatever it then holds.
void NeuralMimeonPageSaveComponent::resetPage()
{
    for (auto& field : fields)
        field->setText({}, false);
    for (auto& box : boxes)
        box->setText({}, juce::dontSendNotification);
}

void NeuralMimeonPageSaveComponent::updateRowVisibility()
{
    const auto places = rowPlaces(metadataText(tv::traceTypeKey));
    for (int row = 0; row < rowCount; ++row)
    {
        // Zero marks an unused row, the same test by which layoutComponents skips it.
        const bool shown = places[static_cast<size_t>(row)].labelY > 0;
        getFieldLabel(firstRowLabel + row).setVisible(shown);
        getField(firstRowField + row).setVisible(shown);
    }
    layoutComponents();
}

void NeuralMimeonPageSaveComponent::refreshFolderList()
{
    juce::ComboBox& box = getBox(folderBox);
    box.clear();
    box.addItem(juce::translate("Create new..."), createNewFolderId);
    box.addSeparator();
    // Ids from 2 up mark existing folders and keep the position in the list: for "A", "" and "B"
    // the blank is skipped and the ids are 2 and 4. Both applyFolderChoice and the search below
    // tell a folder from "Create new..." by this limit.
    const juce::StringArray names = traceManager.getUserTraceFolderNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem(names[i], 2 + i);
    // A save folder that matches no listed name, such as one not yet created, leaves "Create
    // new..." selected, with its name field on show.
    int selected = createNewFolderId;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemId(i) >= 2 && box.getItemText(i) == traceManager.saveFolderName)
            selected = box.getItemId(i);
    box.setSelectedId(selected, juce::dontSendNotification);
    // The box and the new folder field share their space according to the selection, so the layout
    // has to follow it.
    layoutComponents();
}

void NeuralMimeonPageSaveComponent::applyFolderChoice()
{
    layoutComponents();
    juce::ComboBox& box = getBox(folderBox);
    // With "Create new..." chosen, the folder is whatever the name field holds at that moment;
    // commitField replaces it with the cleaned name once the field is left.
    traceManager.saveFolderName = box.getSelectedId() >= 2 ? box.getText() : getField(newFolderField).getText();
}

// Stores one field when it loses focus. The trace name and new folder name become legal file
// names, while the descriptive fields are only trimmed, so they may hold characters a file name
// cannot. The cleaned text goes back into the field first, so the user sees what was kept.
void NeuralMimeonPageSaveComponent::commitField(int i)
{
    IconTextEditor& field = getField(i);
    const juce::String text = field.getText();
    const juce::String cleaned = i == nameField || i == newFolderField ? makeLegalFileName(text) : text.trim();
    field.setText(cleaned, false);
    field.updateClearButtonVisibility();
    if (i == nameField)
    {
        // A read-only trace keeps its name whatever was typed.
        if (!traceManager.currentTrace.readOnly)
            traceManager.currentTrace.setName(Ostrum::String::fromUTF8(cleaned.toRawUTF8()));
    }
    else if (i == newFolderField)
    {
        // saveFolderName is where the trace will go, while newFolderName refills this field when
        // the page shows again, even if an existing folder was picked in between.
        traceManager.saveFolderName = cleaned;
        traceManager.newFolderName = cleaned;
    }
    else
        writeMetadata(fieldKeys[static_cast<size_t>(i - notesField)], cleaned);
    // Fields select all their text on focus, so the highlight is removed when the field is left.
    field.setHighlightedRegion({});
}

void NeuralMimeonPageSaveComponent::layoutComponents()
{
    placeCentred(*titleLabel, 400, 30, 490, 20);
    placeCentred(getFieldLabel(0), 200, 30, 343, 60);
    placeCentred(getField(nameField), 250, 25, 343, 90);
    placeCentred(getFieldLabel(1), 200, 30, 637, 60);
    // For a new folder the box and name field stand side by side, spanning 514 to 634 and 640 to
    // 760, which together nearly fill the 512 to 762 that the box takes alone for an existing
    // folder.
    const bool createNew = getBox(folderBox).getSelectedId() == createNewFolderId;
    if (createNew)
    {
        placeCentred(getBox(folderBox), 120, 25, 574, 90);
        placeCentred(getField(newFolderField), 120, 25, 700, 90);
    }
    else
        placeCentred(getBox(folderBox), 250, 25, 637, 90);
    getField(newFolderField).setVisible(createNew);
    placeCentred(getFieldLabel(2), 200, 30, 343, 130);
    placeCentred(getBox(instrumentBox), 250, 25, 343, 160);
    placeCentred(getFieldLabel(3), 200, 30, 637, 130);
    placeCentred(getBox(gainTypeBox), 250, 25, 637, 160);
    placeCentred(getFieldLabel(4), 200, 30, 490, 200);
    placeCentred(getField(notesField), 540, 25, 490, 230);
    placeCentred(*instructionLabel, 600, 100, 490, 310);
    // Read from the trace again, as in updateRowVisibility, so places and visibility follow the
    // same type.
    const auto places = rowPlaces(metadataText(tv::traceTypeKey));
    for (int row = 0; row < rowCount; ++row)
    {
        const RowPlace& place = places[static_cast<size_t>(row)];
        if (place.labelY == 0)
            continue;
        placeCentred(getFieldLabel(firstRowLabel + row), 200, 30, place.x, place.labelY);
        // The field's centre lies 30 design units below its label's: a label at 390 has its field
        // at 420, clear of a second row at 460.
        placeCentred(getField(firstRowField + row), 250, 25, place.x, place.labelY + 30);
    }
}

void NeuralMimeonPageSaveComponent::paint(juce::Graphics& g)
{
    CaptureStyle::paintPanels(g, getLocalBounds(), { { 0.2f, 0.0f, 0.6f, 1.0f } });
}
