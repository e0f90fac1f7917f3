#include "Source/neural/NamLayerArray.h"

#include <algorithm>
#include <stdexcept>

namespace Ostrum
{

using WaveNetKernels::ConstRows;
using WaveNetKernels::Rows;

namespace
{

// Room for blocks after the histories, at least: a rewind then copies the histories once every
// this many frames.
constexpr std::uint64_t minimumSpare = 2048;

struct CheckedCount
{
    std::uint64_t value = 0;
    bool overflow = false;

    CheckedCount& add(std::uint64_t x) noexcept
    {
        overflow = overflow || __builtin_add_overflow(value, x, &value);
        return *this;
    }
    static std::uint64_t product(std::uint64_t a, std::uint64_t b, bool& overflow) noexcept
    {
        std::uint64_t r = 0;
        overflow = overflow || __builtin_mul_overflow(a, b, &r);
        return r;
    }
};

} // namespace

NamLayerArray::NamLayerArray(const NamLayerArrayConfig& arrayConfig, const WaveNetKernels::Table& kernelTable)
    : config(arrayConfig), kernels(&kernelTable), history(historyLength(arrayConfig))
{
    rechannel.configure(config.input_size, config.channels, false);
    layers.resize(config.dilations.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
        layers[i].configure(config.channels, config.kernel_size, static_cast<std::uint64_t>(config.dilations[i]));
    headRechannel.configure(config.channels, config.head_size, config.head_bias);
    buffers.resize(layers.size());
    prepare(1);
}

std::uint64_t NamLayerArray::weightCount(const NamLayerArrayConfig& c, bool& overflow) noexcept
{
    const std::uint64_t channelsSquared = CheckedCount::product(c.channels, c.channels, overflow);
    CheckedCount perLayer;
    perLayer.add(CheckedCount::product(channelsSquared, c.kernel_size, overflow))
        .add(c.channels)
        .add(CheckedCount::product(c.channels, c.condition_size, overflow))
        .add(channelsSquared)
        .add(c.channels);
    CheckedCount total;
    total.add(CheckedCount::product(c.channels, c.input_size, overflow))
        .add(CheckedCount::product(c.head_size, c.channels, overflow))
        .add(c.head_bias ? c.head_size : 0)
        .add(CheckedCount::product(c.dilations.size(), perLayer.value, overflow));
    overflow = overflow || perLayer.overflow || total.overflow;
    return total.value;
}

std::uint64_t NamLayerArray::historyLength(const NamLayerArrayConfig& c) noexcept
{
    std::uint64_t sum = 0;
    for (const std::int64_t d : c.dilations)
        sum += (c.kernel_size - 1) * static_cast<std::uint64_t>(d);
    return sum;
}

void NamLayerArray::loadWeights(NamWeightCursor& cursor)
{
    rechannel.loadWeights(cursor);
    for (NamLayer& layer : layers)
        layer.loadWeights(cursor);
    headRechannel.loadWeights(cursor);
    for (NamTensor<float>& buffer : buffers)
        buffer.setZero();
}

void NamLayerArray::prepare(std::uint64_t maxFrames)
{
    for (NamLayer& layer : layers)
        layer.prepare(maxFrames);
    const auto wanted = std::max<std::uint64_t>(
        minimumSpare, static_cast<std::uint64_t>(WaveNetKernels::paddedLength(static_cast<std::int64_t>(maxFrames))));
    if (wanted <= spare)
        return;
    // Move the histories to the front, then carry them into the larger buffers.
    rewindBuffers(spare + 1);
    for (std::size_t i = 0; i < buffers.size(); ++i)
    {
        const std::uint64_t h = layers[i].history();
        NamTensor<float> larger;
        larger.resizeFrameRows(config.channels, h + wanted + WaveNetKernels::paddedFrames);
        if (h > 0 && spare > 0)
            larger.columns(0, static_cast<std::int64_t>(h)).copyFrom(buffers[i].columns(0, static_cast<std::int64_t>(h)));
        buffers[i] = std::move(larger);
    }
    spare = wanted;
    cursor = 0;
}

void NamLayerArray::checkFrameCount(std::uint64_t frames) const
{
    if (frames + history > frameLimit)
        throw std::runtime_error("Asked to accept a buffer that is too large");
}

void NamLayerArray::setFrameCount(std::uint64_t frames)
{
    checkFrameCount(frames);
    prepare(frames);
    for (NamLayer& layer : layers)
        layer.setFrameCount(frames);
    frameCount = frames;
}

void NamLayerArray::rewindBuffers(std::uint64_t frames)
{
    if (cursor + frames <= spare || cursor == 0)
        return;
    for (std::size_t i = 0; i < buffers.size(); ++i)
    {
        const auto h = static_cast<std::int64_t>(layers[i].history());
        if (h == 0)
            continue;
        const auto from = static_cast<std::int64_t>(cursor);
        buffers[i].columns(0, h).copyFrom(buffers[i].columns(from, from + h));
    }
    cursor = 0;
}

Rows NamLayerArray::blockRows(std::size_t buffer) noexcept
{
    NamTensor<float>& b = buffers[buffer];
    return { b.getData() + layers[buffer].history() + cursor, static_cast<std::ptrdiff_t>(b.getRowStride()) };
}

void NamLayerArray::process(ConstRows input, const float* condition, Rows head, bool headStarts, Rows layerOutput, Rows headOutput,
                            std::int32_t activationKind)
{
    const auto frames = static_cast<std::int64_t>(frameCount);
    if (layers.empty())
        return;
    rechannel.process(*kernels, frames, input, blockRows(0));
    for (std::size_t l = 0; l < layers.size(); ++l)
    {
        const Rows in = blockRows(l);
        const Rows out = l + 1 < layers.size() ? blockRows(l + 1) : layerOutput;
        layers[l].process(*kernels, { in.data, in.stride }, condition, head, headStarts && l == 0, out, activationKind);
    }
    headRechannel.process(*kernels, frames, { head.data, head.stride }, headOutput);
}

} // namespace Ostrum
