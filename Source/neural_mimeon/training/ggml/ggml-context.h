#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    Contexts: memory pools holding tensor records and, unless no_alloc is set, their data.

    A process-wide table of GGML_MAX_CONTEXTS slots holds the context records in place; ggml_init
    hands out the record of the first free slot, or null when all are in use. The pool is a
    sequence of objects, each a 32-byte header followed by its payload (a tensor record of
    GGML_TENSOR_SIZE bytes, then its data when the context stores data), at offsets that stay
    multiples of 16. Objects are only appended; nothing is released before ggml_free. A context
    and its tensors belong to one thread at a time; only the table is shared (a spin lock around
    ggml_init and ggml_free).
*/

struct ggml_init_params
{
    size_t mem_size;  // bytes; 0 gives 16
    void* mem_buffer; // a caller's pool (16-byte aligned) or null for one of ggml_init's own
    bool no_alloc;    // tensors get no data storage
};

/** A secondary data pool; always empty here (only ggml_new_f32 saves and restores it). */
struct ggml_scratch
{
    size_t offs;
    size_t size;
    void* data;
};

struct ggml_object
{
    size_t offs; // of the payload from mem_buffer
    size_t size; // payload size rounded up to 16
    struct ggml_object* next;
    int32_t type; // always 0 (tensor)
};

#define GGML_OBJECT_SIZE 32
static_assert(sizeof(ggml_object) == GGML_OBJECT_SIZE);

struct ggml_context
{
    size_t mem_size;
    void* mem_buffer;
    bool mem_buffer_owned;
    bool no_alloc;
    bool no_alloc_save;
    int32_t n_objects;
    struct ggml_object* objects_begin;
    struct ggml_object* objects_end;
    struct ggml_scratch scratch;
    struct ggml_scratch scratch_save;
};

/** A context, or null when all slots are in use. */
struct ggml_context* ggml_init(struct ggml_init_params params);
/** Releases the slot and an owned pool; a pointer that is no slot's record is ignored. */
void ggml_free(struct ggml_context* ctx);

/** Appends an object with a payload of size bytes; null (with a message on standard output)
    when the pool is exhausted. */
struct ggml_object* ggml_new_object(struct ggml_context* ctx, size_t size);
