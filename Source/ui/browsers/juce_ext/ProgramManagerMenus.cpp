// The program manager's context menu: one menu whose entries depend on where it was opened (the
// background, a folder, a program, or the current program through the options button), and what
// each choice does. The subclasses add their entries through the menu hooks.

#include "Source/ui/browsers/juce_ext/NameOrder.h"
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"

namespace RigvaleBrowsers
{
namespace
{
// The wording is picked at compile time: macOS names its Finder, and every other platform gets the
// Explorer text.
juce::String revealMenuText()
{
#if JUCE_MAC
    return "Show in Finder";
#else
    return "Show in Explorer";
#endif
}
} // namespace

// The function-local static is created on first use and shared by every manager in the process, so
// settings copied in one can be pasted in another. It hands out a reference to the owning pointer
// itself, so a caller can replace the contents. It is null until the first copy, which is why
// Paste Settings starts out disabled.
std::unique_ptr<Ostrum::Program>& ProgramManagerComponent::programClipboard()
{
    static std::unique_ptr<Ostrum::Program> clipboard;
    return clipboard;
}

void ProgramManagerComponent::addCloseAllFolders(juce::PopupMenu& menu)
{
    // PopupMenu drops a separator that would come first or follow another one, so sections can add
    // theirs freely even when a hook or a switched-off option left nothing in between.
    menu.addSeparator();
    menu.addItem(closeAllFoldersId, "Close All Folders", tree.isAnyFolderOpen());
}

// The two indices select the kind of menu: -1 and -1 for the background, a bank with program -1
// for its folder, both given for a program. For a program they must be valid, since the bank and
// the program are used without a check. Plain entries come back as ids to handlePopupMenuResult,
// while submenu entries carry their own action.
juce::PopupMenu ProgramManagerComponent::buildPopupMenu(int bankIndex, int programIndex, bool information)
{
    juce::PopupMenu menu;
    const Ostrum::Program* current = currentProgram();
    // The heading lines are disabled items, there only to be read. They are left out when no
    // program is current, and for one with the reserved name or not yet saved.
    if (information && current != nullptr && current->name.toJuceString() != reservedDefaultName() && !current->unsaved)
    {
        menu.addItem(juce::PopupMenu::Item("Current " + kindName + " Info").setEnabled(false));
        menu.addItem(juce::PopupMenu::Item("Folder: " + bankName(aggregator->defaultBankIndex)).setEnabled(false));
        menu.addItem(juce::PopupMenu::Item(kindName + ": " + current->name.toJuceString()).setEnabled(false));
        menu.addSeparator();
    }

    const juce::File file = getProgramFile(bankIndex, programIndex);
    if (bankIndex == -1 && programIndex == -1)
    {
        if (canCreateFolders)
            menu.addItem(newFolderId, "New Folder");
        menu.addItem(revealId, revealMenuText(), file.exists());
        menu.addSeparator();
        addBackgroundMenuItems(menu);
    }
    else if (programIndex == -1)
    {
        if (tracksCurrentProgram && canSaveToFolder)
            menu.addItem(saveToFolderId, "Save To Folder");
        menu.addSeparator();
        menu.addItem(renameId, "Rename");
        menu.addItem(deleteId, "Delete");
        menu.addItem(revealId, revealMenuText(), file.exists());
        menu.addSeparator();
        addFolderMenuItems(menu);
    }
    else
    {
        const Ostrum::Program* program = aggregator->banks[bankIndex].getProgram(programIndex);
        // A program with the reserved name or one not yet saved keeps its entries, but Rename,
        // Move, Duplicate and Delete are greyed out.
        const bool editable = program->name.toJuceString() != reservedDefaultName() && !program->unsaved;
        menu.addItem(renameId, "Rename", editable);

        juce::PopupMenu destinations;
        // The menu outlives this call, so its actions hold a SafePointer, which turns null if the
        // manager is deleted meanwhile. They also hold names instead of indices, because indices
        // may shift before the choice is made.
        juce::Component::SafePointer<ProgramManagerComponent> self(this);
        const juce::String from = bankName(bankIndex);
        const juce::String name = program->name.toJuceString();
        for (int b : listBankIndices(bankIndex))
            destinations.addItem(bankName(b), [self, from, name, to = bankName(b)] {
                if (self != nullptr)
                    if (const int source = self->findBank(from); source != -1)
                        self->moveProgram(source, self->findProgram(source, name), self->findBank(to));
            });
        menu.addSubMenu("Move " + kindName + " To...", destinations, editable);
        menu.addItem(duplicateId, "Duplicate", editable);
        menu.addItem(deleteId, "Delete", editable);
        menu.addItem(revealId, revealMenuText(), file.exists());
        // Only the row of the current program gets the Save and Revert section. With
        // defaultBankIndex 2 and currentIndex 5 in that bank, that is bank 2, program 5; program 5
        // of another bank does not qualify.
        const int b = aggregator->defaultBankIndex;
        if (tracksCurrentProgram && bankIndex == b && programIndex == aggregator->banks[b].currentIndex)
            addCurrentProgramSection(menu, bankIndex, programIndex);
        menu.addSeparator();
        addProgramMenuItems(menu);
    }
    addCloseAllFolders(menu);
    return menu;
}

// The indices must be those of the current program, as buildPopupMenu checks before calling. The
// entries' enabled states come from that program as it is when the menu is built.
void ProgramManagerComponent::addCurrentProgramSection(juce::PopupMenu& menu, int bankIndex, int programIndex)
{
    const Ostrum::Program& program = *aggregator->banks[bankIndex].getProgram(programIndex);
    menu.addSeparator();
    // A read-only program can't be saved even when modified. An unsaved one can be saved without
    // any modification.
    if (canSave)
        menu.addItem(saveId, "Save", !program.readOnly && (program.modified || program.unsaved));
    if (canSaveToFolder)
    {
        juce::PopupMenu folders;
        juce::Component::SafePointer<ProgramManagerComponent> self(this);
        for (int b : listBankIndices(-1))
            folders.addItem(bankName(b), [self, to = bankName(b)] {
                if (self == nullptr)
                    return;
                // The program is fetched when the entry is chosen, so what gets stored is the
                // program that is current then, not the one from when the menu was built.
                if (const Ostrum::Program* current = self->currentProgram())
                    self->addProgram(*current, self->findBank(to), current->name.toJuceString(), true, false, true);
            });
        menu.addSubMenu("Save To Folder...", folders);
    }
    menu.addSeparator();
    if (canRevert)
        menu.addItem(revertId, "Revert", program.modified);
    if (canCopySettings)
    {
        menu.addItem(copySettingsId, "Copy Settings");
        menu.addItem(pasteSettingsId, "Paste Settings", programClipboard() != nullptr);
    }
    menu.addSeparator();
    addCurrentProgramMenuItems(menu);
}

// Returns at once; the choice arrives later in the callback. The names are recorded now, while the
// indices still match them, so that handlePopupMenuResult can find the target again.
void ProgramManagerComponent::showPopupMenu(int bankIndex, int programIndex, bool information)
{
    const MenuTarget target{ bankIndex, programIndex, bankName(bankIndex), programName(bankIndex, programIndex) };
    // Without a resize helper the scale is 1. The height is cut to whole pixels: a scale of 1.25
    // gives 27.5, so 27.
    const double scale = resizeHelper != nullptr ? resizeHelper->getScale() : 1.0;
    juce::Component::SafePointer<ProgramManagerComponent> self(this);
    buildPopupMenu(bankIndex, programIndex, information)
        .showMenuAsync(juce::PopupMenu::Options().withStandardItemHeight(static_cast<int>(22.0 * scale)), [self, target](int result) {
            if (self != nullptr)
                self->handlePopupMenuResult(result, target);
        });
}

void ProgramManagerComponent::handlePopupMenuResult(int resultId, const MenuTarget& target)
{
    // The banks may have changed while the menu was open: the target is found again by name.
    const int b = target.bank == -1 ? -1 : findBank(target.bankName);
    const int p = target.program == -1 || b == -1 ? -1 : findProgram(b, target.programName);
    // The background has nothing to look up and always counts as found. A folder needs its bank, a
    // program both its bank and itself.
    const bool found = (target.bank == -1 || b != -1) && (target.program == -1 || p != -1);
    Ostrum::Program* current = currentProgram();
    const int currentBank = aggregator->defaultBankIndex;

    // A vanished target turns the choice into 0, the result of a dismissed menu. This matters
    // because p is also -1 for a vanished program: without it, Delete or Rename would fall through
    // to the folder that held the program.
    const int id = found ? resultId : 0;
    switch (id)
    {
        case newFolderId: createFolder({}, true); break;
        case saveToFolderId:
            if (current != nullptr)
                addProgram(*current, b, current->name.toJuceString(), true, false, true);
            break;
        case renameId: p == -1 ? renameFolder(b) : renameProgram(b, p); break;
        case deleteId: p == -1 ? deleteFolder(b) : deleteProgram(b, p); break;
        case duplicateId:
            if (p != -1)
                addProgram(*aggregator->banks[b].getProgram(p), b, target.programName, true, false, false);
            break;
        case revealId:
            if (const juce::File file = getProgramFile(b, p); file != juce::File())
                DesktopServices::get().revealToUser(file);
            break;
        // Save, Revert and the two settings entries act on the program that is current now, not on
        // the target's indices.
        case saveId:
            if (current != nullptr)
                saveProgramToFolder(currentBank, aggregator->banks[currentBank].currentIndex);
            break;
        case revertId:
            if (current != nullptr)
            {
                // The values are reset first, so that selecting the same index again and
                // announcing the change both happen with the reset values in place.
                current->resetToDefaults(false);
                selectProgram(aggregator->banks[currentBank].currentIndex, true);
                currentProgramChanged();
            }
            break;
        case copySettingsId:
            // A full copy every time: merging into an earlier copy would keep metadata of that
            // earlier program that the current one lacks, and a later paste would apply them.
            if (current != nullptr)
                programClipboard() = std::make_unique<Ostrum::Program>(*current);
            break;
        case pasteSettingsId:
            if (current != nullptr && programClipboard() != nullptr)
            {
                current->copyValuesFrom(*programClipboard());
                selectProgram(aggregator->banks[currentBank].currentIndex, true);
                currentProgramChanged();
            }
            break;
        case closeAllFoldersId:
            // Folders are the direct children of the root, so one level is enough. The root is
            // tested on each pass, so a tree without items is simply skipped.
            for (int i = 0; tree.getRootItem() != nullptr && i < tree.getRootItem()->getNumSubItems(); ++i)
                tree.getRootItem()->getSubItem(i)->setOpen(false);
            break;
        default: break;
    }
    // The hook runs for every result, including ids handled above and 0, so an override has to
    // test the id. It gets the indices found by name, as they were before the switch ran.
    handleMenuResult(id, b, p);
}

} // namespace RigvaleBrowsers
