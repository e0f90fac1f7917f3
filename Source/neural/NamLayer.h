#pragma once

#include "Source/neural/NamActivations.h"
#include "Source/neural/NamTensor.h"
#include "Source/neural/WaveNetKernels.h"

#include <cstddef>
#include <cstdint>

namespace Ostrum
{

/** Reads a flat weights list front to back. The owner checks the list's length against the
    configuration before anything is read, so reading never runs past the end. */
class NamWeightCursor
{
public:
    NamWeightCursor(const float* first, std::size_t count) noexcept : next(first), end(first + count) {}

    float take() noexcept { return *next++; }
    const float* position() const noexcept { return next; }
    void skip(std::size_t count) noexcept { next += count; }
    std::size_t remaining() const noexcept { return static_cast<std::size_t>(end - next); }

private:
    const float* next;
    const float* end;
};

/** A one-by-one convolution: outputs x inputs weights (column-major, as the kernels read them)
    and an optional bias. */
class PointwiseConv
{
public:
    void configure(std::uint64_t inputCount, std::uint64_t outputCount, bool withBias);

    /** The weights row by row (for each output, every input), then the bias. */
    void loadWeights(NamWeightCursor& cursor) noexcept;

    /** Multiplies the weights and the bias (the head scale of the last head). */
    void scale(float factor) noexcept;

    /** out = W in (+ bias) (+ residual) over n frames of signal rows. */
    void process(const WaveNetKernels::Table& kernels, std::int64_t frames, WaveNetKernels::ConstRows in, WaveNetKernels::Rows out,
                 WaveNetKernels::ConstRows residual = {}) const noexcept;

    std::uint64_t getInputs() const noexcept { return inputs; }
    std::uint64_t getOutputs() const noexcept { return outputs; }
    bool getHasBias() const noexcept { return hasBias; }
    const NamTensor<float>& getWeight() const noexcept { return weight; }
    const NamTensor<float>& getBias() const noexcept { return bias; }

private:
    std::uint64_t inputs = 0, outputs = 0;
    NamTensor<float> weight;
    NamTensor<float> bias;
    bool hasBias = false;
};

/** A dilated convolution of `kernel` taps with a bias: weight (o, i, k) is tap k, which reads
    (kernel - 1 - k) * dilation frames back. */
class Conv1D
{
public:
    void configure(std::uint64_t channelCount, std::uint64_t kernelSize, std::uint64_t dilationFrames);

    /** The weights in the order output, input, tap (tap fastest), then the bias. */
    void loadWeights(NamWeightCursor& cursor) noexcept;

    std::uint64_t getKernel() const noexcept { return kernel; }
    std::uint64_t getDilation() const noexcept { return dilation; }
    /** Frames before the current one that the taps read. */
    std::uint64_t history() const noexcept { return (kernel - 1) * dilation; }
    const NamTensor<float>& getWeight() const noexcept { return weight; }
    const NamTensor<float>& getBias() const noexcept { return bias; }

private:
    std::uint64_t channels = 0, kernel = 0, dilation = 0;
    NamTensor<float> weight;
    NamTensor<float> bias;
};

/*
    One residual layer: z = act(conv(X) + mixin * condition), H += z, and, unless it is the last
    layer of the model, Y = X + output * z + output bias. z lives in a block buffer with room for
    the prepared number of frames.
*/
class NamLayer
{
public:
    void configure(std::uint64_t channelCount, std::uint64_t kernelSize, std::uint64_t dilationFrames);

    /** Convolution weights and bias, mixin, output weights and bias; clears the activation
        states. */
    void loadWeights(NamWeightCursor& cursor);

    /** Room for blocks of up to maxFrames (a configuration call). */
    void prepare(std::uint64_t maxFrames);

    /** A new block length: z takes n columns and the activation states start again. Allocates
        only beyond the prepared frames. */
    void setFrameCount(std::uint64_t frames);

    /** One block: input at its first frame with the history before it, the condition row, the
        head rows H and the output rows Y (data null: the residual is not computed). The model's
        first layer sets H = z (headStarts) where the others add to it. */
    void process(const WaveNetKernels::Table& kernels, WaveNetKernels::ConstRows input, const float* condition, WaveNetKernels::Rows head,
                 bool headStarts, WaveNetKernels::Rows output, std::int32_t activationKind);

    std::uint64_t history() const noexcept { return convolution.history(); }
    std::uint64_t getChannels() const noexcept { return channels; }

private:
    std::uint64_t channels = 0;
    Conv1D convolution;
    PointwiseConv mixin;
    PointwiseConv output;
    NamTensor<float> z;
    std::uint64_t zCapacity = 0;
    NamActivationState activation;
};

} // namespace Ostrum
