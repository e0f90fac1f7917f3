// The padded-row rule: sizes, strides and the layout and shape predicates.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <climits>

namespace
{

/** Whether n is a multiple of d (an empty dimension repeats only into an empty one). */
bool multipleOf(int64_t n, int64_t d) { return d == 0 ? n == 0 : n % d == 0; }

} // namespace

// Adding m - 1 and clearing the low bits rounds up: for x = 5 and m = 4, (5 + 3) & ~3 = 8.
// Multiples of m, 0 included, stay as they are.
int ggml_pad_elements(int64_t x, int m)
{
    GGML_ASSERT((m & (m - 1)) == 0);
    // The rounding is 32-bit arithmetic: a row stays below 2^31 - 8 elements.
    GGML_ASSERT(x >= 0 && x < INT32_MAX - 7);
    // The bound on x leaves room for adding up to 7, enough for the largest multiple
    // ggml_row_padding gives.
    return (static_cast<int>(x) + m - 1) & ~(m - 1);
}

int ggml_row_padding(enum ggml_type type) { return type == GGML_TYPE_F16 ? 8 : 4; }

size_t ggml_row_size_padded(int64_t ne, size_t element_size, enum ggml_type type)
{
    const int blck = ggml_blck_size(type);
    // Only types with a block size of 1 are padded. For the others element_size is the size of a
    // whole block: 64 elements in 32-element blocks of 18 bytes take 64 * 18 / 32 = 36 bytes.
    if (blck == 1)
        return static_cast<size_t>(ggml_pad_elements(ne, ggml_row_padding(type))) * element_size;
    return static_cast<size_t>(ne) * element_size / static_cast<size_t>(blck);
}

int64_t ggml_nelements(const ggml_tensor* tensor) { return tensor->ne[0] * tensor->ne[1] * tensor->ne[2] * tensor->ne[3]; }

int64_t ggml_nelements_padded(const ggml_tensor* tensor)
{
    return static_cast<int64_t>(ggml_pad_elements(tensor->ne[0], ggml_row_padding(tensor->type))) * tensor->ne[1] * tensor->ne[2]
           * tensor->ne[3];
}

// Measures the span from the first byte to the end of the last element, not a product of counts,
// so it also works with strides that leave gaps. An f32 tensor of ne (3, 2) gives 4 + 3 * 4 = 16
// for the padded row, plus 1 * 16 for the second row, 32 in all.
size_t ggml_nbytes(const ggml_tensor* tensor)
{
    const int blck = ggml_blck_size(tensor->type);
    size_t nbytes;
    // Always the padded length in dimension 0, also for a view whose first dimension is not the
    // storage row.
    if (blck == 1)
        nbytes = ggml_type_size(tensor->type)
                 + static_cast<size_t>(ggml_pad_elements(tensor->ne[0], ggml_row_padding(tensor->type)) - 1) * tensor->nb[0];
    else
        nbytes = static_cast<size_t>(tensor->ne[0]) * tensor->nb[0] / static_cast<size_t>(blck);
    // Each dimension adds the distance to its last index. For a count of 0 the unsigned product
    // wraps and takes one stride off: f32 ne (3, 0) with fresh strides gives 16 - 16 = 0.
    for (int i = 1; i < GGML_MAX_DIMS; ++i)
        nbytes += static_cast<size_t>(tensor->ne[i] - 1) * tensor->nb[i];
    return nbytes;
}

size_t ggml_element_size(const ggml_tensor* tensor) { return ggml_type_size(tensor->type); }

// Compares with the strides a fresh tensor of this shape would get, so rows packed without padding
// fail: f32 ne (3, 2) needs nb[1] = 16, not 12. Strides of dimensions with a count of 1 are
// compared as well.
bool ggml_is_contiguous(const ggml_tensor* tensor)
{
    return tensor->nb[0] == ggml_type_size(tensor->type)
           && tensor->nb[1] == ggml_row_size_padded(tensor->ne[0], ggml_type_size(tensor->type), tensor->type)
           && tensor->nb[2] == tensor->nb[1] * static_cast<size_t>(tensor->ne[1])
           && tensor->nb[3] == tensor->nb[2] * static_cast<size_t>(tensor->ne[2]);
}

// Leaves nb[1] free: elements within a row are adjacent and the outer dimensions stack evenly, but
// rows may lie further apart, as in a view of some columns of a wider tensor.
bool ggml_is_padded_1d(const ggml_tensor* tensor)
{
    return tensor->nb[0] == ggml_type_size(tensor->type) && tensor->nb[2] == tensor->nb[1] * static_cast<size_t>(tensor->ne[1])
           && tensor->nb[3] == tensor->nb[2] * static_cast<size_t>(tensor->ne[2]);
}

bool ggml_is_contiguous_except_dim_1(const ggml_tensor* tensor) { return ggml_is_padded_1d(tensor); }

// Compares only the first two strides; other permutations are not detected.
bool ggml_is_transposed(const ggml_tensor* tensor) { return tensor->nb[0] > tensor->nb[1]; }

bool ggml_is_view(const ggml_tensor* tensor) { return tensor->view_src != nullptr; }

bool ggml_is_scalar(const ggml_tensor* tensor)
{
    return tensor->ne[0] == 1 && tensor->ne[1] == 1 && tensor->ne[2] == 1 && tensor->ne[3] == 1;
}

bool ggml_is_vector(const ggml_tensor* tensor) { return tensor->ne[1] == 1 && tensor->ne[2] == 1 && tensor->ne[3] == 1; }

bool ggml_is_matrix(const ggml_tensor* tensor) { return tensor->ne[2] == 1 && tensor->ne[3] == 1; }

// Compares counts only; types and strides may differ.
bool ggml_are_same_shape(const ggml_tensor* t0, const ggml_tensor* t1)
{
    return t0->ne[0] == t1->ne[0] && t0->ne[1] == t1->ne[1] && t0->ne[2] == t1->ne[2] && t0->ne[3] == t1->ne[3];
}

// Whether t0 can be tiled to fill t1, so the order of arguments matters: ne (3, 2) repeats into
// (6, 4), not the reverse.
bool ggml_can_repeat(const ggml_tensor* t0, const ggml_tensor* t1)
{
    for (int i = 0; i < GGML_MAX_DIMS; ++i)
        if (!multipleOf(t1->ne[i], t0->ne[i]))
            return false;
    return true;
}

bool ggml_can_repeat_rows(const ggml_tensor* t0, const ggml_tensor* t1) { return t0->ne[0] == t1->ne[0] && ggml_can_repeat(t0, t1); }

// ne[0] is the length shared by the rows of both operands, and ne[1] may differ freely. In the two
// outer dimensions t0 may be repeated to match t1, not the other way round.
bool ggml_can_mul_mat(const ggml_tensor* t0, const ggml_tensor* t1)
{
    return t0->ne[0] == t1->ne[0] && multipleOf(t1->ne[2], t0->ne[2]) && multipleOf(t1->ne[3], t0->ne[3]);
}

// As ggml_can_mul_mat, but the shared dimension is ne[1] and ne[0] is free.
bool ggml_can_out_prod(const ggml_tensor* t0, const ggml_tensor* t1)
{
    return t0->ne[1] == t1->ne[1] && multipleOf(t1->ne[2], t0->ne[2]) && multipleOf(t1->ne[3], t0->ne[3]);
}
