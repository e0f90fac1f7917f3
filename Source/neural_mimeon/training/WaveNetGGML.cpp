/*
 * Creates a network's parameter tensors, chains them into a forward graph, and turns their values
 * into a flat weight list or a JSON model and back. The constructor places every parameter through
 * the allocator and fills it from one shared generator, then overwrites those values if a weight
 * list is given. weightTensors fixes the order of that list, and both loading and saving walk it,
 * so the two stay in step. forward only appends graph nodes and computes nothing itself. With a
 * measuring allocator the tensors have addresses but no memory behind them, so values must be
 * neither written nor read.
 */
#include "Source/neural_mimeon/training/WaveNetGGML.h"

#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

#include <cmath>

namespace Ostrum
{
namespace
{

// The context must leave the tensor's data null, because ggml_allocr_alloc checks for that before
// it places the tensor.
ggml_tensor* newParameterTensor(ggml_type type, ggml_context* ctx, ggml_allocr* alloc, int64_t ne0, int64_t ne1, int64_t ne2)
{
    const int64_t ne[3] = { ne0, ne1, ne2 };
    ggml_tensor* t = ggml_new_tensor_impl(ctx, type, 3, ne, nullptr, 0);
    ggml_allocr_alloc(alloc, t);
    return t;
}

/** Uniform in [-bound, bound], drawn with the last index outermost (the order the draws were
    always taken in, unlike the element order of the weight lists). */
void fillUniform(ggml_tensor* t, WeightDraws& draws, float bound)
{
    ggml_set_f32(t, 0.0f);
    // A draw of 0 maps to -bound and 32767 to +bound; the first draw from seed 1 is 41, which
    // gives about -0.9975 * bound. Changing the loop order hands the same draws to other elements
    // and so changes the initial network.
    for (int i2 = 0; i2 < t->ne[2]; ++i2)
        for (int i1 = 0; i1 < t->ne[1]; ++i1)
            for (int i0 = 0; i0 < t->ne[0]; ++i0)
                ggml_set_f32_nd(t, i0, i1, i2, 0, static_cast<float>(draws.next()) / 32767.0f * 2.0f * bound - bound);
}

void markTrainable(ggml_context* ctx, ggml_tensor* t, const std::string& name)
{
    ggml_format_name(t, "%s", name.c_str());
    ggml_set_param(ctx, t);
    // The gradient can be named only now, since ggml_set_param is what gives the tensor its grad.
    ggml_format_name(t->grad, "%s_grad", name.c_str());
}

} // namespace

Conv1dGGML::Conv1dGGML(ggml_type type, ggml_context* ctx_, ggml_allocr* alloc, WeightDraws& draws, int32_t inputChannels,
                       int32_t outputChannels, int32_t kernelSize, int32_t dilation_, bool hasBias, const std::string& name)
    : ctx(ctx_), dilation(dilation_)
{
    // The range shrinks with the number of inputs summed per output: 3 taps over 16 channels give
    // 1 / sqrt(48), about 0.144. The bias uses the same bound.
    const float bound = 1.0f / std::sqrt(static_cast<float>(kernelSize * inputChannels));
    filter = newParameterTensor(type, ctx, alloc, outputChannels, inputChannels, kernelSize);
    // A measuring pass skips the fill, as the address is not real; it takes no draws either.
    if (!alloc->measure)
        fillUniform(filter, draws, bound);
    markTrainable(ctx, filter, name + "_filt");
    if (hasBias)
    {
        bias = newParameterTensor(type, ctx, alloc, 1, outputChannels, 1);
        if (!alloc->measure)
            fillUniform(bias, draws, bound);
        markTrainable(ctx, bias, name + "_bias");
    }
}

// Any negative outputLength becomes -1. A convolution built without a bias passes a null one on.
ggml_tensor* Conv1dGGML::apply(ggml_tensor* signal, ggml_tensor* inject, bool applyTanh, int64_t outputLength) const
{
    return ggml_conv_1d_small_kern(ctx, filter, signal, bias, inject, applyTanh, 0, 0, dilation,
                                   outputLength < 0 ? -1 : static_cast<int>(outputLength));
}

// The last index runs fastest here, while ggml stores the first index contiguously, so a plain
// memory copy would scramble the list. A filter of ne (2, 1, 3) yields the three taps of output 0,
// then the three of output 1.
void appendTensorValues(const ggml_tensor* t, std::vector<float>& values)
{
    for (int i0 = 0; i0 < t->ne[0]; ++i0)
        for (int i1 = 0; i1 < t->ne[1]; ++i1)
            for (int i2 = 0; i2 < t->ne[2]; ++i2)
                for (int i3 = 0; i3 < t->ne[3]; ++i3)
                    values.push_back(ggml_get_f32_nd(t, i0, i1, i2, i3));
}

// Must keep the same loop order as appendTensorValues. The cursor carries on from tensor to
// tensor; a list that is too short makes at() throw std::out_of_range, and surplus values are left
// unread.
void loadTensorValues(ggml_tensor* t, const std::vector<float>& values, size_t& cursor)
{
    for (int i0 = 0; i0 < t->ne[0]; ++i0)
        for (int i1 = 0; i1 < t->ne[1]; ++i1)
            for (int i2 = 0; i2 < t->ne[2]; ++i2)
                for (int i3 = 0; i3 < t->ne[3]; ++i3)
                    ggml_set_f32_nd(t, i0, i1, i2, i3, values.at(cursor++));
}

struct WaveNetGGML::Layer
{
    Layer(ggml_type type, ggml_context* ctx, ggml_allocr* alloc, WeightDraws& draws, const LayerArrayShape& a, int32_t dilation,
          const std::string& name)
        : conv(type, ctx, alloc, draws, a.channels, a.channels, a.kernelSize, dilation, true, name + "_conv")
        , inputMixer(type, ctx, alloc, draws, a.conditionSize, a.channels, 1, 1, false, name + "_input_mixer")
        , oneByOne(type, ctx, alloc, draws, a.channels, a.channels, 1, 1, true, name + "_1x1")
        , dilation(dilation)
        , kernelSize(a.kernelSize)
    {
    }

