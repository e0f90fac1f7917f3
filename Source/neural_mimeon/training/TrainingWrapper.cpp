#include "Source/neural_mimeon/training/TrainingWrapper.h"

#include "Source/neural_mimeon/training/ggml/ggml-builders.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-backend.h"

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

ggml_tensor* newSeries(ggml_context* ctx, ggml_type type, int64_t ne0, int64_t ne1, int64_t ne2)
{
    const int64_t ne[3] = { ne0, ne1, ne2 };
    return ggml_new_tensor_impl(ctx, type, 3, ne, nullptr, 0);
}

/** The index of the first node of graph that reads t (the node count when none does). */
int firstConsumer(const ggml_cgraph* graph, const ggml_tensor* t)
{
    for (int i = 0; i < graph->n_nodes; ++i)
        for (const ggml_tensor* src : graph->nodes[i]->src)
            if (src == t)
                return i;
    return graph->n_nodes;
}

/** The GPU back end on the process's WebGPU implementation, or null with the reason told. */
ggml_backend* startGraphicsCard()
{
    std::string failure;
    ggml_wgpu_context* device = ggml_wgpu_init_on(ggml_wgpu_default_port(), &failure);
    if (device == nullptr)
    {
        std::cerr << "No graphics card for training (" << failure << "): the processor trains" << std::endl;
        return nullptr;
    }
    return ggml_backend_wgpu_init(device);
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
            type = GGML_TYPE_F16;
        if (precision->contains("gradient_scale"))
            scale = (*precision)["gradient_scale"].get<float>();
    }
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
    if (graphicsCard)
        placement.gpu = startGraphicsCard();
    // The processor's kernels compute in single precision only.
    if (type == GGML_TYPE_F16 && placement.gpu == nullptr)
        throw std::runtime_error("Training at low precision needs the graphics card");
    const size_t alignment =
        std::max({ size_t{ 256 }, compute()->iface.get_alignment(compute()), placement.cpu->iface.get_alignment(placement.cpu) });

    // Measuring pass: the same network, loss and graphs over fake addresses give the sizes.
    const AllocatorPtr measureNetwork(ggml_allocr_new_measure(alignment));
    const AllocatorPtr measureGraph(ggml_allocr_new_measure(alignment));
    const AllocatorPtr measureFixed(ggml_allocr_new_measure(alignment));
    auto measuring = std::make_unique<WaveNetGGML>(type, ctx.get(), measureNetwork.get(), shape, nullptr);
    fixedSize = static_cast<size_t>(batch * (2 * length + r - 1) * 4 + 3588);
    placement.fixedBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, fixedSize);
    placement.fixedAlloc = ggml_allocr_new_from_buffer(placement.fixedBuffer);
    inputTensor = newSeries(ctx.get(), type, length + r - 1, 1, batch);
    targetTensor = newSeries(ctx.get(), type, length, 1, batch);
    ggml_allocr_alloc(placement.fixedAlloc, inputTensor);
    ggml_allocr_alloc(placement.fixedAlloc, targetTensor);
    ggml_set_f32(inputTensor, 0.0f);
    ggml_set_f32(targetTensor, 0.0f);
    const int64_t one[1] = { 1 };
    lossScaleTensor = ggml_new_tensor_impl(ctx.get(), type, 1, one, nullptr, 0);
    ggml_allocr_alloc(placement.fixedAlloc, lossScaleTensor);
    ggml_set_f32(lossScaleTensor, scale / static_cast<float>(batch * length));

    // The measuring pass places its loss in a measuring allocator of its own, so the fixed
    // buffer holds only the real loss.
    lossTensor = buildLoss(*measuring, measureFixed.get(), measureNetwork.get());
    buildGraphs();
    graphSize = allocateGraphs(measureGraph.get());
    networkSize = measureNetwork->max_size;
    measuring.reset();

    placement.graphBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, graphSize);
    placement.graphAlloc = ggml_allocr_new_from_buffer(placement.graphBuffer);
    placement.networkBuffer = placement.cpu->iface.alloc_buffer(placement.cpu, networkSize);
    placement.networkAlloc = ggml_allocr_new_from_buffer(placement.networkBuffer);

    // Real pass.
    net = std::make_unique<WaveNetGGML>(type, ctx.get(), placement.networkAlloc, shape, weights.empty() ? nullptr : &weights);
    lossTensor = buildLoss(*net, placement.fixedAlloc, placement.networkAlloc);
    buildGraphs();
    allocateGraphs(placement.graphAlloc);
    placeConstants();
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
    registerBuffers();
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
    if (gpu != nullptr)
        gpu->iface.free(gpu);
    if (cpu != nullptr)
        cpu->iface.free(cpu);
}

TrainingWrapper::~TrainingWrapper() = default;

