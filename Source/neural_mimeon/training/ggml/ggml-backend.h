#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-graph.h"

/*
    Back ends and their buffers. Training contexts hold no tensor data: an allocator
    (ggml-alloc.h) places tensors in a back end's buffers, and the back end computes graphs over
    them. Both are plain records with tables of operations; a null slot of a buffer's table has
    the default its comment gives. Every operation takes its record first.

    The CPU back end computes on n_threads threads of the library's executor; the last four slots
    serve a back end that keeps device copies of host buffers and do nothing here.
*/

struct ggml_backend;
struct ggml_backend_buffer;

struct ggml_backend_buffer_i
{
    void (*free_buffer)(struct ggml_backend_buffer* buffer);                                  // null: nothing to release
    void* (*get_base)(struct ggml_backend_buffer* buffer);                                    // never null
    size_t (*get_alloc_size)(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor); // null: ggml_nbytes
    void (*init_tensor)(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor);      // null: nothing
    void (*free_tensor)(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor);      // null: nothing
};

struct ggml_backend_buffer
{
    struct ggml_backend_buffer_i iface;
    struct ggml_backend* backend; // the back end that made it, or null
    void* context;                // the back end's own pointer (the CPU's memory block)
    uint64_t size;                // usable bytes
};

struct ggml_backend_i
{
    const char* (*get_name)(struct ggml_backend* backend);
    void (*free)(struct ggml_backend* backend);
    struct ggml_backend_buffer* (*alloc_buffer)(struct ggml_backend* backend, size_t size);
    size_t (*get_alignment)(struct ggml_backend* backend);
    void (*set_tensor_async)(struct ggml_backend* backend, struct ggml_tensor* tensor, const void* data, size_t offset, size_t size);
    void (*get_tensor_async)(struct ggml_backend* backend, const struct ggml_tensor* tensor, void* data, size_t offset, size_t size);
    void (*synchronize)(struct ggml_backend* backend);
    void (*cpy_tensor_from)(struct ggml_backend* backend, struct ggml_tensor* src, struct ggml_tensor* dst);
    void (*cpy_tensor_to)(struct ggml_backend* backend, struct ggml_tensor* src, struct ggml_tensor* dst);
    void* (*graph_plan_create)(struct ggml_backend* backend, struct ggml_cgraph* cgraph);
    void (*graph_plan_free)(struct ggml_backend* backend, void* plan);
    void (*graph_plan_compute)(struct ggml_backend* backend, void* plan);
    void (*graph_compute)(struct ggml_backend* backend, struct ggml_cgraph* cgraph);
    bool (*supports_op)(struct ggml_backend* backend, const struct ggml_tensor* op);
    void (*set_tensor_device)(struct ggml_backend* backend, struct ggml_tensor* tensor);
    void (*get_tensor_device)(struct ggml_backend* backend, struct ggml_tensor* tensor);
    bool (*add_buffer)(struct ggml_backend* backend, const char* name, void* data, size_t size, size_t largest);
    void (*read_back_buffer)(struct ggml_backend* backend, const char* name);
};

struct ggml_backend
{
    struct ggml_backend_i iface;
    void* context;
};

/** Precondition "iface.get_base != NULL". */
struct ggml_backend_buffer* ggml_backend_buffer_init(struct ggml_backend* backend, struct ggml_backend_buffer_i iface, void* context,
                                                     size_t size);
/** free_buffer when present, then the record; null is ignored. */
void ggml_backend_buffer_free(struct ggml_backend_buffer* buffer);
void* ggml_backend_buffer_get_base(struct ggml_backend_buffer* buffer);
/** get_alloc_size, or ggml_nbytes without one. */
size_t ggml_backend_buffer_get_alloc_size(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor);
void ggml_backend_buffer_init_tensor(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor);
void ggml_backend_buffer_free_tensor(struct ggml_backend_buffer* buffer, struct ggml_tensor* tensor);

// The CPU back end.
#define GGML_BACKEND_CPU_ALIGNMENT 256

struct ggml_backend_cpu_context
{
    int32_t n_threads;
    void* work_data; // null at first
    uint64_t work_size;
};

/** A CPU back end computing on n_threads threads; released through its free slot. */
struct ggml_backend* ggml_backend_cpu_init(int n_threads);
/** A buffer record over [data, data + size) that releases nothing (the allocator's wrapper). */
struct ggml_backend_buffer* ggml_backend_cpu_buffer_from_ptr(void* data, size_t size);
