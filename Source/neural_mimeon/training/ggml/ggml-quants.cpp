/*
 * Converts rows of floats to and from blocks of 32 small integers with a shared scale, and takes
 * dot products directly on those blocks. The 4- and 5-bit formats either centre their quants on an
 * offset (q4_0, q5_0) or store the block's minimum (q4_1, q5_1). A dot product pairs such a row
 * with an 8-bit one: offset formats with q8_0, minimum formats with q8_1, which also carries the
 * sum its partner's minimum needs. Packing and unpacking go through shared helpers, so a change of
 * bit layout must be made on both sides.
 */
#include "Source/neural_mimeon/training/ggml/ggml-quants.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The block length of every format here. The row functions assert against the QK constants but
// step by this one, so they must agree; the 32-bit qh also relies on it, with one bit per quant.
constexpr int qk = 32;

/** v truncated toward zero into Int, as the quantisers convert; a value Int cannot hold (only
    from non-finite rows) gives 0 instead of undefined behaviour. */
template <typename Int>
int truncated(float v)
{
    constexpr float low = static_cast<float>(std::numeric_limits<Int>::min());
    constexpr float high = static_cast<float>(std::numeric_limits<Int>::max());
    // Truncation toward zero lets values up to one unit outside the limits still fit: for int8_t,
    // 127.9 gives 127 and -128.7 gives -128. The negated test also sends NaN to 0, as both
    // comparisons fail for it.
    if (!(v > low - 1.0f && v < high + 1.0f))
        return 0;
    return static_cast<Int>(v);
}

int clampedToMax(int q, int max) { return q < max ? q : max; }

/** The element of largest magnitude, signed; the first one on ties. */
float largestMagnitude(const float* x)
{
    float amax = 0.0f;
    float max = 0.0f;
    for (int j = 0; j < qk; ++j)
        if (amax < std::fabs(x[j]))
        {
            amax = std::fabs(x[j]);
            max = x[j];
        }
    return max;
}

void minAndMax(const float* x, float& min, float& max)
{
    // NaN elements fail both comparisons and are passed over.
    min = FLT_MAX;
    max = -FLT_MAX;
    for (int j = 0; j < qk; ++j)
    {
        if (x[j] < min)
            min = x[j];
        if (x[j] > max)
            max = x[j];
    }
}

// A zero scale gives a zero inverse, so each quant becomes the format's rounding offset alone and
// the block decodes to its constant value instead of dividing by zero.
float inverse(float d) { return d != 0.0f ? 1.0f / d : 0.0f; }

/** Byte j of qs takes quants j (low nibble) and j + 16 (high nibble). */
template <class Quant>
void packNibbles(uint8_t* qs, const float* x, Quant quant)
{
    // Nothing is masked here, so quant must return 0 to 15; a larger low quant would spill into
    // its neighbour's nibble.
    for (int j = 0; j < qk / 2; ++j)
        qs[j] = static_cast<uint8_t>(quant(x[j]) | (quant(x[j + qk / 2]) << 4));
}

/** The low four bits as packNibbles, bit 4 of quant j in bit j of qh. */
template <class Quant>
void packFiveBits(uint8_t* qs, uint8_t* qhBytes, const float* x, Quant quant)
{
    uint32_t qh = 0;
    for (int j = 0; j < qk / 2; ++j)
    {
        const int q0 = quant(x[j]);
        const int q1 = quant(x[j + qk / 2]);
        qs[j] = static_cast<uint8_t>((q0 & 15) | ((q1 & 15) << 4));
        // The quant 21 (binary 10101) leaves 5 in its nibble and sets one bit here: bit 2 for
        // element 2, bit 18 for element 18.
        qh |= static_cast<uint32_t>((q0 & 0x10) >> 4) << j;
        qh |= static_cast<uint32_t>((q1 & 0x10) >> 4) << (j + qk / 2);
    }
    // Copied in the machine's byte order, which fifthBits reads back the same way; memcpy also
    // avoids any alignment demand on the byte array.
    std::memcpy(qhBytes, &qh, sizeof(qh));
}

