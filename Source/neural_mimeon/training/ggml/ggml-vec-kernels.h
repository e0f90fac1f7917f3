#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    The builds of the row primitives whose speed depends on the instruction set: one table of
    entry points per build, chosen once at first use from the processor's features. Every build
    gives the same bits (the tests compare each against the plain definitions), so the choice
    never changes a result.
*/

struct ggml_vec_kernels
{
    const char* name;
    void (*add)(int n, float* z, const float* x, const float* y);
    void (*add_scalar)(int n, float* z, const float* x, float v);
    void (*acc)(int n, float* y, const float* x);
    void (*acc_scalar)(int n, float* y, float v);
    void (*sub)(int n, float* z, const float* x, const float* y);
    void (*set)(int n, float* x, float v);
    void (*mul)(int n, float* z, const float* x, const float* y);
    void (*div)(int n, float* z, const float* x, const float* y);
    void (*mad)(int n, float* y, const float* x, float v);
    void (*scale)(int n, float* y, float v);
    void (*dot_f32)(int n, float* s, const float* x, const float* y);
    void (*dot_f16)(int n, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y);
    void (*dot_f16_pair)(int n, size_t xs, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y);
    void (*tanh)(int n, float* y, const float* x);
    void (*f16_to_f32_row)(const ggml_fp16_t* x, float* y, int n);
    void (*f32_to_f16_row)(const float* x, ggml_fp16_t* y, int n);
};

/** SSE2 (every x86-64 processor). */
const ggml_vec_kernels& ggml_vec_kernels_sse2();
/** AVX2 with F16C, or null when the library was built without it. */
const ggml_vec_kernels* ggml_vec_kernels_avx2();

/** The builds this processor runs, best first; the first is the one the primitives use. */
const ggml_vec_kernels* const* ggml_vec_kernels_available(int& count);
const ggml_vec_kernels& ggml_vec_kernels_best();
