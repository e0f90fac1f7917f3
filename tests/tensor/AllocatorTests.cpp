// The best-fit allocator: which free block a request takes, how freed regions merge, the
// measuring mode's figures, and the CPU back end's buffers and transfer checks.

#include "tests/tensor/TensorTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

#include <gtest/gtest.h>

namespace tensor_test
{
namespace
{

struct AllocatorDeleter
{
    // The unique_ptr calls this only for a non-null pointer, so an allocator is released even when
    // a failed ASSERT leaves the test early.
    void operator()(ggml_allocr* alloc) const { ggml_allocr_free(alloc); }
};
using AllocatorPtr = std::unique_ptr<ggml_allocr, AllocatorDeleter>;

/** An f32 vector that takes bytes (a multiple of 16) when placed. */
ggml_tensor* ofBytes(ggml_context* ctx, int64_t bytes) { return newTensor(ctx, GGML_TYPE_F32, { bytes / 4 }); }

// Subtracting the allocator's base makes expected positions count from 0, so the tests need not
// know where a measuring allocator pretends to start. The tensor must have been placed by this
// same allocator.
uintptr_t offsetOf(const ggml_allocr* alloc, const ggml_tensor* t)
{
    return reinterpret_cast<uintptr_t>(t->data) - reinterpret_cast<uintptr_t>(alloc->data);
}

/** A measuring allocator (alignment 256) with two holes: tensors of first, 256, third and 256
    bytes placed from offset 0, the first and third freed again; the last block starts after the
    fourth. */
struct Holes
{
    // The context has to be declared before placed, whose initialiser creates tensors in it.
    // Members are destroyed in reverse order, so the allocator goes before the context.
    ContextPtr ctx = makeContext(size_t(1) << 20, true);
    AllocatorPtr alloc{ ggml_allocr_new_measure(256) };
    ggml_tensor* placed[4];

    Holes(int64_t first, int64_t third)
        : placed{ ofBytes(ctx.get(), first), ofBytes(ctx.get(), 256), ofBytes(ctx.get(), third), ofBytes(ctx.get(), 256) }
    {
        // Placing in array order fixes the offsets. Holes(1024, 768) puts the tensors at 0, 1024,
        // 1280 and 2048, and the last block starts at 2304.
        for (ggml_tensor* t : placed)
            ggml_allocr_alloc(alloc.get(), t);
        // The second tensor stays between the two freed regions and the fourth separates the later
        // one from the last block, so nothing merges and three free blocks remain.
        ggml_allocr_free_tensor(alloc.get(), placed[0]);
        ggml_allocr_free_tensor(alloc.get(), placed[2]);
    }

    ggml_tensor* place(int64_t bytes)
    {
        ggml_tensor* t = ofBytes(ctx.get(), bytes);
        ggml_allocr_alloc(alloc.get(), t);
        return t;
    }
};

TEST(Allocator, BestFitTakesTheSmallestBlockThatFits)
{
    Holes h(1024, 768);
    // The three are the two holes and the last block. The test stops here on another count, since
    // it goes on to index the list.
    ASSERT_EQ(h.alloc->n_free_blocks, 3);
    // 500 bytes (a padded vector of 125 floats) round to 512: the 768-byte block, not the first.
    ggml_tensor* t = newTensor(h.ctx.get(), GGML_TYPE_F32, { 125 });
    ggml_allocr_alloc(h.alloc.get(), t);
    // The 768-byte hole starts after the first two tensors, at 1024 + 256 = 1280.
    EXPECT_EQ(offsetOf(h.alloc.get(), t), 1280u);
    // Taking 512 from the 768-byte block leaves 256 in it, and the block keeps its index.
    EXPECT_EQ(h.alloc->free_blocks[1].size, 256u);
    EXPECT_EQ(t->buffer, h.alloc->buffer);
}

TEST(Allocator, EqualBlocksGoToTheHigherIndexAndTheLastServesWhatNoOtherFits)
{
    Holes h(768, 768);
    // Both holes are an equally good fit, at 0 and at 1024, and the later one wins.
    EXPECT_EQ(offsetOf(h.alloc.get(), h.place(768)), 1024u);
    // The request uses up its block exactly, so the block leaves the list instead of staying with
    // size 0.
    EXPECT_EQ(h.alloc->n_free_blocks, 2);
    ggml_tensor* big = h.place(1024);
    // Neither a 768-byte hole nor what is left of one holds 1024 bytes, so the request goes to the
    // last block, after 768 + 256 + 768 + 256 = 2048 bytes.
    EXPECT_EQ(offsetOf(h.alloc.get(), big), 2048u);
    // This figure is the furthest end reached from the base, so the hole still free at offset 0 is
    // counted in it, while max_alloc_size follows the largest single request.
    EXPECT_EQ(h.alloc->max_size, 2048u + 1024u);
    EXPECT_EQ(h.alloc->max_alloc_size, 1024u);
}

TEST(Allocator, FreeingMergesWithBothNeighboursAndIgnoresOtherBuffers)
{
    Holes h(1024, 768);
    const ContextPtr other = makeContext(size_t(1) << 20, true);
    AllocatorPtr elsewhere{ ggml_allocr_new_measure(256) };
    ggml_tensor* stranger = ofBytes(other.get(), 256);
    ggml_allocr_alloc(elsewhere.get(), stranger);
    // The tensor belongs to the other allocator's buffer, so freeing it here must change nothing;
    // the count stays at 3.
    ggml_allocr_free_tensor(h.alloc.get(), stranger);
    EXPECT_EQ(h.alloc->n_free_blocks, 3);

    // The 256 bytes between the two holes.
    ggml_allocr_free_tensor(h.alloc.get(), h.placed[1]);
    // The freed bytes close the gap between the holes: 1024 + 256 + 768 = 2048 in one block. The
    // fourth tensor is still placed and keeps it apart from the last block.
    ASSERT_EQ(h.alloc->n_free_blocks, 2);
    EXPECT_EQ(h.alloc->free_blocks[0].addr, h.alloc->data);
    EXPECT_EQ(h.alloc->free_blocks[0].size, 2048u);
}

TEST(Allocator, MeasuringPlacesFromTheFakeBase)
{
    const ContextPtr ctx = makeContext(size_t(1) << 20, true);
    AllocatorPtr alloc{ ggml_allocr_new_measure(256) };
    // 25 floats are 100 bytes, which the alignment rounds up to 256, so the second vector starts
    // 0x100 after the first.
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 25 });
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_F32, { 25 });
    ggml_allocr_alloc(alloc.get(), a);
    ggml_allocr_alloc(alloc.get(), b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data), 0x1000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->data), 0x1100u);
    // The total counts from the base, not from address 0: two blocks of 256 bytes.
    EXPECT_EQ(alloc->max_size, 512u);
    EXPECT_EQ(alloc->max_alloc_size, 256u);
}

