// The program manager's operations that change the set of folders and programs: create a folder,
// add a program under a name, delete, rename and move, with their name dialogs and confirmations.
// Each keeps the folder or file on disk, the banks in memory and the tree in step.

#include "Source/ui/browsers/juce_ext/NameOrder.h"
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include "framework/core/File.h"

namespace RigvaleBrowsers
{
namespace
{
// Bridges the two string types: the tree and dialogs use the toolkit's strings, the banks and
// programs the framework's.
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }
} // namespace

/** What a name dialog shows. */
struct ProgramManagerComponent::NameDialog
{
    juce::String title;
    juce::String message;
    juce::String field;
    juce::String initialText;
    juce::StringArray bankChoices; // none: no combo box
    int chosenBank = -1;
};

// The loop is needed because one rule can undo another: cutting the dot from "Rock ." can leave
// "Rock " with a trailing space, which the next round trims. The result may be empty, for instance
// for "...", so callers test for that.
juce::String ProgramManagerComponent::legalName(const juce::String& name)
{
    // The toolkit's legal-name rule (characters removed, at most 128 characters), then the
    // framework's (control characters, no leading dots, so no "." or ".."), dots cut from the
    // end, until nothing changes.
    juce::String legal = name;
    for (juce::String previous; legal != previous;)
    {
        previous = legal;
        legal = juce::File::createLegalFileName(legal.trim());
        legal = Ostrum::legaliseFileName(text(legal)).toJuceString();
        while (legal.endsWithChar('.'))
            legal = legal.dropLastCharacters(1);
    }
    return legal;
}

// Matches the exact name, letter case included, and gives -1 when there is none. Operations that
// wait for a dialog keep a name and look it up again here, because an index can point to another
// bank by the time the user answers.
int ProgramManagerComponent::findBank(const juce::String& name) const
{
    for (int b = 0; b < aggregator->banks.getCount(); ++b)
        if (aggregator->banks[b].name.toJuceString() == name)
            return b;
    return -1;
}

// Accepts a bank index of -1, so that findProgram(findBank(bank), name) needs no check in between.
// The first exact match wins.
int ProgramManagerComponent::findProgram(int bankIndex, const juce::String& name) const
{
    if (bankIndex < 0 || bankIndex >= aggregator->banks.getCount())
        return -1;
    const Ostrum::ProgramBank& bank = aggregator->banks[bankIndex];
    for (int p = 0; p < bank.getProgramCount(); ++p)
        if (bank.getProgram(p)->name.toJuceString() == name)
            return p;
    return -1;
}

// An index out of range gives an empty name, which covers a defaultBankIndex of -1 when there is
// no current folder.
juce::String ProgramManagerComponent::bankName(int bankIndex) const
{
    return bankIndex >= 0 && bankIndex < aggregator->banks.getCount() ? aggregator->banks[bankIndex].name.toJuceString() : juce::String();
}

// An empty result stands for "no such program", and moveProgram relies on that to reject bad
// indices.
juce::String ProgramManagerComponent::programName(int bankIndex, int programIndex) const
{
    if (bankIndex < 0 || bankIndex >= aggregator->banks.getCount())
        return {};
    const Ostrum::Program* program = aggregator->banks[bankIndex].getProgram(programIndex);
    return program != nullptr ? program->name.toJuceString() : juce::String();
}

// Unlike the lookups above, this does not check the bank index, so callers must have a valid one.
bool ProgramManagerComponent::isNameUsed(int bankIndex, const juce::String& name) const
{
    // Ignoring letter case, as the bank's own replacement does.
    return aggregator->banks[bankIndex].indexOfProgram(text(name)) != -1;
}

// ---- dialogs ----------------------------------------------------------------------------------------

