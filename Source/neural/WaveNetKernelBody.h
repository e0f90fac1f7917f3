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
// broadcast once serves several frames), load, store, set1, add, mul, div, min, max, fma
// (a * b + c), abs and withSignOf (the magnitude of a with the sign of b); and, for the exact
// tanh, a double-precision vector type Double (half as many lanes, with set1, add, sub, mul, fma,
// div and powerOfTwo) with lowHalf and highHalf (the two halves of a float register widened) and
// fromHalves (the reverse).

#include "Source/neural/WaveNetKernelTanh.h"
#include "Source/neural/WaveNetKernels.h"

namespace Ostrum
{
namespace WaveNetKernels
{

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

// f(the frames of register p of row g0 + g, acc[p][g]) for every register of a group's sums, with
// the first row's address taken once.
template <class V, int G, int P, typename Pointer, typename F>
inline void forEachRegister(typename V::T (&acc)[P][G], Pointer rows, std::ptrdiff_t stride, int g0, std::int64_t t0, F&& f) noexcept
{
    const Pointer first = rows + g0 * stride + t0;
#pragma GCC unroll 3
    for (int p = 0; p < P; ++p)
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g)
            f(first + g * stride + p * V::lanes, acc[p][g]);
}

// Channels g0 .. g0 + G - 1 of a layer's input side, for P registers of frames from t0: z, and
// with an activation z = act(z) and head += z.
template <class V, int G, int P>
inline void inputGroup(const LayerInput& s, Activation activation, int g0, std::int64_t t0) noexcept
{
    using T = typename V::T;
    T acc[P][G];
#pragma GCC unroll 3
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
    // The activations of every register first, then the stores: the tanh chains of all the
    // registers overlap, and the pointers come from the step once, not once per store (this form
    // and the one of pointwiseGroup measured 12 % faster on the standard model with AVX2). Both
    // tanh forms in one loop: a loop of its own for each measured 3 % slower.
    if (activation != Activation::None)
    {
        const bool fast = activation == Activation::FastTanh;
#pragma GCC unroll 3
        for (int p = 0; p < P; ++p)
#pragma GCC unroll 16
            for (int g = 0; g < G; ++g)
                acc[p][g] = fast ? fastTanhVector<V>(acc[p][g]) : exactTanhVector<V>(acc[p][g]);
        const bool starts = s.headStarts;
        forEachRegister<V>(acc, s.head.data, s.head.stride, g0, t0,
                           [starts](float* h, T v) { V::store(h, starts ? v : V::add(V::load(h), v)); });
    }
    forEachRegister<V>(acc, s.z.data, s.z.stride, g0, t0, [](float* z, T v) { V::store(z, v); });
}

// Outputs g0 .. g0 + G - 1 of a one-by-one product, for P registers of frames from t0.
template <class V, int G, int P>
inline void pointwiseGroup(const Pointwise& s, int g0, std::int64_t t0) noexcept
{
    using T = typename V::T;
    T acc[P][G];
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g)
    {
        const T bias = s.bias != nullptr ? V::set1(s.bias[g0 + g]) : V::set1(0.0f);
#pragma GCC unroll 3
        for (int p = 0; p < P; ++p)
            acc[p][g] = bias;
    }
    if (s.residual.data != nullptr)
        forEachRegister<V>(acc, s.residual.data, s.residual.stride, g0, t0, [](const float* r, T& v) { v = V::add(v, V::load(r)); });
    accumulateInputs<V, G, P>(acc, s.weight + g0, s.outputs, s.in.data + t0, s.in.stride, s.inputs);
    forEachRegister<V>(acc, s.out.data, s.out.stride, g0, t0, [](float* out, T v) { V::store(out, v); });
}

// A block of passes in one call: `groups` groups of G channels from g0, each over `chunks` runs
// of P registers of frames from register r0. One call per block of equal passes (at most four
// per layer) rather than one per pass, with the split into passes made once per layer: 4 % of
// the standard model on AVX2.
template <class V, int G, int P>
void inputPasses(const LayerInput& s, Activation activation, int g0, int groups, int r0, int chunks) noexcept
{
    for (int c = 0; c < chunks; ++c)
        for (int i = 0; i < groups; ++i)
            inputGroup<V, G, P>(s, activation, g0 + i * G, static_cast<std::int64_t>(r0 + c * P) * V::lanes);
}

