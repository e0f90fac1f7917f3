#include "framework/dsp/BufferUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using namespace Ostrum;

namespace
{

TEST(MultiplyInPlace, FloatCoversEveryLengthAndReturnsTheLastProduct)
{
    // Lengths around the 16-wide body and the 4-wide tail, and the empty case.
    for (int n : { 0, 1, 3, 4, 5, 15, 16, 17, 20, 33, 64 })
    {
        SCOPED_TRACE(testing::Message() << "n " << n);
        std::vector<float> values(static_cast<size_t>(n) + 1);
        std::iota(values.begin(), values.end(), 1.0f);
        const float last = multiplyInPlace<float>(0.5f, values.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(values[static_cast<size_t>(i)], 0.5f * static_cast<float>(i + 1));
        // The slot after the range stays untouched.
        EXPECT_EQ(values[static_cast<size_t>(n)], static_cast<float>(n + 1));
        EXPECT_EQ(last, n > 0 ? values[static_cast<size_t>(n) - 1] : 0.5f);
    }
}

TEST(MultiplyInPlace, DoubleCoversEveryLengthAndReturnsTheLastProduct)
{
    for (int n : { -1, 0, 1, 2, 3, 4, 5, 7, 8, 9 })
    {
        SCOPED_TRACE(testing::Message() << "n " << n);
        std::vector<double> values(10);
        std::iota(values.begin(), values.end(), 1.0);
        const double last = multiplyInPlace<double>(-2.0, values.data(), n);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(values[static_cast<size_t>(i)], (i < n ? -2.0 : 1.0) * (i + 1));
        EXPECT_EQ(last, n > 0 ? -2.0 * n : -2.0);
    }
}

TEST(MultiplyBuffers, AnyOverlapGivesTheOneByOneResult)
{
    const int n = 13;
    auto reference = [](std::vector<double> buffer, int outAt, int aAt, int bAt, int count) {
        for (int i = 0; i < count; ++i)
            buffer[static_cast<size_t>(outAt + i)] = buffer[static_cast<size_t>(aAt + i)] * buffer[static_cast<size_t>(bAt + i)];
        return buffer;
    };
    std::vector<double> start(40);
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = 1.0 + 0.25 * static_cast<double>(i);

    struct Layout
    {
        int out, a, b;
    };
    // Separate ranges, out equal to an input, and partial overlaps either way.
    const Layout layouts[] = { { 0, 14, 27 }, { 0, 0, 14 }, { 14, 0, 14 }, { 0, 0, 0 }, { 1, 0, 20 }, { 0, 1, 20 }, { 3, 0, 5 } };
    for (const auto& l : layouts)
    {
        SCOPED_TRACE(testing::Message() << "out " << l.out << " a " << l.a << " b " << l.b);
        std::vector<double> buffer = start;
        multiplyBuffers(buffer.data() + l.out, buffer.data() + l.a, buffer.data() + l.b, n);
        EXPECT_EQ(buffer, reference(start, l.out, l.a, l.b, n));
    }
}

TEST(SanitiseBuffer, ReplacesNonFiniteSamplesOnlyWhenTheSumIsNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    std::vector<float> withNaN{ 1.0f, nan, 2.0f };
    EXPECT_TRUE(sanitiseBuffer(withNaN.data(), 3));
    EXPECT_EQ(withNaN, (std::vector<float>{ 1.0f, 0.0f, 2.0f }));

    std::vector<float> withInfinities{ -inf, 4.0f, inf, nan };
    EXPECT_TRUE(sanitiseBuffer(withInfinities.data(), 4));
    EXPECT_EQ(withInfinities, (std::vector<float>{ 0.0f, 4.0f, 0.0f, 0.0f }));

    std::vector<float> clean{ 1.0f, 2.0f, 3.0f };
    EXPECT_FALSE(sanitiseBuffer(clean.data(), 3));
    EXPECT_EQ(clean, (std::vector<float>{ 1.0f, 2.0f, 3.0f }));

    // Finite samples whose sum overflows report true and stay.
    std::vector<float> large{ 3e38f, 3e38f };
    EXPECT_TRUE(sanitiseBuffer(large.data(), 2));
    EXPECT_EQ(large, (std::vector<float>{ 3e38f, 3e38f }));

    // Only the first n samples are looked at.
    std::vector<float> tail{ 1.0f, nan };
    EXPECT_FALSE(sanitiseBuffer(tail.data(), 1));
    EXPECT_FALSE(sanitiseBuffer(nullptr, 0));
}

TEST(PointerBuffers, ResizeKeepsSlotsAndZeroesTheAddedOnes)
{
    int a = 1, b = 2;
    int** slots = nullptr;
    resizeZeroedPointerBuffer(slots, 0, 2);
    ASSERT_NE(slots, nullptr);
    slots[0] = &a;
    slots[1] = &b;

    resizeZeroedPointerBuffer(slots, 2, 5);
    EXPECT_EQ(slots[0], &a);
    EXPECT_EQ(slots[1], &b);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(slots[i], nullptr);

    resizeZeroedPointerBuffer(slots, 5, 1);
    EXPECT_EQ(slots[0], &a);

    resizeZeroedPointerBuffer(slots, 1, 0);
    EXPECT_EQ(slots, nullptr);
}

TEST(SortIntegers, SortsTheGivenRangeOnly)
{
    std::vector<int> values{ 5, 1, 4, 1, 3 };
    sortIntegers(values.data(), 0, 4);
    EXPECT_EQ(values, (std::vector<int>{ 1, 1, 3, 4, 5 }));

    std::vector<int> partly{ 9, 7, 3, 8, 1, 0 };
    sortIntegers(partly.data(), 1, 4);
    EXPECT_EQ(partly, (std::vector<int>{ 9, 1, 3, 7, 8, 0 }));

    // Long runs of one value, sorted and reversed input, and negative values.
    std::vector<int> many(1000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<int>((i * 7919) % 23) - 11;
    std::vector<int> expected = many;
    std::sort(expected.begin(), expected.end());
    sortIntegers(many.data(), 0, static_cast<int>(many.size()) - 1);
    EXPECT_EQ(many, expected);

    std::vector<int> reversed(500);
    for (size_t i = 0; i < reversed.size(); ++i)
        reversed[i] = 500 - static_cast<int>(i);
    sortIntegers(reversed.data(), 0, 499);
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));

    std::vector<int> single{ 4 };
    sortIntegers(single.data(), 0, 0);
    EXPECT_EQ(single[0], 4);
}

} // namespace