void ProgramManagerComponent::openNameDialog(const NameDialog& dialog,
                                             std::function<void(ProgramManagerComponent&, const juce::String&, int)> onOk)
{
    // Only one name dialog stays open: an earlier one is ended with 0, the same result as its
    // Cancel button.
    if (nameDialog != nullptr)
        nameDialog->exitModalState(0);
    auto window =
        std::make_unique<juce::AlertWindow>(dialog.title, dialog.message, juce::MessageBoxIconType::NoIcon, getTopLevelComponent());
    window->addTextEditor(dialog.field, dialog.initialText);
    if (!dialog.bankChoices.isEmpty())
    {
        // The combo box works in rows of bankChoices, not in bank indices, so onOk receives a row
        // and the caller has to map it back to a bank.
        window->addComboBox("BankIndex", dialog.bankChoices);
        window->getComboBoxComponent("BankIndex")->setSelectedItemIndex(dialog.chosenBank, juce::dontSendNotification);
    }
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    nameDialog = window.get();
    // Fetched before the window is moved into showDialog, since the unique_ptr is empty
    // afterwards. The weak pointer turns null if the window is already gone when the focus is set.
    juce::Component::SafePointer<juce::TextEditor> field(window->getTextEditor(dialog.field));

    // The answer of a dialog that a newer one replaced is dropped, as is every answer that comes
    // after the manager is gone.
    const int generation = ++dialogGeneration;
    juce::Component::SafePointer<ProgramManagerComponent> self(this);
    // Copied because the callback outlives this call, while the dialog description may be a
    // temporary, as in renameFolder.
    const juce::String fieldName = dialog.field;
    DesktopServices::get().showDialog(std::move(window), [self, generation, fieldName, onOk](int result, juce::AlertWindow& answered) {
        // If the first dialog took generation 3 and a second one raised the counter to 4, a late
        // answer from the first finds 4 instead of 3 and stops here.
        if (self == nullptr || self->dialogGeneration != generation || result != 1)
            return;
        const juce::ComboBox* banks = answered.getComboBoxComponent("BankIndex");
        // The typed text is made legal here, so each onOk gets a name fit for a file, though
        // possibly an empty one. Without a combo box the row is -1.
        onOk(*self, legalName(answered.getTextEditorContents(fieldName)), banks != nullptr ? banks->getSelectedItemIndex() : -1);
    });
    if (field != nullptr)
        field->grabKeyboardFocus();
}

// Returns before the user answers. The manager is handed to onOk as an argument, so callers
// capture names only and never a pointer that could outlive the manager. Any result other than 1
// does nothing.
void ProgramManagerComponent::confirm(const juce::String& title, const juce::String& message,
                                      std::function<void(ProgramManagerComponent&)> onOk)
{
    juce::Component::SafePointer<ProgramManagerComponent> self(this);
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withIconType(juce::MessageBoxIconType::NoIcon)
                                              .withTitle(title)
                                              .withMessage(message)
                                              .withButton("OK")
                                              .withButton("Cancel")
                                              .withAssociatedComponent(getTopLevelComponent()),
                                          [self, onOk](int result) {
                                              if (result == 1 && self != nullptr)
                                                  onOk(*self);
                                          });
}

// ---- folders --------------------------------------------------------------------------------------------

void ProgramManagerComponent::createFolder(const juce::String& name, bool ask)
{
    // Without a question the given name is used directly. With one, the dialog suggests the first
    // free name on disk instead: "New Folder", then "New Folder (2)" if that is taken.
    if (!ask)
    {
        createFolderNamed(name);
        return;
    }
    NameDialog dialog{ "Create New Folder",
                       "Enter the new folder name:",
                       "BankName",
                       juce::File(rootFolder).getNonexistentChildFile("New Folder", {}, true).getFileName(),
                       {},
                       -1 };
    openNameDialog(dialog, [](ProgramManagerComponent& manager, const juce::String& typed, int) { manager.createFolderNamed(typed); });
}

