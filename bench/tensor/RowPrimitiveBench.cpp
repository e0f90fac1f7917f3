// The tensor library's row primitives, each beside a plain loop in the same run:
//   <Primitive>_Plain  the loop a kernel would write without the primitives (for the dots and the
//                      sum of products the plain sequential order, which no compiler may
//                      vectorise; element-wise loops the compiler vectorises for SSE2);
//   <Primitive>_Sse2   the primitives' 4-lane build, which every x86-64 processor runs;
//   <Primitive>_Best   the build the primitives use on this processor (AVX2 with F16C here).
// Rows of 4,096 elements (in the first-level cache) and of 65,536 (beyond it). The ratio of a
// build's rate to the plain loop's is the figure to compare; the dots' fixed order of eight
// 4-lane partial sums bounds them (every block waits for the previous block's additions).

#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

// The operands of one benchmark run. x and y are sources, z is the destination of the element-wise
// loops, and in Mad and Scale it is an input too. Each benchmark function builds its own Rows
// before its timed loop, so filling is not timed and no run sees values another run has changed.
struct Rows
{
    std::vector<float> x, y, z;
    std::vector<ggml_fp16_t> xh, yh;

    explicit Rows(int n)
        : x(static_cast<size_t>(n))
        , y(static_cast<size_t>(n))
        , z(static_cast<size_t>(n))
        , xh(static_cast<size_t>(n))
        , yh(static_cast<size_t>(n))
    {
        // The fixed seed makes the Plain, Sse2 and Best runs of one length work on identical
        // values, so their rates differ by the code alone.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (size_t i = 0; i < x.size(); ++i)
        {
            x[i] = value(random);
            y[i] = value(random);
            z[i] = value(random);
            // The half-precision rows hold the same numbers as x and y, rounded to 16 bits.
            xh[i] = ggml_f32_to_f16(x[i]);
            yh[i] = ggml_f32_to_f16(y[i]);
        }
    }
};

// These wrappers have exactly the type the templates below take as their argument, which fixes the
// build at compile time and lets one body serve both.
const ggml_vec_kernels& sse2() { return ggml_vec_kernels_sse2(); }
const ggml_vec_kernels& best() { return ggml_vec_kernels_best(); }

// Reports giga-units per second under the name given in unit. The library multiplies the
// per-iteration figure by the iteration count and divides by the measured time. With 4096 elements
// and perElement 2 the figure is 4096 x 2 x 1e-9 = 8.192e-6, so an iteration of 1 microsecond
// shows as 8.192.
void rate(benchmark::State& state, const char* unit, double perElement)
{
    state.counters[unit] =
        benchmark::Counter(static_cast<double>(state.range(0)) * perElement * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// Dot products: two operations per element.
void DotF32_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Rows rows(n);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += rows.x[i] * rows.y[i];
        // Without this use of sum the compiler could drop the loop that forms it, and the run
        // would time nothing.
        benchmark::DoNotOptimize(sum);
    }
    rate(state, "GFLOP", 2);
}

// build() is called inside the timed loop, so fetching the kernel table is part of the figure: one
// small cost per row, not per element.
template <const ggml_vec_kernels& (*build)()>
void dotF32(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Rows rows(n);
    for (auto _ : state)
    {
        // Left unset because the kernel receives its address and delivers the result there.
        float sum;
        build().dot_f32(n, &sum, rows.x.data(), rows.y.data());
        benchmark::DoNotOptimize(sum);
    }
    rate(state, "GFLOP", 2);
}
// The registration macro pastes a suffix onto a plain name, which cannot spell a template
// instance, hence these named functions.
void DotF32_Sse2(benchmark::State& state) { dotF32<sse2>(state); }
void DotF32_Best(benchmark::State& state) { dotF32<best>(state); }

void DotF16_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Rows rows(n);
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Two conversions are done per element as well, but the rate counts only the
        // multiplication and the addition, as in dotF16, so the figures stay comparable.
        for (int i = 0; i < n; ++i)
            sum += ggml_f16_to_f32(rows.xh[i]) * ggml_f16_to_f32(rows.yh[i]);
        benchmark::DoNotOptimize(sum);
    }
    rate(state, "GFLOP", 2);
}

template <const ggml_vec_kernels& (*build)()>
void dotF16(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Rows rows(n);
    for (auto _ : state)
    {
        float sum;
        build().dot_f16(n, &sum, rows.xh.data(), rows.yh.data());
        benchmark::DoNotOptimize(sum);
    }
    rate(state, "GFLOP", 2);
}
void DotF16_Sse2(benchmark::State& state) { dotF16<sse2>(state); }
void DotF16_Best(benchmark::State& state) { dotF16<best>(state); }

