#pragma once

// What the DSP benchmarks share: the floating-point mode of the host's audio callback, noise
// signals and the per-sample time counter.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace BenchKit
{

// The host's block entry sets flush-to-zero and denormals-are-zero; the benchmarks run so too.
struct ScopedFlushToZero
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }
};

// n samples of uniform noise in [-1, 1), drawn in T, the same for the same seed.
template <typename T>
std::vector<T> noise (std::size_t n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<T> distribution (T (-1), T (1));
    std::vector<T> v (n);
    for (auto& x : v)
        x = distribution (generator);
    return v;
}

// The counter "ns_per_sample" for a benchmark that processes samplesPerIteration samples per
// iteration.
inline void reportNanosecondsPerSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["ns_per_sample"] = benchmark::Counter ((double) samplesPerIteration * 1e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}

} // namespace BenchKit
