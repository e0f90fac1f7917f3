// The product's editor on the stand-in processor, each figure beside a reference in the same run:
// construction to the first paint against the toolkit's generic editor of the same parameters
// (the editor it replaces); one pump tick with the footer and an empty main view (median and 99th
// percentile) against painting the window's background picture once; and the processor time an
// idle open editor takes over 10 s of its 33 ms timer against the generic editor idle as long.

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/FakeEditorHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace juce
{
// The toolkit's own step of its message loop (juce_events, Linux): one pending message, or false.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Toolkit = juce::ScopedJuceInitialiser_GUI;
using Editor = RigvaleProfilerAudioProcessorEditor;

/** The product reads its pictures below the data root: the build's, the one the archive is in
    (data/Korvane/Rigvale Sola/Resources/Rigvale.rsc), unless the command chose another. */
const bool dataRootChosen = [] {
    const juce::File root =
        juce::File(RIGVALE_RESOURCE_ARCHIVE).getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
    return setenv("RIGVALE_DATA_DIR", root.getFullPathName().toRawUTF8(), 0) == 0;
}();

struct Rig
{
    Rig() { host.usablePacks.add(juce::String()); }
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeEditorHost host{ processor };
};

void paintOnce(juce::Component& component)
{
    juce::Image picture(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(picture);
    component.paintEntireComponent(g, false);
}

void BM_EditorConstructionToFirstPaint(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    // The first window of a process reads and decodes its pictures and typefaces; later ones find
    // them cached. The first is reported on its own.
    const auto coldStart = std::chrono::steady_clock::now();
    {
        Editor editor(rig.host, EditorPageFactory{});
        paintOnce(editor);
    }
    state.counters["first_in_process_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - coldStart).count();
    for (auto _ : state)
    {
        Editor editor(rig.host, EditorPageFactory{});
        paintOnce(editor);
    }
}
BENCHMARK(BM_EditorConstructionToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ReferenceGenericEditorConstructionToFirstPaint(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    {
        juce::GenericAudioProcessorEditor warm(rig.processor);
        warm.setSize(1116, 783);
        paintOnce(warm);
    }
    for (auto _ : state)
    {
        juce::GenericAudioProcessorEditor editor(rig.processor);
        editor.setSize(1116, 783);
        paintOnce(editor);
    }
}
BENCHMARK(BM_ReferenceGenericEditorConstructionToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PumpTickFooterAndEmptyMainView(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    Editor editor(rig.host, EditorPageFactory{});
    editor.showingOffScreen = true;
    std::vector<double> ticks;
    ticks.reserve(1 << 16);
    float level = 0.0f;
    for (auto _ : state)
    {
        // The levels move as a playing guitar's do, so the meters have work.
        level = level > 1.0f ? 0.0f : level + 0.01f;
        rig.host.inputLevels = { level, level };
        rig.host.outputLevels = { level * 0.5f, level * 0.5f };
        const auto start = std::chrono::steady_clock::now();
        editor.timerCallback();
        ticks.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ticks.begin(), ticks.end());
    state.counters["median_us"] = ticks[ticks.size() / 2];
    state.counters["p99_us"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
}
BENCHMARK(BM_PumpTickFooterAndEmptyMainView)->Unit(benchmark::kMicrosecond);

void BM_ReferenceBackgroundPaint(benchmark::State& state)
{
    const Toolkit toolkit;
    const juce::Image background = RigvaleResourceLoader::getImage("BackgroundDarkMode.jpg");
    if (!dataRootChosen || !background.isValid())
        state.SkipWithError("no background picture in the data root");
    juce::Image picture(juce::Image::ARGB, 1116, 783, true);
    for (auto _ : state)
    {
        juce::Graphics g(picture);
        g.drawImage(background, picture.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        benchmark::DoNotOptimize(picture.getPixelData());
    }
}
BENCHMARK(BM_ReferenceBackgroundPaint)->Unit(benchmark::kMicrosecond);

/** The process's processor time over 10 s of the message loop with the component open. */
double idleCpuShare(juce::Component& open)
{
    juce::ignoreUnused(open);
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double cpuStart = cpu();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each wait blocks until the next message: the open component's timers bring them.
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
    return (cpu() - cpuStart) / 10.0;
}

void BM_IdleOpenEditorCpuShare10s(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    Editor editor(rig.host, EditorPageFactory{});
    editor.showingOffScreen = true;
    editor.startTimer(Editor::timerIntervalMs);
    for (auto _ : state)
        state.counters["cpu_percent"] = 100.0 * idleCpuShare(editor);
}
BENCHMARK(BM_IdleOpenEditorCpuShare10s)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReferenceIdleGenericEditorCpuShare10s(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    juce::GenericAudioProcessorEditor editor(rig.processor);
    editor.setSize(1116, 783);
    // A timer at the product editor's period, so the loop wakes as often with either editor open.
    struct Waker : juce::Timer
    {
        void timerCallback() override {}
    } waker;
    waker.startTimer(Editor::timerIntervalMs);
    for (auto _ : state)
        state.counters["cpu_percent"] = 100.0 * idleCpuShare(editor);
}
BENCHMARK(BM_ReferenceIdleGenericEditorCpuShare10s)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
