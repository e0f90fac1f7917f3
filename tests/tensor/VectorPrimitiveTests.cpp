/*
 * Checks the vector primitives against scalar references, mostly bit for bit, so that a different
 * order of additions or a different rounding shows up. The reference functions spell out the dot
 * products and tanh: whole blocks of 32 elements follow one rule and the remaining elements
 * another. The tests run these over lengths around the block size, for the kernel tables that the
 * library lists and for the ggml_row functions. Sum, maximum, table lookups and copying are
 * checked through the ggml_row functions alone, against expected values or the tables.
 */
#include "tests/tensor/TensorTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tensor_test;

namespace
{

std::vector<const ggml_vec_kernels*> vectorBuilds()
{
    // The call sets count and returns an array of pointers; the vector copies the pointers, not
    // the kernel tables.
    int count = 0;
    const ggml_vec_kernels* const* builds = ggml_vec_kernels_available(count);
    return std::vector<const ggml_vec_kernels*>(builds, builds + count);
}

// The fixed orders, written out lane by lane as the definition states them.
float combinePartialSums(const float (&p)[8][4])
{
    // Float addition is not associative, so the brackets are part of the result. Each lane folds
    // its eight partial sums at distance 4, then 2, then 1, and the four lanes are joined in
    // pairs.
    float lanes[4];
    for (int l = 0; l < 4; ++l)
        lanes[l] = ((p[0][l] + p[4][l]) + (p[2][l] + p[6][l])) + ((p[1][l] + p[5][l]) + (p[3][l] + p[7][l]));
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Sums the products of the whole blocks only; the caller adds the rest. For n = 70 the blocks
// start at 0 and 32, and elements 64 to 69 are left over. Below 32 elements the total is 0.
template <typename Value>
float blockTotal(int n, const Value* x, const Value* y, float (*toFloat)(Value))
{
    float p[8][4] = {};
    for (int b = 0; b + 32 <= n; b += 32)
        for (int k = 0; k < 8; ++k)
            for (int l = 0; l < 4; ++l)
            {
                // Element b + 4k + l goes to partial sum k, lane l: element 45 is 32 + 4 * 3 + 1,
                // so k = 3 and l = 1. Product and sum are two roundings, where a fused
                // multiply-add would round once and could differ in the last bit.
                const float product = toFloat(x[b + 4 * k + l]) * toFloat(y[b + 4 * k + l]);
                p[k][l] = p[k][l] + product;
            }
    return combinePartialSums(p);
}

// Lets F32 rows use the same block code as F16 rows, which need a real conversion.
float identity(float v) { return v; }
float halfValue(ggml_fp16_t h) { return ggml_f16_to_f32(h); }

float definedDotF32(int n, const float* x, const float* y)
{
    // The rest is added one by one, in float, to the finished block total: for n = 100 that is
    // elements 96 to 99.
    float sum = blockTotal(n, x, y, identity);
    for (int i = n / 32 * 32; i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}

float definedDotF16(int n, const ggml_fp16_t* x, const ggml_fp16_t* y)
{
    // Unlike the F32 version, the rest accumulates in double. The block total and each product are
    // still formed in float and widened afterwards, and the sum is rounded to float once at the
    // end.
    double sum = blockTotal(n, x, y, halfValue);
    for (int i = n / 32 * 32; i < n; ++i)
        sum += static_cast<double>(halfValue(x[i]) * halfValue(y[i]));
    return static_cast<float>(sum);
}

float definedRationalTanh(float x)
{
    const float magnitude = std::fabs(x);
    // The order of the comparison matters: clamp < NaN is false, so the NaN magnitude is chosen
    // rather than the clamp. The sign of x is put back afterwards.
    const float c = std::copysign(GGML_TANH_CLAMP < magnitude ? GGML_TANH_CLAMP : magnitude, x); // a NaN stays
    const float e = c * c;
    // The numerator has the odd factor c and the denominator only even powers, so the result is
    // odd in x. Both end in the same constant, so the quotient approaches c near 0.
    const float p = (((47.5177116f * e + 12634.8535f) * e + 560564.625f) * e + 4351839.5f) * c;
    const float q = (((e + 1009.45343f) * e + 102790.156f) * e + 2011170.0f) * e + 4351839.5f;
    return p / q;
}

// The formula depends on an element's position as well as its value: at n = 33 only element 32
// uses std::tanh, and at n = 31 they all do.
float definedTanh(int n, int i, float x) { return i < n / 32 * 32 ? definedRationalTanh(x) : std::tanh(x); }

std::vector<ggml_fp16_t> toHalves(const std::vector<float>& values)
{
    std::vector<ggml_fp16_t> halves(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        halves[i] = ggml_f32_to_f16(values[i]);
    return halves;
}

// Empty, shorter than a block, and one either side of one and two blocks. The longer ones leave a
// rest too: 100 is 3 blocks and 4, 257 is 8 and 1, 1000 is 31 and 8.
const int lengths[] = { 0, 1, 5, 31, 32, 33, 63, 64, 65, 100, 257, 1000 };

} // namespace

TEST(VectorPrimitives, DotProductsKeepTheirFixedOrderBitForBitInEveryBuild)
{
    bool orderShowed = false;
    for (int n : lengths)
    {
        // Holds two rows of n with a gap of 8 between them, so a pair kernel that ignored its
        // stride and took the second row right after the first would read the wrong values.
        const std::vector<float> x = spreadValues(2 * n + 8, static_cast<uint32_t>(n));
        const std::vector<float> y = spreadValues(n, static_cast<uint32_t>(n + 1000));
        const std::vector<ggml_fp16_t> xh = toHalves(x);
        const std::vector<ggml_fp16_t> yh = toHalves(y);
        const ggml_fp16_t* second = xh.data() + n + 8; // the pair's second row, xs bytes after the first
        const size_t xs = static_cast<size_t>(n + 8) * sizeof(ggml_fp16_t);

        const float f32 = definedDotF32(n, x.data(), y.data());
        const float f16 = definedDotF16(n, xh.data(), yh.data());
        const float f16Second = definedDotF16(n, second, yh.data());
        for (const ggml_vec_kernels* build : vectorBuilds())
        {
            // The expected result for n = 0 is 0, so a kernel that returned without writing would
            // leave -1 and fail.
            float s = -1.0f;
            build->dot_f32(n, &s, x.data(), y.data());
            EXPECT_EQ(bitsOf(s), bitsOf(f32)) << build->name << " f32, n " << n;
            build->dot_f16(n, &s, xh.data(), yh.data());
            EXPECT_EQ(bitsOf(s), bitsOf(f16)) << build->name << " f16, n " << n;
            float pair[2] = { -1.0f, -1.0f };
            // Both rows of the pair are multiplied by the same yh, and each result must equal the
            // single dot product of its row.
            build->dot_f16_pair(n, xs, pair, xh.data(), yh.data());
            EXPECT_EQ(bitsOf(pair[0]), bitsOf(f16)) << build->name << " pair, n " << n;
            EXPECT_EQ(bitsOf(pair[1]), bitsOf(f16Second)) << build->name << " pair, n " << n;
        }
        float s = -1.0f;
        ggml_row_dot_f32(n, &s, x.data(), y.data());
        EXPECT_EQ(bitsOf(s), bitsOf(f32)) << "ggml_row_dot_f32, n " << n;
        ggml_row_dot_f16(n, &s, xh.data(), yh.data());
        EXPECT_EQ(bitsOf(s), bitsOf(f16)) << "ggml_row_dot_f16, n " << n;

        float plain = 0.0f;
        for (int i = 0; i < n; ++i)
            plain += x[i] * y[i];
        // Lengths below 32 can't set this, because there the definition is itself a plain loop; a
        // longer one has to.
        orderShowed = orderShowed || bitsOf(plain) != bitsOf(f32);
    }
    // Otherwise these rows could not tell the fixed order from a plain loop.
    EXPECT_TRUE(orderShowed);
}

TEST(VectorPrimitives, TanhIsRationalOnWholeBlocksAndExactOnTheRestInEveryBuild)
{
    for (int n : lengths)
    {
        std::vector<float> x = spreadValues(n, static_cast<uint32_t>(3 * n));
        for (int i = 0; i < n; i += 7)
            x[static_cast<size_t>(i)] *= 1e-3f; // also the steep middle
        for (const ggml_vec_kernels* build : vectorBuilds())
        {
            // No tanh gives -2, so an element the kernel skipped is noticed.
            std::vector<float> y(static_cast<size_t>(n), -2.0f);
            build->tanh(n, y.data(), x.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(y[i]), bitsOf(definedTanh(n, i, x[i]))) << build->name << ", n " << n << ", element " << i;
        }
    }

    // A row of 40: the rational form on 0-31 gives exactly +-1 from the clamp on, the exact tanh
    // on 32-39 stays below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Indices 0 to 4 test the rational block and 32 to 34 the exact rest; the other elements just
    // hold the clamp value.
    std::vector<float> x(40, GGML_TANH_CLAMP);
    x[1] = -GGML_TANH_CLAMP;
    x[2] = 100.0f;
    // Without the clamp, numerator and denominator would both become infinite and their quotient
    // NaN.
    x[3] = -std::numeric_limits<float>::infinity();
    x[4] = nan;
    x[33] = -GGML_TANH_CLAMP;
    x[34] = nan;
    std::vector<float> y(40);
    ggml_row_tanh(40, y.data(), x.data());
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], -1.0f);
    EXPECT_EQ(y[2], 1.0f);
    EXPECT_EQ(y[3], -1.0f);
    EXPECT_TRUE(std::isnan(y[4])); // a NaN stays a NaN in the rational form too
    // Same input as y[0] but a different result, which shows that the rational form ends at
    // element 31.
    EXPECT_EQ(y[32], 0.99999964f);
    EXPECT_EQ(y[33], -0.99999964f);
    EXPECT_TRUE(std::isnan(y[34]));
}

TEST(VectorPrimitives, ElementWisePrimitivesInEveryBuildAlsoInPlace)
{
    struct Case
    {
        const char* name;
        // Gives primitives with different parameters one common signature; each case ignores the
        // sources it doesn't use.
        std::function<void(const ggml_vec_kernels&, int, float*, const float*, const float*)> run;
        std::function<float(float, float, float)> element; // (destination before, x, y)
    };
    const float v = 0.75f;
    const Case cases[] = {
        { "add", [](const ggml_vec_kernels& k, int n, float* z, const float* x, const float* y) { k.add(n, z, x, y); },
          [](float, float x, float y) { return x + y; } },
        { "add_scalar", [v](const ggml_vec_kernels& k, int n, float* z, const float* x, const float*) { k.add_scalar(n, z, x, v); },
          [v](float, float x, float) { return x + v; } },
        { "acc", [](const ggml_vec_kernels& k, int n, float* z, const float* x, const float*) { k.acc(n, z, x); },
          [](float z, float x, float) { return z + x; } },
        { "acc_scalar", [v](const ggml_vec_kernels& k, int n, float* z, const float*, const float*) { k.acc_scalar(n, z, v); },
          [v](float z, float, float) { return z + v; } },
        { "sub", [](const ggml_vec_kernels& k, int n, float* z, const float* x, const float* y) { k.sub(n, z, x, y); },
          [](float, float x, float y) { return x - y; } },
        { "set", [v](const ggml_vec_kernels& k, int n, float* z, const float*, const float*) { k.set(n, z, v); },
          [v](float, float, float) { return v; } },
        { "mul", [](const ggml_vec_kernels& k, int n, float* z, const float* x, const float* y) { k.mul(n, z, x, y); },
          [](float, float x, float y) { return x * y; } },
        { "div", [](const ggml_vec_kernels& k, int n, float* z, const float* x, const float* y) { k.div(n, z, x, y); },
          [](float, float x, float y) { return x / y; } },
        { "mad", [v](const ggml_vec_kernels& k, int n, float* z, const float* x, const float*) { k.mad(n, z, x, v); },
          [v](float z, float x, float) { return z + x * v; } },
        { "scale", [v](const ggml_vec_kernels& k, int n, float* z, const float*, const float*) { k.scale(n, z, v); },
          [v](float z, float, float) { return z * v; } },
    };
    const int n = 37; // whole registers and a rest
    const std::vector<float> x = spreadValues(n, 11);
    const std::vector<float> y = spreadValues(n, 12);
    // The destination's contents before the call, which acc, acc_scalar, mad and scale read as an
    // operand.
    const std::vector<float> before = spreadValues(n, 13);
    for (const ggml_vec_kernels* build : vectorBuilds())
        for (const Case& c : cases)
        {
            std::vector<float> z = before;
            c.run(*build, n, z.data(), x.data(), y.data());
            std::vector<float> inPlace = x; // the destination is the first source
            c.run(*build, n, inPlace.data(), inPlace.data(), y.data());
            for (int i = 0; i < n; ++i)
            {
                EXPECT_EQ(bitsOf(z[i]), bitsOf(c.element(before[i], x[i], y[i]))) << build->name << " " << c.name << " " << i;
                // In place, the old destination is x itself, so x is passed twice: acc must give x
                // + x, and mad x + x * 0.75.
                EXPECT_EQ(bitsOf(inPlace[i]), bitsOf(c.element(x[i], x[i], y[i]))) << build->name << " " << c.name << " in place " << i;
            }
        }
}

TEST(VectorPrimitives, SumAccumulatesInDoubleAndMaximumFollowsItsComparison)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::vector<float> x;
        float sum;
        float max; // NaN: the maximum is NaN
    };
    // An empty row gives the starting values, 0 and minus infinity. In the second row, float sums
    // would go 1e8, 1e8, 0, 1 and end at 1 instead of 2. The maximum is kept only while it is
    // greater than the next element, which is false for a NaN on either side: 1, NaN, 0.5 runs 1,
    // NaN, 0.5 and forgets the 1.
    const Case cases[] = {
        { {}, 0.0f, -inf },
        { { 1e8f, 1.0f, -1e8f, 1.0f }, 2.0f, 1e8f }, // single precision in this order would lose the first 1
        { { 1.0f, nan, 0.5f }, nan, 0.5f },          // a NaN becomes the running maximum, the next element replaces it
        { { 1.0f, 2.0f, nan }, nan, nan },           // a NaN in the last place stays
        { { -inf, -inf }, -inf, -inf },
        { { -3.0f, -1.5f, -2.0f }, -6.5f, -1.5f },
    };
    for (const Case& c : cases)
    {
        const int n = static_cast<int>(c.x.size());
        float sum = -1.0f;
        float max = -1.0f;
        ggml_row_sum(n, &sum, c.x.data());
        ggml_row_max(n, &max, c.x.data());
        // A NaN is not equal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.sum))
            EXPECT_TRUE(std::isnan(sum)) << n;
        else
            EXPECT_EQ(sum, c.sum) << n;
        if (std::isnan(c.max))
            EXPECT_TRUE(std::isnan(max)) << n;
        else
            EXPECT_EQ(max, c.max) << n;
    }
    // Of equal zeros the later one is kept: s > x is false.
    const float zeros[] = { 0.0f, -0.0f };
    float max = 1.0f;
    ggml_row_max(2, &max, zeros);
    // Compared as bits, since 0.0f == -0.0f would let either zero pass; only the sign bit is set
    // in -0.0f.
    EXPECT_EQ(bitsOf(max), 0x80000000u);
}

