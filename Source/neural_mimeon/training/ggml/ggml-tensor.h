#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-context.h"
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"

/*
    Tensors and the padded-row rule.

    A tensor has four dimensions: ne[0..3] element counts (ne[0] fastest, unused dimensions 1) and
    nb[0..3] byte strides; element (i0, i1, i2, i3) lies at data + i0 nb[0] + i1 nb[1] + i2 nb[2]
    + i3 nb[3] (for block types i0 counts blocks).

    Every row of a type with a block size of 1 is padded to a multiple of m elements, m = 8 for
    f16 and 4 otherwise, so every f32 and f16 row of a contiguous tensor starts on a 16-byte
    boundary. Byte sizes, fresh strides, the contiguity test and flat element access count the
    padding: an f32 tensor of ne (3, 2) has nb (4, 16, 32, 32) and 32 bytes. The padding elements
    are part of the storage (copies and placements include them); kernels address rows through
    nb[1..3] and loop over ne[0], so padding is never read as data.
*/

struct ggml_tensor
{
    enum ggml_type type;
    int32_t backend; // 0 (CPU) at creation
    struct ggml_backend_buffer* buffer;
    int32_t n_dims;
    int64_t ne[GGML_MAX_DIMS];
    size_t nb[GGML_MAX_DIMS];
    enum ggml_op op;
    int32_t op_params[GGML_MAX_OP_PARAMS / sizeof(int32_t)];
    bool is_param;
    struct ggml_tensor* grad;
    struct ggml_tensor* src[GGML_MAX_SRC];
    int32_t perf_runs;
    int64_t perf_cycles;
    int64_t perf_time_us;
    struct ggml_tensor* view_src; // never itself a view
    size_t view_offs;
    void* data;
    char name[GGML_MAX_NAME];
    void* extra;
    char padding[16];
};

/** What a tensor record takes in the pool. */
#define GGML_TENSOR_SIZE sizeof(struct ggml_tensor)
static_assert(sizeof(ggml_tensor) == 320);

// Creation.
struct ggml_tensor* ggml_new_tensor_impl(struct ggml_context* ctx, enum ggml_type type, int n_dims, const int64_t* ne,
                                         struct ggml_tensor* view_src, size_t view_offs);
struct ggml_tensor* ggml_dup_tensor(struct ggml_context* ctx, const struct ggml_tensor* src);
struct ggml_tensor* ggml_view_tensor(struct ggml_context* ctx, struct ggml_tensor* src);
/** A one-element f32 tensor holding value, with storage in the pool even in a no_alloc context. */
struct ggml_tensor* ggml_new_f32(struct ggml_context* ctx, float value);

// Sizes by the padding rule.
/** x rounded up to a multiple of m (a power of two), in 32-bit arithmetic. */
int ggml_pad_elements(int64_t x, int m);
/** The padding multiple of a type: 8 for f16, 4 otherwise. */
int ggml_row_padding(enum ggml_type type);
size_t ggml_row_size_padded(int64_t ne, size_t element_size, enum ggml_type type);
int64_t ggml_nelements(const struct ggml_tensor* tensor);
int64_t ggml_nelements_padded(const struct ggml_tensor* tensor);
size_t ggml_nbytes(const struct ggml_tensor* tensor);
size_t ggml_element_size(const struct ggml_tensor* tensor);

// Layout and shape predicates.
bool ggml_is_contiguous(const struct ggml_tensor* tensor);
bool ggml_is_padded_1d(const struct ggml_tensor* tensor);
bool ggml_is_contiguous_except_dim_1(const struct ggml_tensor* tensor);
bool ggml_is_transposed(const struct ggml_tensor* tensor);
bool ggml_is_view(const struct ggml_tensor* tensor);
bool ggml_is_scalar(const struct ggml_tensor* tensor);
bool ggml_is_vector(const struct ggml_tensor* tensor);
bool ggml_is_matrix(const struct ggml_tensor* tensor);
bool ggml_are_same_shape(const struct ggml_tensor* t0, const struct ggml_tensor* t1);
bool ggml_can_repeat(const struct ggml_tensor* t0, const struct ggml_tensor* t1);
bool ggml_can_repeat_rows(const struct ggml_tensor* t0, const struct ggml_tensor* t1);
bool ggml_can_mul_mat(const struct ggml_tensor* t0, const struct ggml_tensor* t1);
bool ggml_can_out_prod(const struct ggml_tensor* t0, const struct ggml_tensor* t1);

// Element access by value (f32, f16, i8, i16, i32; other types fail "false").
struct ggml_tensor* ggml_set_f32(struct ggml_tensor* tensor, float value);
/** Element i of the stored array, padding counted, when the tensor is contiguous; else i
    unravelled over the unpadded counts. */
float ggml_get_f32_1d(const struct ggml_tensor* tensor, int i);
void ggml_set_f32_1d(struct ggml_tensor* tensor, int i, float value);
float ggml_get_f32_nd(const struct ggml_tensor* tensor, int i0, int i1, int i2, int i3);
void ggml_set_f32_nd(struct ggml_tensor* tensor, int i0, int i1, int i2, int i3, float value);
void ggml_unravel_index(const struct ggml_tensor* tensor, int64_t i, int64_t* i0, int64_t* i1, int64_t* i2, int64_t* i3);

// Names and operation parameters.
struct ggml_tensor* ggml_format_name(struct ggml_tensor* tensor, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
enum ggml_unary_op ggml_get_unary_op(const struct ggml_tensor* tensor);
void ggml_set_op_params(struct ggml_tensor* tensor, const void* params, size_t params_size);
int32_t ggml_get_op_params_i32(const struct ggml_tensor* tensor, uint32_t i);
void ggml_set_op_params_i32(struct ggml_tensor* tensor, uint32_t i, int32_t value);
float ggml_get_op_params_f32(const struct ggml_tensor* tensor, uint32_t i);
void ggml_set_op_params_f32(struct ggml_tensor* tensor, uint32_t i, float value);
