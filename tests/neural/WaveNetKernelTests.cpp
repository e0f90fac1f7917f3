// Every kernel build this processor runs, against plain loops in double precision, over channel
// counts that split into register groups, kernels and dilations of every size the format uses,
// and block lengths that are not whole vectors. Guard values around each signal show that
// nothing is written outside the rows and the padded frames.

#include "Source/neural/NamActivations.h"
#include "Source/neural/WaveNetKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

namespace K = Ostrum::WaveNetKernels;

constexpr float guard = 12345.0f;

// Rows of frames with `history` frames before frame 0, the padding after the block and a guard
// row and column of guard values around it.
struct Signal
{
    Signal(int rows, int history, int frames, unsigned seed)
        : rowCount(rows)
        , before(history)
        , stride(history + static_cast<int>(K::paddedLength(frames)) + 16)
        , values(static_cast<std::size_t>((rows + 1) * stride), guard)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (int r = 0; r < rows; ++r)
            for (int t = 0; t < history + static_cast<int>(K::paddedLength(frames)); ++t)
                values[static_cast<std::size_t>(r * stride + t)] = dist(rng);
    }
    float* at(int r, int t) { return values.data() + r * stride + before + t; }
    const float* at(int r, int t) const { return values.data() + r * stride + before + t; }
    K::Rows rows() { return { at(0, 0), stride }; }
    K::ConstRows constRows() { return { at(0, 0), stride }; }
    // Guards: the column after the padded frames of every row, and the whole row after the last.
    bool guardsIntact(int frames) const
    {
        const int end = before + static_cast<int>(K::paddedLength(frames));
        for (int r = 0; r < rowCount; ++r)
            for (int t = end; t < stride; ++t)
                if (values[static_cast<std::size_t>(r * stride + t)] != guard)
                    return false;
        for (int t = 0; t < stride; ++t)
            if (values[static_cast<std::size_t>(rowCount * stride + t)] != guard)
                return false;
        return true;
    }

    int rowCount, before, stride;
    std::vector<float> values;
};

std::vector<float> randomWeights(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> w(n);
    for (float& v : w)
        v = dist(rng);
    return w;
}

struct LayerShape
{
    int channels, kernel, dilation, frames;
};

// tanh of the activation in the plain order of operations, as each form computes it.
double plainActivation(K::Activation activation, double v)
{
    switch (activation)
    {
        case K::Activation::None: return v;
        case K::Activation::FastTanh: return Ostrum::fastTanh(static_cast<float>(v));
        case K::Activation::ExactTanh: return std::tanh(v);
    }
    return v;
}

