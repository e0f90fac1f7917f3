#pragma once

// What the DSP benchmarks share: the floating-point mode of the host's audio callback and the
// per-sample time counter; their noise signals come from the tests' signal kit.

#include <benchmark/benchmark.h>

#include "tests/dsp/SignalKit.h"

#include <xmmintrin.h>

namespace BenchKit
{

// The host's block entry sets flush-to-zero and denormals-are-zero; the benchmarks run so too.
struct ScopedFlushToZero
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr(saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
};

// The counter "ns_per_sample" for a benchmark that processes samplesPerIteration samples per
// iteration.
inline void reportNanosecondsPerSample(benchmark::State& state, int samplesPerIteration)
{
    state.counters["ns_per_sample"] =
        benchmark::Counter((double)samplesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace BenchKit
