// The best-fit allocator of one buffer.

#include "Source/neural_mimeon/training/ggml/ggml-alloc.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

#include <cstdio>
#include <cstring>

// Stringised here, before NULL in a check expands.
#define GGML_ALLOC_ASSERT(x) GGML_ASSERT_TEXT(GGML_PATH_ALLOC, x, #x)

namespace
{

// The outer remainder keeps exact multiples unchanged: with alignment 32, 100 becomes 128 and 96
// stays 96.
uint64_t roundUp(uint64_t size, uint64_t alignment) { return size + ((alignment - size % alignment) % alignment); }

// Starts with a single free block, from the first aligned address to the buffer's end. A base of
// 0x1004 with alignment 16 skips 12 bytes. As every size is rounded up too, later block starts
// stay aligned.
ggml_allocr* newOver(ggml_backend_buffer* buffer, bool owned, size_t alignment)
{
    ggml_allocr* const alloc = new ggml_allocr();
    alloc->buffer = buffer;
    alloc->buffer_owned = owned;
    alloc->data = ggml_backend_buffer_get_base(buffer);
    alloc->alignment = alignment;
    const uintptr_t base = reinterpret_cast<uintptr_t>(alloc->data);
    const uint64_t pad = (alignment - base % alignment) % alignment;
    alloc->n_free_blocks = 1;
    alloc->free_blocks[0] = { reinterpret_cast<void*>(base + pad), buffer->size - pad };
    return alloc;
}

// Closes the gap by shifting, not by swapping in the last entry, because the list must stay in
// address order.
void removeBlock(ggml_allocr* alloc, int i)
{
    --alloc->n_free_blocks;
    for (int j = i; j < alloc->n_free_blocks; ++j)
        alloc->free_blocks[j] = alloc->free_blocks[j + 1];
}

char* bytes(void* p) { return static_cast<char*>(p); }

} // namespace

ggml_allocr* ggml_allocr_new(void* data, size_t size, size_t alignment)
{
    // The buffer object is created here, so the allocator owns it and ggml_allocr_free releases
    // it.
    return newOver(ggml_backend_cpu_buffer_from_ptr(data, size), true, alignment);
}

// The base is not zero because null data means a tensor is not placed yet, and the size is cut by
// the same amount so that the range's end does not wrap. After a run, max_size tells how large a
// real buffer has to be.
ggml_allocr* ggml_allocr_new_measure(size_t alignment)
{
    // A fake range: its placements are never touched.
    ggml_allocr* const alloc = ggml_allocr_new(reinterpret_cast<void*>(0x1000), SIZE_MAX - 0x1000, alignment);
    alloc->measure = true;
    return alloc;
}

ggml_allocr* ggml_allocr_new_from_buffer(ggml_backend_buffer* buffer)
{
    // The buffer remains the caller's and must outlive the allocator; its backend dictates the
    // alignment.
    return newOver(buffer, false, buffer->backend->iface.get_alignment(buffer->backend));
}

void ggml_allocr_free(ggml_allocr* alloc)
{
    if (alloc == nullptr)
        return;
    if (alloc->buffer_owned)
        ggml_backend_buffer_free(alloc->buffer);
    delete alloc;
}

void ggml_allocr_alloc(ggml_allocr* alloc, ggml_tensor* tensor)
{
    // A view lives in its source's memory, so giving it a block of its own would be wrong.
    GGML_ALLOC_ASSERT(!ggml_is_view(tensor));
    GGML_ALLOC_ASSERT(tensor->data == NULL);
    const uint64_t size = roundUp(ggml_backend_buffer_get_alloc_size(alloc->buffer, tensor), alloc->alignment);

    // Best fit among all blocks but the last; of equal sizes the later one.
    uint64_t max_avail = 0;
    // The last block, at first the whole untouched rest of the buffer, is used only when no
    // earlier gap fits, which keeps max_size low. For 100 bytes with gaps of 64, 256 and 128, the
    // 128 one is chosen.
    int best = -1;
    for (int i = 0; i < alloc->n_free_blocks - 1; ++i)
    {
        const free_block& block = alloc->free_blocks[i];
        max_avail = block.size > max_avail ? block.size : max_avail;
        if (block.size >= size && (best == -1 || block.size <= alloc->free_blocks[best].size))
            best = i;
    }
    if (best == -1)
    {
        const free_block& last = alloc->free_blocks[alloc->n_free_blocks - 1];
        max_avail = last.size > max_avail ? last.size : max_avail;
        if (last.size >= size)
            best = alloc->n_free_blocks - 1;
        else
        {
            std::fprintf(stderr, "%s: not enough space in the buffer (needed %zu, largest block available %zu)\n", "ggml_allocr_alloc",
                         static_cast<size_t>(size), static_cast<size_t>(max_avail));
            // A negated string literal is false, so this check always fails; best is still -1 and
            // must not be used as an index.
            GGML_ALLOC_ASSERT(!"not enough space in the buffer");
        }
    }

    free_block& block = alloc->free_blocks[best];
    // Saved first, because block is a reference into the list and the lines below move its start
    // or shift another entry into its place.
    void* const addr = block.addr;
    block.addr = bytes(block.addr) + size;
    block.size -= size;
    if (block.size == 0)
        removeBlock(alloc, best);

    // The checked text is the library's message: keep its spelling.
    // clang-format off
    GGML_ALLOC_ASSERT(((((char *)addr) - ((char*)(alloc->data)))%(alloc->alignment))==0);
    // clang-format on
    tensor->data = addr;
    // Records who placed the tensor; ggml_allocr_free_tensor compares it to skip foreign tensors.
    tensor->buffer = alloc->buffer;
    ggml_backend_buffer_init_tensor(alloc->buffer, tensor);

    // Measured from the buffer's base, so the alignment skip at the start counts as well. A tensor
    // of 128 bytes placed 256 bytes in gives 384. Freeing never lowers this peak.
    const uint64_t end = static_cast<uint64_t>(bytes(addr) - bytes(alloc->data)) + size;
    alloc->max_size = end > alloc->max_size ? end : alloc->max_size;
    alloc->max_alloc_size = size > alloc->max_alloc_size ? size : alloc->max_alloc_size;
}