uint32_t fifthBits(const uint8_t* qhBytes)
{
    uint32_t qh;
    std::memcpy(&qh, qhBytes, sizeof(qh));
    return qh;
}

/** Quants j and j + 16 of a 4- or 5-bit block, unsigned. */
int lowQuant(const uint8_t* qs, uint32_t qh, int j) { return (qs[j] & 0x0F) | static_cast<int>(((qh >> j) & 1u) << 4); }
// The 4-bit formats pass qh as 0, which leaves the fifth bit clear.
int highQuant(const uint8_t* qs, uint32_t qh, int j) { return (qs[j] >> 4) | static_cast<int>(((qh >> (j + qk / 2)) & 1u) << 4); }

/** The integer sum of a block's quants (offset subtracted) times the Q8 block's quants. */
int blockSum(const uint8_t* qs, uint32_t qh, int offset, const int8_t* yqs)
{
    // An int is ample: 32 products of at most 31 * 128 stay within 126976.
    int sum = 0;
    for (int j = 0; j < qk / 2; ++j)
        sum += (lowQuant(qs, qh, j) - offset) * yqs[j] + (highQuant(qs, qh, j) - offset) * yqs[j + qk / 2];
    return sum;
}

/** Elements j and j + 16 from byte j: (q - offset) d for the formats without a minimum. */
template <class Block>
void dequantiseScaled(const Block& b, uint32_t qh, float d, int offset, float* y)
{
    for (int j = 0; j < qk / 2; ++j)
    {
        y[j] = static_cast<float>(lowQuant(b.qs, qh, j) - offset) * d;
        y[j + qk / 2] = static_cast<float>(highQuant(b.qs, qh, j) - offset) * d;
    }
}

/** q d + m for the formats with a minimum. */
template <class Block>
void dequantiseWithMinimum(const Block& b, uint32_t qh, float d, float m, float* y)
{
    for (int j = 0; j < qk / 2; ++j)
    {
        y[j] = static_cast<float>(lowQuant(b.qs, qh, j)) * d + m;
        y[j + qk / 2] = static_cast<float>(highQuant(b.qs, qh, j)) * d + m;
    }
}

} // namespace

void ggml_quantize_row_q4_0(const float* x, block_q4_0* y, int k)
{
    GGML_ASSERT(k % QK4_0 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        // Dividing the signed extreme by -8 puts that element at quant 0 whatever its sign. For an
        // extreme of 4, d is -0.5 and 4 becomes -8 + 8.5, truncated to 0, which decodes to (0 - 8)
        // * -0.5 = 4.
        const float d = largestMagnitude(x) / -8.0f;
        const float id = inverse(d);
        y[i].d = ggml_f32_to_f16(d);
        // The added 8.5 is the offset 8 plus a half for rounding. The clamp catches the opposite
        // extreme: with d = -0.5, -4 gives 16, is cut to 15 and decodes to -3.5.
        packNibbles(y[i].qs, x, [id](float v) { return clampedToMax(truncated<int8_t>(v * id + 8.5f), 15); });
    }
}

void ggml_quantize_row_q4_1(const float* x, block_q4_1* y, int k)
{
    GGML_ASSERT(k % QK4_1 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        float min, max;
        minAndMax(x, min, max);
        // The range from min to max is spread over quants 0 to 15. With min -1 and max 6.5, d is
        // 0.5 and 0.3 gives 2.6 + 0.5, so quant 3, decoded as 0.5. A constant block has d = 0 and
        // decodes to its minimum.
        const float d = (max - min) / 15.0f;
        const float id = inverse(d);
        y[i].d = ggml_f32_to_f16(d);
        y[i].m = ggml_f32_to_f16(min);
        packNibbles(y[i].qs, x, [id, min](float v) { return clampedToMax(truncated<int8_t>((v - min) * id + 0.5f), 15); });
    }
}

