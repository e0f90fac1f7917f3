#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    The traits table: one row per element type code (unused codes are all-zero rows), with the
    block layout, the row conversions to and from f32, the dot product and the type the other
    operand of a matrix product is converted to. Row routines take (source row, destination row,
    element count); dot products take (n, result, x row, y row) with y already in vec_dot_type.
*/

typedef void (*ggml_to_float_t)(const void* x, float* y, int n);
typedef void (*ggml_from_float_t)(const float* x, void* y, int n);
typedef void (*ggml_vec_dot_t)(int n, float* s, const void* x, const void* y);

struct ggml_type_traits_t
{
    const char* type_name;
    int blck_size;
    size_t type_size;
    bool is_quantized;
    ggml_to_float_t to_float;
    ggml_from_float_t from_float;
    ggml_from_float_t from_float_reference;
    ggml_vec_dot_t vec_dot;
    enum ggml_type vec_dot_type;
};

/** The row of a type code; precondition: a code below GGML_TYPE_COUNT. */
const ggml_type_traits_t& ggml_get_type_traits(enum ggml_type type);

size_t ggml_type_size(enum ggml_type type);
int ggml_blck_size(enum ggml_type type);
bool ggml_is_quantized(enum ggml_type type);
const char* ggml_type_name(enum ggml_type type);