    // Members are constructed in declaration order, whatever the initializer list says, and each
    // takes from the shared draws. Reordering these three changes the initial weights and the
    // placement.
    Conv1dGGML conv;
    Conv1dGGML inputMixer;
    Conv1dGGML oneByOne;
    // Kept beside the convolutions because forward needs both numbers to work out how much the
    // layer shortens its signal.
    int32_t dilation;
    int32_t kernelSize;
};

struct WaveNetGGML::LayerArray
{
    LayerArray(ggml_type type, ggml_context* ctx, ggml_allocr* alloc, WeightDraws& draws, const LayerArrayShape& a, const std::string& name)
        : shape(a)
        , rechannel(type, ctx, alloc, draws, a.inputSize, a.channels, 1, 1, false, name + "_rechannel")
        , headRechannel(type, ctx, alloc, draws, a.channels, a.headSize, 1, 1, a.headBias, name + "_head_rechannel")
    {
        // The layers are created after both rechannel convolutions, so the draw order differs from
        // weightTensors, which puts headRechannel last. Names count from 1, as in
        // "ls1_layer1_conv_filt".
        for (size_t k = 0; k < a.dilations.size(); ++k)
            layers.push_back(std::make_unique<Layer>(type, ctx, alloc, draws, a, a.dilations[k], name + "_layer" + std::to_string(k + 1)));
    }

