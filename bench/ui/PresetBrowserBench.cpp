// The preset browser on a synthetic pack of 5 000 presets: rebuilding its rows, one search
// keystroke and one filter click with the filter panel shown (re-filter and refill of eleven
// lists), and a sort by a text column and by My Rating (which rebuilds the rows first once a
// rating changed), beside the copy of the 5 000 rows every re-filter makes, the reference. Each
// must stay under 50 ms.
#include "Source/ui/browsers/juce_ext/BrowserFilterPanel.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int presetCount = 5000;
using Rows = RigvaleBrowsers::PresetRows;

struct Bench
{
    Bench()
    {
        static const char* const amplifiers[] = { "Plexi 50", "Tweed Deluxe", "AC Thirty, Plexi 50", "JC Clean", "Bassline 300" };
        static const char* const artists[] = { "Ana Vox", "Bo Ray", "Cy Mono", "Dee Fret" };
        static const char* const gains[] = { "Clean", "Crunch", "High Gain" };
        juce::Random random(11);
        std::vector<std::vector<juce::String>> presets;
        for (int i = 0; i < presetCount; ++i)
            presets.push_back({ "Preset " + juce::String(i + 1), "TraceArtist", artists[random.nextInt(4)], "TraceAmplifier",
                                amplifiers[random.nextInt(5)], "TraceInstrumentType", random.nextBool() ? "Guitar" : "Bass",
                                "TraceGainType", gains[random.nextInt(3)], "TraceGainLevel", juce::String(random.nextInt(11)), "TraceNotes",
                                "Neck pickup, tone at " + juce::String(random.nextInt(10)) });
        host.packs.addPack("Big Pack", presets);
        browser = std::make_unique<PresetBrowserComponent>(processor, host, RigvaleBrowsers::BrowserFilterPanel::forPresetBrowser(host));
        browser->setVisible(true);
        browser->showPack("Big Pack");
        browser->refreshView();
        browser->buttonClicked(&browser->getButton(RigvaleBrowsers::BrowserChrome::filterToggleButton));
    }

    juce::ScopedJuceInitialiser_GUI toolkit;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<PresetBrowserComponent> browser;
};

void BM_PresetRowsRebuild(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
        b.browser->rebuildPresetData();
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_PresetRowsRebuild)->Unit(benchmark::kMillisecond);

void BM_PresetSearchKeystrokeWithPanelShown(benchmark::State& state)
{
    Bench b;
    const juce::String searches[] = { "p", "pl", "ple", "plex" };
    int k = 0;
    for (auto _ : state)
    {
        b.browser->searchTextChanged(searches[k]);
        k = (k + 1) % 4;
    }
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_PresetSearchKeystrokeWithPanelShown)->Unit(benchmark::kMillisecond);

void BM_PresetFilterClick(benchmark::State& state)
{
    Bench b;
    auto& panel = static_cast<RigvaleBrowsers::BrowserFilterPanel&>(b.browser->getFilterPanel());
    auto& artists = *panel.getFilterComponent().getList(Rows::artist);
    int k = 0;
    for (auto _ : state)
    {
        artists.getListBox().selectRow(k);
        panel.onListClicked(Rows::artist);
        k = (k + 1) % 2;
    }
    state.counters["rows"] = b.browser->getNumRows();
}
BENCHMARK(BM_PresetFilterClick)->Unit(benchmark::kMillisecond);

void BM_PresetSortByTextColumn(benchmark::State& state)
{
    Bench b;
    bool ascending = true;
    for (auto _ : state)
    {
        b.browser->sortOrderChanged(Rows::amplifier, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_PresetSortByTextColumn)->Unit(benchmark::kMillisecond);

void BM_PresetSortByRatingAfterARatingChange(benchmark::State& state)
{
    Bench b;
    int rating = 1;
    for (auto _ : state)
    {
        b.browser->setRatingAtRow(0, rating);
        b.browser->sortOrderChanged(Rows::myRating, false);
        rating = rating % 5 + 1;
    }
}
BENCHMARK(BM_PresetSortByRatingAfterARatingChange)->Unit(benchmark::kMillisecond);

// Reference: copying the 5 000 full rows into a new shown tree, which every re-filter does.
void BM_CopyOfThePresetRows(benchmark::State& state)
{
    Bench b;
    Rows rows;
    rows.rebuild(b.host.packs.getPackBank(0), {});
    UiHarness::FakeFilterPanel none;
    for (auto _ : state)
        rows.filter({}, none);
    state.counters["rows"] = rows.rows().shownCount();
}
BENCHMARK(BM_CopyOfThePresetRows)->Unit(benchmark::kMillisecond);
} // namespace
