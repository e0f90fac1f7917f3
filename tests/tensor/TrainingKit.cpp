/*
 * Sets up a loss for training in ggml and runs it step by step on the CPU back end. The
 * constructor does the whole setup in a fixed order: tensors, loss, backward graph, fixed buffer,
 * a measuring pass, then the real placement. After it, callers fill the parameters and inputs, may
 * set the Adam constants of the coming step, and compute. The Adam nodes are not stored but looked
 * up in the backward graph each time they are needed.
 */
#include "tests/tensor/TrainingKit.h"

#include "tests/tensor/KernelCheck.h"

#include <cmath>

namespace tensor_test
{
namespace
{

/** Every tensor of ctx whose storage the graph allocator gave: forgotten again. */
void forgetPlacements(ggml_context* ctx, const ggml_backend_buffer* buffer)
{
    // Walks the context's linked list of objects and reads each one as a tensor, found offs bytes
    // into the context's memory.
    for (ggml_object* obj = ctx->objects_begin; obj != nullptr; obj = obj->next)
    {
        auto* t = reinterpret_cast<ggml_tensor*>(static_cast<char*>(ctx->mem_buffer) + obj->offs);
        // Tensors in other buffers keep their storage, so the parameters and inputs placed earlier
        // survive the measuring pass.
        if (t->buffer == buffer)
        {
            t->data = nullptr;
            t->buffer = nullptr;
        }
    }
}

ggml_tensor* newSeries(ggml_context* ctx, ggml_type type, const std::array<int64_t, 3>& ne)
{
    return newTensor(ctx, type, { ne[0], ne[1], ne[2] });
}

/** The scalar constants the gradient rules made: leaves whose storage is the context's pool
    (ggml_new_f32 gives them data even in a context without data), outside every buffer. */
std::vector<ggml_tensor*> poolConstants(const ggml_cgraph* graph)
{
    // Both conditions are needed: an input not yet placed has no buffer but no data either, and a
    // placed one has a buffer.
    std::vector<ggml_tensor*> constants;
    for (int i = 0; i < graph->n_leafs; ++i)
        if (graph->leafs[i]->buffer == nullptr && graph->leafs[i]->data != nullptr)
            constants.push_back(graph->leafs[i]);
    return constants;
}

/** A constant moved into the fixed buffer, in the given type, keeping its value. */
void placeConstant(ggml_allocr* fixed, ggml_tensor* constant, ggml_type type)
{
    EXPECT_EQ(ggml_nelements(constant), 1);
    // Must be read before the type changes, because the type decides how the stored bytes are
    // interpreted.
    const float value = ggml_get_f32_1d(constant, 0);
    constant->type = type;
    // The strides follow the new type's element size. With a single element, the three outer
    // strides are all one padded row.
    constant->nb[0] = ggml_type_size(type);
    constant->nb[1] = ggml_row_size_padded(1, constant->nb[0], type);
    constant->nb[2] = constant->nb[3] = constant->nb[1];
    constant->data = nullptr;
    ggml_allocr_alloc(fixed, constant);
    ggml_set_f32_1d(constant, 0, value);
}

} // namespace

TrainingGraphs::TrainingGraphs(const std::vector<std::array<int64_t, 3>>& paramShapes,
                               const std::vector<std::array<int64_t, 3>>& inputShapes, const Build& build, int nThreads, ggml_type type)
    : ctx(makeContext(size_t(16) << 20, true)), gf(newGraph()), gb(newGraph()), backend(ggml_backend_cpu_init(nThreads))
{
    for (const auto& ne : paramShapes)
    {
        paramTensors.push_back(newSeries(ctx.get(), type, ne));
        ggml_set_param(ctx.get(), paramTensors.back());
    }
    for (const auto& ne : inputShapes)
        inputTensors.push_back(newSeries(ctx.get(), type, ne));
    lossTensor = build(ctx.get(), paramTensors, inputTensors);
    // The backward graph starts as a copy of the forward graph, so computing it alone also
    // computes the loss.
    ggml_build_forward(gf.get(), lossTensor);
    *gb = *gf;
    ggml_build_backward(ctx.get(), gf.get(), gb.get());
    // Must follow the backward pass, since each Adam step consumes a gradient made there.
    ggml_build_special_adam_step(ctx.get(), gb.get());

    // What the step writes before computing lives in a buffer of its own, so no graph tensor
    // placed earlier in the order can overwrite it during the computation. The constants join
    // it, where a back end that mirrors the buffers sees them.
    std::vector<ggml_tensor*> fixed = paramTensors;
    fixed.insert(fixed.end(), inputTensors.begin(), inputTensors.end());
    fixed.push_back(lossTensor->grad);
    const std::vector<ggml_tensor*> constants = poolConstants(gb.get());
    // Sizes are rounded up to multiples of 256 so that alignment padding fits: a 732-byte tensor
    // counts (732 + 255) / 256 * 256 = 768 bytes. A constant has one element, so 256 bytes hold
    // it.
    size_t fixedSize = constants.size() * 256;
    for (ggml_tensor* t : fixed)
        fixedSize += (ggml_nbytes(t) + 255) / 256 * 256;
    fixedBuf = backend->iface.alloc_buffer(backend, fixedSize);
    fixedAlloc = ggml_allocr_new_from_buffer(fixedBuf);
    for (ggml_tensor* t : fixed)
        ggml_allocr_alloc(fixedAlloc, t);
    for (ggml_tensor* t : constants)
        placeConstant(fixedAlloc, t, type);

    ggml_cgraph* graphs[2] = { gf.get(), gb.get() };
    ggml_allocr* measure = ggml_allocr_new_measure(256);
    measured = ggml_allocr_alloc_training_graphs(measure, graphs, 0, nullptr, nullptr);
    // Has to run before the measuring allocator is freed, whose buffer identifies the tensors to
    // reset; otherwise they would keep addresses from the dry run.
    forgetPlacements(ctx.get(), measure->buffer);
    ggml_allocr_free(measure);

    // The buffer has exactly the measured size, so the second pass must not need more than the
    // first did.
    graphBuf = backend->iface.alloc_buffer(backend, measured);
    graphAlloc = ggml_allocr_new_from_buffer(graphBuf);
    placed = ggml_allocr_alloc_training_graphs(graphAlloc, graphs, 0, nullptr, nullptr);
}

TrainingGraphs::~TrainingGraphs()
{
    // The allocators go before the buffers they work on, and the back end goes last because both
    // buffers came from it.
    ggml_allocr_free(graphAlloc);
    ggml_allocr_free(fixedAlloc);
    ggml_backend_buffer_free(graphBuf);
    ggml_backend_buffer_free(fixedBuf);
    backend->iface.free(backend);
}

std::vector<ggml_tensor*> TrainingGraphs::adamNodes() const
{
    std::vector<ggml_tensor*> nodes;
    for (int i = 0; i < gb->n_nodes; ++i)
        if (gb->nodes[i]->op == GGML_OP_SPECIAL_ADAM_STEP)
            nodes.push_back(gb->nodes[i]);
    return nodes;
}

// t must be at least 1, as t = 0 would divide by zero. With betas 0.9 and 0.999, step 1 stores
// 0.004 / 0.1 = 0.04 and 1 / 0.001 = 1000.
void TrainingGraphs::setAdamStep(int t, float gradientScale)
{
    for (ggml_tensor* node : adamNodes())
    {
        const float beta1 = ggml_get_op_params_f32(node, 0);
        const float beta2 = ggml_get_op_params_f32(node, 1);
        ggml_set_op_params_f32(node, 2, 0.004f / (1.0f - std::pow(beta1, static_cast<float>(t))));
        ggml_set_op_params_f32(node, 3, 1.0f / (1.0f - std::pow(beta2, static_cast<float>(t))));
        ggml_set_op_params_f32(node, 5, gradientScale);
    }
}

void TrainingGraphs::refreshMasterCopies()
{
    // Needed after writing half-precision parameters by hand; without a master copy in slot 4 a
    // node is skipped.
    for (ggml_tensor* node : adamNodes())
        if (ggml_tensor* master = node->src[4]; master != nullptr)
            for (int64_t i = 0; i < ggml_nelements(master); ++i)
            {
                // Splits the flat index into coordinates: with extents 3 x 2, i = 7 gives i0 = 1,
                // i1 = 0, i2 = 1. Going through coordinates respects each tensor's own type and
                // strides.
                const int i0 = static_cast<int>(i % master->ne[0]), i1 = static_cast<int>(i / master->ne[0] % master->ne[1]),
                          i2 = static_cast<int>(i / (master->ne[0] * master->ne[1]));
                ggml_set_f32_nd(master, i0, i1, i2, 0, ggml_get_f32_nd(node->src[0], i0, i1, i2, 0));
            }
}

float TrainingGraphs::step()
{
    // The derivative of the loss by itself, from which all gradients start. The loss returned
    // below belongs to the parameters before this step's update.
    ggml_set_f32(lossTensor->grad, 1.0f);
    backend->iface.graph_compute(backend, gb.get());
    return ggml_get_f32_1d(lossTensor, 0);
}

TrainingGraphs::Build waveNetLoss(const WaveNetShape& shape)
{
    // The shape is captured by value, since the returned function may outlive the caller's
    // reference. The factor turns the sum into a mean: 61 samples in a batch of 3 give 1 / 183.
    return [shape](ggml_context* ctx, const std::vector<ggml_tensor*>& params, const std::vector<ggml_tensor*>& inputs) {
        GraphOps ops{ ctx };
        return ops.squaredError(waveNet(ops, shape, params, inputs[0]), inputs[1],
                                1.0 / static_cast<double>(shape.outputLen * shape.batch));
    };
}

std::unique_ptr<TrainingGraphs> waveNetTraining(const WaveNetShape& shape, int nThreads, ggml_type type)
{
    // The order of the two inputs matters: the loss reads the signal from index 0 and the target
    // from index 1.
    return std::make_unique<TrainingGraphs>(
        shape.parameterShapes(),
        std::vector<std::array<int64_t, 3>>{ { shape.inputLen(), 1, shape.batch }, { shape.outputLen, 1, shape.batch } },
        waveNetLoss(shape), nThreads, type);
}

} // namespace tensor_test