ggml_tensor* TrainingWrapper::buildLoss(const WaveNetGGML& network, ggml_allocr* fixed, ggml_allocr* networkAlloc)
{
    outputTensor = network.forward(inputTensor);
    // The output batch stays readable after a computation: the graph allocator would give its
    // memory to the loss's later nodes.
    ggml_allocr_alloc(networkAlloc, outputTensor);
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
    // The gradients' nodes again, now taken parameter by parameter from the one nearest the loss:
    // each layer's gradient chain ends in its own filter and bias gradients, so the activations
    // and gradients of a layer are released as the backward pass leaves it. Taken in the
    // parameters' forward order instead, the first parameter's gradient pulls the whole chain
    // and every layer's gradients stay alive until the end (twice the memory).
    std::vector<std::pair<int, ggml_tensor*>> params;
    for (int i = 0; i < gf->n_nodes; ++i)
        if (gf->nodes[i]->is_param)
            params.emplace_back(firstConsumer(gf.get(), gf->nodes[i]), gf->nodes[i]);
    std::stable_sort(params.begin(), params.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    *gb = *gf;
    for (const auto& [consumer, param] : params)
        ggml_build_forward_expand(gb.get(), param->grad);
    ggml_build_special_adam_step(ctx.get(), gb.get());
}

size_t TrainingWrapper::allocateGraphs(ggml_allocr* alloc)
{
    // The forward graph is the training graph's first nodes, in the same order, so placing the
    // training graph alone places both. Given as two graphs, every forward node would count its
    // consumers twice (once per graph) and no forward tensor would be released before the
    // training graph's walk: the whole forward pass would stay in memory at once.
    const auto none = std::make_unique<ggml_cgraph>();
    ggml_cgraph* graphs[2] = { none.get(), gb.get() };
    return ggml_allocr_alloc_training_graphs(alloc, graphs, 0, nullptr, nullptr);
}

void TrainingWrapper::placeConstants()
{
    // The scalar constants of the gradient rules got storage in the context's pool (even in a
    // context without data), outside every buffer: a GPU back end would not see them. Each moves
    // into the fixed buffer, in the graphs' element type, keeping its value.
    for (int i = 0; i < gb->n_leafs; ++i)
    {
        ggml_tensor* constant = gb->leafs[i];
        if (constant->buffer != nullptr || constant->data == nullptr)
            continue;
        const float value = ggml_get_f32_1d(constant, 0);
        constant->type = type;
        constant->nb[0] = ggml_type_size(type);
        constant->nb[1] = ggml_row_size_padded(constant->ne[0], constant->nb[0], type);
        constant->nb[2] = constant->nb[1] * static_cast<size_t>(constant->ne[1]);
        constant->nb[3] = constant->nb[2] * static_cast<size_t>(constant->ne[2]);
        constant->data = nullptr;
        ggml_allocr_alloc(placement.fixedAlloc, constant);
        ggml_set_f32(constant, value);
    }
}

void TrainingWrapper::registerBuffers()
{
    if (placement.gpu == nullptr)
        return;
    const ggml_backend_i& gpu = placement.gpu->iface;
    // Each with its largest placement: a range above the device's largest buffer is split into
    // views that overlap by that much.
    for (const auto& [name, alloc] : { std::pair{ "mBuffFixed", placement.fixedAlloc }, std::pair{ "mBuffNet", placement.networkAlloc },
                                       std::pair{ "mBuffGraph", placement.graphAlloc } })
        if (!gpu.add_buffer(placement.gpu, name, ggml_backend_buffer_get_base(alloc->buffer), alloc->buffer->size, alloc->max_alloc_size))
            throw std::runtime_error(std::string("The graphics card cannot hold the training buffer ") + name + ": "
                                     + ggml_wgpu_last_error(ggml_backend_wgpu_context(placement.gpu)));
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

float TrainingWrapper::computeOnBackend(ggml_cgraph* graph)
{
    ggml_backend* const backend = compute();
    backend->iface.set_tensor_device(backend, inputTensor);
    backend->iface.set_tensor_device(backend, targetTensor);
    backend->iface.graph_compute(backend, graph);
    backend->iface.get_tensor_device(backend, lossTensor);
    if (placement.gpu != nullptr && ggml_backend_wgpu_take_failure(placement.gpu))
        throw std::runtime_error(std::string("The graphics card failed: ")
                                 + ggml_wgpu_last_error(ggml_backend_wgpu_context(placement.gpu)));
    return ggml_get_f32_1d(lossTensor, 0);
}

float TrainingWrapper::computeLoss() { return computeOnBackend(gf.get()); }

float TrainingWrapper::computeTrainingStep()
{
    ggml_set_f32(lossTensor->grad, 1.0f);
    return computeOnBackend(gb.get());
}

void TrainingWrapper::readBack(const char* bufferName) { compute()->iface.read_back_buffer(compute(), bufferName); }

size_t TrainingWrapper::totalMemory() const noexcept { return networkSize + fixedSize + graphSize + contextBytes; }

} // namespace Ostrum
