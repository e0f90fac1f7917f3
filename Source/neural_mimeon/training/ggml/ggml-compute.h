#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"

/*
    What every CPU kernel shares: the compute parameters of one call, the phases, the rules by
    which a node's work is divided among its tasks, and the forward dispatcher that picks the
    kernel of a node.

    The executor (ggml-graph.h) calls ggml_compute_forward for every node: once with
    GGML_TASK_INIT on task 0 for the operations with an initialisation phase, then with
    GGML_TASK_COMPUTE on each of the node's tasks at once, then once with GGML_TASK_FINALIZE for
    the operations with a finalisation phase. A kernel keeps no state between calls and allocates
    nothing: per-task scratch is a slice of the plan's work buffer.

    Kernels reach row (i1, i2, i3) of a tensor at data + i1 nb[1] + i2 nb[2] + i3 nb[3] and loop
    over its ne[0] elements only, so the padding at the end of f32 and f16 rows is never read as
    data nor written by an element loop; whole-tensor copies and clears cover ggml_nbytes.
    Counts and ranges are 32-bit: a node holds fewer than 2^31 elements.
*/

enum ggml_task_type : int32_t
{
    GGML_TASK_INIT = 0,
    GGML_TASK_COMPUTE,
    GGML_TASK_FINALIZE,
};

struct ggml_compute_params
{
    enum ggml_task_type type;
    int32_t ith; // this task, 0 .. nth - 1
    int32_t nth; // the node's task count
    size_t wsize;
    void* wdata; // shared by all tasks; null when wsize is 0
};

/** Computes one phase of node for one task; the node's operation and its operands' types choose
    the kernel. */
void ggml_compute_forward(const struct ggml_compute_params* params, struct ggml_tensor* tensor);

// The functions of the mapping operations, stored in op_params (slots 0-1).
typedef void (*ggml_unary_op_f32_t)(const int n, float* dst, const float* src);
typedef void (*ggml_binary_op_f32_t)(const int n, float* dst, const float* src0, const float* src1);
typedef void (*ggml_custom1_op_f32_t)(struct ggml_tensor* dst, const struct ggml_tensor* a);
typedef void (*ggml_custom2_op_f32_t)(struct ggml_tensor* dst, const struct ggml_tensor* a, const struct ggml_tensor* b);
typedef void (*ggml_custom3_op_f32_t)(struct ggml_tensor* dst, const struct ggml_tensor* a, const struct ggml_tensor* b,
                                      const struct ggml_tensor* c);
typedef void (*ggml_custom1_op_t)(struct ggml_tensor* dst, const struct ggml_tensor* a, int ith, int nth, void* userdata);
typedef void (*ggml_custom2_op_t)(struct ggml_tensor* dst, const struct ggml_tensor* a, const struct ggml_tensor* b, int ith, int nth,
                                  void* userdata);
typedef void (*ggml_custom3_op_t)(struct ggml_tensor* dst, const struct ggml_tensor* a, const struct ggml_tensor* b,
                                  const struct ggml_tensor* c, int ith, int nth, void* userdata);

/** The op_params of MAP_CUSTOM1 to MAP_CUSTOM3: the function (slots 0-1), the task count the
    planner gives (slot 2; -1 for every thread) and the caller's pointer (slots 4-5). */
struct ggml_map_custom_op_params
{
    void* fun;
    int32_t n_tasks;
    void* userdata;
};
static_assert(sizeof(ggml_map_custom_op_params) == 24);

// The kernels' shared steps.

/** Whether this call computes: INIT and FINALIZE calls of kernels without work there return at
    once (the phase with bit 1 cleared is 0 for both). */
inline bool ggml_is_compute_phase(const struct ggml_compute_params* params) { return (params->type & ~2) != 0; }

/** Items [first, last) of a block split of n items: (n + nth - 1) / nth per task. */
struct ggml_task_range
{
    int first;
    int last;
};

inline ggml_task_range ggml_block_range(int n, const struct ggml_compute_params* params)
{
    const int dr = (n + params->nth - 1) / params->nth;
    const int first = dr * params->ith;
    const int last = first + dr < n ? first + dr : n;
    return { first < last ? first : last, last };
}

/** The number of rows of a tensor: ne[1] ne[2] ne[3]. */
inline int ggml_nrows32(const struct ggml_tensor* t) { return static_cast<int>(t->ne[1] * t->ne[2] * t->ne[3]); }

/** Row r of a tensor with t's counts as indices (i1, i2, i3). */
struct ggml_row_index
{
    int64_t i1;
    int64_t i2;
    int64_t i3;
};

inline ggml_row_index ggml_row_of(int64_t r, const struct ggml_tensor* t)
{
    const int64_t i3 = r / (t->ne[2] * t->ne[1]);
    const int64_t i2 = (r - i3 * t->ne[2] * t->ne[1]) / t->ne[1];
    return { r - i3 * t->ne[2] * t->ne[1] - i2 * t->ne[1], i2, i3 };
}

/** The start of row (i1, i2, i3) through t's strides. */
inline char* ggml_row_ptr(const struct ggml_tensor* t, int64_t i1, int64_t i2, int64_t i3)
{
    return static_cast<char*>(t->data) + i1 * t->nb[1] + i2 * t->nb[2] + i3 * t->nb[3];
}

inline char* ggml_row_ptr(const struct ggml_tensor* t, ggml_row_index r) { return ggml_row_ptr(t, r.i1, r.i2, r.i3); }

/** Task ith's scratch of n floats: the slice (n + 16) ith floats into the work buffer. */
float* ggml_task_slice(const struct ggml_compute_params* params, int64_t n);