    LayerArrayShape shape;
    Conv1dGGML rechannel;
    Conv1dGGML headRechannel;
    std::vector<std::unique_ptr<Layer>> layers;
};

WaveNetGGML::WaveNetGGML(ggml_type type, ggml_context* ctx_, ggml_allocr* alloc, const NetworkShape& shape_,
                         const std::vector<float>* weights)
    : ctx(ctx_), shape(shape_)
{
    WeightDraws draws;
    const int64_t one[1] = { 1 };
    // The head scale is never passed to markTrainable, so it gets no gradient and training leaves
    // it constant, yet it takes one place in the weight list.
    headScale = ggml_new_tensor_impl(ctx, type, 1, one, nullptr, 0);
    ggml_allocr_alloc(alloc, headScale);
    ggml_format_name(headScale, "head_scale");
    if (!alloc->measure)
        ggml_set_f32(headScale, shape.headScale);
    // The post filter draws before the pre filter, the reverse of their weight order; swapping
    // these blocks would alter every initial value when both exist.
    if (shape.postIrSize > 0)
        postIr = std::make_unique<Conv1dGGML>(type, ctx, alloc, draws, 1, 1, shape.postIrSize, 1, false, "post_ir");
    if (shape.preIrSize > 0)
        preIr = std::make_unique<Conv1dGGML>(type, ctx, alloc, draws, 1, 1, shape.preIrSize, 1, false, "pre_ir");
    for (size_t k = 0; k < shape.arrays.size(); ++k)
        arrays.push_back(std::make_unique<LayerArray>(type, ctx, alloc, draws, shape.arrays[k], "ls" + std::to_string(k + 1)));

    // Loading replaces the random values set above, including the head scale taken from the shape.
    if (weights != nullptr && !alloc->measure)
    {
        size_t cursor = 0;
        for (ggml_tensor* t : weightTensors())
            loadTensorValues(t, *weights, cursor);
    }
}

// Defaulted here because destroying the arrays needs the complete LayerArray type, which the
// header only declares.
WaveNetGGML::~WaveNetGGML() = default;

// This order is the weight list's layout: moving an entry would make existing lists load into the
// wrong tensors. In each convolution the filter precedes its bias.
std::vector<ggml_tensor*> WaveNetGGML::weightTensors() const
{
    std::vector<ggml_tensor*> tensors;
    const auto add = [&](const Conv1dGGML& c) {
        tensors.push_back(c.filter);
        if (c.bias != nullptr)
            tensors.push_back(c.bias);
    };
    if (preIr)
        add(*preIr);
    for (const auto& a : arrays)
    {
        add(a->rechannel);
        for (const auto& layer : a->layers)
        {
            add(layer->conv);
            add(layer->inputMixer);
            add(layer->oneByOne);
        }
        add(a->headRechannel);
    }
    tensors.push_back(headScale);
    if (postIr)
        add(*postIr);
    return tensors;
}

ggml_tensor* WaveNetGGML::forward(ggml_tensor* input) const
{
    ggml_tensor* x = preIr ? preIr->apply(input) : input;
    // Every layer of every array is conditioned on this signal, taken after the pre filter but
    // before any rechannel.
    ggml_tensor* const condition = x;
    ggml_tensor* head = nullptr;
    for (const auto& a : arrays)
    {
        // The length left once all the array's layers have run; the head sum is cut to it so that
        // activations of different lengths can be added.
        const int64_t arrayOutput = x->ne[0] - (a->shape.receptiveField() - 1);
        x = a->rechannel.apply(x);
        for (const auto& layer : a->layers)
        {
            // An undilated kernel of 3 takes 2 samples off and dilation 4 takes 8, so 100 samples
            // become 92. The mixer gives just the last 92 of the condition, which keeps it aligned
            // with the convolution's output.
            const int64_t length = x->ne[0] - static_cast<int64_t>(layer->kernelSize - 1) * layer->dilation;
            ggml_tensor* mix = layer->inputMixer.apply(condition, nullptr, false, length);
            ggml_tensor* z = layer->conv.apply(x, mix, true);
            // Injecting x makes the residual connection: its last samples are added to the 1x1
            // output, and the sum feeds the next layer.
            x = layer->oneByOne.apply(z, x, false, length);
            head = head == nullptr ? z : ggml_add_and_trim(ctx, head, z, static_cast<uint64_t>(arrayOutput));
        }
        // The result is not reset between arrays: the next array adds its activations to it, so
        // headSize has to fit that array's channels.
        head = a->headRechannel.apply(head);
    }
    ggml_tensor* y = ggml_scale(ctx, head, headScale, false);
    return postIr ? postIr->apply(y) : y;
}

void WaveNetGGML::collectWeights(std::vector<float>& values) const
{
    for (const ggml_tensor* t : weightTensors())
        appendTensorValues(t, values);
}

nlohmann::json WaveNetGGML::configJson() const
{
    // Started as an explicit array so that it would be written as [] and not null if it stayed
    // empty.
    nlohmann::json layers = nlohmann::json::array();
    for (const LayerArrayShape& a : shape.arrays)
        layers.push_back({ { "input_size", a.inputSize },
                           { "condition_size", a.conditionSize },
                           { "head_size", a.headSize },
                           { "channels", a.channels },
                           { "kernel_size", a.kernelSize },
                           { "dilations", a.dilations },
                           { "activation", "Tanh" },
                           { "gated", false },
                           { "head_bias", a.headBias } });
    // The scale is read from the tensor and not from the shape, since a loaded weight list may
    // have replaced it.
    nlohmann::json config{ { "head", nullptr },
                           { "head_scale", static_cast<double>(ggml_get_f32_1d(headScale, 0)) },
                           { "layers", std::move(layers) } };
    if (postIr)
        config["post_ir_size"] = shape.postIrSize;
    if (preIr)
        config["pre_ir_size"] = shape.preIrSize;
    return config;
}

nlohmann::json WaveNetGGML::toModelJson() const
{
    std::vector<float> values;
    collectWeights(values);
    // Each float is exactly representable as a double, so widening changes no weight.
    std::vector<double> widened(values.begin(), values.end());
    return { { "version", "0.5.0" }, { "architecture", "WaveNet" }, { "config", configJson() }, { "weights", std::move(widened) } };
}

} // namespace Ostrum