// The whole layer (input side, activation, head sum and output product) of every build, for
// every activation and with and without the output product, against plain loops.
TEST(WaveNetKernels, LayerAgainstPlainLoops)
{
    const std::vector<LayerShape> shapes = {
        { 16, 3, 1, 64 }, { 16, 3, 512, 100 }, { 8, 3, 2, 7 },     { 1, 1, 1, 33 }, { 3, 7, 13, 48 },
        { 20, 2, 5, 65 }, { 24, 5, 1, 16 },    { 32, 3, 64, 130 }, { 17, 4, 3, 1 }, { 9, 6, 100, 31 }
    };
    int count = 0;
    const K::Table* const* tables = K::available(count);
    for (int b = 0; b < count; ++b)
        for (std::size_t shape = 0; shape < shapes.size(); ++shape)
            for (const K::Activation activation : { K::Activation::None, K::Activation::FastTanh, K::Activation::ExactTanh })
                for (const bool withOutput : { false, true })
                {
                    const LayerShape& s = shapes[shape];
                    const bool headStarts = shape % 2 == 1; // the model's first layer sets the head
                    const int c = s.channels, history = (s.kernel - 1) * s.dilation;
                    Signal input(c, history, s.frames, 1), condition(1, 0, s.frames, 2), z(c, 0, s.frames, 3), head(c, 0, s.frames, 4),
                        output(c, 0, s.frames, 8);
                    const Signal headBefore = head, outputBefore = output;
                    const std::vector<float> w = randomWeights(static_cast<std::size_t>(c * c * s.kernel), 5);
                    const std::vector<float> bias = randomWeights(static_cast<std::size_t>(c), 6),
                                             mixin = randomWeights(static_cast<std::size_t>(c), 7),
                                             outputWeight = randomWeights(static_cast<std::size_t>(c * c), 9),
                                             outputBias = randomWeights(static_cast<std::size_t>(c), 10);

                    K::Layer step;
                    step.input.channels = c;
                    step.input.kernelSize = s.kernel;
                    step.input.dilation = s.dilation;
                    step.input.convolutionWeight = w.data();
                    step.input.convolutionBias = bias.data();
                    step.input.mixinWeight = mixin.data();
                    step.input.input = input.constRows();
                    step.input.condition = condition.at(0, 0);
                    step.input.z = z.rows();
                    step.input.head = head.rows();
                    step.input.headStarts = headStarts;
                    step.input.frames = s.frames;
                    step.activation = activation;
                    if (withOutput)
                    {
                        step.outputWeight = outputWeight.data();
                        step.outputBias = outputBias.data();
                        step.output = output.rows();
                    }
                    tables[b]->layer(step);

                    std::vector<double> plainZ(static_cast<std::size_t>(c));
                    double worst = 0.0;
                    for (int t = 0; t < s.frames; ++t)
                    {
                        for (int o = 0; o < c; ++o)
                        {
                            double v = bias[static_cast<std::size_t>(o)] + mixin[static_cast<std::size_t>(o)] * double(*condition.at(0, t));
                            for (int i = 0; i < c; ++i)
                                for (int k = 0; k < s.kernel; ++k)
                                    v += double(w[static_cast<std::size_t>(o + i * c + k * c * c)])
                                         * *input.at(i, t - (s.kernel - 1 - k) * s.dilation);
                            v = plainActivation(activation, v);
                            plainZ[static_cast<std::size_t>(o)] = v;
                            worst = std::max(worst, std::fabs(*z.at(o, t) - v));
                            const double before = *headBefore.at(o, t);
                            const double expectedHead = activation == K::Activation::None ? before : (headStarts ? v : before + v);
                            worst = std::max(worst, std::fabs(*head.at(o, t) - expectedHead));
                        }
                        for (int o = 0; o < c; ++o)
                        {
                            double y = *outputBefore.at(o, t);
                            if (withOutput)
                            {
                                y = double(outputBias[static_cast<std::size_t>(o)]) + *input.at(o, t);
                                for (int i = 0; i < c; ++i)
                                    y += double(outputWeight[static_cast<std::size_t>(o + i * c)]) * plainZ[static_cast<std::size_t>(i)];
                            }
                            worst = std::max(worst, std::fabs(*output.at(o, t) - y));
                        }
                    }
                    const std::string name = std::string(tables[b]->name) + " channels " + std::to_string(c) + " kernel "
                                             + std::to_string(s.kernel) + " dilation " + std::to_string(s.dilation) + " frames "
                                             + std::to_string(s.frames) + " activation " + std::to_string(static_cast<int>(activation))
                                             + (withOutput ? " with output" : "");
                    EXPECT_LT(worst, 1e-5) << name;
                    EXPECT_TRUE(z.guardsIntact(s.frames) && head.guardsIntact(s.frames) && output.guardsIntact(s.frames)) << name;
                }
}

TEST(WaveNetKernels, PointwiseAgainstPlainLoops)
{
    struct Shape
    {
        int outputs, inputs, frames;
        bool bias, residual;
    };
    const std::vector<Shape> shapes = { { 16, 1, 64, false, false }, { 8, 16, 100, false, false }, { 1, 8, 17, true, false },
                                        { 16, 16, 3, true, true },   { 27, 5, 64, true, true },    { 2, 3, 1, false, true } };
    int count = 0;
    const K::Table* const* tables = K::available(count);
    for (int b = 0; b < count; ++b)
        for (const Shape& s : shapes)
        {
            Signal in(s.inputs, 0, s.frames, 1), out(s.outputs, 0, s.frames, 2), residual(s.outputs, 0, s.frames, 3);
            const std::vector<float> w = randomWeights(static_cast<std::size_t>(s.outputs * s.inputs), 4);
            const std::vector<float> bias = randomWeights(static_cast<std::size_t>(s.outputs), 5);
            K::Pointwise step;
            step.outputs = s.outputs;
            step.inputs = s.inputs;
            step.weight = w.data();
            step.bias = s.bias ? bias.data() : nullptr;
            step.residual = s.residual ? residual.constRows() : K::ConstRows{};
            step.in = in.constRows();
            step.out = out.rows();
            step.frames = s.frames;
            tables[b]->pointwise(step);

            double worst = 0.0;
            for (int o = 0; o < s.outputs; ++o)
                for (int t = 0; t < s.frames; ++t)
                {
                    double v = (s.bias ? bias[static_cast<std::size_t>(o)] : 0.0) + (s.residual ? *residual.at(o, t) : 0.0);
                    for (int i = 0; i < s.inputs; ++i)
                        v += double(w[static_cast<std::size_t>(o + i * s.outputs)]) * *in.at(i, t);
                    worst = std::max(worst, std::fabs(*out.at(o, t) - v));
                }
            EXPECT_LT(worst, 1e-5) << tables[b]->name << " " << s.outputs << "x" << s.inputs;
            EXPECT_TRUE(out.guardsIntact(s.frames)) << tables[b]->name << " " << s.outputs << "x" << s.inputs;
        }
}

