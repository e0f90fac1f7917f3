#pragma once

#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/MidiSettingsTables.h"
#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The MIDI settings page: a "Global Bindings" tab with the feature and global parameter tables
    and the export and import of the global bindings, and a "Preset Bindings" tab with the
    current preset's table. It does no periodic work: its callers and its tables reload it. */
class MidiSettingsComponent : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    /** selectedTabSlot: the editor state value that keeps the tab from one opening of the window
        to the next (read here, written by the destructor). */
    MidiSettingsComponent(Ostrum::juce_ext::AudioApplication& processor, juce::var& selectedTabSlot);
    ~MidiSettingsComponent() override;

    /** 0 the global tab, 1 the preset tab; another value changes nothing but is kept. */
    void selectTab(int tab);
    int getSelectedTab() const noexcept { return selectedTab; }

    /** Reloads the three tables from the handler. */
    void refreshTables();

    void exportGlobalBindings();
    void importGlobalBindings();

    void parentHierarchyChanged() override;
    void paint(juce::Graphics& g) override;
    void layoutComponents() override;

    /** The accent of the selected tab button: lilac at half alpha. */
    static const juce::Colour tabAccent;

private:
    /** The chooser's start folder: the folder of the global bindings file. */
    static juce::File bindingsFolder();
    /** A chooser of ".rvmb" files in that folder. */
    static DesktopServices::FileChooserRequest bindingsChooser(const juce::String& title, int flags);
    static void showError(const Ostrum::Result& result);

    juce::var& tabSlot;
    Ostrum::juce_ext::AudioApplication& processor;
    juce::TextButton globalTabButton{ "Global Bindings" };
    juce::TextButton presetTabButton{ "Preset Bindings" };
    juce::TextButton exportButton{ "Export" };
    juce::TextButton importButton{ "Import" };
    MidiSettingsTableListBox globalTable;
    MidiSettingsTableListBox presetTable;
    MidiSettingsSpecialBindingsTableListBox specialTable;
    juce::Label hintLabel;
    int selectedTab = 0;
};
