#pragma once

#include "Source/ui/browsers/juce_ext/ProgramManagerTreeView.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace RigvaleBrowsers
{

/** The base of the sidebar managers: one aggregator shown as a tree of folders (banks) and
    programs, kept in step with a folder on disk (bank i is rootFolder/<bank name>, program j of
    it the file <program name>.<extension> there), with a toolbar and the writing of program
    files. What differs between presets and traces comes from the subclass: the kind word, the
    extension, the root folder and the virtual operations.

    The manager learns of changes made elsewhere only by polling in refreshView. Message thread
    only. */
class ProgramManagerComponent : public Ostrum::juce_ext::AudioApplicationEditor,
                                public ProgramManagerTreeViewItem::Listener,
                                public juce::ActionListener
{
public:
    enum ToolbarButton
    {
        addFolderButton,
        addProgramButton,
        saveProgramButton,
        currentProgramOptionsButton
    };

    static constexpr int designWidth = 182;
    static constexpr int designHeight = 341;

    ProgramManagerComponent(Ostrum::juce_ext::AudioApplication& processor, Ostrum::ProgramBankAggregator* aggregator,
                            const juce::String& rootFolder, const juce::String& fileExtension, const juce::String& kindWord,
                            const juce::String& searchText);
    ~ProgramManagerComponent() override;

    /** Filters the tree by the text and rebuilds it (nothing selected, scrolled or opened). */
    void setSearchText(const juce::String& text);

    /** Reloads the toolbar icons for the theme. */
    void updateTheme(bool dark);

    /** The root folder for (-1, -1), the bank's folder for program -1, else the program's file.
        Each name is joined through the confined join: a name that would leave its folder gives
        the null file, and nothing is written, moved or deleted there. */
    juce::File getProgramFile(int bankIndex, int programIndex) const;

    /** Every bank except leaveOut and those named "Default", in name order. */
    std::vector<int> listBankIndices(int leaveOut) const;

    void disableCurrentProgramTracking();

    /** Leaves the current bank (its current program back to its stored values) for the named one. */
    void switchToBank(const juce::String& bankName);

    // ---- saving and files ----------------------------------------------------------------------

    /** Save: writes the program into its own file and marks it saved. */
    void saveProgramToFolder(int bankIndex, int programIndex);

    /** Writes a new program made from program under the name into the folder and adds it to the
        bank; true on success. The write comes first: a failed write changes nothing in memory. */
    bool saveProgramAs(const Ostrum::Program& program, const juce::String& name, int bankIndex, const juce::String& bankName,
                       const juce::File& folder, bool makeCurrent);

    /** The file bytes of a program's JSON text: its UTF-8 bytes, nothing before or after. */
    static juce::MemoryBlock encodeProgramText(const juce::String& jsonText);

    /** Replaces the file's content with the bytes (temporary file, flush, rename): an error text,
        empty on success; the old file stays on failure. Virtual so a test can stand in a failing
        disk. */
    virtual juce::String writeFile(const juce::File& file, const juce::MemoryBlock& bytes);

    // ---- virtual operations --------------------------------------------------------------------

    virtual void loadProgram(int bankIndex, int programIndex) = 0;
    virtual void prepareNewProgram(Ostrum::Program&) {}
    virtual void programSavedAs() {}
    virtual void prepareProgramForWrite(Ostrum::Program&) {}
    virtual void selectionChanged(int, int) {}
    virtual void contentChanged() {}
    virtual void currentProgramChanged() {}
    virtual void selectBank(int index, bool apply);
    virtual void selectBankByName(const juce::String& name, bool apply);
    virtual void selectProgram(int index, bool force);
    virtual void selectProgramByName(const juce::String& name, bool force);

    /** Reached by the menus, the toolbar and the selection operations of the subclasses. */
    virtual void addCurrentProgramMenuItems(juce::PopupMenu&) {}
    virtual void addBackgroundMenuItems(juce::PopupMenu&) {}
    virtual void addFolderMenuItems(juce::PopupMenu&) {}
    virtual void addProgramMenuItems(juce::PopupMenu&) {}
    /** After every menu choice, also the base's own and a dismissed menu (0). */
    virtual void handleMenuResult(int, int, int) {}

    // ---- folder and program operations ---------------------------------------------------------
    //
    // Names typed into a dialog and names handed in by other subsystems alike become legal
    // single file names first (legalName): nothing is ever made, moved or deleted outside the
    // root folder. Every name test ignores letter case, so "Rock" beside "rock" is refused
    // rather than merged with it. Dialogs and confirmations answer later: what they act on is
    // found again by name when the answer comes, and a manager that is gone by then does nothing.

    /** ask: the create-folder dialog (name unused); else createFolderNamed. */
    void createFolder(const juce::String& name, bool ask);
    /** Creates the folder and an empty bank; true on success. */
    bool createFolderNamed(const juce::String& name);
    /** Saves a copy of the program under the name into the bank's folder (saveProgramAs); ask
        shows the add-program dialog first and returns false at once; select loads the saved
        program. True when saved without asking. */
    bool addProgram(const Ostrum::Program& program, int bankIndex, const juce::String& name, bool ask, bool select, bool makeCurrent);
    void deleteFolder(int bankIndex);
    void deleteProgram(int bankIndex, int programIndex);
    void renameFolder(int bankIndex);
    void renameProgram(int bankIndex, int programIndex);
    void moveProgram(int bankIndex, int programIndex, int targetBankIndex);

    /** A typed or handed-in name as a legal single file name: trimmed, the characters
        # @ , ; : < > * ^ | ? \ / and the double quote removed, at most 128 characters, no dots at
        either end, no control characters. */
    static juce::String legalName(const juce::String& name);

    // ---- context menus -----------------------------------------------------------------------------

    /** What a menu was built for: bank and program (-1 for none), found again by name when the
        choice comes. */
    struct MenuTarget
    {
        int bank = -1;
        int program = -1;
        juce::String bankName;
        juce::String programName;
    };

    /** The menu of the background (-1, -1), a folder (b, -1) or a program (b, p); information
        adds the current program's header. */
    juce::PopupMenu buildPopupMenu(int bankIndex, int programIndex, bool information);
    /** Builds and shows the menu without blocking; the choice reaches handlePopupMenuResult. */
    virtual void showPopupMenu(int bankIndex, int programIndex, bool information);
    void handlePopupMenuResult(int resultId, const MenuTarget& target);

    /** The process-wide program of "Copy Settings", null until the first copy. */
    static std::unique_ptr<Ostrum::Program>& programClipboard();

    enum MenuId
    {
        newFolderId = 0x4000,
        saveToFolderId,
        renameId,
        deleteId,
        duplicateId,
        revealId,
        saveId,
        revertId,
        copySettingsId,
        pasteSettingsId,
        closeAllFoldersId
    };

    // ---- the component's and the tree's events ----------------------------------------------------

    void refreshView() override;
    void layoutComponents() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void buttonClicked(juce::Button* button) override;
    void itemClicked(int bankIndex, int programIndex, const juce::MouseEvent& event) override;
    void itemDoubleClicked(int bankIndex, int programIndex, const juce::MouseEvent& event) override;
    void itemSelectionChanged(int bankIndex, int programIndex, bool isNowSelected) override;
    void actionListenerCallback(const juce::String& message) override;

    ProgramManagerTreeView& getTree() noexcept { return tree; }
    juce::DrawableButton& getToolbarButton(ToolbarButton which) const { return *toolbarButtons[static_cast<size_t>(which)]; }
    int getSelectedBank() const noexcept { return selectedBank; }
    int getSelectedProgram() const noexcept { return selectedProgram; }

protected:
    /** An "Error" message box over the editor. */
    void showError(const juce::String& message) const;

    /** An OK/Cancel question without an icon; onOk runs only for OK and only while the manager
        exists. */
    void confirm(const juce::String& title, const juce::String& message, std::function<void(ProgramManagerComponent&)> onOk);

    /** The current bank and its current program, or null. */
    Ostrum::Program* currentProgram() const;

    /** The bank or program of exactly this name, -1 when there is none. */
    int findBank(const juce::String& name) const;
    int findProgram(int bankIndex, const juce::String& name) const;
    juce::String bankName(int bankIndex) const;
    juce::String programName(int bankIndex, int programIndex) const;
    bool isDarkTheme() const noexcept { return darkTheme; }

    Ostrum::ProgramBankAggregator* aggregator;
    juce::String rootFolder;
    juce::String fileExtension;
    ProgramManagerTreeView tree;
    int selectedBank = -1;
    int selectedProgram = -1;
    bool tracksCurrentProgram = true;
    bool canCreateFolders = true;
    bool canSaveToFolder = true;
    bool canSave = true;
    bool canRevert = true;
    bool canCopySettings = true;
    std::vector<std::unique_ptr<juce::DrawableButton>> toolbarButtons;
    bool showToolbar = true;
    juce::String kindName;

private:
    struct NameDialog;

    /** Opens the name dialog (replacing an open one, whose answer is then ignored): a text field
        and, with bank choices, the combo box "BankIndex". onOk gets the field's legal name and
        the chosen row. */
    void openNameDialog(const NameDialog& dialog, std::function<void(ProgramManagerComponent&, const juce::String&, int)> onOk);

    void deleteFolderConfirmed(const juce::String& bank);
    void deleteProgramConfirmed(const juce::String& bank, const juce::String& program);
    void renameFolderTo(const juce::String& bank, const juce::String& newName, int openState);
    void renameProgramTo(const juce::String& bank, const juce::String& program, const juce::String& newName);
    bool isNameUsed(int bankIndex, const juce::String& name) const;
    void afterRemoval();

    /** Writes a copy of the program as stored (its stored values when it is the current one) to
        the file: an error text, empty on success. */
    juce::String writeStoredCopy(const Ostrum::Program& program, bool isCurrent, const juce::String& bank, int32_t version,
                                 const juce::File& file);

    /** Renames the folder on disk: onto nothing or an empty folder only. */
    static bool moveFolder(const juce::File& from, const juce::File& to);

    void revealTarget(const MenuTarget& target);
    void addCurrentProgramSection(juce::PopupMenu& menu, int bankIndex, int programIndex);
    void addCloseAllFolders(juce::PopupMenu& menu);

    /** Serialises the prepared copy and writes it: an error text, empty on success. */
    juce::String writeProgram(const Ostrum::Program& copy, const juce::File& file);

    juce::String saveFailureMessage(const juce::File& folder) const;

    /** The plug-in's version number, stamped on every file written. */
    int32_t pluginVersion() const;

    /** The file of that leaf name in the folder, or the null file when the name would leave it. */
    static juce::File fileIn(const juce::File& folder, const juce::String& leafName);

    bool darkTheme = true;
    int dialogGeneration = 0;
    juce::Component::SafePointer<juce::AlertWindow> nameDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramManagerComponent)
};

} // namespace RigvaleBrowsers
