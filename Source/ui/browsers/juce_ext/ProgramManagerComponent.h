#pragma once

#include "Source/ui/browsers/juce_ext/ProgramManagerTreeView.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** The add-program step a Save of a "Default" program becomes. The naming dialog belongs to
        the folder operations; here it saves under the default name into the folder, and reports
        "No folder selected" for no folder or the "Default" bank. */
    virtual void addProgram(const Ostrum::Program& program, int bankIndex, const juce::String& defaultName, bool makeCurrent);

    /** A context menu of an item, or of the background for (-1, -1); the menus come with the
        manager's context menus, so nothing here. */
    virtual void showContextMenu(int, int) {}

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
    /** The current bank and its current program, or null. */
    Ostrum::Program* currentProgram() const;

    /** Serialises the prepared copy and writes it: an error text, empty on success. */
    juce::String writeProgram(const Ostrum::Program& copy, const juce::File& file);

    juce::String saveFailureMessage(const juce::File& folder) const;

    bool darkTheme = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramManagerComponent)
};

} // namespace RigvaleBrowsers
