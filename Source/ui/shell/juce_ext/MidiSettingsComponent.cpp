/*
 * Shows the MIDI bindings on two tabs: the global tables with file import and export, and the
 * preset table with a hint about saving. The chosen tab is read from tabSlot when the view is
 * built and written back when it is destroyed. selectTab only changes colours and visibility; rows
 * are loaded by refreshTables, after a change of parent and after a successful import. The file
 * choosers answer through callbacks that may run once the view is gone, so these hold a safe
 * pointer.
 */
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"

#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/RigvaleButtonLookAndFeels.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "framework/application/PluginProperties.h"
#include "framework/core/juce_ext/JuceString.h"

namespace
{
constexpr int designWidth = 980;
constexpr int designHeight = 637;
const char* const bindingsPattern = "*.rvmb";
} // namespace

// The cast selects the overload that takes 0 to 255, where 0x80 is about half opaque; the float
// overload expects 0 to 1.
const juce::Colour MidiSettingsComponent::tabAccent = RigvalePalette::lilac.withAlpha(static_cast<juce::uint8>(0x80));

MidiSettingsComponent::MidiSettingsComponent(Ostrum::juce_ext::AudioApplication& owner, juce::var& selectedTabSlot)
    : AudioApplicationEditor(owner, "MidiSettingsView")
    , tabSlot(selectedTabSlot)
    , processor(owner)
    , globalTable(owner, true, 220)
    , presetTable(owner, false, 520)
    , specialTable(owner)
{
    // An empty var converts to 0, so the global tab is shown when nothing has been stored yet.
    selectedTab = static_cast<int>(tabSlot);

    // The tabs report their shared edge as connected, which lets a look-and-feel draw the corners
    // there square.
    globalTabButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    presetTabButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    hintLabel.setText("* Remember to save the current Preset to persist the MIDI Bindings", juce::dontSendNotification);
    hintLabel.setJustificationType(juce::Justification::topLeft);

    globalTabButton.setSize(460, 40);
    presetTabButton.setSize(460, 40);
    importButton.setSize(100, 40);
    exportButton.setSize(100, 40);
    hintLabel.setSize(800, 36);

    globalTabButton.setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());
    presetTabButton.setLookAndFeel(&RigvaleAltTextButtonLookAndFeel::getInstance());

    for (juce::Component* c : { static_cast<juce::Component*>(&globalTabButton), static_cast<juce::Component*>(&presetTabButton),
                                static_cast<juce::Component*>(&importButton), static_cast<juce::Component*>(&exportButton),
                                static_cast<juce::Component*>(&globalTable), static_cast<juce::Component*>(&specialTable) })
        addAndMakeVisible(c);
    addChildComponent(presetTable);
    addChildComponent(hintLabel);

    // Must follow the adding of the children, which made the global set visible whatever tab was
    // stored. A stored number other than 0 or 1 leaves that initial state as it is.
    selectTab(selectedTab);

    globalTabButton.onClick = [this] { selectTab(0); };
    presetTabButton.onClick = [this] { selectTab(1); };
    exportButton.onClick = [this] { exportGlobalBindings(); };
    importButton.onClick = [this] { importGlobalBindings(); };

    setOpaque(true);
    setDesignSize(designWidth, designHeight);
}

// The look-and-feel is a shared instance, so the buttons let go of it before they are destroyed.
MidiSettingsComponent::~MidiSettingsComponent()
{
    tabSlot = selectedTab;
    globalTabButton.setLookAndFeel(nullptr);
    presetTabButton.setLookAndFeel(nullptr);
}

// The number is stored before it is checked: a value such as 2 changes nothing on screen but is
// still written back to tabSlot at the end.
void MidiSettingsComponent::selectTab(int tab)
{
    selectedTab = tab;
    if (tab != 0 && tab != 1)
        return;
    const bool global = tab == 0;
    globalTabButton.setColour(juce::TextButton::buttonColourId, global ? tabAccent : RigvalePalette::black);
    presetTabButton.setColour(juce::TextButton::buttonColourId, global ? RigvalePalette::black : tabAccent);
    presetTable.setVisible(!global);
    globalTable.setVisible(global);
    specialTable.setVisible(global);
    importButton.setVisible(global);
    exportButton.setVisible(global);
    hintLabel.setVisible(!global);
}

// Each table loads its rows before updateContent, so that the update works on the new rows.
void MidiSettingsComponent::refreshTables()
{
    for (MidiSettingsTable* table : { static_cast<MidiSettingsTable*>(&globalTable), static_cast<MidiSettingsTable*>(&specialTable),
                                      static_cast<MidiSettingsTable*>(&presetTable) })
    {
        table->loadRows();
        table->updateContent();
    }
}