// Distance in units in the last place between two single-precision values (0 for +0 and -0 and for
// two NaNs).
std::int64_t ulpDistance(float a, float b)
{
    if (std::isnan(a) && std::isnan(b))
        return 0;
    auto ordered = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : static_cast<std::int64_t>(bits);
    };
    return std::llabs(ordered(a) - ordered(b));
}

// The exact tanh of every build, through a one-channel layer of unit weight (z = tanh(x)), over a
// dense sweep of single-precision values of both signs, the subnormal ones, the saturated range
// and the values that are not finite, against the correctly rounded tanh (the C library's double
// tanh, rounded once) and against the C library's single-precision tanh. The library itself errs
// by up to 2 units in the last place for some inputs (glibc 2.36 between 0.0078 and 1): there a
// build may differ from it by as much as the library errs, nowhere else by more than 1 unit.
TEST(WaveNetKernels, ExactTanhIsCorrectlyRoundedAndWithinTheCLibrarysError)
{
    std::vector<float> x;
    for (std::uint32_t bits = 0; bits < 0x41200000u; bits += 251) // every 251st value of 0 .. 10
        x.push_back((bits / 251) % 2 == 0 ? std::bit_cast<float>(bits) : -std::bit_cast<float>(bits));
    for (const float special : { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(), 9.0109f, 9.5f,
                                 -9.500001f, 20.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        x.push_back(special);
    std::vector<float> correctlyRounded(x.size()), library(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        correctlyRounded[i] = static_cast<float>(std::tanh(static_cast<double>(x[i])));
        library[i] = std::tanh(x[i]);
    }

    constexpr int block = 1 << 16;
    const float one = 1.0f, zero = 0.0f;
    std::vector<float> in(block + K::paddedFrames), z(in.size()), head(in.size()), condition(in.size(), 0.0f);
    int count = 0;
    const K::Table* const* tables = K::available(count);
    for (int b = 0; b < count; ++b)
    {
        std::size_t notCorrectlyRounded = 0, beyondLibrary = 0;
        std::int64_t worst = 0;
        for (std::size_t at = 0; at < x.size(); at += block)
        {
            const int n = static_cast<int>(std::min<std::size_t>(block, x.size() - at));
            std::copy(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at) + n, in.begin());
            K::Layer step;
            step.input = {
                1, 1, 1, &one, &zero, &zero, { in.data(), block }, condition.data(), { z.data(), block }, { head.data(), block }, true, n
            };
            step.activation = K::Activation::ExactTanh;
            tables[b]->layer(step);
            for (int t = 0; t < n; ++t)
            {
                const std::size_t i = at + static_cast<std::size_t>(t);
                const std::int64_t error = ulpDistance(z[static_cast<std::size_t>(t)], correctlyRounded[i]);
                worst = std::max(worst, error);
                notCorrectlyRounded += error != 0 ? 1 : 0;
                const std::int64_t libraryError = ulpDistance(library[i], correctlyRounded[i]);
                beyondLibrary += ulpDistance(z[static_cast<std::size_t>(t)], library[i]) > std::max<std::int64_t>(1, libraryError) ? 1 : 0;
            }
        }
        EXPECT_LE(worst, 1) << tables[b]->name;
        EXPECT_LE(notCorrectlyRounded, x.size() / 100000) << tables[b]->name;
        EXPECT_EQ(beyondLibrary, 0u) << tables[b]->name;
    }
}

TEST(WaveNetKernels, TheFastestBuildComesFirst)
{
    int count = 0;
    const K::Table* const* tables = K::available(count);
    ASSERT_GE(count, 1);
    EXPECT_EQ(&K::best(), tables[0]);
    EXPECT_STREQ(tables[count - 1]->name, "baseline");
    if (__builtin_cpu_supports("avx512f"))
    {
        EXPECT_STREQ(K::best().name, "avx512");
    }
}

} // namespace
