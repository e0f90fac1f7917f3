// Builders of the arithmetic operations, the parameter mark and the gradient accumulation.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"
#include "Source/neural_mimeon/training/ggml/ggml-hash.h"

#include <algorithm>

namespace
{

/** An element-wise operation on two operands of a's shape, the result like a. */
ggml_tensor* binary(ggml_context* ctx, ggml_op op, ggml_tensor* a, ggml_tensor* b)
{
    // Gradient tracking spreads from operands to result: one operand with a gradient is enough to
    // give the result its own.
    const bool is_node = ggml_build_any_grad({ a, b });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    return ggml_build_finish(ctx, result, op, is_node, { a, b });
}

// The one-operand counterpart of binary, for operations that need no parameters; ggml_unary builds
// its node itself because it must also store which function to apply.
ggml_tensor* unaryLike(ggml_context* ctx, ggml_op op, ggml_tensor* a)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    return ggml_build_finish(ctx, result, op, is_node, { a });
}

/** A new tensor of type with shape's n_dims and ne, recording op on a alone (shape is no
    operand). */
ggml_tensor* reshaped(ggml_context* ctx, ggml_op op, ggml_tensor* a, const ggml_tensor* shape)
{
    // Only a is asked for a gradient, so one on shape alone does not make the result a node.
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, shape->n_dims, shape->ne, NULL, 0));
    return ggml_build_finish(ctx, result, op, is_node, { a });
}

} // namespace

// Without gradients b may be smaller than a, provided each of its dimensions divides a's: b of {1,
// 4} fits a of {8, 4}.
ggml_tensor* ggml_add(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_can_repeat(b, a));
    // Broadcasting is refused once either operand has a gradient; tile b with ggml_repeat first,
    // which records the expansion as a node of its own.
    if (a->grad != nullptr || b->grad != nullptr)
        GGML_ASSERT(ggml_are_same_shape(a, b));
    return binary(ctx, GGML_OP_ADD, a, b);
}

ggml_tensor* ggml_add1(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_is_scalar(b));
    GGML_ASSERT(ggml_is_padded_1d(a));
    return binary(ctx, GGML_OP_ADD1, a, b);
}

// Since b must match a in type and in dimensions 1 to 3, only the row length may differ, and
// offset picks where in each row b lands. For f32 a of {10, 4} and b of {6, 4}, offset 16 skips
// four elements, so b fills elements 4 to 9 of every row.
ggml_tensor* ggml_acc(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, size_t nb1, size_t nb2, size_t nb3, size_t offset,
                      bool zero_out_accumulator)
{
    GGML_ASSERT(ggml_nelements(b) <= ggml_nelements(a));
    GGML_ASSERT(ggml_is_contiguous(a));
    GGML_ASSERT(a->type == GGML_TYPE_F32 || a->type == GGML_TYPE_F16);
    GGML_ASSERT(b->type == a->type);
    // The strides are passed explicitly but must equal a's own, because the result is a duplicate
    // of a and the kernel receives these values as its parameters.
    GGML_ASSERT(nb1 == a->nb[1]);
    GGML_ASSERT(nb2 == a->nb[2]);
    GGML_ASSERT(nb3 == a->nb[3]);
    GGML_ASSERT(a->ne[1] == b->ne[1]);
    GGML_ASSERT(a->ne[2] == b->ne[2]);
    GGML_ASSERT(a->ne[3] == b->ne[3]);

    const bool is_node = ggml_build_any_grad({ a, b });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    // Word 4 is always 0 here; the kernel copies a into the result only when words 4 and 5 are.
    const int32_t params[] = {
        static_cast<int32_t>(nb1),   static_cast<int32_t>(nb2), static_cast<int32_t>(nb3), static_cast<int32_t>(offset), 0,
        zero_out_accumulator ? 1 : 0
    };
    ggml_set_op_params(result, params, sizeof(params));
    return ggml_build_finish(ctx, result, GGML_OP_ACC, is_node, { a, b });
}

ggml_tensor* ggml_sub(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_are_same_shape(a, b));
    return binary(ctx, GGML_OP_SUB, a, b);
}

ggml_tensor* ggml_mul(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    // Stricter than ggml_add: b must have a's full row length, so over a of {8, 4} a b of {8, 1}
    // passes and one of {1, 4} fails.
    GGML_ASSERT(ggml_can_repeat_rows(b, a));
    if (a->grad != nullptr || b->grad != nullptr)
        GGML_ASSERT(ggml_are_same_shape(a, b));
    return binary(ctx, GGML_OP_MUL, a, b);
}

ggml_tensor* ggml_div(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_are_same_shape(a, b));
    return binary(ctx, GGML_OP_DIV, a, b);
}

