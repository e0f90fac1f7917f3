#include "tests/tensor/TensorTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-vec-kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tensor_test;

namespace
{

/** Half to float by its fields, independent of the library's rule: NaNs keep their payload in
    the top mantissa bits and come out quiet, as single-precision arithmetic leaves them. */
uint32_t referenceFloatBits(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const int exponent = (h >> 10) & 0x1F;
    const uint32_t mantissa = h & 0x3FFu;
    if (exponent == 0x1F)
        return sign | (mantissa == 0 ? 0x7F800000u : 0x7FC00000u | (mantissa << 13));
    const double magnitude =
        exponent == 0 ? std::ldexp(static_cast<double>(mantissa), -24) : std::ldexp(static_cast<double>(mantissa + 1024u), exponent - 25);
    return sign | bitsOf(static_cast<float>(magnitude));
}

std::vector<const ggml_vec_kernels*> vectorBuilds()
{
    int count = 0;
    const ggml_vec_kernels* const* builds = ggml_vec_kernels_available(count);
    return std::vector<const ggml_vec_kernels*>(builds, builds + count);
}

} // namespace

TEST(HalfPrecision, HalfToSingleIsExactOnEveryHalfPatternInTheTableAndEveryRowBuild)
{
    std::vector<ggml_fp16_t> halves(65536);
    for (uint32_t h = 0; h < 65536; ++h)
        halves[h] = static_cast<ggml_fp16_t>(h);
    for (uint32_t h = 0; h < 65536; ++h)
    {
        ASSERT_EQ(bitsOf(ggml_f16_to_f32(halves[h])), referenceFloatBits(halves[h])) << "half 0x" << std::hex << h;
        ASSERT_EQ(bitsOf(ggml_compute_f16_to_f32(halves[h])), referenceFloatBits(halves[h])) << "half 0x" << std::hex << h;
    }
    for (const ggml_vec_kernels* build : vectorBuilds())
    {
        std::vector<float> converted(65536);
        build->f16_to_f32_row(halves.data(), converted.data(), 65536);
        for (uint32_t h = 0; h < 65536; ++h)
            ASSERT_EQ(bitsOf(converted[h]), referenceFloatBits(halves[h])) << build->name << ", half 0x" << std::hex << h;
    }
}

