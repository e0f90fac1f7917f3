// Tensor creation in a context's pool, views, names and operation parameters.

#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

/** Fresh strides of the padding rule for the tensor's own shape. */
void setFreshStrides(ggml_tensor* tensor)
{
    const size_t type_size = ggml_type_size(tensor->type);
    tensor->nb[0] = type_size;
    tensor->nb[1] = ggml_row_size_padded(tensor->ne[0], type_size, tensor->type);
    for (int i = 2; i < GGML_MAX_DIMS; ++i)
        tensor->nb[i] = tensor->nb[i - 1] * static_cast<size_t>(tensor->ne[i - 1]);
}

enum class FitCheck
{
    freshLayout,
    none,
};

ggml_tensor* newTensor(ggml_context* ctx, ggml_type type, int n_dims, const int64_t* ne, ggml_tensor* view_src, size_t view_offs,
                       FitCheck fit)
{
    GGML_ASSERT(n_dims >= 1 && n_dims <= GGML_MAX_DIMS);
    // Views always point at a root.
    if (view_src != NULL && view_src->view_src != NULL)
    {
        view_offs += view_src->view_offs;
        view_src = view_src->view_src;
    }

    size_t data_size = ggml_row_size_padded(ne[0], ggml_type_size(type), type);
    for (int i = 1; i < n_dims; ++i)
        data_size *= static_cast<size_t>(ne[i]);
    if (fit == FitCheck::freshLayout)
        GGML_ASSERT(view_src == NULL || data_size + view_offs <= ggml_nbytes(view_src));

    void* data = nullptr;
    if (view_src != NULL && view_src->data != nullptr)
        data = static_cast<char*>(view_src->data) + view_offs;
    const size_t reserved = (view_src == NULL && !ctx->no_alloc) ? data_size : 0;

    ggml_object* const obj_new = ggml_new_object(ctx, GGML_TENSOR_SIZE + reserved);
    if (obj_new == nullptr)
        return nullptr;
    char* const payload = static_cast<char*>(ctx->mem_buffer) + obj_new->offs;
    auto* const result = reinterpret_cast<ggml_tensor*>(payload);
    *result = ggml_tensor{};
    result->type = type;
    result->n_dims = n_dims;
    for (int i = 0; i < GGML_MAX_DIMS; ++i)
        result->ne[i] = i < n_dims ? ne[i] : 1;
    result->op = GGML_OP_NONE;
    result->view_src = view_src;
    result->view_offs = view_offs;
    result->data = reserved != 0 ? payload + GGML_TENSOR_SIZE : data;
    setFreshStrides(result);
    ++ctx->n_objects;
    return result;
}

} // namespace

ggml_tensor* ggml_new_tensor_impl(ggml_context* ctx, ggml_type type, int n_dims, const int64_t* ne, ggml_tensor* view_src, size_t view_offs)
{
    return newTensor(ctx, type, n_dims, ne, view_src, view_offs, FitCheck::freshLayout);
}

ggml_tensor* ggml_dup_tensor(ggml_context* ctx, const ggml_tensor* src)
{
    return ggml_new_tensor_impl(ctx, src->type, src->n_dims, src->ne, NULL, 0);
}

ggml_tensor* ggml_view_tensor(ggml_context* ctx, ggml_tensor* src)
{
    // The view takes src's own strides, so it reads exactly the bytes src reads, which fit. A fit
    // check of the fresh layout of src's shape would refuse views of permuted views whose first
    // dimension needs more padding than the storage row (the transpose of a transposed 4 x 3
    // tensor would need 64 of its 48 bytes).
    ggml_tensor* const result = newTensor(ctx, src->type, src->n_dims, src->ne, src, 0, FitCheck::none);
    if (result == nullptr)
        return nullptr;
    ggml_format_name(result, "%s (view)", src->name);
    for (int i = 0; i < GGML_MAX_DIMS; ++i)
        result->nb[i] = src->nb[i];
    return result;
}

ggml_tensor* ggml_new_f32(ggml_context* ctx, float value)
{
    // The scalar always has storage in the pool, also in a no_alloc context: the gradient rules'
    // constants rely on it.
    ctx->no_alloc_save = ctx->no_alloc;
    ctx->no_alloc = false;
    ctx->scratch_save = ctx->scratch;
    ctx->scratch = ggml_scratch{};
    const int64_t ne[1] = { 1 };
    ggml_tensor* const tensor = ggml_new_tensor_impl(ctx, GGML_TYPE_F32, 1, ne, NULL, 0);
    ctx->no_alloc = ctx->no_alloc_save;
    ctx->scratch = ctx->scratch_save;
    GGML_ASSERT(tensor != NULL);
    ggml_set_f32(tensor, value);
    return tensor;
}

ggml_tensor* ggml_format_name(ggml_tensor* tensor, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(tensor->name, sizeof(tensor->name), fmt, args);
    va_end(args);
    return tensor;
}

ggml_unary_op ggml_get_unary_op(const ggml_tensor* tensor)
{
    GGML_ASSERT(tensor->op == GGML_OP_UNARY);
    return static_cast<ggml_unary_op>(ggml_get_op_params_i32(tensor, 0));
}

void ggml_set_op_params(ggml_tensor* tensor, const void* params, size_t params_size)
{
    GGML_ASSERT(tensor != NULL);
    GGML_ASSERT(params_size <= GGML_MAX_OP_PARAMS);
    std::memcpy(tensor->op_params, params, params_size);
}

int32_t ggml_get_op_params_i32(const ggml_tensor* tensor, uint32_t i)
{
    GGML_ASSERT(i < GGML_MAX_OP_PARAMS / sizeof(int32_t));
    return tensor->op_params[i];
}

void ggml_set_op_params_i32(ggml_tensor* tensor, uint32_t i, int32_t value)
{
    GGML_ASSERT(i < GGML_MAX_OP_PARAMS / sizeof(int32_t));
    tensor->op_params[i] = value;
}

float ggml_get_op_params_f32(const ggml_tensor* tensor, uint32_t i)
{
    GGML_ASSERT(i < GGML_MAX_OP_PARAMS / sizeof(float));
    float value;
    std::memcpy(&value, &tensor->op_params[i], sizeof(value));
    return value;
}

void ggml_set_op_params_f32(ggml_tensor* tensor, uint32_t i, float value)
{
    GGML_ASSERT(i < GGML_MAX_OP_PARAMS / sizeof(float));
    std::memcpy(&tensor->op_params[i], &value, sizeof(value));
}
