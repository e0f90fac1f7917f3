// ggml_f32_to_f16 and the row conversions of every vector build against an independent
// reference on every one of the 2^32 float patterns.
//
// The reference rounds to nearest even on the integer fields, one binade (sign and exponent) at a
// time, so within a binade its shift is fixed and its loop vectorises like the library's. The
// sweep runs in an AVX2 build of its loops where the processor has it, on four threads: about
// five processor seconds, under two seconds of wall time here. Sanitizer builds check a strided subset (every binade's first and last 4,096 mantissas
// always), as instrumented code is many times slower.

#include "tests/tensor/TensorTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

#if defined(RIGVALE_SANITIZED_BUILD)
constexpr uint32_t sanitizedStride = 64;
#else
constexpr uint32_t sanitizedStride = 1;
#endif

constexpr uint32_t chunk = 4096;
constexpr uint32_t chunksPerBinade = (1u << 23) / chunk;

struct Checker
{
    const char* name;
    void (*row)(const float*, ggml_fp16_t*, int); // null: the scalar ggml_f32_to_f16
    uint32_t stride;                              // every stride-th chunk (and the edges of a binade)
    std::atomic<uint64_t> mismatches{ 0 };
    std::atomic<uint32_t> firstBad{ 0 };
};

/** The reference halves of the mantissas m0 .. m0 + chunk - 1 of one binade. */
void referenceChunk(uint32_t signExponent, uint32_t m0, uint16_t* out)
{
    const uint32_t sign = (signExponent >> 8) << 15;
    const int exponent = static_cast<int>(signExponent & 0xFF);
    const int e = exponent - 127;
    const uint32_t shift = e >= -14 ? 13u : static_cast<uint32_t>(-e - 1); // to units of the half's step
    if (exponent == 0xFF)
    {
        for (uint32_t k = 0; k < chunk; ++k)
            out[k] = static_cast<uint16_t>(sign | ((m0 + k) != 0 ? 0x7E00u : 0x7C00u));
        return;
    }
    if (exponent == 0 || shift > 25) // below a quarter of the smallest half step
    {
        for (uint32_t k = 0; k < chunk; ++k)
            out[k] = static_cast<uint16_t>(sign);
        return;
    }
    const uint32_t halfStep = 1u << (shift - 1);
    const uint32_t mask = (1u << shift) - 1u;
    const uint32_t base = e >= -14 ? (static_cast<uint32_t>(e + 15) << 10) - 1024u : 0u; // a carry moves up a binade
    for (uint32_t k = 0; k < chunk; ++k)
    {
        const uint32_t significand = (m0 + k) | 0x800000u;
        const uint32_t q = significand >> shift;
        const uint32_t rest = significand & mask;
        const uint32_t up = (rest > halfStep) | ((rest == halfStep) & q);
        const uint32_t bits = base + q + (up & 1u);
        out[k] = static_cast<uint16_t>(sign | (bits < 0x7C00u ? bits : 0x7C00u));
    }
}

// Compiled twice below: once as it is and once for AVX2, where the compiler vectorises the loops
// (and the inlined ggml_f32_to_f16) eight lanes wide.
[[gnu::always_inline]] inline void sweepBinadesBody(uint32_t first, uint32_t last, Checker* checkers, int count)
{
    alignas(32) uint32_t bits[chunk];
    alignas(32) uint16_t expected[chunk];
    alignas(32) uint16_t actual[chunk];
    for (uint32_t signExponent = first; signExponent < last; ++signExponent)
        for (uint32_t c = 0; c < chunksPerBinade; ++c)
        {
            const bool edge = c == 0 || c == chunksPerBinade - 1;
            bool wanted = edge;
            for (int i = 0; i < count; ++i)
                wanted = wanted || c % checkers[i].stride == 0;
            if (!wanted)
                continue;
            const uint32_t m0 = c * chunk;
            for (uint32_t k = 0; k < chunk; ++k)
                bits[k] = (signExponent << 23) | (m0 + k);
            referenceChunk(signExponent, m0, expected);
            for (int i = 0; i < count; ++i)
            {
                Checker& checker = checkers[i];
                if (!edge && c % checker.stride != 0)
                    continue;
                const auto* x = reinterpret_cast<const float*>(bits);
                if (checker.row == nullptr)
                    for (uint32_t k = 0; k < chunk; ++k)
                        actual[k] = ggml_f32_to_f16(x[k]);
                else
                    checker.row(x, actual, chunk);
                uint64_t bad = 0;
                for (uint32_t k = 0; k < chunk; ++k)
                    bad += actual[k] != expected[k];
                if (bad != 0)
                {
                    const uint32_t* hit = bits + (std::mismatch(actual, actual + chunk, expected).first - actual);
                    checker.firstBad.store(*hit);
                    checker.mismatches += bad;
                }
            }
        }
}

__attribute__((target("avx2"))) void sweepBinadesAvx2(uint32_t first, uint32_t last, Checker* checkers, int count)
{
    sweepBinadesBody(first, last, checkers, count);
}

void sweepBinadesBaseline(uint32_t first, uint32_t last, Checker* checkers, int count) { sweepBinadesBody(first, last, checkers, count); }

} // namespace

TEST(HalfSweep, SingleToHalfMatchesTheReferenceOnEveryFloatPattern)
{
    int buildCount = 0;
    const ggml_vec_kernels* const* builds = ggml_vec_kernels_available(buildCount);
    std::vector<Checker> checkers(static_cast<size_t>(1 + buildCount));
    checkers[0].name = "ggml_f32_to_f16";
    checkers[0].row = nullptr;
    checkers[0].stride = sanitizedStride;
    for (int i = 0; i < buildCount; ++i)
    {
        Checker& checker = checkers[static_cast<size_t>(1 + i)];
        checker.name = builds[i]->name;
        checker.row = builds[i]->f32_to_f16_row;
        // The SSE2 row runs ggml_f32_to_f16 itself, as compiled in the library: a sample suffices.
        checker.stride = sanitizedStride * (std::string(builds[i]->name) == "sse2" ? 8 : 1);
    }

    constexpr uint32_t binades = 512;
    constexpr int threads = 4;
    auto* const sweep = __builtin_cpu_supports("avx2") ? sweepBinadesAvx2 : sweepBinadesBaseline;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(sweep, binades * t / threads, binades * (t + 1) / threads, checkers.data(), static_cast<int>(checkers.size()));
    for (std::thread& worker : workers)
        worker.join();

    for (const Checker& checker : checkers)
        EXPECT_EQ(checker.mismatches.load(), 0u) << checker.name << ", first wrong input bits 0x" << std::hex << checker.firstBad.load();
}
