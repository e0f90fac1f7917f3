#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tensor_test;

TEST(Contexts, SixtyFourSlotsThenNullAndAFreedSlotIsTakenAgain)
{
    std::vector<ContextPtr> contexts;
    for (int i = 0; i < GGML_MAX_CONTEXTS; ++i)
    {
        contexts.push_back(makeContext(1024));
        ASSERT_NE(contexts.back(), nullptr) << i;
    }
    EXPECT_EQ(ggml_init({ 1024, nullptr, false }), nullptr);

    ggml_context* const freed = contexts[10].get();
    contexts[10].reset();
    ContextPtr again = makeContext(1024);
    EXPECT_EQ(again.get(), freed);
    EXPECT_EQ(ggml_init({ 1024, nullptr, false }), nullptr);

    // A pointer that is no slot's record is ignored.
    ggml_context stranger{};
    ggml_free(&stranger);
    ggml_free(nullptr);
    EXPECT_EQ(ggml_init({ 1024, nullptr, false }), nullptr);
}

// Each object is a 32-byte header and its payload: a 320-byte tensor record and, unless the
// context stores no data, the data rounded up to 16 bytes.
TEST(Contexts, PoolHoldsHeadersRecordsAndDataAtSixteenByteOffsets)
{
    const ContextPtr ctx = makeContext(1000);
    EXPECT_EQ(ctx->mem_size, 1008u); // an own pool is rounded up to 16
    EXPECT_TRUE(ctx->mem_buffer_owned);
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 2 });
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_I8, { 5 });
    char* const pool = static_cast<char*>(ctx->mem_buffer);
    EXPECT_EQ(reinterpret_cast<char*>(a), pool + 32);
    EXPECT_EQ(static_cast<char*>(a->data), pool + 32 + 320);
    EXPECT_EQ(reinterpret_cast<char*>(b), pool + 32 + 320 + 32 + 32);
    EXPECT_EQ(static_cast<char*>(b->data), pool + 416 + 320);
    EXPECT_EQ(ctx->n_objects, 2);
    EXPECT_EQ(ctx->objects_begin->next, ctx->objects_end);
    EXPECT_EQ(ctx->objects_end->offs + ctx->objects_end->size, 416u + 320 + 16);

    // A caller's buffer is used as given.
    alignas(16) static char buffer[1000];
    const ContextPtr own(ggml_init({ sizeof(buffer), buffer, false }));
    EXPECT_EQ(own->mem_size, 1000u);
    EXPECT_FALSE(own->mem_buffer_owned);
    EXPECT_EQ(static_cast<char*>(newTensor(own.get(), GGML_TYPE_F32, { 4 })->data), buffer + 32 + 320);
}

TEST(Contexts, AnExhaustedPoolGivesNullWithItsMessageAndStaysAsItWas)
{
    struct Case
    {
        size_t memSize;
        int fits;            // f32 tensors of one element that fit
        const char* message; // when the next one does not
    };
    const Case cases[] = {
        { 0, 0, "ggml_new_object: not enough space in the context's memory pool (needed 336, available 16)\n" },
        { 368, 1, "ggml_new_object: not enough space in the context's memory pool (needed 704, available 368)\n" },
        { 735, 2, "ggml_new_object: not enough space in the context's memory pool (needed 1072, available 736)\n" }, // 735 rounds up
    };
    for (const Case& c : cases)
    {
        const ContextPtr ctx = makeContext(c.memSize);
        for (int i = 0; i < c.fits; ++i)
            ASSERT_NE(newTensor(ctx.get(), GGML_TYPE_F32, { 1 }), nullptr) << c.memSize;
        ggml_object* const last = ctx->objects_end;
        testing::internal::CaptureStdout();
        EXPECT_EQ(newTensor(ctx.get(), GGML_TYPE_F32, { 1 }), nullptr) << c.memSize;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(ctx->n_objects, c.fits);
        EXPECT_EQ(ctx->objects_end, last);
    }
}

TEST(Contexts, NoAllocContextsStoreNoDataExceptScalarConstants)
{
    const ContextPtr ctx = makeContext(4096, true);
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 1000, 1000 });
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(ctx->objects_end->size, 320u); // the record only

    ggml_tensor* constant = ggml_new_f32(ctx.get(), 2.5f);
    ASSERT_NE(constant->data, nullptr);
    EXPECT_EQ(ggml_get_f32_1d(constant, 0), 2.5f);
    EXPECT_EQ(constant->type, GGML_TYPE_F32);
    EXPECT_EQ(constant->n_dims, 1);
    EXPECT_TRUE(ctx->no_alloc); // restored after the constant
    EXPECT_EQ(newTensor(ctx.get(), GGML_TYPE_F32, { 4 })->data, nullptr);

    // A view of an unplaced tensor stays unplaced; of a placed one it points into its storage.
    EXPECT_EQ(ggml_view_tensor(ctx.get(), a)->data, nullptr);
    EXPECT_EQ(ggml_view_tensor(ctx.get(), constant)->data, constant->data);
}

TEST(ContextsDeathTest, ACallersBufferMustBeAligned)
{
    alignas(16) static char buffer[256];
    EXPECT_DEATH(ggml_init({ 128, buffer + 4, false }), assertionPattern("((uintptr_t) (ctx->mem_buffer))%GGML_MEM_ALIGN == 0"));
}

// Threads take and release slots at once; a slot handed to two threads would show as a record
// whose pool changed under its first owner (and as a race under the thread sanitizer).
TEST(ContextConcurrency, ThreadsTakeAndReleaseSlotsWithoutSharingOne)
{
    constexpr int threads = 8;
    constexpr int rounds = 200;
    std::vector<std::thread> workers;
    std::vector<int> sharedSlots(threads, 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &sharedSlots] {
            for (int round = 0; round < rounds; ++round)
            {
                ggml_context* held[4];
                void* pools[4];
                for (int k = 0; k < 4; ++k)
                {
                    held[k] = ggml_init({ 64, nullptr, false });
                    pools[k] = held[k] != nullptr ? held[k]->mem_buffer : nullptr;
                }
                for (int k = 0; k < 4; ++k)
                    if (held[k] != nullptr)
                    {
                        if (held[k]->mem_buffer != pools[k])
                            ++sharedSlots[static_cast<size_t>(t)];
                        ggml_free(held[k]);
                    }
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(sharedSlots, std::vector<int>(threads, 0));
    // Every slot is free again.
    std::vector<ContextPtr> all;
    for (int i = 0; i < GGML_MAX_CONTEXTS; ++i)
        all.push_back(makeContext(64));
    EXPECT_NE(all.back(), nullptr);
}
