// Builders of the WaveNet operations: the trimmed residual sum, the small-kernel dilated
// convolution with its fused bias, injected signal and tanh, and the fused tanh with its gradient.
// The convolution's three gradient operations are built by its gradient rule only.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

// Dimension 0 may differ between a and b, but the others must match. An output_len of 0 asks for
// zero samples here, whereas ggml_conv_1d_small_kern takes it as the full length.
ggml_tensor* ggml_add_and_trim(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, uint64_t output_len)
{
    GGML_ASSERT(a->ne[1] == b->ne[1]);
    GGML_ASSERT(a->ne[2] == b->ne[2]);
    GGML_ASSERT(a->ne[3] == b->ne[3]);
    // Unsigned comparisons: a count that does not fit is refused, not wrapped.
    GGML_ASSERT_TEXT(GGML_PATH_CORE, output_len <= static_cast<uint64_t>(a->ne[0]), "output_len <= a->ne[0]");
    GGML_ASSERT_TEXT(GGML_PATH_CORE, output_len <= static_cast<uint64_t>(b->ne[0]), "output_len <= b->ne[0]");

    const bool is_node = ggml_build_any_grad({ a, b });
    const int64_t ne[4] = { static_cast<int64_t>(output_len), a->ne[1], a->ne[2], a->ne[3] };
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, a->n_dims, ne, NULL, 0));
    return ggml_build_finish(ctx, result, GGML_OP_ADD_AND_TRIM, is_node, { a, b });
}

// Bias and inject_signal may each be null. All shape checks come before the result is created, so
// a refused call takes nothing from the pool.
ggml_tensor* ggml_conv_1d_small_kern(ggml_context* ctx, ggml_tensor* filter, ggml_tensor* signal, ggml_tensor* bias,
                                     ggml_tensor* inject_signal, bool apply_tanh, int, int, int d0, int output_len)
{
    GGML_ASSERT(filter->ne[1] == signal->ne[1]);
    if (bias != NULL)
    {
        GGML_ASSERT(bias->ne[0] == 1);
        GGML_ASSERT(bias->ne[2] == 1);
        GGML_ASSERT(bias->ne[3] == 1);
        GGML_ASSERT(bias->ne[1] == filter->ne[0]);
    }
    // Each output needs (K - 1) d0 earlier samples: a signal of 100 with 3 taps and d0 4 leaves
    // 100 - 8 = 92 outputs.
    const int64_t OL = signal->ne[0] - (filter->ne[2] - 1) * static_cast<int64_t>(d0);
    // This also catches a signal too short for the filter when output_len is 0: 5 samples with 3
    // taps and d0 4 give OL -3, and 0 <= -3 fails.
    GGML_ASSERT(output_len <= OL);
    const int64_t realOL = output_len > 0 ? output_len : OL;
    if (inject_signal != NULL)
    {
        GGML_ASSERT(inject_signal->ne[1] == filter->ne[0]);
        GGML_ASSERT(inject_signal->ne[2] == signal->ne[2]);
        GGML_ASSERT(inject_signal->ne[3] == 1);
        GGML_ASSERT(inject_signal->type == signal->type);
        // Compared with the resolved length, not output_len, which may be 0; a longer injected
        // signal is accepted since only its last samples are used.
        GGML_ASSERT(inject_signal->ne[0] >= realOL);
    }

    // Null bias and inject_signal count as having no gradient, so they can be listed without a
    // test.
    const bool is_node = ggml_build_any_grad({ filter, signal, bias, inject_signal });
    // Channels come from the filter's output dimension and the batch from the signal.
    const int64_t ne[4] = { realOL, filter->ne[0], signal->ne[2], 1 };
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, signal->type, 3, ne, NULL, 0));
    // Words 0 and 1 are fixed and do not take the two unnamed arguments; words 4 and 5 tell
    // whether src[2] and src[3] are present.
    const int32_t params[] = { 1, 0, d0, apply_tanh ? 1 : 0, bias != NULL ? 1 : 0, inject_signal != NULL ? 1 : 0 };
    ggml_set_op_params(result, params, sizeof(params));
    return ggml_build_finish(ctx, result, GGML_OP_CONV_1D_SMALL_KERN, is_node, { filter, signal, bias, inject_signal });
}

ggml_tensor* ggml_add_and_tanh(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_are_same_shape(a, b));
    // Both types are tested, as the shape check does not cover them.
    GGML_ASSERT(a->type == GGML_TYPE_F32 && b->type == GGML_TYPE_F32);
    const bool is_node = ggml_build_any_grad({ a, b });
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, a->n_dims, a->ne, NULL, 0));
    return ggml_build_finish(ctx, result, GGML_OP_ADD_AND_TANH, is_node, { a, b });
}

// Works from the tanh's output, so the tanh need not be recomputed: a of 0.5 and b of 2 give (1 -
// 0.25) 2 = 1.5. The shapes of a and b are not compared here, so the caller must pass matching
// ones.
ggml_tensor* ggml_add_and_tanh_back(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, a->n_dims, a->ne, NULL, 0));
    // The false means no gradient is created even if a or b has one, so the backward pass cannot
    // be differentiated again through this node.
    return ggml_build_finish(ctx, result, GGML_OP_ADD_AND_TANH_BACK, false, { a, b });
}
