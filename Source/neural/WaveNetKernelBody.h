#pragma once

// The code of the WaveNet kernels, written once over a vector type V and compiled in one file per
// instruction set (WaveNetKernelsAvx512.cpp, WaveNetKernelsAvx2.cpp, WaveNetKernelsBaseline.cpp),
// each with its own compiler target. Every file declares its V in an unnamed namespace, so every
// function made from these templates is local to its file: no function compiled for one
// instruction set can stand in for another's at link time. For the same reason nothing here
// calls the standard library.
//
// V provides: the register type T, lanes (floats per register), groupLimit (the most output
// channels computed in one pass), accumulators (the registers that may hold sums: a group of G
// channels computes up to min(3, accumulators / G) registers of frames per pass, so that a weight
// broadcast once serves several frames), and load, store, set1, add, mul, div, min, max and fma
// (a * b + c).

#include "Source/neural/WaveNetKernels.h"

namespace Ostrum
{
namespace WaveNetKernels
{

// The rational tanh. Clamping x to +-7.7539053 gives the clamped magnitude with the sign of x in
// two instructions; the division runs in its own unit beside the multiply-adds.
template <class V>
inline typename V::T fastTanhVector(typename V::T x) noexcept
{
    using T = typename V::T;
    const T s = V::min(V::max(x, V::set1(-7.7539053f)), V::set1(7.7539053f));
    const T c = V::mul(s, s);
    T numerator = V::fma(V::set1(47.5177116f), c, V::set1(12634.8535f));
    numerator = V::fma(numerator, c, V::set1(560564.625f));
    numerator = V::mul(s, V::fma(numerator, c, V::set1(4351839.5f)));
    T denominator = V::add(c, V::set1(1009.45343f));
    denominator = V::fma(denominator, c, V::set1(102790.156f));
    denominator = V::fma(denominator, c, V::set1(2011170.0f));
    denominator = V::fma(denominator, c, V::set1(4351839.5f));
    return V::div(numerator, denominator);
}

// acc[p][g] += sum over inputs j of weight[j * weightStride + g] * in[j * inStride + p * lanes].
template <class V, int G, int P>
inline void accumulateInputs(typename V::T (&acc)[P][G], const float* weight, std::ptrdiff_t weightStride, const float* in,
                             std::ptrdiff_t inStride, int inputs) noexcept
{
    using T = typename V::T;
    for (int j = 0; j < inputs; ++j)
    {
        T x[P];
#pragma GCC unroll 3
        for (int p = 0; p < P; ++p)
            x[p] = V::load(in + j * inStride + p * V::lanes);
        const float* w = weight + j * weightStride;
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
        {
            const T wv = V::set1(w[g]);
#pragma GCC unroll 3
            for (int p = 0; p < P; ++p)
                acc[p][g] = V::fma(wv, x[p], acc[p][g]);
        }
    }
}

// Channels g0 .. g0 + G - 1 of a layer's input side, for P registers of frames from t0.
template <class V, int G, int P>
void layerInputGroup(const LayerInput& s, int g0, std::int64_t t0, bool fusedTanh) noexcept
{
    using T = typename V::T;
    T acc[P][G];
    for (int p = 0; p < P; ++p)
    {
        const T condition = V::load(s.condition + t0 + p * V::lanes);
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
            acc[p][g] = V::fma(V::set1(s.mixinWeight[g0 + g]), condition, V::set1(s.convolutionBias[g0 + g]));
    }
    const int channels = s.channels;
    const std::ptrdiff_t tapWeights = static_cast<std::ptrdiff_t>(channels) * channels;
    for (int k = 0; k < s.kernelSize; ++k)
    {
        const std::ptrdiff_t back = static_cast<std::ptrdiff_t>(s.kernelSize - 1 - k) * s.dilation;
        accumulateInputs<V, G, P>(acc, s.convolutionWeight + g0 + k * tapWeights, channels, s.input.data + t0 - back, s.input.stride,
                                  channels);
    }
    for (int p = 0; p < P; ++p)
    {
        const std::int64_t t = t0 + p * V::lanes;
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
        {
            T v = acc[p][g];
            if (fusedTanh)
            {
                v = fastTanhVector<V>(v);
                float* h = s.head.data + (g0 + g) * s.head.stride + t;
                V::store(h, s.headStarts ? v : V::add(V::load(h), v));
            }
            V::store(s.z.data + (g0 + g) * s.z.stride + t, v);
        }
    }
}

// Outputs g0 .. g0 + G - 1 of a one-by-one product, for P registers of frames from t0.
template <class V, int G, int P>
void pointwiseGroup(const Pointwise& s, int g0, std::int64_t t0) noexcept
{
    using T = typename V::T;
    T acc[P][G];
    for (int p = 0; p < P; ++p)
    {
        const std::int64_t t = t0 + p * V::lanes;
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
        {
            T v = s.bias != nullptr ? V::set1(s.bias[g0 + g]) : V::set1(0.0f);
            if (s.residual.data != nullptr)
                v = V::add(v, V::load(s.residual.data + (g0 + g) * s.residual.stride + t));
            acc[p][g] = v;
        }
    }
    accumulateInputs<V, G, P>(acc, s.weight + g0, s.outputs, s.in.data + t0, s.in.stride, s.inputs);
    for (int p = 0; p < P; ++p)
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
            V::store(s.out.data + (g0 + g) * s.out.stride + t0 + p * V::lanes, acc[p][g]);
}

// The groups, instantiated for every size 1 .. 16 and one or two registers of frames.
template <class V>
struct GroupTables
{
    using LayerInputFn = void (*)(const LayerInput&, int, std::int64_t, bool) noexcept;
    using PointwiseFn = void (*)(const Pointwise&, int, std::int64_t) noexcept;

