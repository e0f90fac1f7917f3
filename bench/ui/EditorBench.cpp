// The product's editor, each figure beside a reference in the same run: construction to the first
// paint against the toolkit's generic editor of the same parameters (the editor it replaces); one
// pump tick with the footer and an empty main view (median and 99th percentile) against painting
// the window's background picture once; and the processor time an idle open editor takes over 10 s
// of its 33 ms timer against the generic editor idle as long. Each is measured twice: on the
// stand-in processor with every page a placeholder (the shell alone), and as the plug-in opens it
// on the real processor, with the pages the product builds (browsers, strip, sharing page, rig).

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/FakeEditorHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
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

/** The shell on the stand-in processor, every page a placeholder. */
struct ShellRig
{
    ShellRig() { host.usablePacks.add(juce::String()); }
    std::unique_ptr<Editor> open() { return std::make_unique<Editor>(host, EditorPageFactory{}); }
    void moveLevels(float level)
    {
        host.inputLevels = { level, level };
        host.outputLevels = { level * 0.5f, level * 0.5f };
    }
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeEditorHost host{ processor };
};

/** The editor the plug-in opens on its processor, with the product's pages. */
struct PluginRig
{
    PluginRig()
    {
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
    }
    ~PluginRig() { processor.releaseResources(); }
    std::unique_ptr<Editor> open()
    {
        std::unique_ptr<Editor> editor(dynamic_cast<Editor*>(processor.createEditor()));
        editor->stopTimer();
        return editor;
    }
    // The real processor's meters show what it measured; nothing plays here, so they stay still.
    void moveLevels(float) {}
    RigvaleProfilerAudioProcessor processor;
};

void paintOnce(juce::Component& component)
{
    juce::Image picture(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(picture);
    component.paintEntireComponent(g, false);
}

template <typename Rig>
void BM_EditorConstructionToFirstPaint(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    // The first window of a process reads and decodes its pictures and typefaces; later ones find
    // them cached. The first is reported on its own.
    const auto coldStart = std::chrono::steady_clock::now();
    paintOnce(*rig.open());
    state.counters["first_in_process_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - coldStart).count();
    for (auto _ : state)
        paintOnce(*rig.open());
}
BENCHMARK(BM_EditorConstructionToFirstPaint<ShellRig>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorConstructionToFirstPaint<PluginRig>)->Unit(benchmark::kMillisecond);

void BM_ReferenceGenericEditorConstructionToFirstPaint(benchmark::State& state)
{
    const Toolkit toolkit;
    ShellRig rig;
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

template <typename Rig>
void BM_PumpTickFooterAndEmptyMainView(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    std::unique_ptr<Editor> editor = rig.open();
    editor->showingOffScreen = true;
    // The MIDI page ticks nothing: the tick is the footer's, the browsers' and the strip's.
    editor->setCurrentView(Editor::midiView);
    std::vector<double> ticks;
    ticks.reserve(1 << 16);
    float level = 0.0f;
    for (auto _ : state)
    {
        // The stand-in's levels move as a playing guitar's do, so the meters have work.
        level = level > 1.0f ? 0.0f : level + 0.01f;
        rig.moveLevels(level);
        const auto start = std::chrono::steady_clock::now();
        editor->timerCallback();
        ticks.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ticks.begin(), ticks.end());
    state.counters["median_us"] = ticks[ticks.size() / 2];
    state.counters["p99_us"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
}
BENCHMARK(BM_PumpTickFooterAndEmptyMainView<ShellRig>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PumpTickFooterAndEmptyMainView<PluginRig>)->Unit(benchmark::kMicrosecond);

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

template <typename Rig>
void BM_IdleOpenEditorCpuShare10s(benchmark::State& state)
{
    const Toolkit toolkit;
    Rig rig;
    std::unique_ptr<Editor> editor = rig.open();
    editor->showingOffScreen = true;
    editor->startTimer(Editor::timerIntervalMs);
    for (auto _ : state)
        state.counters["cpu_percent"] = 100.0 * idleCpuShare(*editor);
}
BENCHMARK(BM_IdleOpenEditorCpuShare10s<ShellRig>)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOpenEditorCpuShare10s<PluginRig>)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReferenceIdleGenericEditorCpuShare10s(benchmark::State& state)
{
    const Toolkit toolkit;
    ShellRig rig;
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
