/*
 * Runs one kernel case twice and compares the results element by element. The case's build
 * callback makes the node in two separate contexts, in F32 for the processor and in the requested
 * type for the device. Both get the same inputs because a source value depends on the op, the
 * source's slot and the element's position, not on type or strides. The device's tensors lie in
 * one host pool, which must be filled before it is registered, as registering uploads it.
 */
#include "tests/tensor_wgpu/KernelComparison.h"

#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-graph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace gpu_test
{

namespace
{

// Must stay a multiple of 256, the alignment asked of aligned_alloc; 1 << 20 is 4096 times 256.
constexpr size_t poolSize = size_t(1) << 20;
/** What the device's source padding holds: a kernel that reads it shows it. */
constexpr float poison = 1000.0f;

struct PoolFree
{
    void operator()(void* p) const { std::free(p); }
};

uint8_t* at(const ggml_tensor* t, int64_t i0, int64_t i1, int64_t i2, int64_t i3)
{
    // The strides are in bytes, so padded rows need no special case, and i0 may run past ne[0] to
    // reach a row's padding.
    return static_cast<uint8_t*>(t->data) + i0 * t->nb[0] + i1 * t->nb[1] + i2 * t->nb[2] + i3 * t->nb[3];
}

float get(const ggml_tensor* t, int64_t i0, int64_t i1, int64_t i2, int64_t i3)
{
    const uint8_t* p = at(t, i0, i1, i2, i3);
    return t->type == GGML_TYPE_F16 ? ggml_compute_f16_to_f32(*reinterpret_cast<const ggml_fp16_t*>(p))
                                    : *reinterpret_cast<const float*>(p);
}

void set(const ggml_tensor* t, int64_t i0, int64_t i1, int64_t i2, int64_t i3, float v)
{
    uint8_t* p = at(t, i0, i1, i2, i3);
    if (t->type == GGML_TYPE_F16)
        *reinterpret_cast<ggml_fp16_t*>(p) = ggml_f32_to_f16(v);
    else
        *reinterpret_cast<float*>(p) = v;
}

/** The element values of source j: spread over [-0.9, 0.9]; the Adam step's second moments are
    positive and its master copy holds the parameters. */
float sourceValue(const ggml_tensor* node, int j, int64_t n, bool roundToHalf)
{
    const bool adam = node->op == GGML_OP_SPECIAL_ADAM_STEP;
    const int seed = adam && j == 4 ? 0 : j;
    // The seed shifts the phase, so sources differ: source 0 starts at 0.9 * sin(0.25), about
    // 0.223, and source 1 at 0.9 * sin(1.55), about 0.900.
    float v = 0.9f * std::sin(0.7f * float(n) + 1.3f * float(seed) + 0.25f);
    if (adam && j == 3)
        v = std::fabs(v) * 0.01f;
    return roundToHalf ? ggml_compute_f16_to_f32(ggml_f32_to_f16(v)) : v;
}

/** Fills every element of t (and, with padding, the rest of each padded row with the poison). */
void fill(const ggml_tensor* node, int j, const ggml_tensor* t, bool roundToHalf, bool padding)
{
    const int64_t rowLength = int64_t(t->nb[1] / t->nb[0]);
    // Counts real elements only, so poisoned padding does not shift the sequence and both sides
    // hold the same value at the same index.
    int64_t n = 0;
    for (int64_t i3 = 0; i3 < t->ne[3]; ++i3)
        for (int64_t i2 = 0; i2 < t->ne[2]; ++i2)
            for (int64_t i1 = 0; i1 < t->ne[1]; ++i1)
                for (int64_t i0 = 0; i0 < (padding ? rowLength : t->ne[0]); ++i0)
                    set(t, i0, i1, i2, i3, i0 < t->ne[0] ? sourceValue(node, j, n++, roundToHalf) : poison);
}

void fillSources(const ggml_tensor* node, bool roundToHalf, bool padding)
{
    for (int j = 0; j < GGML_MAX_SRC; ++j)
        if (node->src[j] != nullptr)
            fill(node, j, node->src[j], roundToHalf, padding);
}

} // namespace

ggml_tensor* node(ggml_context*, ggml_op op, ggml_tensor* t, std::initializer_list<ggml_tensor*> sources,
                  std::initializer_list<int32_t> params)
{
    t->op = op;
    int j = 0;
    for (ggml_tensor* s : sources)
        t->src[j++] = s;
    // With no params the slots keep what the caller wrote before, which the Adam case relies on
    // for its float parameters.
    int k = 0;
    for (int32_t p : params)
        t->op_params[k++] = p;
    return t;
}

void expectMatchesProcessor(ggml_wgpu_context* ctx, const KernelComparison& c, ggml_type type)
{
    const bool half = type == GGML_TYPE_F16;

    // The processor, in F32.
    ggml_context* cpu = ggml_init({ poolSize, nullptr, false });
    ggml_tensor* reference = c.build(cpu, GGML_TYPE_F32);
    // The F32 reference still gets half-rounded values when the device runs in F16, so the
    // comparison does not measure the rounding of the inputs.
    fillSources(reference, half, false);
    auto cpuGraph = std::make_unique<ggml_cgraph>();
    ggml_build_forward(cpuGraph.get(), reference);
    ggml_cplan plan = ggml_graph_plan(cpuGraph.get(), 1);
    std::vector<uint8_t> work(plan.work_size + 64);
    plan.work_data = work.data();
    ggml_graph_compute(cpuGraph.get(), &plan);

    // The device, in the storage type, from a pool whose tensors lie at aligned offsets.
    std::unique_ptr<void, PoolFree> pool(std::aligned_alloc(256, poolSize));
    std::memset(pool.get(), 0, poolSize);
    ggml_context* gpu = ggml_init({ poolSize, pool.get(), false });
    ggml_tensor* result = c.build(gpu, type);
    fillSources(result, half, true);
    ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "mBuffGraph", pool.get(), poolSize, poolSize)) << ggml_wgpu_last_error(ctx);
    auto gpuGraph = std::make_unique<ggml_cgraph>();
    gpuGraph->nodes[0] = result;
    gpuGraph->n_nodes = 1;
    const std::string failed =
        failedAssertion([&] { EXPECT_TRUE(ggml_wgpu_graph_compute(ctx, gpuGraph.get())) << ggml_wgpu_last_error(ctx); });
    EXPECT_EQ(failed, "");
    EXPECT_TRUE(ggml_wgpu_get_tensor(ctx, result)) << ggml_wgpu_last_error(ctx);
    // The registry must let go of the pool before the pool is freed at the end of this scope.
    clearRegistry(ctx);

    const double tolerance = half ? 1e-2 : c.f32Tolerance;
    int mismatches = 0;
    for (int64_t i3 = 0; i3 < result->ne[3]; ++i3)
        for (int64_t i2 = 0; i2 < result->ne[2]; ++i2)
            for (int64_t i1 = 0; i1 < result->ne[1]; ++i1)
                for (int64_t i0 = 0; i0 < result->ne[0]; ++i0)
                {
                    const double expected = get(reference, i0, i1, i2, i3);
                    const double actual = get(result, i0, i1, i2, i3);
                    // The comparison is negated so that a NaN counts as a mismatch. The allowance
                    // grows with the value: in F16 an expected 0.5 permits 0.01 * 1.5 = 0.015.
                    // Each mismatch is counted, but only the first five are printed.
                    if (!(std::fabs(actual - expected) <= tolerance * (1 + std::fabs(expected))) && mismatches++ < 5)
                        ADD_FAILURE() << "at (" << i0 << ", " << i1 << ", " << i2 << ", " << i3 << "): device " << actual << ", processor "
                                      << expected;
                }
    EXPECT_EQ(mismatches, 0);
    ggml_free(gpu);
    ggml_free(cpu);
}

} // namespace gpu_test
