#pragma once

// The WaveNet of a capture as tensors of the tensor library: its parameters (created in a
// context without data and placed by an allocator) and the forward graph from an input batch
// (length L + R - 1, one channel, batch B) to an output batch (length L). The structure is the
// one the neural player runs from the model file this network writes: tanh layers without
// gating, a conditioning input mixer in every layer, a head summing the layers' activations, a
// constant head scale, and optional trainable impulse responses before and after.

#include "Source/neural_mimeon/training/TrainingConfigurations.h"
#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrum
{

/** The initial weights' generator: the linear congruential generator of the C library whose
    rand() gives 0 .. 32767, seeded with 1, so initial networks are the same on every platform. */
class WeightDraws
{
public:
    int32_t next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7fffu);
    }

private:
    uint32_t state = 1;
};

/** A one-dimensional convolution's parameters: the filter (ne: output channels, input channels,
    taps) and an optional bias (ne: 1, output channels, 1). */
class Conv1dGGML
{
public:
    Conv1dGGML(ggml_type type, ggml_context* ctx, ggml_allocr* alloc, WeightDraws& draws, int32_t inputChannels, int32_t outputChannels,
               int32_t kernelSize, int32_t dilation, bool hasBias, const std::string& name);

    /** The convolution over signal's last samples (outputLength -1: all it can give), with
        inject's last samples added and through tanh when asked. */
    ggml_tensor* apply(ggml_tensor* signal, ggml_tensor* inject = nullptr, bool applyTanh = false, int64_t outputLength = -1) const;

    ggml_tensor* filter = nullptr;
    ggml_tensor* bias = nullptr;

private:
    ggml_context* ctx;
    int32_t dilation;
};

/** Values in element order (the first index slowest). */
void appendTensorValues(const ggml_tensor* tensor, std::vector<float>& values);
/** Takes the first values for tensor's elements from the front of values (cursor advances). */
void loadTensorValues(ggml_tensor* tensor, const std::vector<float>& values, size_t& cursor);

class WaveNetGGML
{
public:
    /** Builds the network of a checked shape. With a measuring allocator no value is set; else
        the parameters take weights when given (at least shape.parameterCount() values, in
        model-file order) or random initial values. */
    WaveNetGGML(ggml_type type, ggml_context* ctx, ggml_allocr* alloc, const NetworkShape& shape, const std::vector<float>* weights);
    ~WaveNetGGML();

    /** Appends the forward nodes: input ne (L + R - 1, 1, B) to output ne (L, 1, B). */
    ggml_tensor* forward(ggml_tensor* input) const;

    int64_t receptiveField() const noexcept { return shape.receptiveField(); }
    const NetworkShape& getShape() const noexcept { return shape; }

    /** Appends every parameter value in model-file order. */
    void collectWeights(std::vector<float>& values) const;
    nlohmann::json configJson() const;
    /** The model file: "version", "architecture", "config", "weights". */
    nlohmann::json toModelJson() const;

private:
    struct Layer;
    struct LayerArray;

    /** Every parameter tensor in model-file order (the head scale included). */
    std::vector<ggml_tensor*> weightTensors() const;

    ggml_context* ctx;
    NetworkShape shape;
    ggml_tensor* headScale = nullptr;
    std::unique_ptr<Conv1dGGML> preIr;
    std::unique_ptr<Conv1dGGML> postIr;
    std::vector<std::unique_ptr<LayerArray>> arrays;
};

} // namespace Ostrum