template <class V, int G, int P>
void pointwisePasses(const Pointwise& s, int g0, int groups, int r0, int chunks) noexcept
{
    for (int c = 0; c < chunks; ++c)
        for (int i = 0; i < groups; ++i)
            pointwiseGroup<V, G, P>(s, g0 + i * G, static_cast<std::int64_t>(r0 + c * P) * V::lanes);
}

// The blocks, instantiated for every group size 1 .. 16 and one to three registers of frames.
template <class V>
struct PassTables
{
    using InputFn = void (*)(const LayerInput&, Activation, int, int, int, int) noexcept;
    using PointwiseFn = void (*)(const Pointwise&, int, int, int, int) noexcept;

    InputFn input[3][17] = {};
    PointwiseFn pointwise[3][17] = {};

    template <int G>
    constexpr void fill() noexcept
    {
        if constexpr (G <= 16)
        {
            input[0][G] = &inputPasses<V, G, 1>;
            input[1][G] = &inputPasses<V, G, 2>;
            input[2][G] = &inputPasses<V, G, 3>;
            pointwise[0][G] = &pointwisePasses<V, G, 1>;
            pointwise[1][G] = &pointwisePasses<V, G, 2>;
            pointwise[2][G] = &pointwisePasses<V, G, 3>;
            fill<G + 1>();
        }
    }

    constexpr PassTables() noexcept { fill<1>(); }
};

// n items in runs of at most `most`, as even as possible (four in threes go 2 + 2, not 3 + 1): the
// first `longer` runs hold one item more than the others.
struct EvenRuns
{
    int runs = 0, shorter = 0, longer = 0;

    static constexpr EvenRuns of(int n, int most) noexcept
    {
        const int runs = (n + most - 1) / most;
        return runs == 0 ? EvenRuns{} : EvenRuns{ runs, n / runs, n % runs };
    }
    constexpr int largest() const noexcept { return shorter + (longer > 0 ? 1 : 0); }

    // f(first item, items per run, runs) for the longer runs, then the shorter ones.
    template <typename F>
    void forEachSize(F&& f) const noexcept
    {
        if (longer > 0)
            f(0, shorter + 1, longer);
        if (runs > longer)
            f(longer * (shorter + 1), shorter, runs - longer);
    }
};

// The groups of channels computed in one pass each.
template <class V>
constexpr EvenRuns groupsOf(int channels) noexcept
{
    return EvenRuns::of(channels, V::groupLimit);
}

// The runs of registers of the padded frames computed in one pass each, at most `most` registers.
template <class V>
constexpr EvenRuns chunksOf(std::int64_t frames, int most) noexcept
{
    return EvenRuns::of(static_cast<int>(paddedLength(frames) / V::lanes), most);
}

template <class V>
constexpr int registersPerPass(int group) noexcept
{
    const int n = V::accumulators / group;
    return n < 1 ? 1 : (n > 3 ? 3 : n);
}

// Constant-initialised: the audio thread's first call finds the tables made, with no guard.
template <class V>
constexpr PassTables<V> passTablesOf{};

template <class V>
const PassTables<V>& passTables() noexcept
{
    return passTablesOf<V>;
}

template <class V>
void pointwise(const Pointwise& s) noexcept
{
    const PassTables<V>& tables = passTables<V>();
    groupsOf<V>(s.outputs).forEachSize([&](int g0, int size, int groups) {
        chunksOf<V>(s.frames, registersPerPass<V>(size)).forEachSize([&](int r0, int registers, int chunks) {
            tables.pointwise[registers - 1][size](s, g0, groups, r0, chunks);
        });
    });
}

// The layer: the input side over the block, then the output product over the block. (The product
// of each run of frames right after its input side, one run behind so as not to wait for the
// activations just stored, measured no faster: 0 to 2 % slower on AVX2 and AVX-512.)
template <class V>
void layer(const Layer& s) noexcept
{
    const PassTables<V>& tables = passTables<V>();
    const LayerInput& in = s.input;
    groupsOf<V>(in.channels).forEachSize([&](int g0, int size, int groups) {
        chunksOf<V>(in.frames, registersPerPass<V>(size)).forEachSize([&](int r0, int registers, int chunks) {
            tables.input[registers - 1][size](in, s.activation, g0, groups, r0, chunks);
        });
    });
    if (s.output.data != nullptr)
        pointwise<V>(
            Pointwise{ in.channels, in.channels, s.outputWeight, s.outputBias, in.input, { in.z.data, in.z.stride }, s.output, in.frames });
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
    return Table{ name, &layer<V>, &pointwise<V>, &addRows<V> };
}

} // namespace WaveNetKernels
} // namespace Ostrum
