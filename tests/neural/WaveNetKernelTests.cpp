// Every kernel build this processor runs, against plain loops in double precision, over channel
// counts that split into register groups, kernels and dilations of every size the format uses,
// and block lengths that are not whole vectors. Guard values around each signal show that
// nothing is written outside the rows and the padded frames.

#include "Source/neural/NamActivations.h"
#include "Source/neural/WaveNetKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

TEST(WaveNetKernels, LayerInputAgainstPlainLoops)
{
    const std::vector<LayerShape> shapes = {
        { 16, 3, 1, 64 }, { 16, 3, 512, 100 }, { 8, 3, 2, 7 },     { 1, 1, 1, 33 }, { 3, 7, 13, 48 },
        { 20, 2, 5, 65 }, { 24, 5, 1, 16 },    { 32, 3, 64, 130 }, { 17, 4, 3, 1 }, { 9, 6, 100, 31 }
    };
    int count = 0;
    const K::Table* const* tables = K::available(count);
    for (int b = 0; b < count; ++b)
        for (const LayerShape& s : shapes)
            for (const bool fused : { false, true })
            {
                const int c = s.channels, history = (s.kernel - 1) * s.dilation;
                Signal input(c, history, s.frames, 1), condition(1, 0, s.frames, 2), z(c, 0, s.frames, 3), head(c, 0, s.frames, 4);
                const Signal headBefore = head;
                const std::vector<float> w = randomWeights(static_cast<std::size_t>(c * c * s.kernel), 5);
                const std::vector<float> bias = randomWeights(static_cast<std::size_t>(c), 6),
                                         mixin = randomWeights(static_cast<std::size_t>(c), 7);

                K::LayerInput step;
                step.channels = c;
                step.kernelSize = s.kernel;
                step.dilation = s.dilation;
                step.convolutionWeight = w.data();
                step.convolutionBias = bias.data();
                step.mixinWeight = mixin.data();
                step.input = input.constRows();
                step.condition = condition.at(0, 0);
                step.z = z.rows();
                step.head = head.rows();
                step.frames = s.frames;
                tables[b]->layerInput(step, fused);

                double worst = 0.0;
                for (int o = 0; o < c; ++o)
                    for (int t = 0; t < s.frames; ++t)
                    {
                        double v = bias[static_cast<std::size_t>(o)] + mixin[static_cast<std::size_t>(o)] * double(*condition.at(0, t));
                        for (int i = 0; i < c; ++i)
                            for (int k = 0; k < s.kernel; ++k)
                                v += double(w[static_cast<std::size_t>(o + i * c + k * c * c)])
                                     * *input.at(i, t - (s.kernel - 1 - k) * s.dilation);
                        if (fused)
                        {
                            v = Ostrum::fastTanh(static_cast<float>(v));
                            worst = std::max(worst, std::fabs(*head.at(o, t) - (*headBefore.at(o, t) + v)));
                        }
                        worst = std::max(worst, std::fabs(*z.at(o, t) - v));
                    }
                EXPECT_LT(worst, 2e-5) << tables[b]->name << " channels " << c << " kernel " << s.kernel << " dilation " << s.dilation
                                       << " frames " << s.frames << (fused ? " fused" : "");
                EXPECT_TRUE(z.guardsIntact(s.frames) && head.guardsIntact(s.frames)) << tables[b]->name << " channels " << c;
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
