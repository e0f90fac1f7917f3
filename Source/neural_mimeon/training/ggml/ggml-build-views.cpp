// Builders of copies, reshapes and views. Reshapes and views get fresh strides for their own
// shape, so they read the source's storage as stored, padding included: elements keep their
// places only when the new shape keeps ne[0] or neither ne[0] needs padding. Permutes and
// transposes keep the source's strides and never see the padding.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"

#include <utility>

namespace
{

/** A view of a in a's type with its own shape and fresh strides, recording op on a. */
ggml_tensor* freshView(ggml_context* ctx, ggml_op op, ggml_tensor* a, int n_dims, const int64_t* ne, size_t offset, const char* pattern)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, a->type, n_dims, ne, a, offset));
    ggml_format_name(result, pattern, a->name);
    if (op == GGML_OP_VIEW)
        ggml_set_op_params(result, &offset, sizeof(offset));
    return ggml_build_finish(ctx, result, op, is_node, { a });
}

/** A view of all of a with a's strides, renamed by pattern. */
ggml_tensor* strideView(ggml_context* ctx, ggml_tensor* a, const char* pattern)
{
    ggml_tensor* const result = ggml_build_checked(ggml_view_tensor(ctx, a));
    ggml_format_name(result, pattern, a->name);
    return result;
}

} // namespace

ggml_tensor* ggml_cont(ggml_context* ctx, ggml_tensor* a)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = ggml_build_checked(ggml_dup_tensor(ctx, a));
    ggml_format_name(result, "%s (cont)", a->name);
    return ggml_build_finish(ctx, result, GGML_OP_CONT, is_node, { a });
}

ggml_tensor* ggml_reshape(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b)
{
    GGML_ASSERT(ggml_is_contiguous(a));
    GGML_ASSERT(ggml_nelements(a) == ggml_nelements(b));
    return freshView(ctx, GGML_OP_RESHAPE, a, b->n_dims, b->ne, 0, "%s (reshaped)");
}

ggml_tensor* ggml_reshape_4d(ggml_context* ctx, ggml_tensor* a, int64_t ne0, int64_t ne1, int64_t ne2, int64_t ne3)
{
    GGML_ASSERT(ggml_is_contiguous(a));
    // The checked text is the library's message: keep its spelling.
    // clang-format off
    GGML_ASSERT(ggml_nelements(a) == ne0*ne1*ne2*ne3);
    // clang-format on
    const int64_t ne[4] = { ne0, ne1, ne2, ne3 };
    return freshView(ctx, GGML_OP_RESHAPE, a, 4, ne, 0, "%s (reshaped)");
}

ggml_tensor* ggml_view_impl(ggml_context* ctx, ggml_tensor* a, int n_dims, const int64_t* ne, size_t offset)
{
    return freshView(ctx, GGML_OP_VIEW, a, n_dims, ne, offset, "%s (view)");
}

ggml_tensor* ggml_view_4d(ggml_context* ctx, ggml_tensor* a, int64_t ne0, int64_t ne1, int64_t ne2, int64_t ne3, size_t nb1, size_t nb2,
                          size_t nb3, size_t offset)
{
    const int64_t ne[4] = { ne0, ne1, ne2, ne3 };
    ggml_tensor* const result = ggml_view_impl(ctx, a, 4, ne, offset);
    result->nb[1] = nb1;
    result->nb[2] = nb2;
    result->nb[3] = nb3;
    return result;
}

ggml_tensor* ggml_permute(ggml_context* ctx, ggml_tensor* a, int axis0, int axis1, int axis2, int axis3)
{
    GGML_ASSERT(axis0 >= 0 && axis0 < GGML_MAX_DIMS);
    GGML_ASSERT(axis1 >= 0 && axis1 < GGML_MAX_DIMS);
    GGML_ASSERT(axis2 >= 0 && axis2 < GGML_MAX_DIMS);
    GGML_ASSERT(axis3 >= 0 && axis3 < GGML_MAX_DIMS);
    GGML_ASSERT(axis0 != axis1);
    GGML_ASSERT(axis0 != axis2);
    GGML_ASSERT(axis0 != axis3);
    GGML_ASSERT(axis1 != axis2);
    GGML_ASSERT(axis1 != axis3);
    GGML_ASSERT(axis2 != axis3);

    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = strideView(ctx, a, "%s (permuted)");
    const int axes[GGML_MAX_DIMS] = { axis0, axis1, axis2, axis3 };
    for (int i = 0; i < GGML_MAX_DIMS; ++i)
    {
        result->ne[axes[i]] = a->ne[i];
        result->nb[axes[i]] = a->nb[i];
    }
    ggml_set_op_params(result, axes, sizeof(axes));
    return ggml_build_finish(ctx, result, GGML_OP_PERMUTE, is_node, { a });
}

ggml_tensor* ggml_transpose(ggml_context* ctx, ggml_tensor* a)
{
    const bool is_node = ggml_build_any_grad({ a });
    ggml_tensor* const result = strideView(ctx, a, "%s (transposed)");
    std::swap(result->ne[0], result->ne[1]);
    std::swap(result->nb[0], result->nb[1]);
    return ggml_build_finish(ctx, result, GGML_OP_TRANSPOSE, is_node, { a });
}
