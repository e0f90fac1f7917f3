#pragma once

#include "Source/neural/NamLayer.h"

#include <cstdint>
#include <vector>

namespace Ostrum
{

/** One layer array of a model document. */
struct NamLayerArrayConfig
{
    std::uint64_t input_size = 0;
    std::uint64_t condition_size = 0;
    std::uint64_t head_size = 0;
    std::uint64_t channels = 0;
    std::uint64_t kernel_size = 0;
    std::vector<std::int64_t> dilations;
    bool head_bias = false;
};

/*
    A layer array: a rechannel product from the array input to its channels, one residual layer
    per dilation, and a head product from the sum of the layers' activations.

    The input of layer i lives in history buffer i, which keeps the (kernel - 1) * dilation frames
    that layer's taps read before the current block, followed by room for the blocks to come.
    Blocks are written one after another, so a block's taps are plain pointer offsets; when the
    next block would run past the room, every buffer moves its history back to its front (a
    rewind: the copy of the history alone, once every `spare` frames). The room is a few
    thousand frames rather than the whole 65536-frame limit so that the buffers stay in the
    processor's caches.
*/
class NamLayerArray
{
public:
    /** The longest block plus history the arrays accept. */
    static constexpr std::uint64_t frameLimit = 65536;

    NamLayerArray(const NamLayerArrayConfig& config, const WaveNetKernels::Table& kernels);

    /** Weights this array consumes from the list; sets overflow when the count does not fit 64
        bits. */
    static std::uint64_t weightCount(const NamLayerArrayConfig& config, bool& overflow) noexcept;

    /** Sum over the layers of (kernel_size - 1) * dilation. */
    static std::uint64_t historyLength(const NamLayerArrayConfig& config) noexcept;

    /** Rechannel, the layers and the head in document order; clears the history. */
    void loadWeights(NamWeightCursor& cursor);

    /** Room for blocks of up to maxFrames without allocating (a configuration call); keeps the
        history. */
    void prepare(std::uint64_t maxFrames);

    /** "Asked to accept a buffer that is too large" when n + history exceeds frameLimit. */
    void checkFrameCount(std::uint64_t frames) const;

    /** A new block length for every layer (activation states restart; the history stays). */
    void setFrameCount(std::uint64_t frames);

    /** Moves the histories to the buffers' fronts when the next n frames would not fit. */
    void rewindBuffers(std::uint64_t frames);

    /** One block (of the frame count set): input rows at frame 0, the condition row, the head
        rows of this array (which the first layer sets rather than adds to when headStarts: the
        model's first array), the residual output of the last layer (data null for the model's
        last array) and the head output. */
    void process(WaveNetKernels::ConstRows input, const float* condition, WaveNetKernels::Rows head, bool headStarts,
                 WaveNetKernels::Rows layerOutput, WaveNetKernels::Rows headOutput, std::int32_t activationKind);

    /** After the whole model ran the block. */
    void advance(std::uint64_t frames) noexcept { cursor += frames; }

    void setKernels(const WaveNetKernels::Table& table) noexcept { kernels = &table; }

    PointwiseConv& getHeadRechannel() noexcept { return headRechannel; }
    std::uint64_t getHistoryLength() const noexcept { return history; }
    const NamLayerArrayConfig& getConfig() const noexcept { return config; }

private:
    WaveNetKernels::Rows blockRows(std::size_t buffer) noexcept;

    NamLayerArrayConfig config;
    const WaveNetKernels::Table* kernels;
    std::uint64_t history = 0;
    PointwiseConv rechannel;
    std::vector<NamLayer> layers;
    PointwiseConv headRechannel;
    std::vector<NamTensor<float>> buffers;
    std::uint64_t spare = 0;  // room for blocks after each buffer's history
    std::uint64_t cursor = 0; // frames written since the last rewind
    std::uint64_t frameCount = 0;
};

} // namespace Ostrum
