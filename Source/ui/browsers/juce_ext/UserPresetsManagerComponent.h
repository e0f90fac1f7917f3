#pragma once

#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"

#include <functional>

namespace RigvaleBrowsers
{

/** The "User Presets" page of the sidebar: the program manager over the processor's own banks
    (the user presets), which routes every change of the current folder or preset to the
    processor, so that a preset chosen in the tree is applied as a preset load from anywhere else
    is. It adds Undo and Redo to the current preset's menu and three MIDI learn entries (next,
    previous and this preset) to every preset's menu. It keeps no state of its own. */
class UserPresetsManagerComponent : public ProgramManagerComponent
{
public:
    /** The ids of the entries it adds to the menus. */
    enum MenuId
    {
        undoId = 1,
        redoId = 2,
        learnPreviousId = 3,
        learnNextId = 4,
        learnThisId = 5
    };

    /** The global MIDI actions the learn entries bind. */
    static constexpr int nextPresetAction = 0x10000;
    static constexpr int previousPresetAction = 0x10001;
    static constexpr int chosenPresetAction = 0x10002;

    /** rootFolder is the user presets folder; searchText the sidebar's last search text. */
    UserPresetsManagerComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& rootFolder,
                                const juce::String& searchText);

    /** Installed by the editor: shows the browser that fits the current program. */
    std::function<void()> showBrowserForCurrentProgram;

    void loadProgram(int bankIndex, int programIndex) override;
    void programSavedAs() override;
    void addCurrentProgramMenuItems(juce::PopupMenu& menu) override;
    void addProgramMenuItems(juce::PopupMenu& menu) override;
    void handleMenuResult(int resultId, int bankIndex, int programIndex) override;
    void currentProgramChanged() override;
    void selectBank(int index, bool apply) override;
    void selectBankByName(const juce::String& name, bool apply) override;
    void selectProgram(int index, bool force) override;
    void selectProgramByName(const juce::String& name, bool force) override;

private:
    /** The preset of (bank, program) is loaded by name: the current one, which has no file, was
        removed first when it was given up. */
    void loadByName(const juce::String& bank, const juce::String& program, bool discardedCurrent);
};

} // namespace RigvaleBrowsers
