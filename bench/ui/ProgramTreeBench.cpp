// The program tree of a sidebar manager with 200 folders of 50 presets: the rebuild a search
// keystroke makes (sorting, filtering, restoring open folders and selection) beside the natural
// sort of the same 10 000 names alone; and the manager's periodic refresh when nothing changed
// beside a refresh that follows a program changed elsewhere.
#include "Source/ui/browsers/juce_ext/ProgramManagerComponent.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/ProgramLibrary.h"

#include "Source/ui/browsers/juce_ext/NameOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int folderCount = 200;
constexpr int presetCount = 50;

juce::String presetName(int f, int p)
{
    static const char* const words[] = { "Lead", "Rhythm", "Clean", "Crunch", "Ambient" };
    return juce::String(words[(f + p) % 5]) + " " + juce::String((p * 37 + f) % 97);
}

/** 200 folders of 50 presets, folder names in scrambled order. */
struct LargeLibrary : UiHarness::ProgramLibrary
{
    LargeLibrary()
    {
        for (int f = 0; f < folderCount; ++f)
        {
            juce::StringArray names;
            for (int p = 0; p < presetCount; ++p)
                names.add(presetName(f, p) + " #" + juce::String(p));
            addFolder("Folder " + juce::String((f * 73) % folderCount), names);
        }
        aggregator.defaultBankIndex = 0;
    }
};

class BenchManager : public RigvaleBrowsers::ProgramManagerComponent
{
public:
    BenchManager(UiHarness::FakeRigProcessor& processor, LargeLibrary& library)
        : ProgramManagerComponent(processor, &library.aggregator,
                                  juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName(), "rvup", "Preset", {})
    {
        setVisible(true);
    }
    void loadProgram(int, int) override {}
};

struct Bench
{
    juce::ScopedJuceInitialiser_GUI toolkit;
    LargeLibrary library;
    UiHarness::FakeRigProcessor processor;
    BenchManager manager{ processor, library };
};

void BM_TreeRebuildOnSearchKeystroke(benchmark::State& state)
{
    Bench b;
    for (int f = 0; f < folderCount; f += 20)
        if (auto* folder = b.manager.getTree().findItem(f, -1))
            folder->setOpen(true);
    const juce::String searches[] = { "l", "le", "lea", "lead" };
    int k = 0;
    for (auto _ : state)
    {
        b.manager.setSearchText(searches[k]);
        k = (k + 1) % 4;
    }
    state.counters["rows"] = b.manager.getTree().getNumRowsInTree();
}
BENCHMARK(BM_TreeRebuildOnSearchKeystroke)->Unit(benchmark::kMillisecond);

// Reference: the natural, case-ignoring sort of the same names, which every rebuild must do.
void BM_NaturalSortOfTheNames(benchmark::State& state)
{
    std::vector<juce::String> names;
    for (int f = 0; f < folderCount; ++f)
        for (int p = 0; p < presetCount; ++p)
            names.push_back(presetName(f, p) + " #" + juce::String(p));
    std::vector<int> indices(names.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<int>(i);
        RigvaleBrowsers::sortIndicesByName(indices, [&names](int i) -> const juce::String& { return names[static_cast<size_t>(i)]; });
        benchmark::DoNotOptimize(indices.data());
    }
}
BENCHMARK(BM_NaturalSortOfTheNames)->Unit(benchmark::kMillisecond);

void BM_ManagerRefreshWhenNothingChanged(benchmark::State& state)
{
    Bench b;
    b.manager.refreshView();
    for (auto _ : state)
        b.manager.refreshView();
}
BENCHMARK(BM_ManagerRefreshWhenNothingChanged);

// Reference: a refresh that finds another current program (moves the marks, scrolls to it).
void BM_ManagerRefreshAfterAProgramChange(benchmark::State& state)
{
    Bench b;
    Ostrum::ProgramBank& bank = b.library.aggregator.banks[b.library.aggregator.defaultBankIndex];
    int p = 0;
    for (auto _ : state)
    {
        p = (p + 1) % presetCount;
        bank.currentIndex = p;
        b.manager.refreshView();
    }
}
BENCHMARK(BM_ManagerRefreshAfterAProgramChange);
} // namespace
