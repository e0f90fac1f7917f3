// Element access by value: whole-tensor fill, flat and n-dimensional get and set.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

#include <cstring>
#include <limits>

namespace
{

/** value truncated toward zero, as (int)value; a value beyond int gives the nearer end (and NaN
    0) rather than undefined behaviour. */
int truncatedToInt(float value)
{
    // NaN is the one value unequal to itself. It has to be caught first, since both range tests
    // below are false for it and it would reach the cast.
    if (!(value == value))
        return 0;
    // 2147483648.0f is exactly 2^31, one past the largest int. The next float below it is
    // 2147483520, so whatever gets past this test fits.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Byte address of an element from the strides alone, so it holds for permuted and padded layouts
// too. The indices are not checked against ne. The strides are cast to signed so that the whole
// sum stays in signed arithmetic.
void* at(const ggml_tensor* tensor, int64_t i0, int64_t i1, int64_t i2, int64_t i3)
{
    char* const base = static_cast<char*>(tensor->data);
    return base + i0 * static_cast<int64_t>(tensor->nb[0]) + i1 * static_cast<int64_t>(tensor->nb[1])
           + i2 * static_cast<int64_t>(tensor->nb[2]) + i3 * static_cast<int64_t>(tensor->nb[3]);
}

// Converts one stored element to float by the tensor's type. An I32 beyond 2^24 in magnitude may
// be rounded, as a float has 24 significant bits.
float read(const ggml_tensor* tensor, const void* element)
{
    switch (tensor->type)
    {
        case GGML_TYPE_I8: return static_cast<float>(*static_cast<const int8_t*>(element));
        case GGML_TYPE_I16: return static_cast<float>(*static_cast<const int16_t*>(element));
        case GGML_TYPE_I32: return static_cast<float>(*static_cast<const int32_t*>(element));
        case GGML_TYPE_F16: return ggml_f16_to_f32(*static_cast<const ggml_fp16_t*>(element));
        case GGML_TYPE_F32: return *static_cast<const float*>(element);
        default: GGML_ASSERT(false);
    }
}

// Counterpart of read. For I8 and I16 the value is first limited to the int range and then cut to
// its low bits, not limited to the narrow range: 300 written to an I8 element is stored as 44 (300
// - 256).
void write(const ggml_tensor* tensor, void* element, float value)
{
    switch (tensor->type)
    {
        case GGML_TYPE_I8: *static_cast<int8_t*>(element) = static_cast<int8_t>(truncatedToInt(value)); return;
        case GGML_TYPE_I16: *static_cast<int16_t*>(element) = static_cast<int16_t>(truncatedToInt(value)); return;
        case GGML_TYPE_I32: *static_cast<int32_t*>(element) = truncatedToInt(value); return;
        case GGML_TYPE_F16: *static_cast<ggml_fp16_t*>(element) = ggml_f32_to_f16(value); return;
        case GGML_TYPE_F32: *static_cast<float*>(element) = value; return;
        default: GGML_ASSERT(false);
    }
}

/** Element i of the stored array of a contiguous tensor, padding counted; the element size is
    checked as the library always has. */
void* flatElement(const ggml_tensor* tensor, int i)
{
    char* const base = static_cast<char*>(tensor->data);
    // Each case checks that elements lie side by side, because the offset uses the type's fixed
    // size instead of nb[0]. In an f32 tensor of ne (3, 2), i = 3 is the padding element of row 0
    // and i = 4 the first element of row 1.
    switch (tensor->type)
    {
        case GGML_TYPE_I8: GGML_ASSERT(tensor->nb[0] == sizeof(int8_t)); return base + static_cast<ptrdiff_t>(i) * 1;
        case GGML_TYPE_I16: GGML_ASSERT(tensor->nb[0] == sizeof(int16_t)); return base + static_cast<ptrdiff_t>(i) * 2;
        case GGML_TYPE_I32: GGML_ASSERT(tensor->nb[0] == sizeof(int32_t)); return base + static_cast<ptrdiff_t>(i) * 4;
        case GGML_TYPE_F16: GGML_ASSERT(tensor->nb[0] == sizeof(ggml_fp16_t)); return base + static_cast<ptrdiff_t>(i) * 2;
        case GGML_TYPE_F32: GGML_ASSERT(tensor->nb[0] == sizeof(float)); return base + static_cast<ptrdiff_t>(i) * 4;
        default: GGML_ASSERT(false);
    }
}

} // namespace

ggml_tensor* ggml_set_f32(ggml_tensor* tensor, float value)
{
    GGML_ASSERT(tensor->data != NULL);
    const int64_t ne0 = tensor->ne[0];
    // Rows of all outer dimensions are numbered in one run and reached through nb[1] alone, so the
    // tensor needs nb[2] = nb[1] * ne[1] and nb[3] = nb[2] * ne[2]. With an empty outer dimension
    // there are no rows and nothing is written.
    const int64_t rows = tensor->ne[1] * tensor->ne[2] * tensor->ne[3];
    char* const data = static_cast<char*>(tensor->data);
    // Row by row, the first ne[0] elements; padding elements keep their contents.
    for (int64_t r = 0; r < rows; ++r)
    {
        char* const row = data + r * static_cast<int64_t>(tensor->nb[1]);
        switch (tensor->type)
        {
            // memset stores the low byte of its int argument, which matches the narrowing in
            // write. It fills adjacent bytes, so this case relies on nb[0] being 1.
            case GGML_TYPE_I8: std::memset(row, truncatedToInt(value), static_cast<size_t>(ne0)); break;
            case GGML_TYPE_I16:
            case GGML_TYPE_I32:
            case GGML_TYPE_F16:
            case GGML_TYPE_F32:
                for (int64_t i = 0; i < ne0; ++i)
                    write(tensor, row + i * static_cast<int64_t>(tensor->nb[0]), value);
                break;
            default: GGML_ASSERT(false);
        }
    }
    return tensor;
}

// Splits i by dividing out the largest dimension first, with unpadded counts. For ne (3, 2, 2, 1)
// and i = 10: j3 = 10 / 12 = 0, j2 = 10 / 6 = 1, j1 = (10 - 6) / 3 = 1 and i0 = 10 - 9 = 1. The
// first three counts must be nonzero as they are divisors; ne[3] is not consulted, so too large an
// i shows up in i3.
void ggml_unravel_index(const ggml_tensor* tensor, int64_t i, int64_t* i0, int64_t* i1, int64_t* i2, int64_t* i3)
{
    const int64_t ne0 = tensor->ne[0];
    const int64_t ne1 = tensor->ne[1];
    const int64_t ne2 = tensor->ne[2];
    const int64_t j3 = i / (ne0 * ne1 * ne2);
    const int64_t j2 = (i - j3 * ne0 * ne1 * ne2) / (ne0 * ne1);
    const int64_t j1 = (i - (j3 * ne2 + j2) * ne0 * ne1) / ne0;
    *i0 = i - ((j3 * ne2 + j2) * ne1 + j1) * ne0;
    *i1 = j1;
    *i2 = j2;
    *i3 = j3;
}

float ggml_get_f32_1d(const ggml_tensor* tensor, int i)
{
    GGML_ASSERT(tensor->data != NULL);
    // The layout decides what i means: for an f32 tensor of ne (3, 2), i = 3 is padding if
    // contiguous, but the first element of row 1 otherwise.
    if (!ggml_is_contiguous(tensor))
    {
        int64_t id[4];
        ggml_unravel_index(tensor, i, &id[0], &id[1], &id[2], &id[3]);
        return read(tensor, at(tensor, id[0], id[1], id[2], id[3]));
    }
    return read(tensor, flatElement(tensor, i));
}

void ggml_set_f32_1d(ggml_tensor* tensor, int i, float value)
{
    GGML_ASSERT(tensor->data != NULL);
    // Same choice of path as in ggml_get_f32_1d, so both functions reach the same element for the
    // same i.
    if (!ggml_is_contiguous(tensor))
    {
        int64_t id[4];
        ggml_unravel_index(tensor, i, &id[0], &id[1], &id[2], &id[3]);
        write(tensor, at(tensor, id[0], id[1], id[2], id[3]), value);
        return;
    }
    write(tensor, flatElement(tensor, i), value);
}

// Goes through the strides for every layout, so unlike the flat access it needs no contiguity test
// and padding never shifts an index.
float ggml_get_f32_nd(const ggml_tensor* tensor, int i0, int i1, int i2, int i3)
{
    GGML_ASSERT(tensor->data != NULL);
    return read(tensor, at(tensor, i0, i1, i2, i3));
}

void ggml_set_f32_nd(ggml_tensor* tensor, int i0, int i1, int i2, int i3, float value)
{
    GGML_ASSERT(tensor->data != NULL);
    write(tensor, at(tensor, i0, i1, i2, i3), value);
}
