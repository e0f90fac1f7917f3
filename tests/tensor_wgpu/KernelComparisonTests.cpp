/*
 * Lists small graph nodes, each as a callback that builds it in a given context and storage type,
 * and passes them one by one to expectMatchesProcessor. Forward ops go through the ggml builders,
 * while the convolution gradients and the Adam step are assembled by hand with node(), so their
 * source order and op_params slots must match what the kernels read. A callback runs once per
 * side, so it must build the same shapes on each call.
 */
#include "tests/tensor_wgpu/KernelComparison.h"

#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

#include <cmath>
#include <cstring>

// Every kernel on the device against the processor kernel, on small shapes with odd lengths and
// padded rows: the node is built twice from the same values, once in F32 for the processor and
// once in the storage type for the device; half-precision inputs are rounded to half for both.

namespace
{

using gpu_test::node;

// Passes no data pointer, so the tensor's memory comes from ctx; on the device side that is the
// registered pool.
ggml_tensor* t3(ggml_context* ctx, ggml_type type, int64_t a, int64_t b = 1, int64_t c = 1)
{
    const int64_t ne[4] = { a, b, c, 1 };
    return ggml_new_tensor_impl(ctx, type, 3, ne, nullptr, 0);
}

/** The causal convolution with C_out 3, C_in 2, B 2, output 37 samples. */
gpu_test::Build convolution(int64_t taps, int d0, int64_t inputLength, bool withBias, bool withInject, bool tanh)
{
    // The exact input length is (taps - 1) * d0 + 37: three taps with d0 2 need 2 * 2 + 37 = 41. A
    // larger inputLength leaves samples over, as with one tap and 40 samples, where 37 would do.
    return [=](ggml_context* ctx, ggml_type type) {
        ggml_tensor* filter = t3(ctx, type, 3, 2, taps);
        ggml_tensor* signal = t3(ctx, type, inputLength, 2, 2);
        ggml_tensor* bias = withBias ? t3(ctx, type, 1, 3, 1) : nullptr;
        ggml_tensor* inject = withInject ? t3(ctx, type, 37, 3, 2) : nullptr;
        return ggml_conv_1d_small_kern(ctx, filter, signal, bias, inject, tanh, 0, 0, d0, 37);
    };
}

gpu_test::Build inputGradient(int64_t taps, int d0)
{
    // The result has the signal's shape, so its length follows the same formula, 45 for three taps
    // with d0 4. The sources are the filter and a gradient shaped like the convolution's output.
    return [=](ggml_context* ctx, ggml_type type) {
        return node(ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, t3(ctx, type, (taps - 1) * d0 + 37, 2, 2),
                    { t3(ctx, type, 3, 2, taps), t3(ctx, type, 37, 3, 2) }, { 1, 0, d0, 0 });
    };
}

gpu_test::Build filterGradient(int64_t c_out, int64_t c_in, int64_t taps, int d0)
{
    // The result takes the filter's shape, so it holds c_out * c_in * taps values: 3 * 2 * 1 = 6
    // or 5 * 8 * 1 = 40 in the one-tap cases.
    return [=](ggml_context* ctx, ggml_type type) {
        return node(ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, t3(ctx, type, c_out, c_in, taps),
                    { t3(ctx, type, (taps - 1) * d0 + 37, c_in, 3), t3(ctx, type, 37, c_out, 3) }, { 1, 0, d0 });
    };
}

gpu_test::Build adam()
{
    return [](ggml_context* ctx, ggml_type type) {
        ggml_tensor* p = t3(ctx, type, 37, 3);
        // A view of p, so the step writes over the parameters it reads, and filling source 0 also
        // fills the result.
        ggml_tensor* result = ggml_view_tensor(ctx, p);
        const float params[6] = { 0.9f, 0.999f, 0.04f, 1000.0f, 1e-8f, 0.5f };
        // The floats go as raw bits into the integer slots; node() is then called without params
        // so that it does not overwrite them.
        std::memcpy(result->op_params, params, sizeof params);
        // The order matters to sourceValue too, which makes slot 3 non-negative and gives slot 4
        // the values of slot 0. Slots 2 and 3 stay F32 in both types, and slot 4 is filled only
        // for F16.
        return node(ctx, GGML_OP_SPECIAL_ADAM_STEP, result,
                    { p, t3(ctx, type, 37, 3), t3(ctx, GGML_TYPE_F32, 37, 3), t3(ctx, GGML_TYPE_F32, 37, 3),
                      type == GGML_TYPE_F16 ? t3(ctx, GGML_TYPE_F32, 37, 3) : nullptr });
    };
}

} // namespace