bool ProgramManagerComponent::createFolderNamed(const juce::String& requested)
{
    // Needed for the path without a dialog. A name that came through the dialog is already legal
    // and passes unchanged.
    const juce::String name = legalName(requested);
    if (name.isEmpty())
    {
        showError("Folder name cannot be empty");
        return false;
    }
    if (aggregator->indexOfBank(text(name)) != -1)
    {
        showError("A folder named '" + name + "' already exists, please remove it and try again or choose another name.");
        return false;
    }
    const juce::File root(rootFolder);
    const juce::File folder = fileIn(root, name);
    // Creating a directory that already exists succeeds, so a folder that is on disk but not among
    // the banks is taken over rather than refused. Memory is touched only after both calls
    // succeed.
    juce::Result created = root.createDirectory();
    if (created.wasOk())
        created = folder.createDirectory();
    if (created.failed())
    {
        showError(created.getErrorMessage());
        return false;
    }

    // There may be no current bank (-1), hence the range check. The new bank takes the descriptor
    // of the current bank, or the aggregator's own when there is none.
    const int current = aggregator->defaultBankIndex;
    const bool hasCurrentBank = current >= 0 && current < aggregator->banks.getCount();
    const Ostrum::ApplicationDescriptor* descriptor = hasCurrentBank ? aggregator->banks[current].descriptor : aggregator->descriptor;
    // With a current program, the new bank starts with a copy of it under the reserved default
    // name, so the sound in use carries over. Otherwise the bank is built from the descriptor
    // alone.
    if (const Ostrum::Program* program = currentProgram())
        aggregator->setBank(Ostrum::ProgramBank(text(name), Ostrum::Program::copyAs(*program, text(reservedDefaultName())), descriptor),
                            false);
    else
        aggregator->setBank(Ostrum::ProgramBank(text(name), descriptor), false);

    // The index is looked up after the insertion rather than assumed to be the last one.
    const int made = findBank(name);
    tree.rebuild(made, -1, made, -1, -1);
    contentChanged();
    return true;
}

// Asks once, and a second time if the folder's current program is unsaved. Each answer arrives
// later, so the folder is found again by name every time, and nothing happens if it has gone
// meanwhile.
void ProgramManagerComponent::deleteFolder(int bankIndex)
{
    if (bankIndex < 0 || bankIndex >= aggregator->banks.getCount())
        return;
    if (aggregator->banks[bankIndex].readOnly)
    {
        showError("Bank is read-only");
        return;
    }
    const juce::String name = bankName(bankIndex);
    confirm("Delete Folder", "Are you sure you want to delete '" + name + "'?", [name](ProgramManagerComponent& manager) {
        const int b = manager.findBank(name);
        if (b == -1)
            return;
        const Ostrum::ProgramBank& bank = manager.aggregator->banks[b];
        if (const Ostrum::Program* current = bank.getProgram(bank.currentIndex); current != nullptr && current->unsaved)
            manager.confirm("Warning", "Current " + manager.kindName + " is not saved and will be discarded, do you wish to continue?",
                            [name](ProgramManagerComponent& m) { m.deleteFolderConfirmed(name); });
        else
            manager.deleteFolderConfirmed(name);
    });
}

void ProgramManagerComponent::deleteFolderConfirmed(const juce::String& name)
{
    const int b = findBank(name);
    if (b == -1)
        return;
    const juce::File folder = getProgramFile(b, -1);
    // The folder must lie below the root folder, because the deletion is recursive: an empty path
    // or the root itself is refused. A folder that no longer exists on disk counts as deleted, so
    // its bank can still be removed from memory.
    if (folder == juce::File() || !folder.isAChildOf(juce::File(rootFolder)) || (folder.exists() && !folder.deleteRecursively()))
    {
        showError("Error deleting the folder.\nPlease check your user permissions for the folder:\n" + folder.getFullPathName());
        return;
    }
    if (b == aggregator->defaultBankIndex)
    {
        // The neighbour only when there is one: a single folder leaves no current folder.
        const int neighbour = b == 0 ? 1 : b - 1;
        if (neighbour < aggregator->banks.getCount())
            selectBank(neighbour, true);
        else
            aggregator->defaultBankIndex = -1;
    }
    aggregator->banks.remove(b);
    // Removing a bank shifts the later ones down by one. After deleting bank 0 with 1 selected,
    // the current index becomes 0; with bank 3 current and bank 1 deleted, it becomes 2.
    if (b < aggregator->defaultBankIndex)
        --aggregator->defaultBankIndex;
    afterRemoval();
}

