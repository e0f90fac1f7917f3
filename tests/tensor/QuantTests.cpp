#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tensor_test;

namespace
{

template <class Block>
std::vector<uint8_t> bytesOf(const Block& block)
{
    std::vector<uint8_t> bytes(sizeof(Block));
    std::memcpy(bytes.data(), &block, sizeof(Block));
    return bytes;
}

/** Bytes: two of a little-endian half, then the rest. */
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> le16(uint16_t v) { return { static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8) }; }
std::vector<uint8_t> le32(uint32_t v) { return concat({ le16(static_cast<uint16_t>(v & 0xFFFF)), le16(static_cast<uint16_t>(v >> 16)) }); }

/** Quants j and j + 16 share byte j: here both hold j (mod 16). */
std::vector<uint8_t> nibblesOfIndex()
{
    std::vector<uint8_t> qs(16);
    for (int j = 0; j < 16; ++j)
        qs[static_cast<size_t>(j)] = static_cast<uint8_t>(j | (j << 4));
    return qs;
}

std::vector<float> block(float (*value)(int))
{
    std::vector<float> x(32);
    for (int j = 0; j < 32; ++j)
        x[static_cast<size_t>(j)] = value(j);
    return x;
}

} // namespace

// Blocks whose quants are exactly their element indexes show the byte layout every kernel and the
// GPU back end read: the scale, the nibble pairs, the fifth bits.
TEST(QuantisedBlocks, ByteLayoutsOfTheFormats)
{
    const std::vector<float> q4 = block([](int j) { return static_cast<float>(j % 16 - 8); }); // d = -8 / -8 = 1
    block_q4_0 b40;
    ggml_quantize_row_q4_0(q4.data(), &b40, 32);
    EXPECT_EQ(bytesOf(b40), concat({ le16(0x3C00), nibblesOfIndex() }));

    const std::vector<float> q41 = block([](int j) { return static_cast<float>(j % 16); }); // d = 15 / 15, m = 0
    block_q4_1 b41;
    ggml_quantize_row_q4_1(q41.data(), &b41, 32);
    EXPECT_EQ(bytesOf(b41), concat({ le16(0x3C00), le16(0x0000), nibblesOfIndex() }));

    const std::vector<float> q5 = block([](int j) { return static_cast<float>(j - 16); }); // d = -16 / -16, q = j
    block_q5_0 b50;
    ggml_quantize_row_q5_0(q5.data(), &b50, 32);
    EXPECT_EQ(bytesOf(b50), concat({ le16(0x3C00), le32(0xFFFF0000u), nibblesOfIndex() })); // quants 16-31 have bit 4

    const std::vector<float> q51 = block([](int j) { return static_cast<float>(j) + 2.0f; }); // d = 1, m = 2, q = j
    block_q5_1 b51;
    ggml_quantize_row_q5_1(q51.data(), &b51, 32);
    EXPECT_EQ(bytesOf(b51), concat({ le16(0x3C00), le16(0x4000), le32(0xFFFF0000u), nibblesOfIndex() }));

    const std::vector<float> q8 = block([](int j) { return j == 0 ? 127.0f : static_cast<float>(j - 16); }); // d = 1
    block_q8_0 b80;
    ggml_quantize_row_q8_0(q8.data(), &b80, 32);
    std::vector<uint8_t> quants(32);
    for (int j = 0; j < 32; ++j)
        quants[static_cast<size_t>(j)] = static_cast<uint8_t>(static_cast<int8_t>(q8[static_cast<size_t>(j)]));
    EXPECT_EQ(bytesOf(b80), concat({ le16(0x3C00), quants }));

    block_q8_1 b81;
    ggml_quantize_row_q8_1(q8.data(), &b81, 32);
    int sum = 0;
    for (int8_t q : b81.qs)
        sum += q;
    EXPECT_EQ(b81.d, 1.0f); // single precision
    EXPECT_EQ(b81.s, static_cast<float>(sum) * b81.d);
    const std::vector<uint8_t> b81Bytes = bytesOf(b81);
    EXPECT_EQ(std::vector<uint8_t>(b81Bytes.begin() + 8, b81Bytes.end()), quants);

    // Each dequantises back to its (exactly representable) elements.
    std::vector<float> back(32);
    ggml_dequantize_row_q4_0(&b40, back.data(), 32);
    EXPECT_EQ(back, q4);
    ggml_dequantize_row_q4_1(&b41, back.data(), 32);
    EXPECT_EQ(back, q41);
    ggml_dequantize_row_q5_0(&b50, back.data(), 32);
    EXPECT_EQ(back, q5);
    ggml_dequantize_row_q5_1(&b51, back.data(), 32);
    EXPECT_EQ(back, q51);
    ggml_dequantize_row_q8_0(&b80, back.data(), 32);
    EXPECT_EQ(back, q8);
}

