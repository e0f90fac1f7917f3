#include "framework/core/Allocators.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/TemporaryBufferHolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using Ostrum::HeapBlock;
using Ostrum::TemporaryBufferHolder;

namespace
{

TEST(HeapBlock, ByteBufferCopyFromAllocatesExactly)
{
    const unsigned char bytes[] = { 1, 2, 3, 4, 5 };
    HeapBlock<unsigned char> block;
    EXPECT_EQ(block.getData(), nullptr);
    EXPECT_EQ(block.getSize(), 0);

    struct Case
    {
        std::int64_t n;
    };
    for (const Case c : { Case{ 5 }, Case{ 2 }, Case{ 0 } })
    {
        block.copyFrom(bytes, c.n);
        EXPECT_EQ(block.getSize(), c.n);
        if (c.n == 0)
            EXPECT_EQ(block.getData(), nullptr) << "nothing is allocated for 0 bytes";
        else
            EXPECT_EQ(std::memcmp(block.getData(), bytes, std::size_t(c.n)), 0);
    }

    block.copyFrom(bytes, 5);
    block.copyFrom(block.getData() + 1, 3); // from its own bytes
    ASSERT_EQ(block.getSize(), 3);
    EXPECT_EQ(block[0], 2);
    EXPECT_EQ(block[2], 4);
}

TEST(HeapBlock, SetSizeKeepsTheCommonPartAndZeroesGainedSlots)
{
    HeapBlock<float> block(4);
    EXPECT_EQ(block.getSize(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(block[i], 0.0f);
        block[i] = float(i + 1);
    }
    block.setSize(8);
    EXPECT_EQ(block.getSize(), 8);
    EXPECT_EQ(block[3], 4.0f);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(block[i], 0.0f);
    block.setSize(2);
    EXPECT_EQ(block[1], 2.0f);
    block.setSize(0);
    EXPECT_EQ(block.getData(), nullptr);
    EXPECT_EQ(block.getSize(), 0);

    block.allocate(3);
    EXPECT_EQ(block[2], 0.0f);
    block.free();
    EXPECT_EQ(block.getSize(), 0);
}

TEST(TemporaryBufferHolder, GrowsButNeverShrinks)
{
    TemporaryBufferHolder<float, 2> scratch(512);
    EXPECT_EQ(scratch.getSize(), 512);
    EXPECT_EQ(scratch.getAllocatedSize(), 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(scratch.getChannel(c)[i], 0.0f) << "built zeroed";

    scratch.getChannel(1)[299] = 7.0f;
    float* const before = scratch.getChannel(1);
    scratch.setSize(300);
    EXPECT_EQ(scratch.getSize(), 300);
    EXPECT_EQ(scratch.getAllocatedSize(), 512);
    EXPECT_EQ(scratch.getChannel(1), before) << "a smaller size keeps the storage";
    scratch.setSize(200);
    EXPECT_EQ(scratch.getSize(), 200);
    EXPECT_EQ(scratch.getAllocatedSize(), 512);

    scratch.setSize(4096);
    EXPECT_EQ(scratch.getSize(), 4096);
    EXPECT_EQ(scratch.getAllocatedSize(), 4096);
    EXPECT_EQ(scratch.getChannel(1)[299], 7.0f) << "contents survive growth";
    EXPECT_EQ(scratch.getChannels()[0], scratch.getChannel(0));

    TemporaryBufferHolder<double, 1> empty;
    EXPECT_EQ(empty.getSize(), 0);
    empty.setSize(3);
    EXPECT_EQ(empty.getAllocatedSize(), 3);
}

TEST(FloatBuffers, ResizeZeroedAndFreeAligned)
{
    float* buffer = nullptr;
    Ostrum::resizeZeroedFloatBuffer(buffer, 8);
    ASSERT_NE(buffer, nullptr);
    buffer[7] = 3.0f;
    Ostrum::resizeZeroedFloatBuffer(buffer, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(buffer[i], 0.0f) << "every value is cleared, old ones too";
    Ostrum::resizeZeroedFloatBuffer(buffer, 0);
    EXPECT_EQ(buffer, nullptr);

    double* aligned = static_cast<double*>(std::aligned_alloc(16, 64));
    ASSERT_NE(aligned, nullptr);
    Ostrum::freeAligned(aligned);
    EXPECT_EQ(aligned, nullptr);
}

} // namespace
