/*
 * Connects a toolbar and a tree to the banks of one aggregator. What is current lives in the
 * aggregator, as defaultBankIndex and each bank's currentIndex, and is separate from selectedBank
 * and selectedProgram, which follow the tree's selection. Clicks and menu requests go out to the
 * file operations and the virtual hooks, while the select methods only change the current indices.
 * refreshView later notices such a change, moves the tree's highlight and calls
 * currentProgramChanged.
 */
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/browsers/juce_ext/NameOrder.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"

namespace RigvaleBrowsers
{
namespace
{
// Design units, scaled by the resize helper. The painted band is 30 high, so the tree starts one
// unit below it.
constexpr int toolbarHeight = 31;
constexpr int buttonSize = 18;

// Names and icons are both indexed by ToolbarButton, so the two arrays and the enum must keep the
// same order.
const char* const buttonNames[] = { "AddFolder", "AddProgram", "SaveProgram", "CurrentProgramOptions" };
const char* const buttonIcons[] = { "IconAddFolder.svg", "IconAddFile.svg", "IconSave.svg", "IconFile.svg" };

// Rejects -1, which stands for no bank, as well as an index past the end.
bool validBank(const Ostrum::ProgramBankAggregator& aggregator, int index) { return index >= 0 && index < aggregator.banks.getCount(); }
} // namespace

// The tree receives this while members declared after it, such as toolbarButtons and kindName,
// don't exist yet, so its constructor must not call back.
ProgramManagerComponent::ProgramManagerComponent(Ostrum::juce_ext::AudioApplication& processor, Ostrum::ProgramBankAggregator* programs,
                                                 const juce::String& root, const juce::String& extension, const juce::String& kindWord,
                                                 const juce::String& searchText)
    : AudioApplicationEditor(processor, "ProgramManager")
    , aggregator(programs)
    , rootFolder(root)
    , fileExtension(extension)
    , tree(programs, this, searchText)
    , kindName(kindWord)
{
    tree.addActionListener(this);
    tree.setVisible(true);
    addAndMakeVisible(tree);

    // The buttons have to exist before the tooltips and updateTheme, because getToolbarButton
    // indexes this vector without a check.
    for (const char* name : buttonNames)
        toolbarButtons.push_back(std::make_unique<juce::DrawableButton>(name, juce::DrawableButton::ImageFitted));
    getToolbarButton(addFolderButton).setTooltip("Create a new folder");
    getToolbarButton(addProgramButton).setTooltip("Save as new " + kindName + " in current folder");
    getToolbarButton(saveProgramButton).setTooltip("Save current " + kindName);
    getToolbarButton(currentProgramOptionsButton).setTooltip("View current " + kindName + " info / options");
    for (auto& button : toolbarButtons)
    {
        addDrawableButton(button.get(), -1);
        button->setSize(buttonSize, buttonSize);
    }

    setDesignSize(designWidth, designHeight);
    updateTheme(darkTheme);

    // Opens the tree on the current bank and program; -1 stands in when the aggregator has no
    // valid current bank.
    const int currentBank = aggregator->defaultBankIndex;
    const int currentIndex = validBank(*aggregator, currentBank) ? aggregator->banks[currentBank].currentIndex : -1;
    tree.rebuild(currentBank, -1, currentBank, currentIndex, -1);
    // During construction this runs the version of this class, not a subclass's override.
    contentChanged();
}

ProgramManagerComponent::~ProgramManagerComponent() { tree.removeActionListener(this); }

void ProgramManagerComponent::setSearchText(const juce::String& text)
{
    // The text goes in first, because the rebuild filters by it.
    tree.setSearchText(text);
    tree.rebuild(-1, -1, -1, -1, -1);
}

void ProgramManagerComponent::updateTheme(bool dark)
{
    darkTheme = dark;
    tree.setDarkTheme(dark);
    const juce::Colour colour(dark ? 0xffffffff : 0xff000000);
    for (size_t k = 0; k < toolbarButtons.size(); ++k)
    {
        // Loaded afresh on every theme change: replaceColour looks for black, which an icon
        // already turned white no longer has. An icon that can't be loaded leaves its button as it
        // was.
        auto normal = RigvaleResourceLoader::getDrawable(buttonIcons[k]);
        if (normal == nullptr)
            continue;
        normal->replaceColour(juce::Colour(0xff000000), colour);
        std::unique_ptr<juce::Drawable> disabled;
        // Save is the one button refreshView disables, so it alone gets a disabled image.
        if (k == saveProgramButton)
        {
            disabled = RigvaleResourceLoader::getDrawable(buttonIcons[k]);
            // The cast picks the overload that takes 0 to 255; 0x33 is 51 of 255, a fifth of full
            // opacity.
            disabled->replaceColour(juce::Colour(0xff000000), colour.withAlpha(static_cast<juce::uint8>(0x33)));
        }
        // setImages makes its own copies, so both drawables may be freed at the end of the pass.
        toolbarButtons[k]->setImages(normal.get(), nullptr, nullptr, disabled.get());
    }
    repaint();
}

juce::File ProgramManagerComponent::getProgramFile(int bankIndex, int programIndex) const
{
    if (bankIndex == -1 && programIndex == -1)
        return juce::File(rootFolder);
    // A program index without a valid bank, such as (-1, 3), also ends here with the null file.
    if (!validBank(*aggregator, bankIndex))
        return {};
    const Ostrum::ProgramBank& bank = aggregator->banks[bankIndex];
    const juce::File folder = fileIn(juce::File(rootFolder), bank.name.toJuceString());
    if (programIndex == -1)
        return folder;
    const Ostrum::Program* program = bank.getProgram(programIndex);
    // The program can be null although the bank is valid, which gives the null file too.
    return program != nullptr ? fileIn(folder, program->name.toJuceString() + "." + fileExtension) : juce::File();
}

std::vector<int> ProgramManagerComponent::listBankIndices(int leaveOut) const
{
    std::vector<juce::String> names;
    std::vector<int> indices;
    for (int b = 0; b < aggregator->banks.getCount(); ++b)
    {
        // Every name is stored, also those left out of the result, so that names[b] stays the name
        // of bank b for the sort. Banks Default, Rock and Blues give the indices 1 and 2, sorted
        // to 2 and 1.
        names.push_back(aggregator->banks[b].name.toJuceString());
        if (b != leaveOut && names.back() != reservedDefaultName())
            indices.push_back(b);
    }
    sortIndicesByName(indices, [&names](int b) -> const juce::String& { return names[static_cast<size_t>(b)]; });
    return indices;
}

void ProgramManagerComponent::disableCurrentProgramTracking()
{
    // Cleared first, so that the two conditions below come out false and hide Save and Add.
    tracksCurrentProgram = false;
    getToolbarButton(currentProgramOptionsButton).setVisible(false);
    getToolbarButton(saveProgramButton).setVisible(tracksCurrentProgram && canSave);
    getToolbarButton(addProgramButton).setVisible(tracksCurrentProgram && canSaveToFolder);
    tree.stopTrackingCurrentProgram();
    repaint();
    // Runs after the visibility changes, since the layout spaces out the visible buttons only.
    layoutComponents();
}

void ProgramManagerComponent::switchToBank(const juce::String& bankName)
{
    const int current = aggregator->defaultBankIndex;
    // Already there: returning now keeps the edits of the current program.
    if (validBank(*aggregator, current) && aggregator->banks[current].name.toJuceString() == bankName)
        return;
    // Must come before the switch, because currentProgram follows defaultBankIndex and would
    // afterwards return a program of the new bank.
    if (Ostrum::Program* program = currentProgram())
        program->resetToDefaults(false);
    selectBankByName(bankName, false);
}

void ProgramManagerComponent::selectBank(int index, bool)
{
    // The second argument has no effect here; overrides may use it. The index isn't range-checked,
    // so readers of defaultBankIndex go through validBank first.
    if (aggregator->defaultBankIndex != index)
        aggregator->defaultBankIndex = index;
}

void ProgramManagerComponent::selectBankByName(const juce::String& name, bool apply)
{
    // The first exact match wins, and an unknown name leaves the current bank as it is. Going
    // through the virtual selectBank lets a subclass's override take part.
    for (int b = 0; b < aggregator->banks.getCount(); ++b)
        if (aggregator->banks[b].name.toJuceString() == name)
        {
            selectBank(b, apply);
            return;
        }
}

void ProgramManagerComponent::selectProgram(int index, bool force)
{
    // Indices refer to the current bank, so selecting a program in another bank means selecting
    // that bank first.
    if (!validBank(*aggregator, aggregator->defaultBankIndex))
        return;
    Ostrum::ProgramBank& bank = aggregator->banks[aggregator->defaultBankIndex];
    if (bank.currentIndex != index || force)
        bank.currentIndex = index;
}

void ProgramManagerComponent::selectProgramByName(const juce::String& name, bool force)
{
    if (!validBank(*aggregator, aggregator->defaultBankIndex))
        return;
    const Ostrum::ProgramBank& bank = aggregator->banks[aggregator->defaultBankIndex];
    for (int p = 0; p < bank.getProgramCount(); ++p)
        if (bank.getProgram(p)->name.toJuceString() == name)
        {
            selectProgram(p, force);
            return;
        }
}

Ostrum::Program* ProgramManagerComponent::currentProgram() const
{
    const int b = aggregator->defaultBankIndex;
    if (!validBank(*aggregator, b))
        return nullptr;
    const Ostrum::ProgramBank& bank = aggregator->banks[b];
    // Null is possible even with a valid bank, so callers test the result. The program stays the
    // bank's property.
    return bank.getProgram(bank.currentIndex);
}

void ProgramManagerComponent::refreshView()
{
    Ostrum::Program* program = currentProgram();
    // A program here also proves that the current bank index is valid, which is why banks[b] is
    // used below without another test.
    if (program == nullptr)
        return;
    if (isVisible())
    {
        // Either flag is enough to enable Save, but a read-only program keeps it disabled even
        // when modified.
        getToolbarButton(saveProgramButton).setEnabled(!program->readOnly && (program->modified || program->unsaved));
        if (ProgramManagerTreeViewItem* item = tree.getCurrentProgramItem())
        {
            // Compared before the flags are copied, otherwise no difference would remain. This
            // method is called repeatedly, and an unchanged item needs no repaint.
            const bool changed = item->isModified != program->modified || item->isUnwritten != program->unsaved;
            item->isModified = program->modified;
            item->isUnwritten = program->unsaved;
            if (changed)
                item->repaintItem();
        }
    }

    const int b = aggregator->defaultBankIndex;
    const int p = aggregator->banks[b].currentIndex;
    // The highlighted item is already the current program, so there is nothing to move or
    // announce.
    if (const ProgramManagerTreeViewItem* item = tree.getCurrentProgramItem();
        item != nullptr && item->bankIndex == b && item->programIndex == p)
        return;
    // The current program has no item in the tree, so the old highlight stays.
    if (tree.findItem(b, p) == nullptr)
        return;
    if (!tree.highlightCurrent())
        return;
    // Scrolling and the hook wait for highlightCurrent to succeed, so a subclass hears of the
    // change with the tree already up to date.
    tree.scrollToItem(b, p);
    currentProgramChanged();
}

void ProgramManagerComponent::layoutComponents()
{
    // Without the helper there is no scale or design size to place anything by.
    if (resizeHelper == nullptr)
        return;
    int top = 0;
    if (showToolbar)
    {
        std::vector<juce::DrawableButton*> shown;
        for (auto& button : toolbarButtons)
            if (button->isVisible())
                shown.push_back(button.get());
        const int n = static_cast<int>(shown.size());
        // The centres split the width evenly, using integer division. With four buttons 182 / 5 is
        // 36, so the centres are 36, 72, 108 and 144 and the left edges 27, 63, 99 and 135. A
        // single button has its centre at 91 and its left edge at 82. The top edge is 15 - 9 = 6.
        for (int k = 1; k <= n; ++k)
        {
            resizeHelper->setDesignSize(shown[static_cast<size_t>(k - 1)], buttonSize, buttonSize);
            // The helper places top-left corners; the toolbar is laid out by button centres.
            resizeHelper->setDesignBounds(shown[static_cast<size_t>(k - 1)], k * (designWidth / (n + 1)) - buttonSize / 2,
                                          15 - buttonSize / 2);
        }
        top = toolbarHeight;
    }
    // Rounded down to whole pixels: a scale of 1.5 gives 33 and 1.25 gives 27.
    const int rowHeight = static_cast<int>(22.0 * resizeHelper->getScale());
    if (rowHeight != tree.getRowHeight())
        tree.setRowHeight(rowHeight);
    // With the toolbar the tree is 310 units high from 31 down; without it, it takes the full 341
    // from 0.
    resizeHelper->setDesignSize(&tree, designWidth, designHeight - top);
    resizeHelper->setDesignBounds(&tree, 0, top);
}

void ProgramManagerComponent::paint(juce::Graphics& g)
{
    if (!showToolbar)
        return;
    // Painting must also work without the helper, then at design size.
    const double scale = resizeHelper != nullptr ? resizeHelper->getScale() : 1.0;
    g.setColour(juce::Colour(darkTheme ? 0xff2f2f2f : 0xffdddcdc).withAlpha(static_cast<juce::uint8>(0x33)));
    g.fillRect(0, 0, getWidth(), static_cast<int>(30.0 * scale));
}

void ProgramManagerComponent::mouseDown(const juce::MouseEvent& event)
{
    // Presses that began on another component fail the second test, so they don't open the
    // background menu as well.
    if (event.mods.isPopupMenu() && event.eventComponent == this)
        showPopupMenu(-1, -1, false);
}

void ProgramManagerComponent::buttonClicked(juce::Button* button)
{
    Ostrum::Program* program = currentProgram();
    if (button == &getToolbarButton(addFolderButton))
        createFolder({}, true);
    else if (button == &getToolbarButton(addProgramButton))
    {
        // The target is the folder selected in the tree, which may differ from the current bank
        // and is -1 when nothing is selected. The flags mean: ask for the name, don't load the
        // copy, make it current.
        if (program != nullptr)
            addProgram(*program, selectedBank, "New " + kindName, true, false, true);
        else
            showError(kindName + " not found");
    }
    else if (button == &getToolbarButton(saveProgramButton))
    {
        // Save acts on the current program, whatever is selected in the tree.
        const int b = aggregator->defaultBankIndex;
        saveProgramToFolder(b, validBank(*aggregator, b) ? aggregator->banks[b].currentIndex : -1);
    }
    else if (button == &getToolbarButton(currentProgramOptionsButton))
    {
        const int b = aggregator->defaultBankIndex;
        // Passing true adds the current program's header, which the right-click menus leave out.
        showPopupMenu(b, validBank(*aggregator, b) ? aggregator->banks[b].currentIndex : -1, true);
    }
}

void ProgramManagerComponent::itemClicked(int bankIndex, int programIndex, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showPopupMenu(bankIndex, programIndex, false);
}

void ProgramManagerComponent::itemDoubleClicked(int bankIndex, int programIndex, const juce::MouseEvent&)
{
    // A program index of -1 means a folder, which has nothing to load.
    if (programIndex != -1)
        loadProgram(bankIndex, programIndex);
}

void ProgramManagerComponent::itemSelectionChanged(int bankIndex, int programIndex, bool isNowSelected)
{
    // Losing the selection clears both fields without calling selectionChanged.
    if (!isNowSelected)
    {
        selectedBank = -1;
        selectedProgram = -1;
        return;
    }
    // Stored before the hook runs, so that an override reading getSelectedBank or
    // getSelectedProgram gets the new values.
    selectedBank = bankIndex;
    selectedProgram = programIndex;
    selectionChanged(bankIndex, programIndex);
}

void ProgramManagerComponent::actionListenerCallback(const juce::String& message)
{
    // The tree sends these as plain texts. For a load request the cast gives null when nothing is
    // selected or the item is of another type, and the request is dropped.
    if (message == ProgramManagerTreeView::launchBackgroundPopupMessage)
        showPopupMenu(-1, -1, false);
    else if (message == ProgramManagerTreeView::loadSelectedItemMessage)
        if (auto* item = dynamic_cast<ProgramManagerTreeViewItem*>(tree.getSelectedItem(0)))
            loadProgram(item->bankIndex, item->programIndex);
}

void ProgramManagerComponent::showError(const juce::String& message) const
{
    // The empty callback means nobody waits for the answer. The const_cast is needed because the
    // options take a non-const component.
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withIconType(juce::MessageBoxIconType::WarningIcon)
                                              .withTitle("Error")
                                              .withMessage(message)
                                              .withButton("OK")
                                              .withAssociatedComponent(const_cast<ProgramManagerComponent*>(this)),
                                          {});
}

} // namespace RigvaleBrowsers