TEST(QuantisedBlocks, ScaleSignsTiesAndEmptyBlocks)
{
    // The largest magnitude positive: d < 0 and that element gets quant 0.
    std::vector<float> x(32, 1.0f);
    x[5] = 4.0f;
    block_q4_0 b;
    ggml_quantize_row_q4_0(x.data(), &b, 32);
    EXPECT_EQ(ggml_f16_to_f32(b.d), -0.5f);
    EXPECT_EQ(b.qs[5] & 0x0F, 0);

    // A tie in magnitude keeps the first element: -5 before 5 gives d = 5 / 8 > 0.
    std::vector<float> tie(32, 0.0f);
    tie[3] = -5.0f;
    tie[9] = 5.0f;
    ggml_quantize_row_q4_0(tie.data(), &b, 32);
    EXPECT_EQ(ggml_f16_to_f32(b.d), 0.625f);
    ggml_quantize_row_q5_0(tie.data(), reinterpret_cast<block_q5_0*>(&b), 0); // zero elements write nothing
    EXPECT_EQ(ggml_f16_to_f32(b.d), 0.625f);

    // An all-zero block: d = 0 (0 / -8, a negative zero) and every quant 8 (4 bits) or 16 (5 bits).
    const std::vector<float> zeros(32, 0.0f);
    ggml_quantize_row_q4_0(zeros.data(), &b, 32);
    EXPECT_EQ(ggml_f16_to_f32(b.d), 0.0f);
    for (uint8_t byte : b.qs)
        EXPECT_EQ(byte, 0x88);
    block_q5_0 b5;
    ggml_quantize_row_q5_0(zeros.data(), &b5, 32);
    EXPECT_EQ(le32(0xFFFFFFFFu), std::vector<uint8_t>(b5.qh, b5.qh + 4));
    std::vector<float> back(32, 1.0f);
    ggml_dequantize_row_q5_0(&b5, back.data(), 32);
    EXPECT_EQ(back, zeros);
}

namespace
{

struct Format
{
    ggml_type type;
    /** One quantisation step of a block, from its range and its largest magnitude. */
    double (*step)(double range, double amax);
    /** The error bound of a block's elements: half a step (a whole one at the clamped end of the
        symmetric formats) plus the half rounding of the scale and the minimum. */
    double (*bound)(double step, double min);
};

const Format formats[] = {
    { GGML_TYPE_Q4_0, [](double, double amax) { return amax / 8; }, [](double step, double) { return step * 1.01; } },
    { GGML_TYPE_Q4_1, [](double range, double) { return range / 15; },
      [](double step, double min) { return step * 0.52 + std::fabs(min) * 0x1p-10; } },
    { GGML_TYPE_Q5_0, [](double, double amax) { return amax / 16; }, [](double step, double) { return step * 1.01; } },
    { GGML_TYPE_Q5_1, [](double range, double) { return range / 31; },
      [](double step, double min) { return step * 0.53 + std::fabs(min) * 0x1p-10; } },
    { GGML_TYPE_Q8_0, [](double, double amax) { return amax / 127; }, [](double step, double) { return step * 0.57; } },
};

/** Rows of 256 elements: symmetric ones at three scales and an offset one. */
std::vector<std::vector<float>> sampleRows()
{
    std::mt19937 random(99);
    std::vector<std::vector<float>> rows;
    for (auto [low, high] : { std::pair{ -1.0f, 1.0f }, std::pair{ -100.0f, 100.0f }, std::pair{ -0.01f, 0.01f }, std::pair{ 5.0f, 6.0f } })
    {
        std::uniform_real_distribution<float> value(low, high);
        std::vector<float> row(256);
        for (float& v : row)
            v = value(random);
        rows.push_back(row);
    }
    return rows;
}

/** The element values of a row in a dot product's other operand (Q8_1 has no dequantiser). */
std::vector<float> operandValues(ggml_type type, const std::vector<uint8_t>& row, int n)
{
    std::vector<float> values(static_cast<size_t>(n));
    if (type == GGML_TYPE_Q8_1)
    {
        const auto* blocks = reinterpret_cast<const block_q8_1*>(row.data());
        for (int i = 0; i < n; ++i)
            values[static_cast<size_t>(i)] = blocks[i / 32].d * static_cast<float>(blocks[i / 32].qs[i % 32]);
    }
    else
        ggml_get_type_traits(type).to_float(row.data(), values.data(), n);
    return values;
}

std::vector<uint8_t> quantised(ggml_type type, const std::vector<float>& x)
{
    const ggml_type_traits_t& traits = ggml_get_type_traits(type);
    std::vector<uint8_t> row(x.size() / static_cast<size_t>(traits.blck_size) * traits.type_size);
    traits.from_float(x.data(), row.data(), static_cast<int>(x.size()));
    return row;
}

} // namespace

