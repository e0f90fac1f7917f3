#include "Source/neural/NamLayer.h"

#include <algorithm>

namespace Ostrum
{

using WaveNetKernels::ConstRows;
using WaveNetKernels::Rows;

namespace
{

Rows rowsOf(NamTensor<float>& t) noexcept { return { t.getData(), static_cast<std::ptrdiff_t>(t.getRowStride()) }; }

ConstRows constRowsOf(const NamTensor<float>& t) noexcept { return { t.getData(), static_cast<std::ptrdiff_t>(t.getRowStride()) }; }

} // namespace

void PointwiseConv::configure(std::uint64_t inputCount, std::uint64_t outputCount, bool withBias)
{
    inputs = inputCount;
    outputs = outputCount;
    hasBias = withBias;
    weight.resize(outputs, inputs);
    weight.setZero();
    bias.resize(outputs, 1);
    bias.setZero();
}

void PointwiseConv::loadWeights(NamWeightCursor& cursor) noexcept
{
    for (std::uint64_t o = 0; o < outputs; ++o)
        for (std::uint64_t i = 0; i < inputs; ++i)
            weight.at(o, i) = cursor.take();
    if (hasBias)
        for (std::uint64_t o = 0; o < outputs; ++o)
            bias.at(o, 0) = cursor.take();
}

void PointwiseConv::scale(float factor) noexcept
{
    weight.scale(factor);
    bias.scale(factor);
}

void PointwiseConv::process(const WaveNetKernels::Table& kernels, std::int64_t frames, ConstRows in, Rows out,
                            ConstRows residual) const noexcept
{
    WaveNetKernels::Pointwise step;
    step.outputs = static_cast<int>(outputs);
    step.inputs = static_cast<int>(inputs);
    step.weight = weight.getData();
    step.bias = hasBias ? bias.getData() : nullptr;
    step.residual = residual;
    step.in = in;
    step.out = out;
    step.frames = frames;
    kernels.pointwise(step);
}

void Conv1D::configure(std::uint64_t channelCount, std::uint64_t kernelSize, std::uint64_t dilationFrames)
{
    channels = channelCount;
    kernel = kernelSize;
    dilation = dilationFrames;
    weight.resize(channels, channels, kernel);
    weight.setZero();
    bias.resize(channels, 1);
    bias.setZero();
}

void Conv1D::loadWeights(NamWeightCursor& cursor) noexcept
{
    for (std::uint64_t o = 0; o < channels; ++o)
        for (std::uint64_t i = 0; i < channels; ++i)
            for (std::uint64_t k = 0; k < kernel; ++k)
                weight.at(o, i, k) = cursor.take();
    for (std::uint64_t o = 0; o < channels; ++o)
        bias.at(o, 0) = cursor.take();
}

void NamLayer::configure(std::uint64_t channelCount, std::uint64_t kernelSize, std::uint64_t dilationFrames)
{
    channels = channelCount;
    convolution.configure(channels, kernelSize, dilationFrames);
    mixin.configure(1, channels, false);
    output.configure(channels, channels, true);
    activation.prepare(channels);
    zCapacity = 0;
    z.resizeFrameRows(channels, 0, WaveNetKernels::paddedFrames);
}

void NamLayer::loadWeights(NamWeightCursor& cursor)
{
    convolution.loadWeights(cursor);
    mixin.loadWeights(cursor);
    output.loadWeights(cursor);
    activation.clear();
}

void NamLayer::prepare(std::uint64_t maxFrames)
{
    if (maxFrames <= zCapacity)
        return;
    const std::uint64_t frames = z.getColumns();
    z.resizeFrameRows(channels, frames, static_cast<std::uint64_t>(WaveNetKernels::paddedLength(static_cast<std::int64_t>(maxFrames))));
    zCapacity = maxFrames;
}

void NamLayer::setFrameCount(std::uint64_t frames)
{
    prepare(frames);
    // Every frame of z is written before it is read, so its content need not be cleared.
    z.setFrameCount(frames);
    activation.clear();
}

void NamLayer::process(const WaveNetKernels::Table& kernels, ConstRows input, const float* condition, Rows head, bool headStarts,
                       Rows outputRows, std::int32_t activationKind)
{
    const auto frames = static_cast<std::int64_t>(z.getColumns());
    WaveNetKernels::Layer step;
    WaveNetKernels::LayerInput& in = step.input;
    in.channels = static_cast<int>(channels);
    in.kernelSize = static_cast<int>(convolution.getKernel());
    in.dilation = static_cast<int>(convolution.getDilation());
    in.convolutionWeight = convolution.getWeight().getData();
    in.convolutionBias = convolution.getBias().getData();
    in.mixinWeight = mixin.getWeight().getData();
    in.input = input;
    in.condition = condition;
    in.z = rowsOf(z);
    in.head = head;
    in.headStarts = headStarts;
    in.frames = frames;

    const NamActivationKind kind = effectiveActivationKind(activationKind);
    if (kind == FastTanh || kind == XTanhDealiaser0)
    {
        // The tanh forms without state: the whole layer in one kernel call, the tanh and the head
        // sum in the pass of the input side.
        step.activation = kind == FastTanh ? WaveNetKernels::Activation::FastTanh : WaveNetKernels::Activation::ExactTanh;
        step.outputWeight = output.getWeight().getData();
        step.outputBias = output.getBias().getData();
        step.output = outputRows;
        kernels.layer(step);
        return;
    }
    // The anti-aliased forms walk each channel's frames in order with their states.
    kernels.layer(step);
    activation.apply(activationKind, z);
    kernels.addRows(head, constRowsOf(z), static_cast<int>(channels), frames, headStarts);
    if (outputRows.data != nullptr)
        output.process(kernels, frames, constRowsOf(z), outputRows, input);
}

} // namespace Ostrum
