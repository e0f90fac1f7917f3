// What the unit base costs per block: a pass-through unit (its run operation copies the input)
// driven through the base's entries, against the same copy called directly in the same run
// (Reference) and against juce::FloatVectorOperations::copy. The ratio of a Unit* figure to
// Reference at the same block size is the base's overhead: the check for waiting changes, the
// slice test, one indirect call into the installed operation and the virtual run operation; the
// settle, tail and converting entries add their own passes over the block. Block sizes 32, 128
// and 512 samples. (The tail runs the unit in place on its scratch, hence memmove.)
#include "framework/application/units/SpecializedAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <cstring>

namespace
{
using namespace Ostrum;

template <typename T>
class PassThroughUnit : public SpecializedAudioProcessor<T>
{
public:
    PassThroughUnit() : SpecializedAudioProcessor<T>(2, 2, 48000.0f) {}

protected:
    void runMono(const T* in, T* out, int n) override { std::memmove(out, in, sizeof(T) * static_cast<std::size_t>(n)); }
    void runStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        std::memmove(outL, inL, sizeof(T) * static_cast<std::size_t>(n));
        std::memmove(outR, inR, sizeof(T) * static_cast<std::size_t>(n));
    }
};

// The copy of the run operation, called directly (not inlined, as the unit's is not).
__attribute__((noinline)) void copyDirectly(const double* in, double* out, int n)
{
    std::memcpy(out, in, sizeof(double) * static_cast<std::size_t>(n));
}

// Every benchmark works on the same four buffers, at fixed 64-byte aligned places that are not
// a multiple of 4096 bytes apart, so that no figure depends on where the heap put its vectors.
struct Buffers
{
    explicit Buffers(int n)
    {
        static double* wide = static_cast<double*>(std::aligned_alloc(64, 2 * 4096 * sizeof(double)));
        static float* narrow = static_cast<float*>(std::aligned_alloc(64, 2 * 4096 * sizeof(float)));
        in = wide;
        out = wide + 4096 + 64;
        inF = narrow;
        outF = narrow + 4096 + 64;
        for (int i = 0; i < n; ++i)
        {
            in[i] = 0.25;
            inF[i] = 0.25f;
        }
    }
    double* in;
    double* out;
    float* inF;
    float* outF;
};

void finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * state.range(0)); }

PassThroughUnit<double>& preparedUnit(int n, UnitStatus status)
{
    static PassThroughUnit<double>* unit = nullptr;
    delete unit;
    unit = new PassThroughUnit<double>();
    unit->setBlockSize(n);
    unit->settleLength = 0x7fffffff; // settling and tails never end during the run
    unit->setStatus(status);
    return *unit;
}

void Reference(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    for (auto _ : state)
    {
        copyDirectly(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void JuceCopy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    for (auto _ : state)
    {
        juce::FloatVectorOperations::copy(b.out, b.in, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void UnitOnMono(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::On);
    for (auto _ : state)
    {
        unit.processMono(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void UnitOnMultichannel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::On);
    const double* inputs[1] = { b.in };
    double* outputs[1] = { b.out };
    for (auto _ : state)
    {
        unit.process(inputs, outputs, 1, 1, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void UnitBypassed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::Bypassed);
    for (auto _ : state)
    {
        unit.processMono(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void UnitSettling(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::Settling);
    for (auto _ : state)
    {
        unit.processMono(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void UnitTail(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::TailSpillOver);
    for (auto _ : state)
    {
        unit.processMono(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// A double unit fed float blocks: conversion into the scratch and back around the copy.
void UnitOnFloatEntry(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::On);
    for (auto _ : state)
    {
        unit.processMono(b.inF, b.outF, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// A status change queued before every block and applied at its start (hooks and installation),
// alternating On and Bypassed.
void UnitStatusChangeEveryBlock(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Buffers b(n);
    auto& unit = preparedUnit(n, UnitStatus::On);
    unit.processMono(b.in, b.out, n); // live: changes are queued from now on
    bool on = true;
    for (auto _ : state)
    {
        on = !on;
        unit.setStatus(on ? UnitStatus::On : UnitStatus::Bypassed);
        unit.processMono(b.in, b.out, n);
        benchmark::ClobberMemory();
    }
    finish(state);
}

#define UNIT_BLOCK_SIZES ->Arg(32)->Arg(128)->Arg(512)

BENCHMARK(Reference) UNIT_BLOCK_SIZES;
BENCHMARK(JuceCopy) UNIT_BLOCK_SIZES;
BENCHMARK(UnitOnMono) UNIT_BLOCK_SIZES;
BENCHMARK(UnitOnMultichannel) UNIT_BLOCK_SIZES;
BENCHMARK(UnitBypassed) UNIT_BLOCK_SIZES;
BENCHMARK(UnitSettling) UNIT_BLOCK_SIZES;
BENCHMARK(UnitTail) UNIT_BLOCK_SIZES;
BENCHMARK(UnitOnFloatEntry) UNIT_BLOCK_SIZES;
BENCHMARK(UnitStatusChangeEveryBlock) UNIT_BLOCK_SIZES;

} // namespace
