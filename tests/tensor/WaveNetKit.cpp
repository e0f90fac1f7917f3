/*
 * Makes random series, moves them between double precision and the library's f32 tensors, and
 * provides one set of operations in two forms. The reference form computes its result at once in
 * plain loops, while the graph form just adds nodes to a context, to be computed later. Both have
 * the same signatures apart from the tensor type, so the waveNet template can run over either.
 * WaveNetShape supplies the input length and the parameter extents that the template expects, so
 * the two must change together.
 */
#include "tests/tensor/WaveNetKit.h"

#include <cmath>
#include <random>

namespace tensor_test
{

// The same seed gives the same series again, so a failing test can be repeated. The scale must not
// be negative, as it bounds the distribution on both sides.
Series randomSeries(int64_t ne0, int64_t ne1, int64_t ne2, uint32_t seed, double scale)
{
    Series s(ne0, ne1, ne2);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-scale, scale);
    for (double& x : s.v)
        x = static_cast<float>(value(random)); // representable in the library's f32
    return s;
}

// Goes through the element accessor because the tensor's rows may be padded while a series is
// dense. The tensor must be at least as large as s in each dimension.
void writeSeries(ggml_tensor* t, const Series& s)
{
    for (int i2 = 0; i2 < s.ne[2]; ++i2)
        for (int i1 = 0; i1 < s.ne[1]; ++i1)
            for (int i0 = 0; i0 < s.ne[0]; ++i0)
                ggml_set_f32_nd(t, i0, i1, i2, 0, static_cast<float>(s.at(i0, i1, i2)));
}

Series readSeries(const ggml_tensor* t)
{
    Series s(t->ne[0], t->ne[1], t->ne[2]);
    for (int i2 = 0; i2 < s.ne[2]; ++i2)
        for (int i1 = 0; i1 < s.ne[1]; ++i1)
            for (int i0 = 0; i0 < s.ne[0]; ++i0)
                s.at(i0, i1, i2) = ggml_get_f32_nd(t, i0, i1, i2, 0);
    return s;
}

// Requires an output no longer than L - (K - 1) * d0; a longer one would index before the start of
// the signal, and at() does not check.
ReferenceOps::T ReferenceOps::conv(const T& filter, const T& signal, const T& bias, const T& inject, ConvOptions o)
{
    const int64_t K = filter->ne[2];
    const int64_t L = signal->ne[0];
    const int64_t OL = o.outputLen > 0 ? o.outputLen : L - (K - 1) * o.d0;
    auto y = std::make_shared<Series>(OL, filter->ne[0], signal->ne[2]);
    for (int64_t n = 0; n < y->ne[2]; ++n)
        for (int64_t c = 0; c < y->ne[1]; ++c)
            for (int64_t j = 0; j < OL; ++j)
            {
                double sum = bias ? bias->at(0, c, 0) : 0.0;
                // A longer injected signal is aligned at its end: with 15 samples and an output of
                // 12, output 0 takes sample 3.
                if (inject)
                    sum += inject->at(inject->ne[0] - OL + j, c, n);
                // Tap K-1 is the current sample, tap 0 the oldest.
                for (int64_t i = 0; i < K; ++i)
                    for (int64_t ci = 0; ci < filter->ne[1]; ++ci)
                        sum += signal->at(L - OL + j - (K - 1 - i) * o.d0, ci, n) * filter->at(c, ci, i);
                y->at(j, c, n) = o.tanh ? std::tanh(sum) : sum;
            }
    return y;
}

// Adds the last len samples of both: for lengths 10 and 7 and len 5, the sums start at samples 5
// and 2.
ReferenceOps::T ReferenceOps::addAndTrim(const T& a, const T& b, int64_t len)
{
    auto y = std::make_shared<Series>(len, a->ne[1], a->ne[2]);
    for (int64_t n = 0; n < y->ne[2]; ++n)
        for (int64_t c = 0; c < y->ne[1]; ++c)
            for (int64_t j = 0; j < len; ++j)
                y->at(j, c, n) = a->at(a->ne[0] - len + j, c, n) + b->at(b->ne[0] - len + j, c, n);
    return y;
}

ReferenceOps::T ReferenceOps::addAndTanh(const T& a, const T& b)
{
    auto y = std::make_shared<Series>(*a);
    for (size_t i = 0; i < y->v.size(); ++i)
        y->v[i] = std::tanh(a->v[i] + b->v[i]);
    return y;
}

// The derivative of this sum by an element of y is the matching element of w, so random weights
// send a different gradient into every output.
ReferenceOps::T ReferenceOps::weightedSum(const T& y, const T& w)
{
    auto s = std::make_shared<Series>(1, 1, 1);
    for (size_t i = 0; i < y->v.size(); ++i)
        s->v[0] += y->v[i] * w->v[i];
    return s;
}

ReferenceOps::T ReferenceOps::squaredError(const T& y, const T& target, double scale)
{
    auto s = std::make_shared<Series>(1, 1, 1);
    for (size_t i = 0; i < y->v.size(); ++i)
        s->v[0] += (y->v[i] - target->v[i]) * (y->v[i] - target->v[i]);
    // The scale is rounded to float first so that it equals the f32 constant the graph form
    // multiplies by.
    s->v[0] *= static_cast<float>(scale);
    return s;
}

GraphOps::T GraphOps::conv(T filter, T signal, T bias, T inject, ConvOptions o)
{
    return ggml_conv_1d_small_kern(ctx, filter, signal, bias, inject, o.tanh, 0, 0, o.d0, o.outputLen);
}

GraphOps::T GraphOps::addAndTrim(T a, T b, int64_t len) { return ggml_add_and_trim(ctx, a, b, static_cast<uint64_t>(len)); }

GraphOps::T GraphOps::addAndTanh(T a, T b) { return ggml_add_and_tanh(ctx, a, b); }

GraphOps::T GraphOps::weightedSum(T y, T w) { return ggml_sum(ctx, ggml_mul(ctx, y, w)); }

GraphOps::T GraphOps::squaredError(T y, T target, double scale)
{
    return ggml_scale(ctx, ggml_sum(ctx, ggml_sqr(ctx, ggml_sub(ctx, y, target))), ggml_new_f32(ctx, static_cast<float>(scale)), false);
}

// With kernel 3 and dilations 1, 2 and 4 this is 2 + 4 + 8 = 14, so 8 outputs need 22 input
// samples.
int64_t WaveNetShape::history() const
{
    int64_t h = 0;
    for (int d : dilations)
        h += static_cast<int64_t>(kernel - 1) * d;
    return h;
}

std::vector<std::array<int64_t, 3>> WaveNetShape::parameterShapes() const
{
    const int64_t C = channels;
    std::vector<std::array<int64_t, 3>> shapes = { { C, 1, 1 } };
    for (size_t l = 0; l < dilations.size(); ++l)
    {
        // Mixer filter, dilated filter, its bias, residual filter and, if used, its bias: waveNet
        // steps by five or four parameters per layer and relies on this order. The default shape
        // has 1 + 3 * 5 + 2 = 18 in all.
        shapes.insert(shapes.end(), { { C, 1, 1 }, { C, C, kernel }, { 1, C, 1 }, { C, C, 1 } });
        if (residualBias)
            shapes.push_back({ 1, C, 1 });
    }
    shapes.insert(shapes.end(), { { 1, C, 1 }, { 1, 1, 1 } });
    return shapes;
}

} // namespace tensor_test
