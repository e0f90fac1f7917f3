#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    The pointer hash set of the graphs: GGML_GRAPH_HASHTABLE_SIZE tensor pointers, empty slots
    null, no deletion. Pointer p goes to slot p mod the size; collisions probe the following
    slots one by one, wrapping to 0. A graph record embeds one (its visited set); the backward
    construction keeps a second one (the zero set of gradients without a contribution yet).
*/

#define GGML_GRAPH_HASHTABLE_SIZE 32771

/** The slot of p, or the first empty slot on its probe path, or GGML_GRAPH_HASHTABLE_SIZE when
    the set is full without p. */
size_t ggml_hash_find(struct ggml_tensor* const* hash_table, const struct ggml_tensor* p);
/** True when p was already present; else stores p and returns false. */
bool ggml_hash_insert(struct ggml_tensor** hash_table, struct ggml_tensor* p);
bool ggml_hash_contains(struct ggml_tensor* const* hash_table, const struct ggml_tensor* p);
