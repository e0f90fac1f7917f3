#pragma once

// The kit of the training tests: time series in double precision with plain-loop reference
// operations, and one small WaveNet written once over either the library's builders or the
// reference operations, so the library's gradients can be checked against finite differences of
// the double-precision model and training runs use the same network.

#include "tests/tensor/TensorTestKit.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tensor_test
{

/** A tensor of up to three dimensions in double precision, i0 fastest (no padding). */
struct Series
{
    int64_t ne[3] = { 1, 1, 1 };
    std::vector<double> v;

    Series() = default;
    Series(int64_t ne0, int64_t ne1, int64_t ne2) : ne{ ne0, ne1, ne2 }, v(static_cast<size_t>(ne0 * ne1 * ne2), 0.0) {}
    double& at(int64_t i0, int64_t i1, int64_t i2) { return v[static_cast<size_t>(i0 + ne[0] * (i1 + ne[1] * i2))]; }
    double at(int64_t i0, int64_t i1, int64_t i2) const { return v[static_cast<size_t>(i0 + ne[0] * (i1 + ne[1] * i2))]; }
};

/** Values spread over [-scale, scale] from seed. */
Series randomSeries(int64_t ne0, int64_t ne1, int64_t ne2, uint32_t seed, double scale = 1.0);

/** Writes s into t (of s's extents) element by element, and reads it back. */
void writeSeries(ggml_tensor* t, const Series& s);
Series readSeries(const ggml_tensor* t);

/** A convolution's options, as ggml_conv_1d_small_kern takes them. */
struct ConvOptions
{
    bool tanh = false;
    int d0 = 1;
    int outputLen = 0;
};

/** The reference operations in double precision. */
struct ReferenceOps
{
    using T = std::shared_ptr<const Series>;
    T conv(const T& filter, const T& signal, const T& bias, const T& inject, ConvOptions o);
    T addAndTrim(const T& a, const T& b, int64_t len);
    T addAndTanh(const T& a, const T& b);
    /** sum(y w) */
    T weightedSum(const T& y, const T& w);
    /** scale sum((y - target)^2) */
    T squaredError(const T& y, const T& target, double scale);
};

/** The same operations as graph builders in one context. */
struct GraphOps
{
    using T = ggml_tensor*;
    ggml_context* ctx;
    T conv(T filter, T signal, T bias, T inject, ConvOptions o);
    T addAndTrim(T a, T b, int64_t len);
    T addAndTanh(T a, T b);
    T weightedSum(T y, T w);
    T squaredError(T y, T target, double scale);
};

/** A small WaveNet: a 1x1 rechannel convolution, per dilation a layer (a 1x1 mixer of the raw
    input injected into the dilated convolution with bias and tanh, a 1x1 residual convolution
    with bias, or without when residualBias is off, whose injected signal is the layer input),
    the layers' outputs summed by
    ADD_AND_TRIM at the final length, and a 1x1 head with bias. */
struct WaveNetShape
{
    int channels = 3;
    int kernel = 3;
    std::vector<int> dilations = { 1, 2, 4 };
    int64_t batch = 2;
    int64_t outputLen = 8;
    bool residualBias = true;

    /** The receptive field: input samples per output sample, minus one. */
    int64_t history() const;
    int64_t inputLen() const { return outputLen + history(); }
    /** The parameters' extents, in the order waveNet takes them. */
    std::vector<std::array<int64_t, 3>> parameterShapes() const;
};

template <class Ops>
typename Ops::T waveNet(Ops& ops, const WaveNetShape& shape, const std::vector<typename Ops::T>& p, const typename Ops::T& input)
{
    using T = typename Ops::T;
    size_t k = 0;
    T layerInput = ops.conv(p[k++], input, T{}, T{}, {});
    T head{};
    int64_t len = shape.inputLen();
    for (int d : shape.dilations)
    {
        len -= static_cast<int64_t>(shape.kernel - 1) * d;
        const T mixer = ops.conv(p[k], input, T{}, T{}, { false, 1, static_cast<int>(len) });
        const T z = ops.conv(p[k + 1], layerInput, p[k + 2], mixer, { true, d, 0 });
        layerInput = ops.conv(p[k + 3], z, shape.residualBias ? p[k + 4] : T{}, layerInput, {});
        // The first sum adds the first layer to itself: one consumer reading a node twice.
        head = head ? ops.addAndTrim(head, z, shape.outputLen) : ops.addAndTrim(z, z, shape.outputLen);
        k += shape.residualBias ? 5 : 4;
    }
    return ops.conv(p[k], head, p[k + 1], T{}, {});
}

} // namespace tensor_test