TEST(HalfPrecision, RoundingEdgesAndSpecials)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        uint16_t half;
    };
    const Case cases[] = {
        { 65520.0f, 0x7C00 },                                // halfway to the next step above the largest half: rounds to infinity
        { 65504.0f, 0x7BFF },                                // the largest half
        { 65519.996f, 0x7BFF },                              // just below that halfway point
        { std::ldexp(1.0f, -24), 0x0001 },                   // the smallest subnormal half
        { std::ldexp(1.0f, -25), 0x0000 },                   // halfway to it: ties to even
        { std::ldexp(1.5f, -24), 0x0002 },                   // 1.5 steps: ties to even upwards
        { std::ldexp(1.0f, -14), 0x0400 },                   // the smallest normal half
        { std::ldexp(1023.5f, -24), 0x0400 },                // the largest subnormal step rounds up into the normals
        { 1.0f, 0x3C00 },                                    //
        { 1.0f + std::ldexp(1.0f, -11), 0x3C00 },            // halfway between 1 and the next half: even
        { 1.0f + std::ldexp(3.0f, -11), 0x3C02 },            // halfway between the next two: even, upwards
        { -2.0f, 0xC000 },                                   //
        { -0.0f, 0x8000 },                                   //
        { std::numeric_limits<float>::infinity(), 0x7C00 },  //
        { -std::numeric_limits<float>::infinity(), 0xFC00 }, //
        { std::numeric_limits<float>::max(), 0x7C00 },       // overflows keep infinity through the second scaling
        { nan, 0x7E00 },                                     //
        { -nan, 0xFE00 },                                    // a negative NaN keeps its sign
        { floatOf(0x7F800001u), 0x7E00 },                    // a signalling NaN becomes the quiet pattern
        { floatOf(0x7FBFE000u), 0x7E00 },                    // whatever its payload
        { floatOf(0x00000001u), 0x0000 },                    // float subnormals are far below the half steps
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ggml_f32_to_f16(c.x), c.half) << "bits 0x" << std::hex << bitsOf(c.x);
        for (const ggml_vec_kernels* build : vectorBuilds())
        {
            ggml_fp16_t converted = 0;
            build->f32_to_f16_row(&c.x, &converted, 1);
            EXPECT_EQ(converted, c.half) << build->name << ", bits 0x" << std::hex << bitsOf(c.x);
        }
    }

    EXPECT_EQ(ggml_f16_to_f32(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(ggml_f16_to_f32(0x7E00)));
    EXPECT_EQ(ggml_f16_to_f32(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(bitsOf(ggml_f16_to_f32(0x8000)), 0x80000000u);
}

// The vector builds convert whole registers and finish a row in a step of their own: every length
// up to two registers and a half, with nothing written past the row.
TEST(HalfPrecision, RowConversionsOfEveryShortLengthMatchTheScalarConversion)
{
    const std::vector<float> values = spreadValues(24, 7);
    for (const ggml_vec_kernels* build : vectorBuilds())
        for (int n = 0; n <= 20; ++n)
        {
            std::vector<float> x(values.begin(), values.begin() + n);
            if (n > 2)
                x[2] = -std::numeric_limits<float>::quiet_NaN();
            std::vector<ggml_fp16_t> halves(static_cast<size_t>(n) + 1, 0xABCD);
            build->f32_to_f16_row(x.data(), halves.data(), n);
            std::vector<float> back(static_cast<size_t>(n) + 1, 42.0f);
            build->f16_to_f32_row(halves.data(), back.data(), n);
            for (int i = 0; i < n; ++i)
            {
                EXPECT_EQ(halves[i], ggml_f32_to_f16(x[i])) << build->name << ", n " << n << ", element " << i;
                EXPECT_EQ(bitsOf(back[i]), bitsOf(ggml_f16_to_f32(halves[i]))) << build->name << ", n " << n << ", element " << i;
            }
            EXPECT_EQ(halves[n], 0xABCD) << build->name << ", n " << n;
            EXPECT_EQ(back[n], 42.0f) << build->name << ", n " << n;
        }
}

// The function tables hold each half's value computed in single precision and rounded to half:
// within one half step of the same function in double precision, for every finite half.
TEST(HalfPrecision, FunctionTablesHoldTheirFunctionsRoundedToHalf)
{
    struct Table
    {
        const char* name;
        const ggml_fp16_t* values;
        double (*function)(double);
    };
    const ggml_f16_tables_t& tables = ggml_f16_tables();
    const Table functions[] = {
        { "gelu", tables.gelu_f16, [](double x) { return 0.5 * x * (1.0 + std::tanh(0.7978846 * x * (1.0 + 0.044715 * x * x))); } },
        { "gelu quick", tables.gelu_quick_f16, [](double x) { return x / (1.0 + std::exp(-1.702 * x)); } },
        { "silu", tables.silu_f16, [](double x) { return x / (1.0 + std::exp(-x)); } },
        { "exp", tables.exp_f16, [](double x) { return std::exp(x); } },
    };
    for (const Table& table : functions)
        for (uint32_t h = 0; h < 65536; ++h)
        {
            const float x = ggml_f16_to_f32(static_cast<ggml_fp16_t>(h));
            if (!std::isfinite(x))
                continue;
            const double exact = table.function(static_cast<double>(x));
            const float stored = ggml_f16_to_f32(table.values[h]);
            if (std::fabs(exact) >= 65504.0)
            {
                ASSERT_TRUE(std::isinf(stored) || std::fabs(stored) == 65504.0f) << table.name << " of " << x;
                continue;
            }
            // One step of the half grid at the value (subnormal steps below 2^-14), and the single-
            // precision error of the formula (GELU loses digits to cancellation for negative x).
            const double step = std::ldexp(1.0, std::max(std::ilogb(std::max(std::fabs(exact), 1e-30)), -14) - 10);
            ASSERT_LE(std::fabs(static_cast<double>(stored) - exact), step + std::fabs(x) * 0x1p-21) << table.name << " of " << x;
        }
}
