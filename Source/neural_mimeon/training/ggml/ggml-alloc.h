#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"

/*
    The graph allocator: places tensors in one buffer through a best-fit list of free regions.

    Every placement size is rounded up to the alignment. A request takes the smallest free block
    that fits among all but the last (of equal sizes, the one with the higher index), else the
    last block, and is cut from the front of it; a freed region merges with the blocks it touches.
    The list is deterministic, so a measuring allocator over a fake address range (base 0x1000,
    nothing may be read or written through its placements) finds the high-water mark that the
    same sequence of placements reaches in a real buffer of that size.

    The hash table holds per-tensor child and view counts for the placement of whole training
    graphs (ggml_allocr_alloc_training_graphs), which places the Adam state before every other
    tensor so that nothing later reuses it.
*/

#define MAX_FREE_BLOCKS 256
#define GGML_ALLOCR_PARSE_SEQ_SIZE 8190

struct free_block
{
    void* addr;
    uint64_t size;
};

struct hash_node
{
    struct ggml_tensor* t;
    int32_t n_children;
    int32_t n_views;
};

struct ggml_allocr
{
    struct ggml_backend_buffer* buffer;
    bool buffer_owned;
    void* data;
    uint64_t alignment;
    int32_t n_free_blocks;
    struct free_block free_blocks[MAX_FREE_BLOCKS];
    struct hash_node hash_table[GGML_GRAPH_HASHTABLE_SIZE];
    uint64_t max_size;       // high-water mark: the largest offset from data + size placed
    uint64_t max_alloc_size; // the largest single placement
    bool measure;
    int32_t parse_seq[GGML_ALLOCR_PARSE_SEQ_SIZE];
    int32_t parse_seq_len;
};

/** An allocator over [data, data + size) that owns its wrapper record. */
struct ggml_allocr* ggml_allocr_new(void* data, size_t size, size_t alignment);
/** A measuring allocator over the fake range from 0x1000. */
struct ggml_allocr* ggml_allocr_new_measure(size_t alignment);
/** An allocator over a back end's buffer (not owned), with the back end's alignment. */
struct ggml_allocr* ggml_allocr_new_from_buffer(struct ggml_backend_buffer* buffer);
/** Releases an owned buffer, then the allocator; null is ignored. */
void ggml_allocr_free(struct ggml_allocr* alloc);

/** Places tensor (not a view, not yet placed): its data and buffer are set. */
void ggml_allocr_alloc(struct ggml_allocr* alloc, struct ggml_tensor* tensor);
/** Returns tensor's region to the free list; a tensor of another buffer is ignored. Each
    placement is freed at most once. */
void ggml_allocr_free_tensor(struct ggml_allocr* alloc, struct ggml_tensor* tensor);
/** tensor's counters, created at zero when absent. */
struct hash_node* ggml_allocr_hash_get(struct ggml_allocr* alloc, struct ggml_tensor* tensor);

/** Places the forward graph graphs[0] and the backward graph graphs[1] together (the reserved
    arguments are ignored), with the state of their Adam steps placed first and, unless measuring,
    zeroed (m, v) or copied from the parameter (master copy). Returns the high-water mark. */
size_t ggml_allocr_alloc_training_graphs(struct ggml_allocr* alloc, struct ggml_cgraph** graphs, int reserved0, void* reserved1,
                                         void* reserved2);
