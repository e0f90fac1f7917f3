#include "framework/core/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// Sizes on both sides of the 2 MiB line above which the buffer is mapped from the system in huge
// pages, and reallocations that cross it both ways: each buffer is zeroed, aligned, usable to its last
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

// A delay line's buffer is mapped (zeroed by the system, so that a line replaced before it plays
// costs no zero-filling) from 64 KiB, any other buffer from 2 MiB; each is zeroed and usable to
// its last element, and a buffer reused for another size is released by the path that made it.
TEST(AlignedBuffer, LineBuffersAreMappedFromAShorterSize)
{
    struct Case
    {
        std::size_t bytes;
        bool line;
        bool mapped;
    };
    const std::size_t kib = 1024;
    AlignedBuffer<double> b;
    for (const Case c : { Case{ 64 * kib - 8, true, false }, Case{ 64 * kib, true, true }, Case{ 1024 * kib, true, true },
                          Case{ 1024 * kib, false, false }, Case{ 2048 * kib, false, true }, Case{ 8, true, false } })
    {
        const std::size_t n = c.bytes / sizeof(double);
        if (c.line)
            b.allocateLine(n);
        else
            b.allocate(n);
        EXPECT_EQ(b.isMapped(), c.mapped) << c.bytes << (c.line ? " line" : "");
        EXPECT_TRUE(allZero(b)) << c.bytes;
        b[0] = 1.0;
        b[n - 1] = 2.0;
    }
}

} // namespace

// A long buffer's pages are brought in by the prefaulter's thread while its owner writes it: no
// sample changes, and once the prefaulter is idle every page is resident (the audio thread that
// writes it later meets no fault). A buffer released before its turn is simply dropped.
TEST(AlignedBuffer, LongBuffersArePrefaultedWithoutChangingTheirSamples)
{
    const std::size_t elements = 5 * (std::size_t(2) << 20) / sizeof(double) + 7;
    AlignedBuffer<double> kept(elements);
    for (int i = 0; i < 8; ++i)
        AlignedBuffer<double> dropped(elements);
    // Only the first 2 MiB are written here: the pages beyond are the prefaulter's to bring in.
    const std::size_t written = (std::size_t(2) << 20) / sizeof(double);
    for (std::size_t i = 0; i < written; i += 97)
        kept[i] = static_cast<double>(i);
    Ostrum::PagePrefaulter::waitUntilIdle();

    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t bytes = elements * sizeof(double);
    std::vector<unsigned char> resident((bytes + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page));
    ASSERT_EQ(mincore(kept.data(), bytes, resident.data()), 0);
    for (std::size_t p = 0; p < resident.size(); ++p)
        ASSERT_TRUE(resident[p] & 1) << "page " << p;
    for (std::size_t i = 0; i < elements; ++i)
        ASSERT_EQ(kept[i], i < written && i % 97 == 0 ? static_cast<double>(i) : 0.0) << i;
}