TEST(GpuKernelTests, EveryKernelMatchesTheProcessorKernel)
{
    GPU_TEST_REQUIRE_DEVICE(ctx);
    const gpu_test::KernelComparison cases[] = {
        { "add", [](ggml_context* c, ggml_type t) { return ggml_add(c, t3(c, t, 37, 3, 2), t3(c, t, 37, 3, 2)); } },
        { "add broadcast", [](ggml_context* c, ggml_type t) { return ggml_add(c, t3(c, t, 37, 3, 2), t3(c, t, 37, 1, 2)); } },
        { "mul broadcast", [](ggml_context* c, ggml_type t) { return ggml_mul(c, t3(c, t, 37, 3, 2), t3(c, t, 37, 3, 1)); } },
        { "sub", [](ggml_context* c, ggml_type t) { return ggml_sub(c, t3(c, t, 37, 3, 2), t3(c, t, 37, 3, 2)); } },
        { "sqr", [](ggml_context* c, ggml_type t) { return ggml_sqr(c, t3(c, t, 37, 3, 2)); } },
        { "sum", [](ggml_context* c, ggml_type t) { return ggml_sum(c, t3(c, t, 37, 3, 2)); } },
        { "scale", [](ggml_context* c, ggml_type t) { return ggml_scale(c, t3(c, t, 37, 3, 2), t3(c, t, 1), false); } },
        { "scale in place", [](ggml_context* c, ggml_type t) { return ggml_scale(c, t3(c, t, 37, 3, 2), t3(c, t, 1), true); } },
        { "repeat tiles a row of 3", [](ggml_context* c, ggml_type t) { return ggml_repeat(c, t3(c, t, 3, 1, 2), t3(c, t, 9, 3, 2)); } },
        { "acc at 2 elements",
          [](ggml_context* c, ggml_type t) {
              // The offset is in bytes, so two elements are 8 bytes in F32 and 4 in F16; the
              // source of 10 columns lands on columns 2 to 11 of a.
              ggml_tensor* a = t3(c, t, 37, 3, 2);
              return ggml_acc(c, a, t3(c, t, 10, 3, 2), a->nb[1], a->nb[2], a->nb[3], 2 * ggml_element_size(a), false);
          } },
        { "acc into zeros",
          [](ggml_context* c, ggml_type t) {
              ggml_tensor* a = t3(c, t, 37, 3, 2);
              return ggml_acc(c, a, t3(c, t, 10, 3, 2), a->nb[1], a->nb[2], a->nb[3], 0, true);
          } },
        { "add and trim", [](ggml_context* c, ggml_type t) { return ggml_add_and_trim(c, t3(c, t, 41, 3, 2), t3(c, t, 38, 3, 2), 37); } },
        { "add and tanh back",
          [](ggml_context* c, ggml_type t) { return ggml_add_and_tanh_back(c, t3(c, t, 37, 3, 2), t3(c, t, 37, 3, 2)); } },
        { "silu", [](ggml_context* c, ggml_type) { return ggml_unary(c, t3(c, GGML_TYPE_F32, 37, 3, 2), GGML_UNARY_OP_SILU); }, false,
          false,
          // The processor's SiLU reads a table indexed by the half-precision input.
          2e-3 },
        { "conv K=3 d0=2 exact input, bias, inject, tanh", convolution(3, 2, 41, true, true, true) },
        { "conv K=3 d0=4 exact input, bias", convolution(3, 4, 45, true, false, false) },
        { "conv K=3 d0=1 exact input", convolution(3, 1, 39, false, true, false) },
        { "conv one tap, longer input", convolution(1, 1, 40, true, true, false) },
        { "conv K=2 d0=3 longer input (F16 general)", convolution(2, 3, 45, true, false, true), true, true },
        { "input gradient d0=1", inputGradient(3, 1) },
        { "input gradient d0=4", inputGradient(3, 4) },
        { "filter gradient K=3", filterGradient(3, 2, 3, 2) },
        { "filter gradient one tap, 6 values (two passes)", filterGradient(3, 2, 1, 1) },
        { "filter gradient one tap, 40 values", filterGradient(5, 8, 1, 1) },
        { "bias gradient",
          [](ggml_context* c, ggml_type t) {
              return node(c, GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS, t3(c, t, 1, 3, 1), { t3(c, t, 37, 3, 2) });
          } },
        { "adam", adam() },
    };
    // F32 is skipped for halfOnly cases and F16 for cases with half false, so silu runs in F32
    // alone and the K=2 convolution in F16 alone.
    for (const auto& c : cases)
        for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
            if (type == GGML_TYPE_F32 ? !c.halfOnly : c.half)
            {
                SCOPED_TRACE(std::string(c.name) + (type == GGML_TYPE_F16 ? " in F16" : " in F32"));
                gpu_test::expectMatchesProcessor(ctx, c, type);
            }
}