ggml_tensor* ggml_sqr(ggml_context* ctx, ggml_tensor* a) { return unaryLike(ctx, GGML_OP_SQR, a); }

ggml_tensor* ggml_sum(ggml_context* ctx, ggml_tensor* a)
{
    const bool is_node = ggml_build_any_grad({ a });
    // A single entry suffices because the tensor is created with one dimension.
    const int64_t ne[1] = { 1 };
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, 1, ne, NULL, 0));
    return ggml_build_finish(ctx, result, GGML_OP_SUM, is_node, { a });
}

ggml_tensor* ggml_repeat(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    // The argument order is the reverse of the check in ggml_repeat_back: here a is the small
    // tensor and must divide b, there b is.
    GGML_ASSERT(ggml_can_repeat(a, b));
    return reshaped(ctx, GGML_OP_REPEAT, a, b);
}

ggml_tensor* ggml_repeat_back(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_can_repeat(b, a));
    // Nothing needs summing, so no node is added and the caller gets a back, not a fresh tensor.
    // When a has a gradient the node is still recorded, which keeps the operation visible to the
    // backward pass.
    if (ggml_are_same_shape(a, b) && a->grad == nullptr)
        return a;
    return reshaped(ctx, GGML_OP_REPEAT_BACK, a, b);
}

// Pairs the rows of a and b and sums their outer products: a of {3, 5} and b of {4, 5} give {3,
// 4}, the shared dimension 5 being summed away.
ggml_tensor* ggml_out_prod(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_can_out_prod(a, b));
    GGML_ASSERT(!ggml_is_transposed(a));
    const bool is_node = ggml_build_any_grad({ a, b });
    // Dimensions 2 and 3 come from b, and the result is f32 whatever the operand types are.
    const int64_t ne[4] = { a->ne[0], b->ne[0], b->ne[2], b->ne[3] };
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, std::max(a->n_dims, b->n_dims), ne, NULL, 0));
    return ggml_build_finish(ctx, result, GGML_OP_OUT_PROD, is_node, { a, b });
}

ggml_tensor* ggml_scale(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, bool inplace)
{
    GGML_ASSERT(ggml_is_scalar(b));
    GGML_ASSERT(ggml_is_padded_1d(a));
    const bool is_node = ggml_build_any_grad({ a, b });
    // With inplace the result shares a's storage, so computing it overwrites a; use it only where
    // no later node still needs a's old values.
    ggml_tensor* const result = ggml_build_checked(inplace ? ggml_view_tensor(ctx, a) : ggml_dup_tensor(ctx, a));
    return ggml_build_finish(ctx, result, GGML_OP_SCALE, is_node, { a, b });
}

ggml_tensor* ggml_unary(ggml_context* ctx, ggml_tensor* a, ggml_unary_op op)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    // Word 0 selects the function, since all unary functions share the one op GGML_OP_UNARY.
    ggml_set_op_params_i32(result, 0, op);
    return ggml_build_finish(ctx, result, GGML_OP_UNARY, is_node, { a });
}

// Call this before building anything on tensor: builders look at grad at the moment they run, so a
// node built earlier stays without a gradient.
void ggml_set_param(ggml_context* ctx, ggml_tensor* tensor)
{
    // Marking the same tensor twice, or marking a result that already tracks a gradient, fails
    // here.
    GGML_ASSERT(tensor->grad == NULL);
    tensor->is_param = true;
    tensor->grad = ggml_build_checked(ggml_dup_tensor(ctx, tensor));
}

ggml_tensor* ggml_add_or_set(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, ggml_tensor* const* zero_set)
{
    // The first contribution becomes the gradient itself, which saves an addition and means the
    // unset contents of a are never read. The returned tensor may therefore be b, and the caller
    // must store it as the new gradient.
    if (ggml_hash_contains(zero_set, a))
        return b;
    return ggml_add(ctx, a, b);
}

ggml_tensor* ggml_acc_or_set(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, size_t nb1, size_t nb2, size_t nb3, size_t offset,
                             ggml_tensor* const* zero_set)
{
    // Unlike the other two, this always adds a node: b may cover only part of a, so the rest has
    // to be written as zero on the first contribution.
    return ggml_acc(ctx, a, b, nb1, nb2, nb3, offset, ggml_hash_contains(zero_set, a));
}

ggml_tensor* ggml_sub_or_set(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, ggml_tensor* const* zero_set)
{
    // Zero minus b is just the negation, so a is left out of the graph.
    if (ggml_hash_contains(zero_set, a))
        return ggml_unary(ctx, b, GGML_UNARY_OP_NEG);
    return ggml_sub(ctx, a, b);
}