void ProgramManagerComponent::afterRemoval()
{
    const int current = aggregator->defaultBankIndex;
    // Asked before the rebuild, which deletes the rows that know the open state. The lookup goes
    // by name because the rows still carry the indices from before the removal, while current is
    // already the new one.
    const int openState = tree.isFolderOpen(bankName(current));
    tree.rebuild(current, -1, -1, -1, openState);
    contentChanged();
    currentProgramChanged();
}

// Gives false, with the source untouched, when either path is empty or the target is in use.
bool ProgramManagerComponent::moveFolder(const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File())
        return false;
    // Onto nothing or onto an empty folder only: the toolkit's move would delete a file there.
    if (to.exists() && !(to.isDirectory() && to.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*") == 0))
        return false;
    // Only an empty directory gets this far, and it is removed so that the move finds the target
    // name free.
    if (to.isDirectory() && !to.deleteFile())
        return false;
    return from.moveFileTo(to);
}

void ProgramManagerComponent::renameFolder(int bankIndex)
{
    if (bankIndex < 0 || bankIndex >= aggregator->banks.getCount())
        return;
    const juce::String name = bankName(bankIndex);
    // Read now and carried through the dialog to the rebuild after the rename, so the folder stays
    // open or closed as it was.
    const int openState = tree.isFolderOpen(bankIndex);
    openNameDialog({ "Rename Folder", "Enter the new folder name:", "BankName", name, {}, -1 },
                   [name, openState](ProgramManagerComponent& manager, const juce::String& typed, int) {
                       manager.renameFolderTo(name, typed, openState);
                   });
}

void ProgramManagerComponent::renameFolderTo(const juce::String& oldName, const juce::String& newName, int openState)
{
    const int b = findBank(oldName);
    // A name that differs only in letter case counts as the same: "rock" for "Rock" changes
    // nothing and shows no error.
    if (b == -1 || newName.equalsIgnoreCase(oldName))
        return;
    if (newName.isEmpty())
    {
        showError("Folder name cannot be empty");
        return;
    }
    if (aggregator->indexOfBank(text(newName)) != -1)
    {
        showError("A folder named '" + newName + "' already exists.\nPlease remove it and try again or choose another name.");
        return;
    }
    Ostrum::ProgramBank& bank = aggregator->banks[b];
    if (bank.readOnly)
    {
        showError("Bank is read-only");
        return;
    }
    // Both paths are worked out while the bank still has its old name. The source directory is
    // created if needed, since a bank in memory may have no folder on disk yet and the move needs
    // something to move.
    const juce::File from = getProgramFile(b, -1);
    const juce::File to = fileIn(juce::File(rootFolder), newName);
    if (from != juce::File())
        from.createDirectory();
    if (!moveFolder(from, to))
    {
        showError("Error renaming folder");
        return;
    }

    // Memory follows only after the move on disk has succeeded. A first pass gives every program
    // the new bank name and version, and the second writes the files, whose paths now lead into
    // the renamed folder.
    bank.name = text(newName);
    for (int p = 0; p < bank.getProgramCount(); ++p)
    {
        Ostrum::Program& program = *bank.getProgram(p);
        program.bank = bank.name;
        program.version = bank.version;
    }
    for (int p = 0; p < bank.getProgramCount(); ++p)
    {
        const Ostrum::Program& program = *bank.getProgram(p);
        // The program with the reserved default name exists in memory only and gets no file.
        if (program.name.toJuceString() == reservedDefaultName())
            continue;
        // The current program may hold edits the user has not saved, so its stored values are
        // written instead and the edits stay in memory.
        const bool isCurrent = b == aggregator->defaultBankIndex && p == bank.currentIndex;
        // A failed write is reported and the loop goes on, because the folder has already been
        // moved and the other files still need their new bank name.
        if (writeStoredCopy(program, isCurrent, newName, bank.version, getProgramFile(b, p)).isNotEmpty())
            showError(saveFailureMessage(to));
    }
    tree.rebuild(b, -1, b, -1, openState);
    contentChanged();
}

// ---- programs ----------------------------------------------------------------------------------------------

juce::String ProgramManagerComponent::writeStoredCopy(const Ostrum::Program& program, bool isCurrent, const juce::String& bank,
                                                      int32_t version, const juce::File& file)
{
    // Works on a copy, so neither the reset nor the preparation for writing reaches the program in
    // memory. The result is empty on success and an error text otherwise.
    Ostrum::Program copy(program);
    if (isCurrent)
        copy.resetToDefaults(false);
    copy.bank = text(bank);
    copy.version = version;
    prepareProgramForWrite(copy);
    return writeProgram(copy, file);
}

// Gives true only when the program was saved during this call. With ask set it returns false at
// once, and the save happens later in the dialog's callback, so false does not always mean a
// failure.
bool ProgramManagerComponent::addProgram(const Ostrum::Program& program, int bankIndex, const juce::String& name, bool ask, bool select,
                                         bool makeCurrent)
{
    if (bankIndex < 0 || bankIndex >= aggregator->banks.getCount() || bankName(bankIndex) == reservedDefaultName())
    {
        showError("No folder selected");
        return false;
    }
    const juce::File folder = getProgramFile(bankIndex, -1);
    if (folder == juce::File())
    {
        showError(saveFailureMessage(juce::File(rootFolder)));
        return false;
    }
    folder.createDirectory();

    if (!ask)
    {
        const juce::String legal = legalName(name);
        const juce::String bank = bankName(bankIndex);
        const bool saved = saveProgramAs(program, legal, bankIndex, bank, folder, makeCurrent);
        // The indices are looked up again by name, because the save adds a program and may also
        // remove the unsaved current one.
        if (saved && select)
            loadProgram(findBank(bank), findProgram(findBank(bank), legal));
        return saved;
    }

    NameDialog dialog{ "Add New " + kindName,
                       "Enter the new " + kindName + " name:",
                       "ProgramName",
                       folder.getNonexistentChildFile(legalName(name), "." + fileExtension, true).getFileNameWithoutExtension(),
                       {},
                       -1 };
    for (int b : listBankIndices(-1))
    {
        // chosenBank is the row the bank is about to get. If the list gives banks 2, 0, 3 and
        // bankIndex is 0, the size is 1 at that moment, so row 1 is preselected.
        if (b == bankIndex)
            dialog.chosenBank = dialog.bankChoices.size();
        dialog.bankChoices.add(bankName(b));
    }
    // The caller's program may be gone when the user answers, so the dialog keeps its own copy. It
    // is shared because a std::function must be copyable.
    auto copy = std::make_shared<const Ostrum::Program>(program);
    const juce::StringArray choices = dialog.bankChoices;
    openNameDialog(dialog, [copy, choices, select, makeCurrent](ProgramManagerComponent& manager, const juce::String& typed, int row) {
        // The row is mapped back through the same list the dialog showed, then looked up by name,
        // since banks may have changed while it was open. Row -1 gives an empty string.
        const juce::String bank = choices[row];
        const int target = manager.findBank(bank);
        if (target == -1)
        {
            manager.showError("No folder selected");
            return;
        }
        const juce::File targetFolder = manager.getProgramFile(target, -1);
        targetFolder.createDirectory();
        if (manager.saveProgramAs(*copy, typed, target, bank, targetFolder, makeCurrent) && select)
            manager.loadProgram(manager.findBank(bank), manager.findProgram(manager.findBank(bank), typed));
    });
    return false;
}

// Follows the same pattern as deleteFolder: names are captured instead of indices, and an unsaved
// program brings a second question.
void ProgramManagerComponent::deleteProgram(int bankIndex, int programIndex)
{
    const Ostrum::Program* program =
        bankIndex >= 0 && bankIndex < aggregator->banks.getCount() ? aggregator->banks[bankIndex].getProgram(programIndex) : nullptr;
    if (program == nullptr)
        return;
    if (program->readOnly)
    {
        showError(kindName + " is read-only");
        return;
    }
    const juce::String bank = bankName(bankIndex);
    const juce::String name = programName(bankIndex, programIndex);
    confirm("Delete " + kindName, "Are you sure you want to delete '" + name + "'?", [bank, name](ProgramManagerComponent& manager) {
        const int b = manager.findBank(bank);
        const int p = manager.findProgram(b, name);
        if (p == -1)
            return;
        if (manager.aggregator->banks[b].getProgram(p)->unsaved)
            manager.confirm("Warning", "Current " + manager.kindName + " is not saved and will be discarded, do you wish to continue?",
                            [bank, name](ProgramManagerComponent& m) { m.deleteProgramConfirmed(bank, name); });
        else
            manager.deleteProgramConfirmed(bank, name);
    });
}

void ProgramManagerComponent::deleteProgramConfirmed(const juce::String& bank, const juce::String& name)
{
    const int b = findBank(bank);
    const int p = findProgram(b, name);
    if (p == -1)
        return;
    const juce::File file = getProgramFile(b, p);
    // A program without a file on disk can still be removed, but a file that cannot be deleted
    // stops everything before memory changes.
    if (file == juce::File() || (file.exists() && !file.deleteFile()))
    {
        showError("Error deleting the " + kindName + ".\nPlease check your user permissions for the folder:\n"
                  + (file != juce::File() ? file.getParentDirectory() : juce::File(rootFolder)).getFullPathName());
        return;
    }
    Ostrum::ProgramBank& holder = aggregator->banks[b];
    if (b == aggregator->defaultBankIndex && p == holder.currentIndex)
    {
        // The neighbour only when there is one: the last program leaves its bank without one.
        const int neighbour = p == 0 ? 1 : p - 1;
        if (neighbour < holder.getProgramCount())
            selectProgram(neighbour, false);
    }
    holder.removeProgram(p);
    // Covers the last program: with one program and index 0 the count drops to 0, so an index
    // still at 0 becomes -1, meaning no current program.
    if (holder.currentIndex >= holder.getProgramCount())
        holder.currentIndex = -1;
    afterRemoval();
}

void ProgramManagerComponent::renameProgram(int bankIndex, int programIndex)
{
    const juce::String bank = bankName(bankIndex);
    const juce::String name = programName(bankIndex, programIndex);
    // Turns away folder rows and bad indices, whose name is empty, before a dialog opens.
    if (findProgram(bankIndex, name) == -1)
        return;
    openNameDialog(
        { "Rename " + kindName, "Enter the new " + kindName + " name:", "ProgramName", name, {}, -1 },
        [bank, name](ProgramManagerComponent& manager, const juce::String& typed, int) { manager.renameProgramTo(bank, name, typed); });
}

void ProgramManagerComponent::renameProgramTo(const juce::String& bank, const juce::String& oldName, const juce::String& newName)
{
    const int b = findBank(bank);
    const int p = findProgram(b, oldName);
    if (p == -1 || newName.equalsIgnoreCase(oldName))
        return;
    if (newName.isEmpty())
    {
        showError(kindName + " name cannot be empty");
        return;
    }
    // The old name in another letter case has already returned above, so a hit here is a different
    // program.
    if (isNameUsed(b, newName))
    {
        showError("A " + kindName + " named '" + newName + "' already exists.\nPlease remove it and try again or choose another name.");
        return;
    }
    Ostrum::ProgramBank& holder = aggregator->banks[b];
    Ostrum::Program& program = *holder.getProgram(p);
    if (program.readOnly)
    {
        showError(kindName + " is read-only");
        return;
    }
    const juce::File folder = getProgramFile(b, -1);
    // Taken while the program still has its old name, because this file is deleted at the end.
    const juce::File oldFile = getProgramFile(b, p);
    if (folder != juce::File())
        folder.createDirectory();

    // The new name goes to a copy first. If the write fails, the program in memory and its old
    // file are unchanged. If the folder path is empty, fileIn gives an empty file and the write
    // reports an error.
    Ostrum::Program renamed(program);
    renamed.setName(text(newName));
    const bool isCurrent = b == aggregator->defaultBankIndex && p == holder.currentIndex;
    if (writeStoredCopy(renamed, isCurrent, bank, pluginVersion(), fileIn(folder, newName + "." + fileExtension)).isNotEmpty())
    {
        showError("Error while renaming the " + kindName + ".\nPlease check your user permissions for the folder:\n"
                  + folder.getFullPathName());
        return;
    }
    // Only now, with the new file in place, do memory and the old file change.
    program.setName(text(newName));
    if (oldFile != juce::File())
        oldFile.deleteFile();
    tree.rebuild(b, p, b, p, -1);
    contentChanged();
}

void ProgramManagerComponent::moveProgram(int bankIndex, int programIndex, int targetBankIndex)
{
    const juce::String name = programName(bankIndex, programIndex);
    const juce::String target = bankName(targetBankIndex);
    // Empty names stand for indices out of range, so past this line both banks and the program
    // exist.
    if (name.isEmpty() || target.isEmpty() || targetBankIndex == bankIndex || target == reservedDefaultName())
        return;
    if (isNameUsed(targetBankIndex, name))
    {
        showError("A " + kindName + " named '" + name + "' already exists in the destination folder.\nPlease rename it and try again.");
        return;
    }
    Ostrum::ProgramBank& source = aggregator->banks[bankIndex];
    Ostrum::Program& program = *source.getProgram(programIndex);
    if (program.readOnly)
    {
        showError(kindName + " is read-only");
        return;
    }

    // Read before the selection changes and set again on the moved program. Its new file holds
    // only the stored values, so its edits still have to count as unsaved changes.
    const bool wasModified = program.modified;
    const bool isCurrent = bankIndex == aggregator->defaultBankIndex && programIndex == source.currentIndex;
    const juce::File targetFolder = getProgramFile(targetBankIndex, -1);
    const juce::File oldFile = getProgramFile(bankIndex, programIndex);
    if (targetFolder != juce::File())
        targetFolder.createDirectory();
    if (writeStoredCopy(program, isCurrent, target, pluginVersion(), fileIn(targetFolder, name + "." + fileExtension)).isNotEmpty())
    {
        showError("Error while moving the " + kindName + ".\nPlease check your user permissions for the folder:\n"
                  + targetFolder.getFullPathName());
        return;
    }

    // The program joins the target before it leaves the source, and a current program is selected
    // in its new bank first, so the removal below does not take away the program in use.
    aggregator->banks[targetBankIndex].addProgram(program, false);
    if (isCurrent)
    {
        switchToBank(target);
        selectProgramByName(name, true);
        if (Ostrum::Program* moved = currentProgram(); moved != nullptr && wasModified)
            moved->modified = true;
    }
    // Indices are looked up again by name after the switch. The old file goes last, when the new
    // one has been written and the target bank holds the program.
    const int from = findBank(source.name.toJuceString());
    aggregator->banks[from].removeProgram(findProgram(from, name));
    if (oldFile != juce::File())
        oldFile.deleteFile();
    const int t = findBank(target);
    const int moved = findProgram(t, name);
    tree.rebuild(t, moved, t, moved, -1);
    contentChanged();
}

} // namespace RigvaleBrowsers