// Element-wise: y = y + x v (two operations), z = x + y and y = y v (one).
void Mad_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // z is not reset between iterations and drifts by at most about 2 each time: after a
        // million iterations it is near 2 million at most, far inside the range of float.
        for (int i = 0; i < n; ++i)
            rows.z[i] += rows.x[i] * 0.999f;
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 2);
}

template <const ggml_vec_kernels& (*build)()>
void mad(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        build().mad(n, rows.z.data(), rows.x.data(), 0.999f);
        // Passing the pointer makes the compiler treat the row as read here, so the stores cannot
        // be discarded.
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 2);
}
void Mad_Sse2(benchmark::State& state) { mad<sse2>(state); }
void Mad_Best(benchmark::State& state) { mad<best>(state); }

void Add_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // x and y stay unchanged, so each iteration repeats the same sums and overwrites z with
        // the same results.
        for (int i = 0; i < n; ++i)
            rows.z[i] = rows.x[i] + rows.y[i];
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 1);
}

template <const ggml_vec_kernels& (*build)()>
void add(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        build().add(n, rows.z.data(), rows.x.data(), rows.y.data());
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 1);
}
void Add_Sse2(benchmark::State& state) { add<sse2>(state); }
void Add_Best(benchmark::State& state) { add<best>(state); }

void Scale_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // z carries over from one iteration to the next. A factor above 1 makes the magnitudes
        // grow; one below 1 would shrink them towards subnormal numbers, which many processors
        // handle much more slowly.
        for (int i = 0; i < n; ++i)
            rows.z[i] *= 1.0001f;
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 1);
}

template <const ggml_vec_kernels& (*build)()>
void scale(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        build().scale(n, rows.z.data(), 1.0001f);
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "GFLOP", 1);
}
void Scale_Sse2(benchmark::State& state) { scale<sse2>(state); }
void Scale_Best(benchmark::State& state) { scale<best>(state); }

// tanh and the conversions, in elements per second.
void Tanh_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // The inputs lie within -2 and 2, where tanh reaches about 0.964 at most, so the rate
        // describes the curved part and not large, saturated inputs.
        for (int i = 0; i < n; ++i)
            rows.z[i] = std::tanh(rows.x[i]);
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "Gelem", 1);
}

template <const ggml_vec_kernels& (*build)()>
void tanhRow(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        build().tanh(n, rows.z.data(), rows.x.data());
        benchmark::DoNotOptimize(rows.z.data());
    }
    rate(state, "Gelem", 1);
}
void Tanh_Sse2(benchmark::State& state) { tanhRow<sse2>(state); }
void Tanh_Best(benchmark::State& state) { tanhRow<best>(state); }

void F32ToF16_Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // Overwrites xh with the values the constructor already put there, so the contents stay
        // the same and only the work is measured.
        for (int i = 0; i < n; ++i)
            rows.xh[i] = ggml_f32_to_f16(rows.x[i]);
        benchmark::DoNotOptimize(rows.xh.data());
    }
    rate(state, "Gelem", 1);
}

template <const ggml_vec_kernels& (*build)()>
void f32ToF16(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Rows rows(n);
    for (auto _ : state)
    {
        // The argument order differs from the other kernels here: source first, then destination,
        // and the count last.
        build().f32_to_f16_row(rows.x.data(), rows.xh.data(), n);
        benchmark::DoNotOptimize(rows.xh.data());
    }
    rate(state, "Gelem", 1);
}
void F32ToF16_Sse2(benchmark::State& state) { f32ToF16<sse2>(state); }
void F32ToF16_Best(benchmark::State& state) { f32ToF16<best>(state); }

} // namespace

// Registers name_Plain, name_Sse2 and name_Best, which must all exist under exactly those names.
// Each Arg becomes state.range(0), the row length. The last line has no semicolon because the
// place of use supplies it.
#define ROW_BENCHMARKS(name)                                                                                                               \
    BENCHMARK(name##_Plain)->Arg(4096)->Arg(65536);                                                                                        \
    BENCHMARK(name##_Sse2)->Arg(4096)->Arg(65536);                                                                                         \
    BENCHMARK(name##_Best)->Arg(4096)->Arg(65536)

// Seven names, three variants and two lengths give 42 runs, with the variants of one primitive
// next to each other in the output.
ROW_BENCHMARKS(DotF32);
ROW_BENCHMARKS(DotF16);
ROW_BENCHMARKS(Mad);
ROW_BENCHMARKS(Add);
ROW_BENCHMARKS(Scale);
ROW_BENCHMARKS(Tanh);
ROW_BENCHMARKS(F32ToF16);
