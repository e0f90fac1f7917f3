#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace Ostrum
{
namespace
{

/** A list of at least `needed` numbers under key, or nothing when the key is absent. */
std::vector<float> readValues(const nlohmann::json& settings, const char* key, int64_t needed)
{
    if (!settings.contains(key))
        return {};
    std::vector<float> values = settings[key].get<std::vector<float>>();
    if (static_cast<int64_t>(values.size()) < needed)
        throw std::invalid_argument(std::string("Training settings: \"") + key + "\" holds " + std::to_string(values.size())
                                    + " values, the network needs " + std::to_string(needed));
    return values;
}

struct AllocatorDeleter
{
    void operator()(ggml_allocr* alloc) const noexcept { ggml_allocr_free(alloc); }
};
using AllocatorPtr = std::unique_ptr<ggml_allocr, AllocatorDeleter>;

ggml_tensor* newSeries(ggml_context* ctx, int64_t ne0, int64_t ne1, int64_t ne2)
{
    const int64_t ne[3] = { ne0, ne1, ne2 };
    return ggml_new_tensor_impl(ctx, GGML_TYPE_F32, 3, ne, nullptr, 0);
}

} // namespace

void TrainingWrapper::ContextDeleter::operator()(ggml_context* c) const noexcept { ggml_free(c); }

TrainingWrapper::TrainingWrapper(const nlohmann::json& settings, int64_t segmentLength, int64_t batchSize, bool graphicsCard, int threads)
    : length(segmentLength), batch(batchSize), gf(std::make_unique<ggml_cgraph>()), gb(std::make_unique<ggml_cgraph>())
{
    // Everything read from the settings is checked before the library is asked for anything.
    if (const auto precision = settings.find("precision"); precision != settings.end() && precision->is_object())
    {
        if (precision->contains("low") && (*precision)["low"].get<bool>())
            throw std::invalid_argument("Training settings: low precision is not available");
        if (precision->contains("gradient_scale"))
            scale = (*precision)["gradient_scale"].get<float>();
    }
    if (graphicsCard)
        throw std::invalid_argument("Training on the graphics card is not available");
    if (segmentLength < 1 || batchSize < 1)
        throw std::invalid_argument("Training needs a segment length and a batch size of at least 1");
    const NetworkShape shape = readNetworkShape(settings.at("config"));
    const std::vector<float> weights = readValues(settings, "weights", shape.parameterCount());
    const std::vector<float> moments = readValues(settings, "optimizer_data", 2 * shape.optimisedCount());
    const int64_t r = shape.receptiveField();

    ctx.reset(ggml_init({ contextBytes, nullptr, true }));
    if (ctx == nullptr)
        throw std::runtime_error("No tensor context is free");
    placement.cpu = ggml_backend_cpu_init(threads);
    const size_t alignment = std::max<size_t>(256, placement.cpu->iface.get_alignment(placement.cpu));

    // Measuring pass: the same network, loss and graphs over fake addresses give the sizes.
    const AllocatorPtr measureNetwork(ggml_allocr_new_measure(alignment));
    const AllocatorPtr measureGraph(ggml_allocr_new_measure(alignment));
    const AllocatorPtr measureFixed(ggml_allocr_new_measure(alignment));
    auto measuring = std::make_unique<WaveNetGGML>(GGML_TYPE_F32, ctx.get(), measureNetwork.get(), shape, nullptr);
    fixedSize = static_cast<size_t>(batch * (2 * length + r - 1) * 4 + 3588);
    placement.fixedBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, fixedSize);
    placement.fixedAlloc = ggml_allocr_new_from_buffer(placement.fixedBuffer);
    inputTensor = newSeries(ctx.get(), length + r - 1, 1, batch);
    targetTensor = newSeries(ctx.get(), length, 1, batch);
    ggml_allocr_alloc(placement.fixedAlloc, inputTensor);
    ggml_allocr_alloc(placement.fixedAlloc, targetTensor);
    ggml_set_f32(inputTensor, 0.0f);
    ggml_set_f32(targetTensor, 0.0f);
    const int64_t one[1] = { 1 };
    lossScaleTensor = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 1, one, nullptr, 0);
    ggml_allocr_alloc(placement.fixedAlloc, lossScaleTensor);
    ggml_set_f32(lossScaleTensor, scale / static_cast<float>(batch * length));

    // The measuring pass places its loss in a measuring allocator of its own, so the fixed
    // buffer holds only the real loss.
    lossTensor = buildLoss(*measuring, measureFixed.get());
    buildGraphs();
    ggml_cgraph* graphs[2] = { gf.get(), gb.get() };
    graphSize = ggml_allocr_alloc_training_graphs(measureGraph.get(), graphs, 0, nullptr, nullptr);
    networkSize = measureNetwork->max_size;
    measuring.reset();

    placement.graphBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, graphSize);
    placement.graphAlloc = ggml_allocr_new_from_buffer(placement.graphBuffer);
    placement.networkBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, networkSize);
    placement.networkAlloc = ggml_allocr_new_from_buffer(placement.networkBuffer);

    // Real pass.
    net = std::make_unique<WaveNetGGML>(GGML_TYPE_F32, ctx.get(), placement.networkAlloc, shape, weights.empty() ? nullptr : &weights);
    lossTensor = buildLoss(*net, placement.fixedAlloc);
    buildGraphs();
    graphs[0] = gf.get();
    graphs[1] = gb.get();
    ggml_allocr_alloc_training_graphs(placement.graphAlloc, graphs, 0, nullptr, nullptr);
    ggml_set_f32(lossTensor->grad, 1.0f);

    if (!moments.empty())
    {
        size_t cursor = 0;
        for (ggml_tensor* node : adamNodes())
        {
            loadTensorValues(node->src[2], moments, cursor);
            loadTensorValues(node->src[3], moments, cursor);
        }
    }
    std::cout << "Total RAM used: " << static_cast<double>(totalMemory()) / 1048576.0 << "MB" << std::endl;
}

