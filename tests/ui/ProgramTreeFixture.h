#pragma once

// Banks and programs for the program tree and manager tests: an aggregator filled from a short
// table of folder and program names, the stand-in processor, and a manager that records what its
// hooks were asked.

#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/ProgramLibrary.h"

#include <utility>
#include <vector>

namespace ProgramTreeFixture
{

inline Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

using Programs = UiHarness::ProgramLibrary;

/** The rows of a tree as "folder" and "  program" lines, in the order shown. */
inline juce::StringArray rowsOf(RigvaleBrowsers::ProgramManagerTreeView& tree)
{
    juce::StringArray rows;
    juce::TreeViewItem* root = tree.getRootItem();
    for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
    {
        auto* folder = static_cast<RigvaleBrowsers::ProgramManagerTreeViewItem*>(root->getSubItem(i));
        rows.add(folder->name);
        for (int j = 0; j < folder->getNumSubItems(); ++j)
            rows.add("  " + static_cast<RigvaleBrowsers::ProgramManagerTreeViewItem*>(folder->getSubItem(j))->name);
    }
    return rows;
}

/** A manager whose hooks record their calls. */
class RecordingManager : public RigvaleBrowsers::ProgramManagerComponent
{
public:
    RecordingManager(UiHarness::FakeRigProcessor& processor, Programs& programs, const juce::File& root, const juce::String& search = {})
        : ProgramManagerComponent(processor, &programs.aggregator, root.getFullPathName(), "rvup", "Preset", search)
    {
    }

    void loadProgram(int bank, int program) override { loads.emplace_back(bank, program); }
    void currentProgramChanged() override { ++currentChanges; }
    void showPopupMenu(int bank, int program, bool) override { menus.emplace_back(bank, program); }

    void hideToolbar()
    {
        showToolbar = false;
        layoutComponents();
    }

    std::vector<std::pair<int, int>> loads;
    std::vector<std::pair<int, int>> menus;
    int currentChanges = 0;
};

} // namespace ProgramTreeFixture
