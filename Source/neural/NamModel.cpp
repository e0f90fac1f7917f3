#include "Source/neural/NamModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Ostrum
{

using WaveNetKernels::ConstRows;
using WaveNetKernels::Rows;

namespace
{

// Bounds of the shape rules. A trained model is far inside them (the standard model has 16 and 8
// channels, kernels of 3 and histories of 2046 frames); they keep a damaged or crafted document
// from sizing buffers beyond what any model needs.
constexpr std::uint64_t maxArrays = 64;
constexpr std::uint64_t maxLayersPerArray = 512;
constexpr std::uint64_t maxChannels = 256;
constexpr std::uint64_t maxKernelSize = 64;
constexpr std::int64_t maxDilation = 32768;
constexpr std::uint64_t maxArrayHistory = 32768;
constexpr std::uint64_t maxImpulseResponse = 1u << 20;
// History buffers (channels x (history + room for blocks)) of all layers together, in floats.
constexpr std::uint64_t maxStateFloats = 1u << 26;
constexpr std::uint64_t roomEstimate = 4096;

[[noreturn]] void refuse(const std::string& text) { throw std::runtime_error(text); }

std::string arrayName(std::size_t i) { return "Model layer array " + std::to_string(i + 1); }

Rows rowsOf(NamTensor<float>& t) noexcept { return { t.getData(), static_cast<std::ptrdiff_t>(t.getRowStride()) }; }

ConstRows constRowsOf(const NamTensor<float>& t) noexcept { return { t.getData(), static_cast<std::ptrdiff_t>(t.getRowStride()) }; }

} // namespace

void checkWaveNetShape(const std::vector<NamLayerArrayConfig>& configs, std::uint64_t preIrSize, std::uint64_t postIrSize)
{
    if (configs.empty())
        refuse("Model config has no layer arrays");
    if (configs.size() > maxArrays)
        refuse("Model has more than " + std::to_string(maxArrays) + " layer arrays");
    std::uint64_t stateFloats = 0;
    for (std::size_t i = 0; i < configs.size(); ++i)
    {
        const NamLayerArrayConfig& c = configs[i];
        const std::string name = arrayName(i);
        if (c.dilations.empty())
            refuse(name + " has no dilations");
        if (c.dilations.size() > maxLayersPerArray)
            refuse(name + " has more than " + std::to_string(maxLayersPerArray) + " layers");
        if (c.channels < 1 || c.channels > maxChannels)
            refuse(name + ": channels must be between 1 and " + std::to_string(maxChannels));
        if (c.kernel_size < 1 || c.kernel_size > maxKernelSize)
            refuse(name + ": kernel_size must be between 1 and " + std::to_string(maxKernelSize));
        if (c.condition_size != 1)
            refuse(name + ": condition_size must be 1 (the model input)");
        if (i == 0 && c.input_size != 1)
            refuse(name + ": input_size must be 1 (the model input)");
        if (i > 0 && c.input_size != configs[i - 1].channels)
            refuse(name + ": input_size must equal the channels of layer array " + std::to_string(i) + " ("
                   + std::to_string(configs[i - 1].channels) + ")");
        if (i + 1 == configs.size() && c.head_size != 1)
            refuse(name + ": head_size of the last layer array must be 1 (the model has one output)");
        if (c.head_size < 1 || c.head_size > maxChannels)
            refuse(name + ": head_size must be between 1 and " + std::to_string(maxChannels));
        std::uint64_t history = 0;
        for (const std::int64_t d : c.dilations)
        {
            if (d < 1 || d > maxDilation)
                refuse(name + ": every dilation must be between 1 and " + std::to_string(maxDilation));
            history += (c.kernel_size - 1) * static_cast<std::uint64_t>(d);
            stateFloats += c.channels * ((c.kernel_size - 1) * static_cast<std::uint64_t>(d) + roomEstimate);
        }
        if (history > maxArrayHistory)
            refuse(name + ": its layers reach back " + std::to_string(history) + " frames (at most " + std::to_string(maxArrayHistory)
                   + ")");
    }
    if (preIrSize > maxImpulseResponse || postIrSize > maxImpulseResponse)
        refuse("Model impulse responses must be at most " + std::to_string(maxImpulseResponse) + " samples long");
    if (stateFloats > maxStateFloats)
        refuse("Model network is too large (" + std::to_string(stateFloats * sizeof(float) >> 20) + " MB of history, at most "
               + std::to_string(maxStateFloats * sizeof(float) >> 20) + " MB)");
}

std::uint64_t NamModel::expectedWeightCount(const std::vector<NamLayerArrayConfig>& configs, std::uint64_t preIrSize,
                                            std::uint64_t postIrSize) noexcept
{
    std::uint64_t total = 0;
    bool overflow = __builtin_add_overflow(preIrSize, postIrSize, &total) || __builtin_add_overflow(total, 1u, &total);
    for (const NamLayerArrayConfig& c : configs)
    {
        const std::uint64_t count = NamLayerArray::weightCount(c, overflow);
        overflow = overflow || __builtin_add_overflow(total, count, &total);
    }
    return overflow ? 0 : total;
}

NamModel::NamModel(const std::vector<NamLayerArrayConfig>& configs, float /*configuredHeadScale*/, std::uint64_t postIrLength,
                   const std::vector<float>& weights, float sampleRate, std::uint64_t preIrLength)
    : kernels(&WaveNetKernels::best()), postIrSize(postIrLength), preIrSize(preIrLength), rate(sampleRate)
{
    // Everything that can refuse the document comes before the first buffer sized by it.
    for (std::size_t i = 1; i < configs.size(); ++i)
        if (configs[i - 1].head_size != configs[i].channels)
            throw std::runtime_error("layer channels mismatch");
    const std::uint64_t expected = expectedWeightCount(configs, preIrSize, postIrSize);
    if (expected == 0 || expected != weights.size())
        throw std::runtime_error("Parameter weights mismatch");
    checkWaveNetShape(configs, preIrSize, postIrSize);

    const double fs = sampleRate;
    gate.gain = 1.0f;
    gate.attack = static_cast<float>(1.0 - std::exp(-1000.0 / (4.0 * fs)));
    gate.release = static_cast<float>(1.0 - std::exp(-1000.0 / (9.0 * fs)));
    gate.threshold = static_cast<float>(std::pow(10.0, -4.6));

    inputGain.setRampLength(static_cast<int>(std::floor(0.05 * fs)));
    outputGain.setRampLength(static_cast<int>(std::floor(0.05 * fs)));

    // Second-order Butterworth high-pass at 15 Hz, bilinear with prewarping.
    const double k = std::tan(47.12388980384689 / fs);
    const double inverseQ = 1.0 / 0.7071067811865475;
    const double norm = 1.0 / (1.0 + inverseQ * k + k * k);
    highPass.b0 = norm;
    highPass.b1 = -2.0 * norm;
    highPass.b2 = norm;
    highPass.a1 = 2.0 * (k * k - 1.0) * norm;
    highPass.a2 = (1.0 - inverseQ * k + k * k) * norm;

    layerArrays.reserve(configs.size());
    for (std::size_t i = 0; i < configs.size(); ++i)
    {
        layerArrays.emplace_back(configs[i], *kernels);
        if (i + 1 < configs.size())
            layerOutputs.emplace_back();
        if (i == 0)
            headArrays.emplace_back();
        headArrays.emplace_back();
    }

    NamWeightCursor cursor(weights.data(), weights.size());
    if (preIrSize != 0)
    {
        preIrConvolver = std::make_unique<NamImpulseResponseStage>(cursor.position(), preIrSize);
        cursor.skip(preIrSize);
    }
    for (NamLayerArray& array : layerArrays)
        array.loadWeights(cursor);
    headScale = cursor.take();
    layerArrays.back().getHeadRechannel().scale(headScale);
    if (postIrSize != 0)
    {
        postIrConvolver = std::make_unique<NamImpulseResponseStage>(cursor.position(), postIrSize);
        cursor.skip(postIrSize);
    }

    prepareForFrames(1);
}

void NamModel::setKernels(const WaveNetKernels::Table& table) noexcept
{
    kernels = &table;
    for (NamLayerArray& array : layerArrays)
        array.setKernels(table);
}

std::uint64_t NamModel::getMaximumHistory() const noexcept
{
    std::uint64_t longest = 0;
    for (const NamLayerArray& array : layerArrays)
        longest = std::max(longest, array.getHistoryLength());
    return longest;
}

void NamModel::prepareForFrames(std::uint64_t maxFrames)
{
    if (maxFrames <= preparedFrames)
        return;
    for (NamLayerArray& array : layerArrays)
        array.checkFrameCount(maxFrames);
    const auto room = static_cast<std::uint64_t>(WaveNetKernels::paddedLength(static_cast<std::int64_t>(maxFrames)));
    for (NamLayerArray& array : layerArrays)
        array.prepare(maxFrames);
    // The block buffers are resized to their current frame count with the new room, so the
    // next setFrameCount (or the current block length) finds them ready.
    condition.resizeFrameRows(1, frameCount, room);
    rawInput.resizeFrameRows(1, frameCount, room);
    postIrOutput.resizeFrameRows(1, frameCount, room);
    for (std::size_t i = 0; i < layerOutputs.size(); ++i)
        layerOutputs[i].resizeFrameRows(layerArrays[i].getConfig().channels, frameCount, room);
    headArrays[0].resizeFrameRows(layerArrays[0].getConfig().channels, frameCount, room);
    for (std::size_t i = 0; i < layerArrays.size(); ++i)
        headArrays[i + 1].resizeFrameRows(layerArrays[i].getConfig().head_size, frameCount, room);
    preparedFrames = maxFrames;
}

void NamModel::setFrameCount(std::uint64_t frames)
{
    for (NamLayerArray& array : layerArrays)
        array.checkFrameCount(frames);
    prepareForFrames(frames);
    // The block buffers keep their content: the network writes every frame of them before it
    // reads it, so a length that changes from block to block (behind a rate converter) costs
    // nothing but the restart of the anti-aliasing states.
    for (NamTensor<float>* t : { &condition, &rawInput, &postIrOutput })
        t->setFrameCount(frames);
    for (NamTensor<float>& t : layerOutputs)
        t.setFrameCount(frames);
    for (NamTensor<float>& t : headArrays)
        t.setFrameCount(frames);
    for (NamLayerArray& array : layerArrays)
        array.setFrameCount(frames);
    frameCount = frames;
}

void NamModel::beginBlock(std::uint64_t frames)
{
    if (frames != frameCount)
        setFrameCount(frames);
    for (NamLayerArray& array : layerArrays)
        array.rewindBuffers(frames);
}

void NamModel::runNetwork(std::int32_t activationKind)
{
    // headArrays[0] starts at zero: the first layer sets it instead of adding to it.
    for (std::size_t i = 0; i < layerArrays.size(); ++i)
    {
        const ConstRows input = i == 0 ? constRowsOf(condition) : constRowsOf(layerOutputs[i - 1]);
        const Rows layerOutput = i + 1 < layerArrays.size() ? rowsOf(layerOutputs[i]) : Rows{};
        layerArrays[i].process(input, condition.getData(), rowsOf(headArrays[i]), i == 0, layerOutput, rowsOf(headArrays[i + 1]),
                               activationKind);
    }
}

void NamModel::endBlock() noexcept
{
    for (NamLayerArray& array : layerArrays)
        array.advance(frameCount);
}

void NamModel::processNetwork(const float* input, float* output, std::uint64_t frames, std::int32_t activationKind)
{
    if (frames == 0)
        return;
    beginBlock(frames);
    std::memcpy(condition.getData(), input, frames * sizeof(float));
    runNetwork(activationKind);
    std::memcpy(output, lastHead(), frames * sizeof(float));
    endBlock();
}

void NamModel::process(const double* input, double* output, std::uint64_t frames, std::int32_t activationKind, bool gateOn,
                       float inputGainValue, float outputGainValue, float gateThresholdDb)
{
    if (frames == 0)
        return;
    inputGain.setTargetValue(inputGainValue);
    outputGain.setTargetValue(outputGainValue);
    gate.threshold = static_cast<float>(std::pow(10.0, static_cast<double>(gateThresholdDb) / 20.0));

    beginBlock(frames);
    const int n = static_cast<int>(frames);
    float* raw = rawInput.getData();
    float* conditionRow = condition.getData();
    for (int t = 0; t < n; ++t)
        raw[t] = conditionRow[t] = static_cast<float>(input[t]);
    inputGain.applyGain(conditionRow, n);
    if (preIrConvolver != nullptr)
        preIrConvolver->process(conditionRow, conditionRow, n);

    runNetwork(activationKind);

    float* head = lastHead();
    outputGain.applyGain(head, n);
    const float* result = head;
    if (postIrConvolver != nullptr)
    {
        postIrConvolver->process(head, postIrOutput.getData(), n);
        result = postIrOutput.getData();
    }
    for (int t = 0; t < n; ++t)
        output[t] = static_cast<double>(result[t]);
    endBlock();

    if (gateOn)
    {
        for (int t = 0; t < n; ++t)
        {
            const float target = std::fabs(raw[t]) - gate.threshold > 0.0f ? 1.0f : 0.0f;
            gate.gain += (target - gate.gain) * (target > gate.gain ? gate.attack : gate.release);
            output[t] *= static_cast<double>(gate.gain);
        }
    }

    HighPass& h = highPass;
    double w1 = h.w1, w2 = h.w2;
    for (int t = 0; t < n; ++t)
    {
        const double w = output[t] - h.a1 * w1 - h.a2 * w2;
        output[t] = h.b0 * w + h.b1 * w1 + h.b2 * w2;
        w2 = w1;
        w1 = w;
    }
    h.w1 = w1;
    h.w2 = w2;
}

} // namespace Ostrum