TEST(QuantisedBlocks, RoundTripsStayWithinHalfAStepOfEachBlock)
{
    for (const Format& format : formats)
    {
        // Rounding to the nearest quant errs by a quarter step on average, truncation by half.
        double relativeError = 0;
        int elements = 0;
        for (const std::vector<float>& x : sampleRows())
        {
            const int n = static_cast<int>(x.size());
            const std::vector<float> back = operandValues(format.type, quantised(format.type, x), n);
            for (int b = 0; b < n / 32; ++b)
            {
                double min = x[32 * b], max = x[32 * b], amax = 0;
                for (int j = 0; j < 32; ++j)
                {
                    const double v = x[static_cast<size_t>(32 * b + j)];
                    min = std::min(min, v);
                    max = std::max(max, v);
                    amax = std::max(amax, std::fabs(v));
                }
                const double step = format.step(max - min, amax);
                const double bound = format.bound(step, min);
                for (int j = 32 * b; j < 32 * b + 32; ++j)
                {
                    const double error = std::fabs(static_cast<double>(back[j]) - x[j]);
                    ASSERT_LE(error, bound) << ggml_type_name(format.type) << " element " << j;
                    relativeError += error / step;
                    ++elements;
                }
            }
        }
        EXPECT_LT(relativeError / elements, 0.3) << ggml_type_name(format.type);
    }
}

TEST(QuantisedBlocks, DotProductsEqualFloatDotsOfTheDequantisedRows)
{
    const std::vector<std::vector<float>> rows = sampleRows();
    for (const Format& format : formats)
    {
        const ggml_type_traits_t& traits = ggml_get_type_traits(format.type);
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const std::vector<float>& x = rows[r];
            const std::vector<float>& y = rows[(r + 1) % rows.size()];
            const int n = static_cast<int>(x.size());
            const std::vector<uint8_t> xq = quantised(format.type, x);
            const std::vector<uint8_t> yq = quantised(traits.vec_dot_type, y);
            const std::vector<float> xv = operandValues(format.type, xq, n);
            const std::vector<float> yv = operandValues(traits.vec_dot_type, yq, n);
            double expected = 0, magnitude = 0;
            for (int i = 0; i < n; ++i)
            {
                expected += static_cast<double>(xv[i]) * yv[i];
                magnitude += std::fabs(static_cast<double>(xv[i]) * yv[i]);
            }
            float dot = 0.0f;
            traits.vec_dot(n, &dot, xq.data(), yq.data());
            // The block sums are exact integers; only the single-precision scaling and the sum
            // over blocks round (and Q8_1's s, its scale times the quant sum, once more).
            EXPECT_NEAR(dot, expected, magnitude * 4e-6) << ggml_type_name(format.type) << " row " << r;

            traits.vec_dot(31, &dot, xq.data(), yq.data());
            EXPECT_EQ(dot, 0.0f) << "fewer elements than a block";
        }
    }
}
