#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

#include <bit>

/*
    Half precision. Single to half is exact round-to-nearest-even done on bit patterns with two
    scalings in single precision, independent of conversion hardware: every NaN becomes the quiet
    pattern 0x7E00 with the input's sign, overflows give infinity, subnormal halves come out
    exactly. Half to single is a lookup in a 65,536-entry table filled by the exact rule.

    The same tables hold the half-precision GELU, quick GELU, SiLU and exponential of every half
    value (each computed in single precision and rounded back to half), which the row primitives
    and the kernels read. They are built once, on first use, from any thread.
*/

inline ggml_fp16_t ggml_f32_to_f16(float x)
{
    const float scale_to_inf = std::bit_cast<float>(UINT32_C(0x77800000));  // 2^112
    const float scale_to_zero = std::bit_cast<float>(UINT32_C(0x08800000)); // 2^-110
    const uint32_t w = std::bit_cast<uint32_t>(x);
    const uint32_t shl1 = w + w;
    const uint32_t sign = w & UINT32_C(0x80000000);
    uint32_t bias = shl1 & UINT32_C(0xFF000000);
    if (bias < UINT32_C(0x71000000))
        bias = UINT32_C(0x71000000);
    const float magnitude = std::bit_cast<float>(w & UINT32_C(0x7FFFFFFF));
    // One multiplication after the other: the first overflows to infinity for large magnitudes,
    // which the second keeps.
    float scaled = magnitude * scale_to_inf;
    scaled = scaled * scale_to_zero;
    const float base = std::bit_cast<float>((bias >> 1) + UINT32_C(0x07800000)) + scaled;
    const uint32_t bits = std::bit_cast<uint32_t>(base);
    const uint32_t exp_bits = (bits >> 13) & UINT32_C(0x00007C00);
    const uint32_t mantissa_bits = bits & UINT32_C(0x00000FFF);
    const uint32_t nonsign = exp_bits + mantissa_bits;
    return static_cast<ggml_fp16_t>((sign >> 16) | (shl1 > UINT32_C(0xFF000000) ? UINT32_C(0x7E00) : nonsign));
}

/** The exact half-to-single rule (what fills the float table). */
inline float ggml_compute_f16_to_f32(ggml_fp16_t h)
{
    const uint32_t w = static_cast<uint32_t>(h) << 16;
    const uint32_t sign = w & UINT32_C(0x80000000);
    const uint32_t two_w = w + w;
    float value;
    if (two_w < (UINT32_C(1) << 27))
        value = std::bit_cast<float>((two_w >> 17) | UINT32_C(0x3F000000)) - 0.5f;
    else
        value = std::bit_cast<float>((two_w >> 4) + UINT32_C(0x70000000)) * std::bit_cast<float>(UINT32_C(0x07800000)); // 2^-112
    return std::bit_cast<float>(sign | std::bit_cast<uint32_t>(value));
}

/** The tables of every half pattern h (x the float value of h). */
struct ggml_f16_tables_t
{
    float f16_to_f32[65536];
    ggml_fp16_t gelu_f16[65536];       // 0.5 x (1 + tanh(0.7978846 x (1 + 0.044715 x^2)))
    ggml_fp16_t gelu_quick_f16[65536]; // x / (1 + e^(-1.702 x))
    ggml_fp16_t silu_f16[65536];       // x / (1 + e^(-x))
    ggml_fp16_t exp_f16[65536];        // e^x
};

const ggml_f16_tables_t& ggml_f16_tables();

inline float ggml_f16_to_f32(ggml_fp16_t h) { return ggml_f16_tables().f16_to_f32[h]; }

/** Rows of n values. */
void ggml_f16_to_f32_row(const ggml_fp16_t* x, float* y, int n);
void ggml_f32_to_f16_row(const float* x, ggml_fp16_t* y, int n);