void ggml_quantize_row_q5_0(const float* x, block_q5_0* y, int k)
{
    GGML_ASSERT(k % QK5_0 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        // The q4_0 scheme with 32 levels: for an extreme of 8, d is -0.5 and 8 maps to quant 0,
        // while -8 would give 32, is cut to 31 and decodes to -7.5.
        const float d = largestMagnitude(x) / -16.0f;
        const float id = inverse(d);
        y[i].d = ggml_f32_to_f16(d);
        packFiveBits(y[i].qs, y[i].qh, x, [id](float v) { return clampedToMax(truncated<int8_t>(v * id + 16.5f), 31); });
    }
}

void ggml_quantize_row_q5_1(const float* x, block_q5_1* y, int k)
{
    GGML_ASSERT(k % QK5_1 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        float min, max;
        minAndMax(x, min, max);
        const float d = (max - min) / 31.0f;
        const float id = inverse(d);
        y[i].d = ggml_f32_to_f16(d);
        y[i].m = ggml_f32_to_f16(min);
        // No clamp is needed: the maximum reaches about 31.5, which truncates to 31.
        packFiveBits(y[i].qs, y[i].qh, x, [id, min](float v) { return truncated<uint8_t>((v - min) * id + 0.5f); });
    }
}

namespace
{

/** The scale of a Q8 block: the largest magnitude over 127. */
float q8Scale(const float* x)
{
    float amax = 0.0f;
    for (int j = 0; j < qk; ++j)
        amax = (amax > std::fabs(x[j])) ? amax : std::fabs(x[j]);
    return amax / 127.0f;
}

} // namespace

void ggml_quantize_row_q8_0(const float* x, block_q8_0* y, int k)
{
    GGML_ASSERT(k % QK8_0 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        const float d = q8Scale(x);
        const float id = inverse(d);
        y[i].d = ggml_f32_to_f16(d);
        // Scaling by the largest magnitude keeps finite rows within -127 to 127, with zero at
        // quant 0, so no offset is stored.
        for (int j = 0; j < qk; ++j)
            y[i].qs[j] = static_cast<int8_t>(truncated<int8_t>(std::round(x[j] * id)));
    }
}

void ggml_quantize_row_q8_1(const float* x, block_q8_1* y, int k)
{
    GGML_ASSERT(k % QK8_1 == 0);
    for (int i = 0; i < k / qk; ++i, x += qk)
    {
        const float d = q8Scale(x);
        const float id = inverse(d);
        // The scale stays a full f32 here, unlike in q8_0, so the dot products read it without
        // conversion.
        y[i].d = d;
        int sum = 0;
        for (int j = 0; j < qk; ++j)
        {
            y[i].qs[j] = static_cast<int8_t>(truncated<int8_t>(std::round(x[j] * id)));
            sum += y[i].qs[j];
        }
        // The sum of the block's decoded values, computed once here so that a dot product can
        // multiply it by the other operand's minimum.
        y[i].s = static_cast<float>(sum) * d;
    }
}

void ggml_dequantize_row_q4_0(const block_q4_0* x, float* y, int k)
{
    GGML_ASSERT(k % QK4_0 == 0);
    // The offset 8 must match the one added in ggml_quantize_row_q4_0; qh is 0 because there is no
    // fifth bit.
    for (int i = 0; i < k / qk; ++i, y += qk)
        dequantiseScaled(x[i], 0, ggml_f16_to_f32(x[i].d), 8, y);
}

void ggml_dequantize_row_q4_1(const block_q4_1* x, float* y, int k)
{
    GGML_ASSERT(k % QK4_1 == 0);
    for (int i = 0; i < k / qk; ++i, y += qk)
        dequantiseWithMinimum(x[i], 0, ggml_f16_to_f32(x[i].d), ggml_f16_to_f32(x[i].m), y);
}

void ggml_dequantize_row_q5_0(const block_q5_0* x, float* y, int k)
{
    GGML_ASSERT(k % QK5_0 == 0);
    // Offset 16 undoes the 16.5 of ggml_quantize_row_q5_0, whose extra half was only for rounding.
    for (int i = 0; i < k / qk; ++i, y += qk)
        dequantiseScaled(x[i], fifthBits(x[i].qh), ggml_f16_to_f32(x[i].d), 16, y);
}

