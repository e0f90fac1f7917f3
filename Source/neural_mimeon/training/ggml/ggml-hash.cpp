/*
 * Looks up and stores tensor pointers by identity in a caller's table; insertion and membership
 * both build on the one probe loop in ggml_hash_find.
 */
#include "Source/neural_mimeon/training/ggml/ggml-hash.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

size_t ggml_hash_find(ggml_tensor* const* hash_table, const ggml_tensor* p)
{
    const size_t h = reinterpret_cast<uintptr_t>(p) % GGML_GRAPH_HASHTABLE_SIZE;
    size_t i = h;
    while (hash_table[i] != NULL && hash_table[i] != p)
    {
        i = (i + 1) % GGML_GRAPH_HASHTABLE_SIZE;
        // Back at the start slot, every slot has been tried.
        if (i == h)
            return GGML_GRAPH_HASHTABLE_SIZE;
    }
    return i;
}

bool ggml_hash_insert(ggml_tensor** hash_table, ggml_tensor* p)
{
    const size_t i = ggml_hash_find(hash_table, p);
    GGML_ASSERT(i < GGML_GRAPH_HASHTABLE_SIZE);
    // A null p equals the empty slot found for it, so it counts as present and nothing is stored.
    if (hash_table[i] == p)
        return true;
    GGML_ASSERT(hash_table[i] == NULL);
    hash_table[i] = p;
    return false;
}

bool ggml_hash_contains(ggml_tensor* const* hash_table, const ggml_tensor* p)
{
    const size_t i = ggml_hash_find(hash_table, p);
    return i < GGML_GRAPH_HASHTABLE_SIZE && hash_table[i] == p;
}
