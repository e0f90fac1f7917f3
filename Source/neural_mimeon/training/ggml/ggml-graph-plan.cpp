// The planner: per node the number of tasks of its compute phase and the work buffer it needs;
// the plan's buffer is the largest need plus one cache line per thread beyond the first.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <algorithm>
#include <cstring>

namespace
{

// What one node asks of the plan: the number of threads that share its compute phase, and the
// bytes it needs from the shared buffer for all its tasks together, before the cache-line padding.
struct NodePlan
{
    int n_tasks;
    size_t work;
};

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 5 gives 8, and 8 stays
// 8.
size_t pad4(int64_t n) { return static_cast<size_t>((n + 3) & ~int64_t(3)); }

size_t elements(const ggml_tensor* t) { return static_cast<size_t>(ggml_nelements(t)); }

NodePlan planMulMat(const ggml_tensor* node, int n_threads)
{
    const ggml_tensor* src0 = node->src[0];
    const ggml_tensor* src1 = node->src[1];
    // A BLAS product is one task. An operand src0 that is not f32 gets room for one ne0 x ne1
    // plane at four bytes per value: 64 x 64 values take 16384 bytes.
    if (ggml_compute_forward_mul_mat_use_blas(src0, src1, node))
        return { 1, src0->type != GGML_TYPE_F32 ? 4 * static_cast<size_t>(src0->ne[0] * src0->ne[1]) : 0 };
    const ggml_type vec_dot_type = ggml_get_type_traits(src0->type).vec_dot_type;
    if (src1->type == vec_dot_type)
        return { n_threads, 0 };
    // The whole of src1 in the type the dot product of src0 expects, counted in blocks. With
    // 34-byte blocks of 32 values, 64 values take 34 * 64 / 32 = 68 bytes.
    return { n_threads, ggml_type_size(vec_dot_type) * elements(src1) / static_cast<size_t>(ggml_blck_size(vec_dot_type)) };
}

// Only the four functions named here are split over the threads; the others run as a single task.
// None needs work memory.
NodePlan planUnary(const ggml_tensor* node, int n_threads)
{
    switch (ggml_get_unary_op(node))
    {
        case GGML_UNARY_OP_TANH:
        case GGML_UNARY_OP_GELU:
        case GGML_UNARY_OP_GELU_QUICK:
        case GGML_UNARY_OP_SILU: return { n_threads, 0 };
        default: return { 1, 0 };
    }
}

NodePlan planCustom(const ggml_tensor* node, int n_threads)
{
    int32_t n_tasks;
    std::memcpy(&n_tasks, &node->op_params[2], sizeof(n_tasks));
    // The stored count is a ceiling and -1 means no ceiling: with 8 threads, a request for 3 gives
    // 3, while 12 or -1 gives 8.
    return { n_tasks != -1 && n_tasks < n_threads ? n_tasks : n_threads, 0 };
}

/** The convolutions' im2col buffers, by operand types: two bytes per value for an f16 kernel
    (src0) with an f32 signal, four for both f32; other types have no kernel. */
size_t byTypes(const ggml_tensor* node, size_t values)
{
    const ggml_type t0 = node->src[0]->type;
    const ggml_type t1 = node->src[1]->type;
    if (t0 == GGML_TYPE_F16 && t1 == GGML_TYPE_F32)
        return 2 * values;
    GGML_ASSERT_TEXT(GGML_PATH_CORE, t0 == GGML_TYPE_F32 && t1 == GGML_TYPE_F32, "false");
    return 4 * values;
}

NodePlan planConv1d(const ggml_tensor* node, int n_threads)
{
    const ggml_tensor* src0 = node->src[0];
    const ggml_tensor* src1 = node->src[1];
    // The products below leave these dimensions out, so they must be 1 for the sizes to hold.
    GGML_ASSERT(node->src[0]->ne[3] == 1);
    GGML_ASSERT(node->src[1]->ne[2] == 1);
    GGML_ASSERT(node->src[1]->ne[3] == 1);
    // One kernel window (ne0 * ne1) for each output value: a 3 x 2 kernel and a 10 x 4 result make
    // 240 values, 480 bytes with an f16 kernel.
    if (node->op == GGML_OP_CONV_1D)
        return { n_threads, byTypes(node, static_cast<size_t>(src0->ne[0] * src0->ne[1] * node->ne[0] * node->ne[1])) };
    // The transposed form needs room for both operands instead: a 3 x 2 x 4 kernel and a 10 x 2
    // signal make 24 + 20 = 44 values.
    return { n_threads, byTypes(node, static_cast<size_t>(src0->ne[0] * src0->ne[1] * src0->ne[2] + src1->ne[0] * src1->ne[1])) };
}

NodePlan planConv2d(const ggml_tensor* node, int n_threads)
{
    const ggml_tensor* src0 = node->src[0];
    const ggml_tensor* src1 = node->src[1];
    // The two type cases count different values.
    if (src0->type == GGML_TYPE_F16)
        return { n_threads,
                 byTypes(node, static_cast<size_t>(src0->ne[0] * src0->ne[1] * src0->ne[2] * node->ne[0] * node->ne[1] * node->ne[3])) };
    return { n_threads, byTypes(node, static_cast<size_t>(src1->ne[0] * src1->ne[1] * src1->ne[2])) };
}

NodePlan planNode(const ggml_tensor* node, int n_threads)
{
    const ggml_tensor* src0 = node->src[0];
    const ggml_tensor* src1 = node->src[1];
    // Sizes multiplied by nt give each thread a slice of its own; those without it describe one
    // area for the whole node.
    const size_t nt = static_cast<size_t>(n_threads);
    switch (node->op)
    {
        case GGML_OP_DUP:
        case GGML_OP_CPY:
            // An f16 source widens each row in its task's slice before a block conversion; the
            // slices follow the source rows, which can be longer than the node's.
            return { n_threads, ggml_is_quantized(node->type) ? 4 * static_cast<size_t>(std::max(node->ne[0], src0->ne[0])) * nt : 0 };
        case GGML_OP_ADD:
        case GGML_OP_ADD_AND_TRIM:
        case GGML_OP_ADD1:
        // One f32 row of src0 per thread when it is quantised: rows of 64 values on 4 threads take
        // 4 * 64 * 4 = 1024 bytes.
        case GGML_OP_OUT_PROD: return { n_threads, ggml_is_quantized(src0->type) ? 4 * static_cast<size_t>(src0->ne[0]) * nt : 0 };
        // Here the row length is that of src1, the operand being accumulated, not that of src0.
        case GGML_OP_ACC: return { n_threads, ggml_is_quantized(src0->type) ? 4 * static_cast<size_t>(src1->ne[0]) * nt : 0 };
        case GGML_OP_CONCAT:
        case GGML_OP_MUL_MAT: return planMulMat(node, n_threads);
        case GGML_OP_UNARY: return planUnary(node, n_threads);
        case GGML_OP_MUL:
        case GGML_OP_SILU_BACK:
        case GGML_OP_NORM:
        case GGML_OP_RMS_NORM:
        case GGML_OP_RMS_NORM_BACK:
        case GGML_OP_GROUP_NORM:
        case GGML_OP_DIAG_MASK_INF:
        case GGML_OP_DIAG_MASK_ZERO:
        case GGML_OP_SOFT_MAX:
        case GGML_OP_SOFT_MAX_BACK:
        case GGML_OP_ROPE:
        case GGML_OP_ROPE_BACK:
        case GGML_OP_CONV_1D_STAGE_0:
        case GGML_OP_CONV_1D_STAGE_1:
        case GGML_OP_CONV_1D_SMALL_KERN:
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT:
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER:
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS:
        case GGML_OP_CONV_2D_STAGE_0:
        case GGML_OP_CONV_2D_STAGE_1:
        case GGML_OP_ADD_AND_TANH:
        case GGML_OP_ADD_AND_TANH_BACK:
        case GGML_OP_UPSCALE:
        case GGML_OP_ADD_REL_POS:
        case GGML_OP_CROSS_ENTROPY_LOSS_BACK: return { n_threads, 0 };
        case GGML_OP_CONV_1D:
        case GGML_OP_CONV_TRANSPOSE_1D: return planConv1d(node, n_threads);
        case GGML_OP_CONV_2D: return planConv2d(node, n_threads);
        case GGML_OP_CONV_TRANSPOSE_2D:
            return { n_threads, 2
                                    * static_cast<size_t>(src0->ne[0] * src0->ne[1] * src0->ne[2] * src0->ne[3]
                                                          + src1->ne[0] * src1->ne[1] * src1->ne[2]) };
        // Eight bytes per value of the padded length, per thread: ne1 = 10 is padded to 12, so 4
        // threads need 8 * 12 * 4 = 384 bytes.
        case GGML_OP_FLASH_ATTN:
            return { n_threads, src1->type == GGML_TYPE_F32 || src1->type == GGML_TYPE_F16 ? 8 * pad4(src1->ne[1]) * nt : 0 };
        case GGML_OP_FLASH_FF:
            return { n_threads,
                     src1->type == GGML_TYPE_F32 || src1->type == GGML_TYPE_F16 ? 8 * static_cast<size_t>(src1->ne[1]) * nt : 0 };
        case GGML_OP_FLASH_ATTN_BACK:
        {
            if (src1->type != GGML_TYPE_F32 && src1->type != GGML_TYPE_F16)
                return { n_threads, 0 };
            const size_t d = std::max(static_cast<size_t>(src0->ne[0]), pad4(src1->ne[1]));
            // The second bound is the larger one only for d below 16: with d = 8 and 4 threads it
            // asks for 768 bytes against 512.
            return { n_threads, std::max(16 * d * nt, 8 * (d + 16) * nt) };
        }
        case GGML_OP_MAP_CUSTOM1:
        case GGML_OP_MAP_CUSTOM2:
        case GGML_OP_MAP_CUSTOM3: return planCustom(node, n_threads);
        // Each thread's slice holds one value more than a row of src0.
        case GGML_OP_CROSS_ENTROPY_LOSS: return { n_threads, ggml_type_size(node->type) * static_cast<size_t>(src0->ne[0] + 1) * nt };
        case GGML_OP_COUNT: GGML_ASSERT(false);
        // Operations not listed above run as one task without work memory, on the thread that
        // finished the node before them.
        default:
            // Codes past the table are no operation either.
            if (node->op < 0 || node->op > GGML_OP_COUNT)
                GGML_ASSERT(false);
            return { 1, 0 };
    }
}

} // namespace