void ggml_dequantize_row_q5_1(const block_q5_1* x, float* y, int k)
{
    GGML_ASSERT(k % QK5_1 == 0);
    for (int i = 0; i < k / qk; ++i, y += qk)
        dequantiseWithMinimum(x[i], fifthBits(x[i].qh), ggml_f16_to_f32(x[i].d), ggml_f16_to_f32(x[i].m), y);
}

void ggml_dequantize_row_q8_0(const block_q8_0* x, float* y, int k)
{
    GGML_ASSERT(k % QK8_0 == 0);
    for (int i = 0; i < k / qk; ++i, y += qk)
    {
        const float d = ggml_f16_to_f32(x[i].d);
        for (int j = 0; j < qk; ++j)
            y[j] = static_cast<float>(x[i].qs[j]) * d;
    }
}

void ggml_vec_dot_q4_0_q8_0(int n, float* s, const void* vx, const void* vy)
{
    const auto* x = static_cast<const block_q4_0*>(vx);
    const auto* y = static_cast<const block_q8_0*>(vy);
    float sum = 0.0f;
    // n should be a multiple of 32: the division drops a remainder, so n = 70 would cover 64
    // elements. Each block is summed in integers and scaled once.
    for (int i = 0; i < n / qk; ++i)
        sum += static_cast<float>(blockSum(x[i].qs, 0, 8, y[i].qs)) * ggml_f16_to_f32(x[i].d) * ggml_f16_to_f32(y[i].d);
    *s = sum;
}

void ggml_vec_dot_q4_1_q8_1(int n, float* s, const void* vx, const void* vy)
{
    const auto* x = static_cast<const block_q4_1*>(vx);
    const auto* y = static_cast<const block_q8_1*>(vy);
    float sum = 0.0f;
    // Expanding (q * d + m) times the q8_1 value splits each block in two: the scaled integer sum,
    // and m times the sum of the q8_1 values, which is s. The offset is therefore 0.
    for (int i = 0; i < n / qk; ++i)
        sum += (ggml_f16_to_f32(x[i].d) * y[i].d) * static_cast<float>(blockSum(x[i].qs, 0, 0, y[i].qs)) + ggml_f16_to_f32(x[i].m) * y[i].s;
    *s = sum;
}

void ggml_vec_dot_q5_0_q8_0(int n, float* s, const void* vx, const void* vy)
{
    const auto* x = static_cast<const block_q5_0*>(vx);
    const auto* y = static_cast<const block_q8_0*>(vy);
    float sum = 0.0f;
    // The grouping of the float factors affects rounding, so regrouping them can change the last
    // bits of the result.
    for (int i = 0; i < n / qk; ++i)
        sum += (ggml_f16_to_f32(x[i].d) * ggml_f16_to_f32(y[i].d)) * static_cast<float>(blockSum(x[i].qs, fifthBits(x[i].qh), 16, y[i].qs));
    *s = sum;
}

void ggml_vec_dot_q5_1_q8_1(int n, float* s, const void* vx, const void* vy)
{
    const auto* x = static_cast<const block_q5_1*>(vx);
    const auto* y = static_cast<const block_q8_1*>(vy);
    float sum = 0.0f;
    for (int i = 0; i < n / qk; ++i)
        sum += (ggml_f16_to_f32(x[i].d) * y[i].d) * static_cast<float>(blockSum(x[i].qs, fifthBits(x[i].qh), 0, y[i].qs))
               + ggml_f16_to_f32(x[i].m) * y[i].s;
    *s = sum;
}

void ggml_vec_dot_q8_0_q8_0(int n, float* s, const void* vx, const void* vy)
{
    const auto* x = static_cast<const block_q8_0*>(vx);
    const auto* y = static_cast<const block_q8_0*>(vy);
    float sum = 0.0f;
    for (int i = 0; i < n / qk; ++i)
    {
        // 32 products of at most 128 * 128 stay within 524288, so the sum fits an int.
        int sumi = 0;
        for (int j = 0; j < qk; ++j)
            sumi += x[i].qs[j] * y[i].qs[j];
        sum += static_cast<float>(sumi) * (ggml_f16_to_f32(x[i].d) * ggml_f16_to_f32(y[i].d));
    }
    *s = sum;
}
