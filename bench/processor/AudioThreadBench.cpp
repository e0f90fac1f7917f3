// What a change costs the audio thread, and what small host blocks cost it.
//
// BM_WorstBlockAfterChange: the default program at 48 kHz in 64-sample blocks; each iteration
// makes one change of a kind (every host parameter in turn, as a host's automation on the audio
// thread; a pack preset; a state restore; a cabinet microphone move) and plays the next five
// blocks. "worst_ms" is the longest of those blocks over the run (the block lasts 1.33 ms),
// "worst_share" the same over the block's duration. "worst_cpu_ms" and "worst_cpu_share" count
// the audio thread's own processor time instead, which other programs on a busy machine cannot
// stretch; "worst_change" is the parameter index (or step) whose blocks took it.
//
// BM_CostPerSample: the default program at 48 and 192 kHz in blocks of 1, 16, 64 and 512
// samples. "realtime_share" is the processing time over the audio's duration; the toolkit's
// reverb of the processor bench is the run's reference.
//
// Recorded on the 15-core build machine under a load of 12 to 18, two or three repetitions each:
// the storm's worst_cpu_ms 0.42 to 0.65 (no single parameter, the index changes from run to run),
// where it was 1.04 to 1.07 (a plate fade started right after the last one, zeroing the idle
// plate in one block), 0.55 to 1.04 before (a reverb switched on again zeroing every engine at
// once, a delay its whole reach) and 13 ms in a run's first pass (huge-page faults before the
// prefaulter had brought the lines in); pack presets 0.50 to 0.91, state restores 0.24 to 0.35,
// microphone moves 0.24 to 0.48. Blocks of 16 at 192 kHz against blocks of 512, per sample: 1.55
// to 1.65 (190.6 against 123.2 ns, 191 against 116), 1.54 in callgrind's instruction counts of
// tools/audiothread's render (43.4 million over 19200 samples against 27.8 million over 18944),
// where it was 1.66 (1.67 in instructions, 47.0 million) with the convolver's direct head one
// output at a time.
#include "Source/processor/HostParameterTable.h"
#include "Source/processor/PackPresets.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/content/RigvaleProfilesManager.h"

#include "bench/dsp/BenchKit.h"
#include "bench/processor/AudioThreadKit.h"

#include <algorithm>
#include <chrono>

namespace
{
namespace hp = RigvaleHostParameters;

using AudioThreadKit::threadMilliseconds;

/** A prepared processor past its settling, playing blocks of one size. */
struct Player : AudioThreadKit::Player<RigvaleProfilerAudioProcessor>
{
    Player(double rateToUse, int blockToUse) : AudioThreadKit::Player<RigvaleProfilerAudioProcessor>(rateToUse, blockToUse)
    {
        prepare();
        settle();
    }
};

enum class Change
{
    everyParameter,
    packPreset,
    stateRestore,
    cabinetMicrophone
};

void BM_WorstBlockAfterChange(benchmark::State& state, Change change)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    constexpr int blocksAfter = 5;
    Player player(rate, block);
    const auto& keys = RigvaleProcessorKeys::get();
    RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
    const Ostrum::ProgramBank& pack = packs.getPackBank(packs.findPackIndex(keys.coreBankName));
    juce::MemoryBlock saved;
    player.processor.getStateInformation(saved);
    double worst = 0.0, worstCpu = 0.0;
    long step = 0, worstChange = 0;
    for (auto _ : state)
    {
        const int parameter = static_cast<int>(step % hp::count);
        if (change == Change::packPreset && pack.getProgramCount() > 0)
            player.processor.getPackPresets().findPresetInPack(
                keys.coreBankName, pack.getProgram(static_cast<int>(step % pack.getProgramCount()))->name, false, true);
        else if (change == Change::stateRestore)
            player.processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        for (int b = 0; b < blocksAfter; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadMilliseconds();
            if (b == 0 && change == Change::everyParameter)
                player.automate(parameter, (step / hp::count) % 2 == 0 ? 0.75f : 0.25f);
            else if (b == 0 && change == Change::cabinetMicrophone)
                player.automate(hp::cabMicXPosition, step % 2 == 0 ? 0.2f : 0.8f);
            player.play();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            const double cpu = threadMilliseconds() - startCpu;
            if (cpu > worstCpu)
            {
                worstCpu = cpu;
                worstChange = change == Change::everyParameter ? parameter : step;
            }
        }
        player.processor.dispatchPendingJobs();
        ++step;
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_share"] = worst / (1000.0 * block / rate);
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["worst_cpu_share"] = worstCpu / (1000.0 * block / rate);
    state.counters["worst_change"] = static_cast<double>(worstChange);
}

void BM_CostPerSample(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Player player(rate, block);
    for (auto _ : state)
    {
        player.play();
        benchmark::DoNotOptimize(player.buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
    // Seconds of processing per second of audio.
    state.counters["realtime_share"] =
        benchmark::Counter(static_cast<double>(block) / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE(BM_WorstBlockAfterChange, every_parameter, Change::everyParameter)->Iterations(4 * hp::count);
BENCHMARK_CAPTURE(BM_WorstBlockAfterChange, pack_preset, Change::packPreset)->Iterations(24);
BENCHMARK_CAPTURE(BM_WorstBlockAfterChange, state_restore, Change::stateRestore)->Iterations(24);
BENCHMARK_CAPTURE(BM_WorstBlockAfterChange, cabinet_microphone, Change::cabinetMicrophone)->Iterations(200);
BENCHMARK(BM_CostPerSample)->ArgsProduct({ { 48000, 192000 }, { 1, 16, 64, 512 } });