// The operand types play no part, so a quantised src0 can qualify too; planMulMat then reserves
// its f32 plane.
bool ggml_compute_forward_mul_mat_use_blas(const ggml_tensor* src0, const ggml_tensor* src1, const ggml_tensor* dst)
{
    return ggml_is_contiguous(src0) && ggml_is_contiguous(src1) && dst->ne[0] >= 32 && dst->ne[1] >= 32 && src1->ne[0] >= 32;
}

ggml_cplan ggml_graph_plan(ggml_cgraph* cgraph, int n_threads)
{
    // This must come before planNode, which converts the count to size_t, where a negative value
    // would become huge.
    if (n_threads <= 0)
        n_threads = GGML_DEFAULT_N_THREADS;
    ggml_cplan cplan{};
    size_t work_size = 0;
    for (int i = 0; i < cgraph->n_nodes; ++i)
    {
        const NodePlan plan = planNode(cgraph->nodes[i], n_threads);
        // Counts are stored by node position, so a graph that gains or reorders nodes needs a new
        // plan.
        cplan.n_tasks[i] = plan.n_tasks;
        // The maximum suffices, not the sum, because nodes run one after another and reuse the
        // same buffer.
        work_size = std::max(work_size, plan.work);
    }
    // A need of 1600 bytes on 4 threads becomes 1600 + 3 * 64 = 1792. A need of zero stays zero,
    // so the caller then has no buffer to supply.
    if (work_size > 0)
        work_size += GGML_CACHE_LINE_SIZE * static_cast<size_t>(n_threads - 1);
    cplan.work_size = work_size;
    // The caller must set this before computing whenever work_size is positive; the executor
    // asserts it.
    cplan.work_data = NULL;
    cplan.n_threads = n_threads;
    return cplan;
}
