// Builders of the masking, softmax-gradient, rotary-position and attention-gradient operations.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

#include <cstring>

// Duplicates a's shape and stores n_past as the only parameter word; the masking itself happens
// when the node is computed.
ggml_tensor* ggml_diag_mask_zero(ggml_context* ctx, ggml_tensor* a, int n_past)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_dup_tensor(ctx, a);
    const int32_t params[] = { n_past };
    ggml_set_op_params(result, params, sizeof(params));
    return ggml_build_finish(ctx, result, GGML_OP_DIAG_MASK_ZERO, is_node, { a });
}

// Unlike ggml_flash_attn_back, this result does get a gradient when a or b has one.
ggml_tensor* ggml_soft_max_back(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    const bool is_node = ggml_build_any_grad({ a, b });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    return ggml_build_finish(ctx, result, GGML_OP_SOFT_MAX_BACK, is_node, { a, b });
}

ggml_tensor* ggml_rope(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, int n_dims, int mode, int n_ctx, float f0, float f1, float f2,
                       bool flag)
{
    GGML_ASSERT(ggml_is_vector(b));
    GGML_ASSERT(b->type == GGML_TYPE_I32);
    // One position is needed for each entry of a's dimension 2: a of {64, 8, 10} takes a b of 10
    // integers.
    GGML_ASSERT(a->ne[2] == b->ne[0]);
    // The integer positions in b cannot carry a gradient, so only a decides, though b is still
    // recorded as src[1].
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_dup_tensor(ctx, a);
    // Words: 0, n_dims, mode, n_ctx, the three floats, the flag's byte in word 7.
    int32_t params[8] = { 0, n_dims, mode, n_ctx };
    // The bits are copied because the parameter words are integers; a plain conversion would turn
    // 0.5 into 0.
    std::memcpy(params + 4, &f0, sizeof(float));
    std::memcpy(params + 5, &f1, sizeof(float));
    std::memcpy(params + 6, &f2, sizeof(float));
    // Only the first byte of word 7 is written; the array's initializer has already zeroed the
    // other three.
    const uint8_t flagByte = flag ? 1 : 0;
    std::memcpy(params + 7, &flagByte, 1);
    ggml_set_op_params(result, params, sizeof(params));
    return ggml_build_finish(ctx, result, GGML_OP_ROPE, is_node, { a, b });
}

// Here d has the shape of q, {D, N, ne2, ne3}, while k is {D, M} and v is stored transposed as {M,
// D} in its first two dimensions.
ggml_tensor* ggml_flash_attn_back(ggml_context* ctx, ggml_tensor* q, ggml_tensor* k, ggml_tensor* v, ggml_tensor* d, bool masked)
{
    GGML_ASSERT(ggml_can_mul_mat(k, q));
    const int64_t D = q->ne[0];
    const int64_t N = q->ne[1];
    const int64_t M = k->ne[1];
    const int64_t ne2 = q->ne[2];
    const int64_t ne3 = q->ne[3];
    const int64_t kvne2 = k->ne[2];
    GGML_ASSERT(k->ne[0] == D);
    GGML_ASSERT(v->ne[0] == M);
    GGML_ASSERT(v->ne[1] == D);
    GGML_ASSERT(d->ne[0] == D);
    GGML_ASSERT(d->ne[1] == N);
    GGML_ASSERT(k->ne[3] == ne3);
    GGML_ASSERT(v->ne[2] == kvne2);
    GGML_ASSERT(v->ne[3] == ne3);
    GGML_ASSERT(d->ne[2] == ne2);
    GGML_ASSERT(d->ne[3] == ne3);
    // Dimension 2 of k and v may be smaller than that of q if it divides it: 8 against 2 passes, 8
    // against 3 fails.
    GGML_ASSERT(ne2 % kvne2 == 0);

    // The gradients of q, k and v one after the other, each padded to a multiple of 4 elements.
    const int64_t ne[1] = { ggml_pad_elements(ggml_nelements(q), 4) + ggml_pad_elements(ggml_nelements(k), 4)
                            + ggml_pad_elements(ggml_nelements(v), 4) };
    // With D 3, N 2, M 3 and outer dimensions of 1, q has 6 elements and k and v 9 each, so the
    // length is 8 + 12 + 12 = 32; k's part starts at element 8 and v's at 20. Code that unpacks
    // the result must use the same padding.
    ggml_tensor* const result = ggml_new_tensor_impl(ctx, GGML_TYPE_F32, 1, ne, NULL, 0);
    const int32_t params[] = { masked ? 1 : 0 };
    ggml_set_op_params(result, params, sizeof(params));
    return ggml_build_finish(ctx, result, GGML_OP_FLASH_ATTN_BACK, false, { q, k, v, d });
}
