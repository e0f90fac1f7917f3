#pragma once

// The row primitives written once over a vector type, for the build files of each instruction
// set (ggml-vec-sse2.cpp, ggml-vec-avx2.cpp). Everything here has internal linkage: each build
// file gets its own copy compiled for its target, and no copy for one target can stand in for
// another's at link time. For the same reason the build files call no inline function of the
// library's shared headers.
//
// A vector type V supplies: T, width (4 or 8, dividing 32), zero, set1, load, store, add, sub,
// mul, div, min (a < b ? a : b per lane, so min(limit, NaN) is NaN), bit and/or/andnot, load_f16
// (width halves to floats, the values of the half table), f16_value (one half to float, the same
// value), and reduce, which combines the 32 / width accumulators of a dot product in the fixed
// order of the eight 4-lane partial sums.

#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <math.h>

namespace
{

// Element-wise primitives: the order does not matter, the compiler vectorises the loops for the
// build file's target.
void vec_add(int n, float* z, const float* x, const float* y)
{
    for (int i = 0; i < n; ++i)
        z[i] = x[i] + y[i];
}

void vec_add_scalar(int n, float* z, const float* x, float v)
{
    for (int i = 0; i < n; ++i)
        z[i] = x[i] + v;
}

void vec_acc(int n, float* y, const float* x)
{
    for (int i = 0; i < n; ++i)
        y[i] += x[i];
}

void vec_acc_scalar(int n, float* y, float v)
{
    for (int i = 0; i < n; ++i)
        y[i] += v;
}

void vec_sub(int n, float* z, const float* x, const float* y)
{
    for (int i = 0; i < n; ++i)
        z[i] = x[i] - y[i];
}

void vec_set(int n, float* x, float v)
{
    for (int i = 0; i < n; ++i)
        x[i] = v;
}

void vec_mul(int n, float* z, const float* x, const float* y)
{
    for (int i = 0; i < n; ++i)
        z[i] = x[i] * y[i];
}

void vec_div(int n, float* z, const float* x, const float* y)
{
    for (int i = 0; i < n; ++i)
        z[i] = x[i] / y[i];
}

void vec_mad(int n, float* y, const float* x, float v)
{
    for (int i = 0; i < n; ++i)
        y[i] += x[i] * v;
}

void vec_scale(int n, float* y, float v)
{
    for (int i = 0; i < n; ++i)
        y[i] *= v;
}

constexpr int block = 32;

template <class V>
void vec_dot_f32(int n, float* s, const float* x, const float* y)
{
    constexpr int packs = block / V::width;
    typename V::T acc[packs];
    for (int k = 0; k < packs; ++k)
        acc[k] = V::zero();
    const int blocked = n & ~(block - 1);
    for (int i = 0; i < blocked; i += block)
        for (int k = 0; k < packs; ++k)
            acc[k] = V::add(acc[k], V::mul(V::load(x + i + k * V::width), V::load(y + i + k * V::width)));
    float sum = V::reduce(acc);
    for (int i = blocked; i < n; ++i)
        sum += x[i] * y[i];
    *s = sum;
}

/** The f16 dot of one x row against y, after the blocks: the rest's products added in double. */
template <class V>
float f16_tail(int blocked, int n, float blockTotal, const ggml_fp16_t* x, const ggml_fp16_t* y)
{
    double sum = blockTotal;
    for (int i = blocked; i < n; ++i)
        sum += static_cast<double>(V::f16_value(x[i]) * V::f16_value(y[i]));
    return static_cast<float>(sum);
}

template <class V>
void vec_dot_f16(int n, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y)
{
    constexpr int packs = block / V::width;
    typename V::T acc[packs];
    for (int k = 0; k < packs; ++k)
        acc[k] = V::zero();
    const int blocked = n & ~(block - 1);
    for (int i = 0; i < blocked; i += block)
        for (int k = 0; k < packs; ++k)
            acc[k] = V::add(acc[k], V::mul(V::load_f16(x + i + k * V::width), V::load_f16(y + i + k * V::width)));
    *s = f16_tail<V>(blocked, n, V::reduce(acc), x, y);
}

// Both rows in one pass over y; each keeps the order of its own f16 dot.
template <class V>
void vec_dot_f16_pair(int n, size_t xs, float* s, const ggml_fp16_t* x, const ggml_fp16_t* y)
{
    constexpr int packs = block / V::width;
    const ggml_fp16_t* x1 = reinterpret_cast<const ggml_fp16_t*>(reinterpret_cast<const char*>(x) + xs);
    typename V::T acc0[packs];
    typename V::T acc1[packs];
    for (int k = 0; k < packs; ++k)
        acc0[k] = acc1[k] = V::zero();
    const int blocked = n & ~(block - 1);
    for (int i = 0; i < blocked; i += block)
        for (int k = 0; k < packs; ++k)
        {
            const typename V::T yk = V::load_f16(y + i + k * V::width);
            acc0[k] = V::add(acc0[k], V::mul(V::load_f16(x + i + k * V::width), yk));
            acc1[k] = V::add(acc1[k], V::mul(V::load_f16(x1 + i + k * V::width), yk));
        }
    s[0] = f16_tail<V>(blocked, n, V::reduce(acc0), x, y);
    s[1] = f16_tail<V>(blocked, n, V::reduce(acc1), x1, y);
}

// The rational tanh on whole blocks, the exact tanh on the rest.
template <class V>
typename V::T rational_tanh(typename V::T x)
{
    const typename V::T signMask = V::set1(-0.0f);
    const typename V::T sign = V::bit_and(signMask, x);
    const typename V::T c = V::bit_or(V::min(V::set1(GGML_TANH_CLAMP), V::bit_andnot(signMask, x)), sign);
    const typename V::T e = V::mul(c, c);
    typename V::T p = V::add(V::mul(V::set1(47.5177116f), e), V::set1(12634.8535f));
    p = V::add(V::mul(p, e), V::set1(560564.625f));
    p = V::add(V::mul(p, e), V::set1(4351839.5f));
    p = V::mul(p, c);
    typename V::T q = V::add(e, V::set1(1009.45343f));
    q = V::add(V::mul(q, e), V::set1(102790.156f));
    q = V::add(V::mul(q, e), V::set1(2011170.0f));
    q = V::add(V::mul(q, e), V::set1(4351839.5f));
    return V::div(p, q);
}

template <class V>
void vec_tanh(int n, float* y, const float* x)
{
    const int blocked = n & ~(block - 1);
    for (int i = 0; i < blocked; i += V::width)
        V::store(y + i, rational_tanh<V>(V::load(x + i)));
    for (int i = blocked; i < n; ++i)
        y[i] = tanhf(x[i]);
}

template <class V>
ggml_vec_kernels make_kernels(const char* name, void (*f16_to_f32_row)(const ggml_fp16_t*, float*, int),
                              void (*f32_to_f16_row)(const float*, ggml_fp16_t*, int))
{
    return ggml_vec_kernels{ name,        vec_add,        vec_add_scalar, vec_acc,   vec_acc_scalar, vec_sub,        vec_set,
                             vec_mul,     vec_div,        vec_mad,        vec_scale, vec_dot_f32<V>, vec_dot_f16<V>, vec_dot_f16_pair<V>,
                             vec_tanh<V>, f16_to_f32_row, f32_to_f16_row };
}

} // namespace
