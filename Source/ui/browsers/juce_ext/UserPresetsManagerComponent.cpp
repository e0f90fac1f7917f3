/*
 * Adapts the general program manager to user presets, working on the application's own banks so
 * that selecting a preset here changes what the application plays. Loading first decides whether
 * an unsaved current preset would be lost, asks if so, and then selects by bank and preset name.
 * The selection overrides all forward to the application, and menu results drive its undo history
 * and MIDI learn. After a load, currentProgramChanged lets the owner bring up the matching
 * browser.
 */
#include "Source/ui/browsers/juce_ext/UserPresetsManagerComponent.h"

#include "framework/core/Variant.h"

namespace RigvaleBrowsers
{
namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }
constexpr int32_t globalScope = 1;
} // namespace

UserPresetsManagerComponent::UserPresetsManagerComponent(Ostrum::juce_ext::AudioApplication& processor, const juce::String& rootFolder,
                                                         const juce::String& searchText)
    : ProgramManagerComponent(processor, &processor.getBankAggregator(), rootFolder, "rvup", "Preset", searchText)
{
    setName("UserPresetsManagerComponent");
}

void UserPresetsManagerComponent::loadProgram(int bankIndex, int programIndex)
{
    const juce::String bank = bankName(bankIndex);
    const juce::String preset = programName(bankIndex, programIndex);
    if (preset.isEmpty())
        return;
    const Ostrum::Program* current = currentProgram();
    const int currentBank = aggregator->defaultBankIndex;
    // The order of the tests matters: the bank is indexed only once a current program is known to
    // exist and the row is in its bank.
    const bool isCurrent = current != nullptr && bankIndex == currentBank && programIndex == aggregator->banks[currentBank].currentIndex;

    // Loading the current preset again reloads it, also when it has no file: asking to discard
    // it would delete the very preset the user asked for.
    if (current == nullptr || !current->unsaved || isCurrent)
    {
        loadByName(bank, preset, false);
        return;
    }
    // Names are copied now because the pointer and the indexes may no longer be valid when the
    // question is answered.
    const juce::String discarded = current->name.toJuceString();
    const juce::String discardedBank = bankName(currentBank);
    confirm("Warning", "Current " + kindName + " is not saved and will be discarded, do you wish to continue?",
            [bank, preset, discarded, discardedBank](ProgramManagerComponent& manager) {
                auto& self = static_cast<UserPresetsManagerComponent&>(manager);
                // Remove the preset the question was about, only if it is still the current one.
                const Ostrum::Program* now = self.currentProgram();
                // If the user saved the preset, or moved to another one while the question was
                // open, nothing is removed and the requested preset is not loaded either.
                if (now == nullptr || !now->unsaved || now->name.toJuceString() != discarded
                    || self.bankName(self.aggregator->defaultBankIndex) != discardedBank)
                    return;
                // The removal comes before the load, while the unsaved preset is still the current
                // one; after switching, this call would act on a different program. The load then
                // goes by name, because removing an entry can shift the indexes after it.
                self.aggregator->banks[self.aggregator->defaultBankIndex].removeCurrentProgram();
                self.loadByName(bank, preset, true);
            });
}

void UserPresetsManagerComponent::loadByName(const juce::String& bank, const juce::String& preset, bool discardedCurrent)
{
    // The bank is switched first, as the preset is then selected by name alone and the same name
    // may exist in several banks.
    switchToBank(bank);
    if (discardedCurrent)
    {
        selectProgramByName(preset, true);
        // A preset was removed, so its row must go: the tree is rebuilt and listeners are told the
        // content changed. The ordinary path below removes nothing and only moves the highlight.
        tree.rebuild(-1, -1, -1, -1, -1);
        contentChanged();
        currentProgramChanged();
        return;
    }
    // Whatever program is current after the bank switch is put back to its defaults before the new
    // selection; there may be none, hence the test.
    if (Ostrum::Program* current = currentProgram())
        current->resetToDefaults(true);
    // Forced, because the requested preset may already be the current one and must still be loaded
    // again.
    selectProgramByName(preset, true);
    tree.highlightCurrent();
    currentProgramChanged();
}

// Empties the history after a save under a new name, so undo cannot step back to changes made
// before it.
void UserPresetsManagerComponent::programSavedAs() { application.getUndoHandler().clear(); }

void UserPresetsManagerComponent::addCurrentProgramMenuItems(juce::PopupMenu& menu)
{
    // Both entries stay in the menu and are greyed out when there is nothing to undo or redo.
    menu.addItem(undoId, "Undo", application.getUndoHandler().canUndo());
    menu.addItem(redoId, "Redo", application.getUndoHandler().canRedo());
}

void UserPresetsManagerComponent::addProgramMenuItems(juce::PopupMenu& menu)
{
    menu.addItem(learnNextId, "MIDI Learn - Next " + kindName);
    menu.addItem(learnPreviousId, "MIDI Learn - Previous " + kindName);
    menu.addItem(learnThisId, "MIDI Learn - This " + kindName);
}

void UserPresetsManagerComponent::handleMenuResult(int resultId, int bankIndex, int programIndex)
{
    switch (resultId)
    {
        case undoId: application.getUndoHandler().undo(); break;
        case redoId: application.getUndoHandler().redo(); break;
        // Previous and next are relative to the current preset, so they carry an empty value
        // instead of a bank and preset.
        case learnPreviousId: application.armMidiLearn(globalScope, previousPresetAction, 0.0f, 1.0f, Ostrum::Variant(), false); break;
        case learnNextId: application.armMidiLearn(globalScope, nextPresetAction, 0.0f, 1.0f, Ostrum::Variant(), false); break;
        case learnThisId:
            // A folder row has no preset to learn, so choosing the entry there arms nothing.
            if (programIndex != -1)
            {
                // The learned action stores the bank and preset names, not their indexes, so
                // adding or removing other presets does not change which one it means. Renaming
                // the preset or its bank does not update the names stored here.
                Ostrum::Variant data = Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind);
                data.getObject()->setProperty(text("Bank"), Ostrum::Variant::fromString(text(bankName(bankIndex))));
                data.getObject()->setProperty(text("Preset"), Ostrum::Variant::fromString(text(programName(bankIndex, programIndex))));
                application.armMidiLearn(globalScope, chosenPresetAction, 0.0f, 1.0f, data, false);
            }
            break;
        // Results that match no entry, including the 0 of a dismissed menu, do nothing.
        default: break;
    }
}

void UserPresetsManagerComponent::currentProgramChanged()
{
    // The callback is optional; without it a load still completes, but no browser is brought up.
    if (showBrowserForCurrentProgram)
        showBrowserForCurrentProgram();
}

void UserPresetsManagerComponent::selectBank(int index, bool apply) { application.selectBank(index, apply); }

void UserPresetsManagerComponent::selectBankByName(const juce::String& name, bool apply)
{
    // The application takes framework strings, so names are converted here and in
    // selectProgramByName.
    application.selectBankByName(text(name), apply);
}

void UserPresetsManagerComponent::selectProgram(int index, bool force) { application.selectProgram(index, force); }

void UserPresetsManagerComponent::selectProgramByName(const juce::String& name, bool force)
{
    application.selectProgramByName(text(name), force);
}

} // namespace RigvaleBrowsers