    LayerInputFn layerInput[3][17] = {};
    PointwiseFn pointwise[3][17] = {};

    template <int G>
    constexpr void fill() noexcept
    {
        if constexpr (G <= 16)
        {
            layerInput[0][G] = &layerInputGroup<V, G, 1>;
            layerInput[1][G] = &layerInputGroup<V, G, 2>;
            layerInput[2][G] = &layerInputGroup<V, G, 3>;
            pointwise[0][G] = &pointwiseGroup<V, G, 1>;
            pointwise[1][G] = &pointwiseGroup<V, G, 2>;
            pointwise[2][G] = &pointwiseGroup<V, G, 3>;
            fill<G + 1>();
        }
    }

    constexpr GroupTables() noexcept { fill<1>(); }
};

// Calls f(g0, G) for groups of channels, as even as the register limit allows.
template <class V, typename F>
inline void forEachGroup(int channels, F&& f) noexcept
{
    const int groups = (channels + V::groupLimit - 1) / V::groupLimit;
    int g0 = 0;
    for (int i = 0; i < groups; ++i)
    {
        const int size = (channels - g0 + (groups - i) - 1) / (groups - i);
        f(g0, size);
        g0 += size;
    }
}

// Calls f(t0, registers - 1) over the padded frames in passes of at most `most` registers of
// frames, as even as possible (four registers in threes go 2 + 2, not 3 + 1).
template <class V, typename F>
inline void forEachChunk(std::int64_t frames, int most, F&& f) noexcept
{
    const std::int64_t registers = paddedLength(frames) / V::lanes;
    const std::int64_t passes = (registers + most - 1) / most;
    std::int64_t r = 0;
    for (std::int64_t i = 0; i < passes; ++i)
    {
        const auto count = static_cast<int>((registers - r + (passes - i) - 1) / (passes - i));
        f(r * V::lanes, count - 1);
        r += count;
    }
}

template <class V>
constexpr int registersPerPass(int group) noexcept
{
    const int n = V::accumulators / group;
    return n < 1 ? 1 : (n > 3 ? 3 : n);
}

// Constant-initialised: the audio thread's first call finds the tables made, with no guard.
template <class V>
constexpr GroupTables<V> groupTablesOf{};

template <class V>
const GroupTables<V>& groupTables() noexcept
{
    return groupTablesOf<V>;
}

template <class V>
void layerInput(const LayerInput& s, bool fusedTanh) noexcept
{
    const GroupTables<V>& tables = groupTables<V>();
    forEachGroup<V>(s.channels, [&](int g0, int size) {
        forEachChunk<V>(s.frames, registersPerPass<V>(size),
                        [&](std::int64_t t0, int p) { tables.layerInput[p][size](s, g0, t0, fusedTanh); });
    });
}

template <class V>
void pointwise(const Pointwise& s) noexcept
{
    const GroupTables<V>& tables = groupTables<V>();
    forEachGroup<V>(s.outputs, [&](int g0, int size) {
        forEachChunk<V>(s.frames, registersPerPass<V>(size), [&](std::int64_t t0, int p) { tables.pointwise[p][size](s, g0, t0); });
    });
}

template <class V>
void addRows(Rows a, ConstRows b, int rows, std::int64_t frames, bool replace) noexcept
{
    const std::int64_t padded = paddedLength(frames);
    for (int i = 0; i < rows; ++i)
        for (std::int64_t t = 0; t < padded; t += V::lanes)
        {
            float* pa = a.data + i * a.stride + t;
            const typename V::T vb = V::load(b.data + i * b.stride + t);
            V::store(pa, replace ? vb : V::add(V::load(pa), vb));
        }
}

template <class V>
constexpr Table makeTable(const char* name) noexcept
{
    return Table{ name, &layerInput<V>, &pointwise<V>, &addRows<V> };
}

} // namespace WaveNetKernels
} // namespace Ostrum
