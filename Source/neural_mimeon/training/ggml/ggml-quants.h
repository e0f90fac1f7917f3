#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    The quantised block formats: each block holds 32 consecutive elements of a row (a row of n
    elements holds n / 32 blocks). Multi-byte fields are little-endian; d and m are halves except
    in Q8_1, which exists only as the converted operand of Q4_1 and Q5_1 in dot products.

    Element values: Q4_0 (q - 8) d; Q4_1 q d + m; Q5_0 (q - 16) d with the fifth bit of q in qh;
    Q5_1 q d + m; Q8_0 q d. A block's quants j and j + 16 share byte j of qs (low and high nibble)
    in the 4- and 5-bit formats.
*/

#define QK4_0 32
#define QK4_1 32
#define QK5_0 32
#define QK5_1 32
#define QK8_0 32
#define QK8_1 32

struct block_q4_0
{
    ggml_fp16_t d;
    uint8_t qs[QK4_0 / 2];
};

struct block_q4_1
{
    ggml_fp16_t d;
    ggml_fp16_t m;
    uint8_t qs[QK4_1 / 2];
};

struct block_q5_0
{
    ggml_fp16_t d;
    uint8_t qh[4]; // bit j = bit 4 of quant j
    uint8_t qs[QK5_0 / 2];
};

struct block_q5_1
{
    ggml_fp16_t d;
    ggml_fp16_t m;
    uint8_t qh[4];
    uint8_t qs[QK5_1 / 2];
};

struct block_q8_0
{
    ggml_fp16_t d;
    int8_t qs[QK8_0];
};

struct block_q8_1
{
    float d;
    float s; // d times the sum of the quants
    int8_t qs[QK8_1];
};

static_assert(sizeof(block_q4_0) == 18 && sizeof(block_q4_1) == 20 && sizeof(block_q5_0) == 22 && sizeof(block_q5_1) == 24
              && sizeof(block_q8_0) == 34 && sizeof(block_q8_1) == 40);

/** Quantisers of k elements (a multiple of 32). */
void ggml_quantize_row_q4_0(const float* x, block_q4_0* y, int k);
void ggml_quantize_row_q4_1(const float* x, block_q4_1* y, int k);
void ggml_quantize_row_q5_0(const float* x, block_q5_0* y, int k);
void ggml_quantize_row_q5_1(const float* x, block_q5_1* y, int k);
void ggml_quantize_row_q8_0(const float* x, block_q8_0* y, int k);
void ggml_quantize_row_q8_1(const float* x, block_q8_1* y, int k);

/** Dequantisers of k elements (a multiple of 32). */
void ggml_dequantize_row_q4_0(const block_q4_0* x, float* y, int k);
void ggml_dequantize_row_q4_1(const block_q4_1* x, float* y, int k);
void ggml_dequantize_row_q5_0(const block_q5_0* x, float* y, int k);
void ggml_dequantize_row_q5_1(const block_q5_1* x, float* y, int k);
void ggml_dequantize_row_q8_0(const block_q8_0* x, float* y, int k);

/** Dot products over the n / 32 whole blocks (0 when n < 32): integer block sums, the total a
    single-precision sum over blocks in order. */
void ggml_vec_dot_q4_0_q8_0(int n, float* s, const void* x, const void* y);
void ggml_vec_dot_q4_1_q8_1(int n, float* s, const void* x, const void* y);
void ggml_vec_dot_q5_0_q8_0(int n, float* s, const void* x, const void* y);
void ggml_vec_dot_q5_1_q8_1(int n, float* s, const void* x, const void* y);
void ggml_vec_dot_q8_0_q8_0(int n, float* s, const void* x, const void* y);