TrainingWrapper::Placement::~Placement()
{
    ggml_allocr_free(fixedAlloc);
    ggml_allocr_free(networkAlloc);
    ggml_allocr_free(graphAlloc);
    ggml_backend_buffer_free(fixedBuffer);
    ggml_backend_buffer_free(networkBuffer);
    ggml_backend_buffer_free(graphBuffer);
    if (cpu != nullptr)
        cpu->iface.free(cpu);
}

TrainingWrapper::~TrainingWrapper() = default;

ggml_tensor* TrainingWrapper::buildLoss(const WaveNetGGML& network, ggml_allocr* fixed)
{
    outputTensor = network.forward(inputTensor);
    // The sum runs over every element of the difference, so it needs no flattening first.
    ggml_tensor* e = ggml_sub(ctx.get(), outputTensor, targetTensor);
    ggml_tensor* loss = ggml_scale(ctx.get(), ggml_sum(ctx.get(), ggml_sqr(ctx.get(), e)), lossScaleTensor, false);
    ggml_allocr_alloc(fixed, loss);
    ggml_allocr_alloc(fixed, loss->grad);
    return loss;
}

void TrainingWrapper::buildGraphs()
{
    gf = std::make_unique<ggml_cgraph>();
    gb = std::make_unique<ggml_cgraph>();
    ggml_build_forward_expand(gf.get(), lossTensor);
    *gb = *gf;
    ggml_build_backward(ctx.get(), gf.get(), gb.get());
    ggml_build_special_adam_step(ctx.get(), gb.get());
}

std::vector<ggml_tensor*> TrainingWrapper::adamNodes() const
{
    std::vector<ggml_tensor*> nodes;
    for (int i = 0; i < gb->n_nodes; ++i)
        if (gb->nodes[i]->op == GGML_OP_SPECIAL_ADAM_STEP)
            nodes.push_back(gb->nodes[i]);
    return nodes;
}

void TrainingWrapper::setAdamParameters(float alpha, float secondMomentCorrection, float gradientMultiplier)
{
    for (ggml_tensor* node : adamNodes())
    {
        ggml_set_op_params_f32(node, 2, alpha);
        ggml_set_op_params_f32(node, 3, secondMomentCorrection);
        ggml_set_op_params_f32(node, 5, gradientMultiplier);
    }
}

float TrainingWrapper::computeLoss()
{
    placement.cpu->iface.graph_compute(placement.cpu, gf.get());
    return ggml_get_f32_1d(lossTensor, 0);
}

float TrainingWrapper::computeTrainingStep()
{
    ggml_set_f32(lossTensor->grad, 1.0f);
    placement.cpu->iface.graph_compute(placement.cpu, gb.get());
    return ggml_get_f32_1d(lossTensor, 0);
}

size_t TrainingWrapper::totalMemory() const noexcept { return networkSize + fixedSize + graphSize + contextBytes; }

} // namespace Ostrum
