#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-compute.h"
#include "Source/neural_mimeon/training/ggml/ggml-hash.h"

/*
    Graphs, their planning and their execution on the CPU.

    A graph lists the tensors to compute (nodes, in execution order, each after everything it
    reads), the inputs they read (leaves: op NONE and no gradient) and the nodes' gradients. It is
    caller storage: start from an all-zero record (its visited set must be empty) and zero it
    again before building it anew.

    A plan says how many tasks run each node's compute phase and how large the work buffer shared
    by every node must be; the caller supplies that buffer. ggml_graph_compute starts
    n_threads - 1 worker threads, works as thread 0 itself and joins them before it returns: the
    last thread to finish a node runs the next node's INIT phase and every following single-task
    node, the others wait (yielding, then sleeping) until it hands them the next multi-task node.
    When a kernel's check fails in the throwing assertion mode, the failure is caught on whichever
    thread it happened, the remaining nodes are skipped, and it is thrown again on the calling
    thread once every worker has been joined.
*/

#define GGML_MAX_NODES 4095
#define GGML_DEFAULT_N_THREADS 4
// The bytes a plan adds per thread beyond the first, so tasks' slices of the work buffer sit a
// cache line apart.
#define GGML_CACHE_LINE_SIZE 64

/** Source visiting orders of the graph builders (other values act as left to right). */
enum ggml_cgraph_eval_order : int32_t
{
    GGML_CGRAPH_EVAL_ORDER_LEFT_TO_RIGHT = 0,
    GGML_CGRAPH_EVAL_ORDER_RIGHT_TO_LEFT = 1,
};

struct ggml_cgraph
{
    int32_t n_nodes;
    int32_t n_leafs;
    struct ggml_tensor* nodes[GGML_MAX_NODES];
    struct ggml_tensor* grads[GGML_MAX_NODES]; // each node's grad when it was added (may be null)
    struct ggml_tensor* leafs[GGML_MAX_NODES];
    struct ggml_tensor* visited_hash_table[GGML_GRAPH_HASHTABLE_SIZE];
    int32_t order;
    int32_t perf_runs; // incremented by every CPU computation
    int64_t perf_cycles;
    int64_t perf_time_us;
};

struct ggml_cplan
{
    size_t work_size;   // bytes of the shared work buffer
    uint8_t* work_data; // the caller's buffer; null when work_size is 0
    int32_t n_threads;
    int32_t n_tasks[GGML_MAX_NODES]; // the compute-phase tasks of each node
};

/** Adds tensor and everything it depends on to a graph after resetting its node and leaf counts
    (the visited set stays). Unnamed leaves are named "leaf_%d", unnamed nodes "node_%d", with
    their positions. */
void ggml_build_forward(struct ggml_cgraph* cgraph, struct ggml_tensor* tensor);
/** The same without the reset. */
void ggml_build_forward_expand(struct ggml_cgraph* cgraph, struct ggml_tensor* tensor);
/** gb, a copy of the built forward graph gf, receives the gradient nodes of gf's trainable
    parameters. */
void ggml_build_backward(struct ggml_context* ctx, struct ggml_cgraph* gf, struct ggml_cgraph* gb);

/** Appends to gf one SPECIAL_ADAM_STEP node per trainable parameter among its nodes: a view of
    the parameter that the step updates in place, reading the parameter's gradient and its first
    and second moments m and v (new f32 tensors of its shape; a parameter that is not f32 also
    gets an f32 master copy). The six parameters (op_params as floats: beta1, beta2, beta1h =
    learning rate / (1 - beta1^t), beta2h = 1 / (1 - beta2^t), eps, gradient_scale) start at
    0.9, 0.999, the values for t = 1 with learning rate 0.004, 1e-8 and 1; a caller rewrites them
    before each step. Every append checks the graph's node capacity. */
void ggml_build_special_adam_step(struct ggml_context* ctx, struct ggml_cgraph* gf);

/** The task counts and the work size for n_threads threads (0 or less: 4); work_data is null. */
struct ggml_cplan ggml_graph_plan(struct ggml_cgraph* cgraph, int n_threads);
/** Computes every node; returns 0. */
int ggml_graph_compute(struct ggml_cgraph* cgraph, struct ggml_cplan* cplan);

/** Whether the matrix product takes its BLAS strategy: both operands contiguous and ne0, ne1 and
    ne10 at least 32 (the planner gives such a node one task). */
bool ggml_compute_forward_mul_mat_use_blas(const struct ggml_tensor* src0, const struct ggml_tensor* src1, const struct ggml_tensor* dst);

/** What the executor calls for every phase of every node (ggml_compute_forward in
    ggml_graph_compute); another function observes the execution order. */
typedef void (*ggml_graph_node_fn)(const struct ggml_compute_params* params, struct ggml_tensor* tensor);
int ggml_graph_compute_with(struct ggml_cgraph* cgraph, struct ggml_cplan* cplan, ggml_graph_node_fn compute);