void ggml_allocr_free_tensor(ggml_allocr* alloc, ggml_tensor* tensor)
{
    // Graphs also read tensors placed elsewhere, such as parameters in another buffer; their
    // memory is not this allocator's to reuse.
    if (tensor->buffer != alloc->buffer)
        return;
    char* const ptr = bytes(tensor->data);
    // No size is stored at placement, so it is worked out again; the tensor's type and dimensions
    // must not change in between.
    const uint64_t size = roundUp(ggml_backend_buffer_get_alloc_size(alloc->buffer, tensor), alloc->alignment);
    ggml_backend_buffer_free_tensor(alloc->buffer, tensor);

    for (int i = 0; i < alloc->n_free_blocks; ++i)
    {
        free_block& block = alloc->free_blocks[i];
        if (bytes(block.addr) + block.size == ptr)
        {
            block.size += size;
            // The freed range may have filled the whole gap between two blocks: free 0-64 and
            // 96-200 with 64-96 returned become one block 0-200.
            if (i < alloc->n_free_blocks - 1 && bytes(block.addr) + block.size == alloc->free_blocks[i + 1].addr)
            {
                block.size += alloc->free_blocks[i + 1].size;
                removeBlock(alloc, i + 1);
            }
            return;
        }
        if (ptr + size == block.addr)
        {
            block.addr = ptr;
            block.size += size;
            if (i > 0 && bytes(alloc->free_blocks[i - 1].addr) + alloc->free_blocks[i - 1].size == block.addr)
            {
                alloc->free_blocks[i - 1].size += block.size;
                removeBlock(alloc, i);
            }
            return;
        }
    }

    // No free block touches the range, so it needs an entry of its own in the fixed-size list.
    GGML_ALLOC_ASSERT(alloc->n_free_blocks < MAX_FREE_BLOCKS && "out of free blocks");
    // Inserting by ascending address keeps neighbours adjacent in the list, which the merging
    // above relies on, and keeps the highest block last for the best-fit search.
    int insert = 0;
    while (insert < alloc->n_free_blocks && reinterpret_cast<uintptr_t>(alloc->free_blocks[insert].addr) < reinterpret_cast<uintptr_t>(ptr))
        ++insert;
    for (int j = alloc->n_free_blocks; j > insert; --j)
        alloc->free_blocks[j] = alloc->free_blocks[j - 1];
    alloc->free_blocks[insert] = { ptr, size };
    ++alloc->n_free_blocks;
}

// Finds the tensor's counters by its address, stepping to the next slot on a collision and
// wrapping at the end. An unknown tensor gets a new entry with zero counts, so callers can
// increment at once. Entries never move, so a returned pointer stays valid across further lookups.
hash_node* ggml_allocr_hash_get(ggml_allocr* alloc, ggml_tensor* tensor)
{
    const size_t start = reinterpret_cast<uintptr_t>(tensor) % GGML_GRAPH_HASHTABLE_SIZE;
    size_t i = start;
    do
    {
        hash_node& node = alloc->hash_table[i];
        if (node.t == tensor)
            return &node;
        if (node.t == nullptr)
        {
            node = { tensor, 0, 0 };
            return &node;
        }
        i = (i + 1) % GGML_GRAPH_HASHTABLE_SIZE;
    } while (i != start);
    // Reached only after a full circle, when every slot holds some other tensor.
    GGML_ALLOC_ASSERT(false);
    __builtin_unreachable();
}
