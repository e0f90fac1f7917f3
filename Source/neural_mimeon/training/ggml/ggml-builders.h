#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

/*
    Graph builders. A builder computes nothing: it checks its preconditions in a fixed order
    (each failure a "GGML_ASSERT: ..." with the checked expression), creates the result (a
    duplicate of the first operand unless said otherwise, a new shape, or a view), names it where
    a pattern is given, writes the operation parameters, and records the op, the operands in
    src[0], src[1], ... in argument order, and a gradient tensor (a duplicate of the result) when
    an operand has a gradient. A tensor that only gives a shape (b of ggml_repeat, ggml_repeat_back
    and ggml_reshape) is not an operand: the gradient rules pass gradient tensors there.

    Every builder fails "tensor != NULL" when its result cannot be created (pool exhausted), so
    callers size the pool for every tensor they create. The result's data stays null in a no_alloc
    context until an allocator places it; views share their source's storage.
*/

// Arithmetic.
/** b broadcast over a. */
struct ggml_tensor* ggml_add(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** The scalar b added to every element of a. */
struct ggml_tensor* ggml_add1(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** b written into the rows of a at byte offset; with zero_out_accumulator the result is zero
    outside b instead of a. */
struct ggml_tensor* ggml_acc(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b, size_t nb1, size_t nb2, size_t nb3,
                             size_t offset, bool zero_out_accumulator);
struct ggml_tensor* ggml_sub(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** b's rows broadcast over a. */
struct ggml_tensor* ggml_mul(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
struct ggml_tensor* ggml_div(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
struct ggml_tensor* ggml_sqr(struct ggml_context* ctx, struct ggml_tensor* a);
/** One element of a's type. */
struct ggml_tensor* ggml_sum(struct ggml_context* ctx, struct ggml_tensor* a);
/** a tiled to b's shape. */
struct ggml_tensor* ggml_repeat(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** a summed down to b's shape; a itself when it has b's shape and no gradient. */
struct ggml_tensor* ggml_repeat_back(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
struct ggml_tensor* ggml_out_prod(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** a times the scalar b; inplace gives a view of a. */
struct ggml_tensor* ggml_scale(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b, bool inplace);
struct ggml_tensor* ggml_unary(struct ggml_context* ctx, struct ggml_tensor* a, enum ggml_unary_op op);
struct ggml_tensor* ggml_diag_mask_zero(struct ggml_context* ctx, struct ggml_tensor* a, int n_past);
struct ggml_tensor* ggml_soft_max_back(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** b: the i32 positions of a's ne[2] entries; f0 to f2 float parameters, flag one byte. */
struct ggml_tensor* ggml_rope(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b, int n_dims, int mode, int n_ctx,
                              float f0, float f1, float f2, bool flag);
/** The packed gradients of q, k and v (each padded to a multiple of 4 elements); never a
    gradient of its own. */
struct ggml_tensor* ggml_flash_attn_back(struct ggml_context* ctx, struct ggml_tensor* q, struct ggml_tensor* k, struct ggml_tensor* v,
                                         struct ggml_tensor* d, bool masked);

// Layout: copies, reshapes and views.
struct ggml_tensor* ggml_cont(struct ggml_context* ctx, struct ggml_tensor* a);
/** A view of a with b's shape and fresh strides (elements move unless the padding allows). */
struct ggml_tensor* ggml_reshape(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
struct ggml_tensor* ggml_reshape_4d(struct ggml_context* ctx, struct ggml_tensor* a, int64_t ne0, int64_t ne1, int64_t ne2, int64_t ne3);
/** A view of a at byte offset with fresh strides. */
struct ggml_tensor* ggml_view_impl(struct ggml_context* ctx, struct ggml_tensor* a, int n_dims, const int64_t* ne, size_t offset);
struct ggml_tensor* ggml_view_4d(struct ggml_context* ctx, struct ggml_tensor* a, int64_t ne0, int64_t ne1, int64_t ne2, int64_t ne3,
                                 size_t nb1, size_t nb2, size_t nb3, size_t offset);
/** Dimension i of a becomes dimension axis_i. */
struct ggml_tensor* ggml_permute(struct ggml_context* ctx, struct ggml_tensor* a, int axis0, int axis1, int axis2, int axis3);
struct ggml_tensor* ggml_transpose(struct ggml_context* ctx, struct ggml_tensor* a);

// The WaveNet operations on time series (ne[0] time, ne[1] channel, ne[2] batch item); outputs
// are aligned with the end of their inputs, trimming discards the oldest samples.
/** a + b over their last output_len samples; a and b may differ in length. */
struct ggml_tensor* ggml_add_and_trim(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b, uint64_t output_len);
/** The causal dilated convolution of signal with filter (ne: output channel, input channel, tap;
    tap K-1 is the current sample), its output prefilled with the bias (ne {1, C_out, 1, 1}) and
    the last samples of inject_signal when given, tanh applied when asked. output_len 0 or less:
    the full length signal.ne[0] - (K - 1) d0. The two reserved arguments are ignored. */
struct ggml_tensor* ggml_conv_1d_small_kern(struct ggml_context* ctx, struct ggml_tensor* filter, struct ggml_tensor* signal,
                                            struct ggml_tensor* bias, struct ggml_tensor* inject_signal, bool apply_tanh, int reserved0,
                                            int reserved1, int d0, int output_len);
/** tanh(a + b) for a and b of one shape, f32. */
struct ggml_tensor* ggml_add_and_tanh(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);
/** (1 - a a) b: the gradient before a tanh whose output is a, from the gradient b after it; never
    a gradient of its own. */
struct ggml_tensor* ggml_add_and_tanh_back(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b);

// Training.
/** Marks tensor trainable and gives it a gradient. */
void ggml_set_param(struct ggml_context* ctx, struct ggml_tensor* tensor);

/*
    Gradient accumulation. zero_set holds the gradients that have received no contribution yet
    (a hash set, ggml-hash.h): the first contribution replaces, later ones add.
*/
/** b itself when a is in the zero set, else ggml_add(a, b). */
struct ggml_tensor* ggml_add_or_set(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b,
                                    struct ggml_tensor* const* zero_set);
/** ggml_acc with zero_out_accumulator when a is in the zero set. */
struct ggml_tensor* ggml_acc_or_set(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b, size_t nb1, size_t nb2,
                                    size_t nb3, size_t offset, struct ggml_tensor* const* zero_set);
/** The negation of b when a is in the zero set, else ggml_sub(a, b). */
struct ggml_tensor* ggml_sub_or_set(struct ggml_context* ctx, struct ggml_tensor* a, struct ggml_tensor* b,
                                    struct ggml_tensor* const* zero_set);