// JUCE calls this when the view or one of its ancestors gets a new parent, so the tables are read
// again when the view is placed in a window.
void MidiSettingsComponent::parentHierarchyChanged() { refreshTables(); }

// setOpaque(true) promises that the whole area is painted here, so this fill must stay solid and
// complete.
void MidiSettingsComponent::paint(juce::Graphics& g) { g.fillAll(RigvalePalette::black); }

// Positions are in design units. At 980 x 637 the left margin is 29, the tabs start at 29 and 490,
// the special and preset tables at y = 89 and the global table at y = 327. The preset table may
// share its place with the special one because selectTab never shows both.
void MidiSettingsComponent::layoutComponents()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const float w = static_cast<float>(helper->getDesignWidth());
    const double h = helper->getDesignHeight();
    const int left = static_cast<int>(0.03f * w);
    const int width = helper->getDesignWidth();
    const int height = helper->getDesignHeight();
    helper->setDesignPosition(&globalTabButton, static_cast<int>(0.5f * w - 460.6f), 24);
    helper->setDesignPosition(&presetTabButton, static_cast<int>(0.5f * w), 24);
    // The buttons are placed by their centres.
    helper->setDesignPosition(&exportButton, width - 80 - 50, height - 48 - 20);
    // The 50 and 20 are half the button's 100 x 40 size: at a width of 980 the centre is at x =
    // 780 and the left edge at 730.
    helper->setDesignPosition(&importButton, width - 200 - 50, height - 48 - 20);
    helper->setDesignPosition(&specialTable, left, static_cast<int>(0.5 * h - 229));
    helper->setDesignPosition(&globalTable, left, static_cast<int>(0.5 * h + 9));
    helper->setDesignPosition(&presetTable, left, static_cast<int>(0.5 * h - 229));
    helper->setDesignPosition(&hintLabel, left, height - 25);
}

juce::File MidiSettingsComponent::bindingsFolder()
{
    const auto& file = PluginProperties::getGlobalMidiBindingsFile();
    return juce::File(Ostrum::juce_ext::toJuceString(file.getFullPath())).getParentDirectory();
}

// Needs no view, so the chooser callbacks can call it without capturing this. The empty callback
// means nothing waits for the answer.
void MidiSettingsComponent::showError(const Ostrum::Result& result)
{
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withIconType(juce::MessageBoxIconType::NoIcon)
                                              .withTitle("Error")
                                              .withMessage(Ostrum::juce_ext::toJuceString(result.message))
                                              .withButton("OK"),
                                          {});
}

// Callers pass only the open or save mode; file selection is added here for both, and both start
// in the folder of the global bindings file.
DesktopServices::FileChooserRequest MidiSettingsComponent::bindingsChooser(const juce::String& title, int flags)
{
    DesktopServices::FileChooserRequest request;
    request.title = title;
    request.initialFileOrDirectory = bindingsFolder();
    request.filePatterns = bindingsPattern;
    request.flags = flags | juce::FileBrowserComponent::canSelectFiles;
    return request;
}

void MidiSettingsComponent::exportGlobalBindings()
{
    const auto request = bindingsChooser("Save Global MIDI Bindings to file...",
                                         juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);
    juce::Component::SafePointer<MidiSettingsComponent> view(this);
    DesktopServices::get().chooseFiles(request, [view](const juce::Array<juce::File>& chosen) {
        // The handler is null if the view was closed while the chooser was open or if the
        // processor has none; an empty list means the user cancelled. In all these cases nothing
        // is written.
        auto* handler = view != nullptr ? view->processor.getMidiLearnHandler() : nullptr;
        if (chosen.isEmpty() || handler == nullptr)
            return;
        // The temporary file object lives until the end of this statement, so the raw UTF-8
        // pointer stays valid while the path is converted.
        const Ostrum::Result result = handler->exportToFile(Ostrum::String::fromUTF8(chosen[0].getFullPathName().toRawUTF8()));
        if (!result.ok)
            showError(result);
    });
}

void MidiSettingsComponent::importGlobalBindings()
{
    const auto request = bindingsChooser("Select a Global MIDI Bindings file to import...", juce::FileBrowserComponent::openMode);
    juce::Component::SafePointer<MidiSettingsComponent> view(this);
    DesktopServices::get().chooseFiles(request, [view](const juce::Array<juce::File>& chosen) {
        auto* handler = view != nullptr ? view->processor.getMidiLearnHandler() : nullptr;
        if (chosen.isEmpty() || handler == nullptr)
            return;
        const Ostrum::Result result = handler->importFromFile(Ostrum::String::fromUTF8(chosen[0].getFullPathName().toRawUTF8()));
        // The tables are read again only after a successful import; a failure shows the message
        // and leaves the displayed rows alone.
        if (result.ok)
            view->refreshTables();
        else
            showError(result);
    });
}