TEST(AllocatorDeathTest, ReportsTheLargestBlockWhenNothingFits)
{
    const ContextPtr ctx = makeContext(size_t(1) << 20, true);
    // The storage is aligned like the allocator, so no bytes are lost at the front and all 1024
    // can be handed out.
    alignas(256) static char storage[1024];
    AllocatorPtr alloc{ ggml_allocr_new(storage, sizeof(storage), 256) };
    ggml_tensor* first = ofBytes(ctx.get(), 256);
    ggml_tensor* second = ofBytes(ctx.get(), 256);
    ggml_allocr_alloc(alloc.get(), first);
    ggml_allocr_alloc(alloc.get(), second);
    ggml_allocr_free_tensor(alloc.get(), first);
    // Free: 256 bytes at 0, 512 at the end.
    ggml_tensor* tooLarge = ofBytes(ctx.get(), 768);
    // The pattern is a regular expression, hence the escaped parentheses. The statement runs in a
    // child process, so the allocator here is unchanged and the next check can repeat the same
    // call.
    EXPECT_DEATH(ggml_allocr_alloc(alloc.get(), tooLarge),
                 "ggml_allocr_alloc: not enough space in the buffer \\(needed 768, largest block available 512\\)");
    EXPECT_DEATH(ggml_allocr_alloc(alloc.get(), tooLarge), assertionPattern("!\"not enough space in the buffer\"", GGML_PATH_ALLOC));
}

TEST(CpuBackend, BuffersAreAlignedAndTransfersChecked)
{
    ggml_backend* backend = ggml_backend_cpu_init(2);
    EXPECT_STREQ(backend->iface.get_name(backend), "CPU");
    ggml_backend_buffer* buffer = backend->iface.alloc_buffer(backend, 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ggml_backend_buffer_get_base(buffer)) % 256, 0u);
    // The size stays as requested and is not rounded up to the alignment.
    EXPECT_EQ(buffer->size, 1000u);

    const ContextPtr ctx = makeContext(size_t(1) << 20, true);
    AllocatorPtr alloc{ ggml_allocr_new_from_buffer(buffer) };
    // No alignment is passed in; the allocator takes it from the buffer.
    EXPECT_EQ(alloc->alignment, 256u);
    ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { 3 }); // 16 bytes with padding
    ggml_allocr_alloc(alloc.get(), t);
    // Four values match the tensor's 16 padded bytes, so the transfer covers the padding as well
    // as the three elements.
    const float in[4] = { 1, 2, 3, 0 };
    float out[4] = {};
    backend->iface.set_tensor_async(backend, t, in, 0, sizeof(in));
    // The output is read straight afterwards with no synchronising call, so the test relies on the
    // CPU back end finishing each transfer before it returns.
    backend->iface.get_tensor_async(backend, t, out, 0, sizeof(out));
    EXPECT_EQ(out[2], 3.0f);
    // Offset 1 plus 16 bytes is 17, one past the tensor's 16.
    EXPECT_DEATH(backend->iface.set_tensor_async(backend, t, in, 1, sizeof(in)),
                 assertionPattern("offset + size <= ggml_nbytes(tensor) && \"tensor write out of bounds\"", GGML_PATH_BACKEND));
    ggml_tensor* unplaced = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    // Four bytes at offset 0 would be within range, so the missing data pointer is the only thing
    // that can fail here.
    EXPECT_DEATH(backend->iface.get_tensor_async(backend, unplaced, out, 0, 4),
                 assertionPattern("tensor->data != NULL && \"tensor not allocated\"", GGML_PATH_BACKEND));

    // Release runs from user to owner: the allocator working in the buffer first, then the buffer,
    // then the back end that made it.
    alloc.reset();
    ggml_backend_buffer_free(buffer);
    backend->iface.free(backend);
}

} // namespace
} // namespace tensor_test