TEST(VectorPrimitives, TableFunctionsAndCopy)
{
    const std::vector<float> x = { -3.0f, -0.5f, 0.0f, 0.1f, 1.0f, 2.5f, 7.0f };
    const int n = static_cast<int>(x.size());
    const ggml_f16_tables_t& tables = ggml_f16_tables();
    // Pairs each primitive with the table its results must come from.
    struct Row
    {
        void (*primitive)(int, float*, const float*);
        const ggml_fp16_t* table;
    };
    for (const Row& row : { Row{ ggml_row_gelu, tables.gelu_f16 }, Row{ ggml_row_gelu_quick, tables.gelu_quick_f16 },
                            Row{ ggml_row_silu, tables.silu_f16 } })
    {
        std::vector<float> y(x.size());
        row.primitive(n, y.data(), x.data());
        // The input is rounded to half precision and its 16 bits are the table index: 1.0f becomes
        // 0x3C00, entry 15360. An input such as 0.1f, which a half can't hold exactly, gets the
        // entry of its rounded value.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(bitsOf(y[i]), bitsOf(ggml_f16_to_f32(row.table[ggml_f32_to_f16(x[i])]))) << i;
    }

    // Copies 32-bit words of any type, also between overlapping rows.
    std::vector<int32_t> words = { 1, 2, 3, 4, 5, 6 };
    // Source words 0 to 3 overlap destination words 2 to 5. A simple forward loop would overwrite
    // 3 and 4 before reading them and end in 1, 2, 1, 2, 1, 2.
    ggml_row_copy(4, words.data() + 2, words.data());
    EXPECT_EQ(words, (std::vector<int32_t>{ 1, 2, 1, 2, 3, 4 }));
}
