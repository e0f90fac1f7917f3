#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    Primitives on single-precision rows of n elements: what every CPU kernel is built from.
    Destinations may coincide with sources element for element.

    The dot products, the sum, the maximum and the tanh have fixed orders, which define training
    results bit for bit:
    - f32 and f16 dots: each full block of 32 elements is multiplied (no fused multiply-add) and
      accumulated into eight 4-lane partial sums (partial sum k, lane l takes element
      32 b + 4 k + l); at the end (P0 + P4) + (P2 + P6) and (P1 + P5) + (P3 + P7) are added, then
      the lanes as (l0 + l1) + (l2 + l3). The f32 dot adds the remaining elements one by one in
      single precision; the f16 dot adds the remaining single-precision products in double to the
      block total and stores the final sum as float.
    - sum: double precision from 0 in element order; maximum: from minus infinity, per element
      s = (s > x) ? s : x (a NaN is kept only when it is the last element).
    - tanh: a rational form on the first floor(n / 32) * 32 elements, the exact single-precision
      tanh on the rest, so one value can differ in its last bits by its position in the row.
    The vector builds (chosen at run time) keep these orders; the others do not depend on order.
*/

void ggml_row_add(int n, float* z, const float* x, const float* y);
void ggml_row_add_scalar(int n, float* z, const float* x, float v);
void ggml_row_acc(int n, float* y, const float* x);
void ggml_row_acc_scalar(int n, float* y, float v);
void ggml_row_sub(int n, float* z, const float* x, const float* y);
void ggml_row_set(int n, float* x, float v);
/** Copies n 32-bit words of any 32-bit type. */
void ggml_row_copy(int n, void* y, const void* x);
void ggml_row_mul(int n, float* z, const float* x, const float* y);
void ggml_row_div(int n, float* z, const float* x, const float* y);
/** y = y + x * v */
void ggml_row_mad(int n, float* y, const float* x, float v);
void ggml_row_scale(int n, float* y, float v);

void ggml_row_dot_f32(int n, float* s, const float* x, const float* y);
void ggml_row_dot_f16(int n, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y);
/** s[0] = x . y and s[1] = (the row xs bytes after x) . y, each in the order of the f16 dot. */
void ggml_row_dot_f16_pair(int n, size_t xs, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y);

void ggml_row_sum(int n, float* s, const float* x);
void ggml_row_max(int n, float* s, const float* x);

void ggml_row_tanh(int n, float* y, const float* x);
/** Per element the half table's value at the half rounding of x. */
void ggml_row_gelu(int n, float* y, const float* x);
void ggml_row_gelu_quick(int n, float* y, const float* x);
void ggml_row_silu(int n, float* y, const float* x);

/** The clamp of the fast tanh: beyond it the rational form gives exactly +-1. */
#define GGML_TANH_CLAMP 7.7539053f
