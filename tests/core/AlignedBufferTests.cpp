#include "framework/core/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using Ostrum::AlignedBuffer;

namespace
{

bool allZero(const AlignedBuffer<double>& b)
{
    for (double x : b)
        if (x != 0.0)
            return false;
    return true;
}

// Sizes on both sides of the 2 MiB line above which the buffer comes from huge pages, and
// reallocations that cross it both ways: each buffer is zeroed, aligned, usable to its last
// element, and released by the path that allocated it (the sanitizer build checks the pairing).
TEST(AlignedBuffer, ZeroedAlignedAndReleasedOnEitherSideOfTheHugePageSize)
{
    const std::size_t hugeElements = (std::size_t(2) << 20) / sizeof(double);
    AlignedBuffer<double> b;
    for (const std::size_t n :
         { std::size_t(1), hugeElements - 1, hugeElements, 3 * hugeElements + 5, std::size_t(100), std::size_t(0), 2 * hugeElements })
    {
        b.allocate(n);
        ASSERT_EQ(b.size(), n);
        if (n == 0)
        {
            EXPECT_TRUE(b.empty());
            continue;
        }
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % AlignedBuffer<double>::alignment, 0u) << n;
        EXPECT_TRUE(allZero(b)) << n;
        b[0] = 1.0;
        b[n - 1] = 2.0;
        b.clear();
        EXPECT_TRUE(allZero(b)) << n;
        b[n - 1] = 3.0;
    }

    // Moves carry the buffer with the way it must be released.
    AlignedBuffer<double> moved(std::move(b));
    EXPECT_EQ(moved.size(), 2 * hugeElements);
    EXPECT_EQ(b.size(), 0u);
    AlignedBuffer<double> small(4);
    small = std::move(moved);
    EXPECT_EQ(small.size(), 2 * hugeElements);
    EXPECT_EQ(small[2 * hugeElements - 1], 3.0);
}

} // namespace
