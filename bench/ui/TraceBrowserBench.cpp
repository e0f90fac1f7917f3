// The trace browser with 2 000 generated traces in 50 folders: rebuilding its rows, one search
// keystroke with the filter panel shown (re-filter and refill of nine lists), and a mode change,
// beside the copy of the 2 000 rows every re-filter makes, the reference. Each must stay well
// under a 33 ms editor tick.
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int traceCount = 2000;

struct Bench
{
    Bench()
    {
        traces.generate(traceCount, 7);
        auto panel = std::make_unique<UiHarness::FakeFilterPanel>();
        browser = std::make_unique<NeuralTraceBrowserComponent>(processor, host, std::move(panel));
        browser->setVisible(true);
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<NeuralTraceBrowserComponent> browser;
};

void BM_TraceRowsRebuild(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        b.browser->rebuildTraceData();
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_TraceRowsRebuild)->Unit(benchmark::kMillisecond);

void BM_TraceSearchKeystrokeWithPanelShown(benchmark::State& state)
{
    Bench b;
    b.browser->buttonClicked(&b.browser->getButton(NeuralTraceBrowserComponent::filterToggleButton));
    const juce::String searches[] = { "p", "pl", "ple", "plex" };
    int k = 0;
    for (auto _ : state)
    {
        b.browser->applySearchText(searches[k]);
        k = (k + 1) % 4;
    }
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_TraceSearchKeystrokeWithPanelShown)->Unit(benchmark::kMillisecond);

void BM_TraceModeChange(benchmark::State& state)
{
    Bench b;
    int mode = 0;
    for (auto _ : state)
    {
        mode = mode == 4 ? 1 : 4;
        b.browser->setMode(mode);
    }
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_TraceModeChange)->Unit(benchmark::kMillisecond);

// Reference: copying the 2 000 full rows into a new shown tree, which every re-filter does.
void BM_CopyOfTheRows(benchmark::State& state)
{
    Bench b;
    RigvaleBrowsers::TraceRows rows;
    rows.rebuild(b.host.getUserTraceBanks());
    for (auto _ : state)
        rows.filter(0, {}, nullptr);
    state.counters["rows"] = rows.rows().shownCount();
}
BENCHMARK(BM_CopyOfTheRows)->Unit(benchmark::kMillisecond);
} // namespace
