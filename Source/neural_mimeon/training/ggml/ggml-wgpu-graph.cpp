/*
 * Turns a ggml graph into WebGPU commands in two walks over its nodes. The first walk checks each
 * computed node and fills its parameter record in host memory; the second binds buffers, picks
 * kernels and encodes passes. Both walks skip the same nodes and index records by node position,
 * so the pass of node i finds its shapes at record i. The bind-group entry array belongs to the
 * context and is rewritten for each node, so a node's bind group has to be created before the next
 * node is bound. Unsupported shapes, types and operations end in an assertion, while device
 * failures are recorded in the context and come back as false.
 */
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-impl.h"

#include <cstdio>

/*
    Running a graph on the GPU: one parameter record per node, one upload of all records, one or
    two compute passes per node with the kernel that fits its operation and storage, one
    submission, one wait.
*/

namespace
{

#define CHECK(x) GGML_ASSERT_IN(GGML_PATH_WGPU, x)
#define CHECK_TEXT(x, text) GGML_ASSERT_TEXT(GGML_PATH_WGPU, x, text)

// Rounds up, so a partly filled last workgroup is still dispatched: 256 elements at 256 per group
// give 1, 257 give 2, and 0 gives 0.
uint32_t ceilDiv(int64_t a, uint32_t b) { return uint32_t((a + b - 1) / b); }

// These operations compute nothing here: a node of this kind is a leaf or another view of existing
// bytes. Both walks of ggml_wgpu_graph_compute must use this same test, or a pass would run with a
// record that was not filled.
bool isSkipped(const ggml_tensor* node)
{
    return node->op == GGML_OP_NONE || node->op == GGML_OP_RESHAPE || node->op == GGML_OP_VIEW || node->op == GGML_OP_PERMUTE
           || node->op == GGML_OP_TRANSPOSE;
}

/** The element size of the record's strides: F16 counts halves, every other code 32-bit words. */
size_t elementSize(ggml_type type) { return type == GGML_TYPE_F16 ? 2 : 4; }

// The kernels exist in an F32 and a packed F16 form only, and the planner treats whatever is not
// F16 as F32, so another type has to stop here.
void checkNode(const ggml_tensor* dst)
{
    CHECK(dst);
    CHECK(dst->type == GGML_TYPE_F32 || dst->type == GGML_TYPE_F16);
}

// GGML_TYPE_COUNT is accepted as well; elementSize then counts its strides in 32-bit words, as for
// F32.
void checkSourceType(ggml_type srcit) { CHECK(srcit == GGML_TYPE_F32 || srcit == GGML_TYPE_F16 || srcit == GGML_TYPE_COUNT); }

// Converts byte strides to element strides, because the shaders index typed arrays: a row stride
// of 400 bytes becomes 100 for F32 and 200 for F16. An absent tensor gets ones throughout, which
// also lets it pass the unit-stride check in writeRecord.
void fillParam(ggml_wgpu_tensor_dimension_param& param, const ggml_tensor* t)
{
    for (int d = 0; d < 4; ++d)
    {
        param.ne[d] = t == nullptr ? 1 : int32_t(t->ne[d]);
        param.nb[d] = t == nullptr ? 1 : uint32_t(t->nb[d] / elementSize(t->type));
    }
}

// Fills host record i; nothing reaches the device until ggml_wgpu_graph_compute uploads the whole
// array. Slot numbers in the record equal binding numbers, so sources use their own index and the
// destination uses GGML_WGPU_DST_BINDING_INDEX.
void writeRecord(ggml_wgpu_context* ctx, int i, const ggml_tensor* dst)
{
    fillParam(ctx->tensor_dimension_operation_params_host[i].tensor_dimension_params[GGML_WGPU_DST_BINDING_INDEX], dst);
    // Kernels step along dimension 0 by adding the sample index directly, without multiplying by a
    // stride. A tensor whose first dimension is not densely packed, such as a transposed one,
    // would be read at the wrong places.
    CHECK(ctx->tensor_dimension_operation_params_host[i].tensor_dimension_params[GGML_WGPU_DST_BINDING_INDEX].nb[0] == 1);
    for (int src_idx = 0; src_idx < GGML_MAX_SRC; ++src_idx)
    {
        const ggml_tensor* src = dst->src[src_idx];
        if (src != nullptr)
        {
            const ggml_type srcit = src->type;
            checkSourceType(srcit);
        }
        fillParam(ctx->tensor_dimension_operation_params_host[i].tensor_dimension_params[src_idx], src);
        CHECK(ctx->tensor_dimension_operation_params_host[i].tensor_dimension_params[src_idx].nb[0] == 1);
    }
    // The eight integers land in two groups of four, which the shaders see as vectors:
    // op_params[2] is params[0].z, and op_params[5] is params[1].y.
    for (int k = 0; k < 8; ++k)
        ctx->tensor_dimension_operation_params_host[i].params[k / 4][k % 4] = dst->op_params[k];
}

// Checks the node and its first n_sources sources. Used by operations dispatched over one flat
// element count, and by both forms of the Adam step.
void checkContiguous(const ggml_tensor* dst, int n_sources)
{
    CHECK(ggml_is_contiguous(dst));
    // Each text carries its literal index so that a failed check names the source; the loop
    // expression would read the same for all of them. The table has five entries, so n_sources may
    // not exceed 5.
    static const char* const texts[] = { "ggml_is_contiguous(dst->src[0])", "ggml_is_contiguous(dst->src[1])",
                                         "ggml_is_contiguous(dst->src[2])", "ggml_is_contiguous(dst->src[3])",
                                         "ggml_is_contiguous(dst->src[4])" };
    for (int j = 0; j < n_sources; ++j)
        CHECK_TEXT(ggml_is_contiguous(dst->src[j]), texts[j]);
}

// Logs the node and operation before stopping, since the assertion alone would not tell which node
// was at fault. The noreturn attribute lets the switch in ggml_wgpu_plan_node end without a return
// value, so CHECK(false) must not come back.
[[noreturn]] void notImplemented(ggml_log_level level, int i, const ggml_tensor* dst)
{
    if (level == GGML_LOG_LEVEL_WARN)
        ggml_wgpu_log(level, "%s: node %3d, op = %8s not implemented\n", "ggml_wgpu_graph_compute", i, ggml_op_name(dst->op));
    else
        ggml_wgpu_log(level, "%s: error: node %3d, op = %8s not implemented\n", "ggml_wgpu_graph_compute", i, ggml_op_name(dst->op));
    CHECK(false);
}

// Wraps one kernel choice as a single-pass plan. The second pass entry stays zeroed and is not
// read, because encodeNode stops at n_passes.
ggml_wgpu_node_plan elementWise(bool f16, int kernelF32, int kernelF16, uint32_t x, uint32_t y, uint32_t z)
{
    return { 1, { { f16 ? kernelF16 : kernelF32, x, y, z } } };
}

/** The planar family: one invocation per element (two per F16 pair) of each row and plane. */
ggml_wgpu_node_plan planar(const ggml_tensor* dst, int kernelF32, int kernelF16)
{
    // The three workgroup dimensions are taken by row position, row and plane, which leaves none
    // for a fourth tensor dimension. A row of 300 needs 2 groups in F32 and 1 in F16, where an
    // invocation handles a pair.
    CHECK(dst->ne[3] == 1);
    const bool f16 = dst->type == GGML_TYPE_F16;
    return elementWise(f16, kernelF32, kernelF16, ceilDiv(dst->ne[0], f16 ? 512 : 256), uint32_t(dst->ne[1]), uint32_t(dst->ne[2]));
}

/** The linear family: over the padded element count. */
ggml_wgpu_node_plan linear(const ggml_tensor* dst, int kernelF32, int kernelF16, uint32_t perGroup)
{
    // perGroup counts F32 elements per workgroup and doubles for F16. With perGroup 1024, a padded
    // count of 3000 takes 3 groups in F32 and 2 in F16.
    const bool f16 = dst->type == GGML_TYPE_F16;
    return elementWise(f16, kernelF32, kernelF16, ceilDiv(ggml_nelements_padded(dst), f16 ? 2 * perGroup : perGroup), 1, 1);
}

// Picks the cheapest kernel whose assumptions about offsets and alignment hold for this node.
// Sources are the filter (0), the signal (1), an optional bias (2) and an optional injected signal
// (3).
ggml_wgpu_node_plan convolution(const ggml_tensor* dst)
{
    const int64_t output_len = dst->ne[0];
    const int32_t d0 = dst->op_params[2];
    const int64_t K = dst->src[0]->ne[2];
    // Signal samples the output really depends on: 3 taps at dilation 4 for 100 outputs reach over
    // 108 samples. A longer signal is legal for some kernels, which then skip its leading samples.
    const int64_t real_input_len = (K - 1) * d0 + output_len;
    const ggml_tensor* injected = dst->src[3];
    // The length above leaves out stride and padding, so it is right only for stride 1 and padding
    // 0.
    CHECK(1 == dst->op_params[0]);
    CHECK(0 == dst->op_params[1]);
    const uint32_t y = uint32_t(dst->ne[1]), z = uint32_t(dst->ne[2]);
    if (dst->type == GGML_TYPE_F16)
    {
        // The exact kernel loads whole 32-bit words of two halves, so each pair must start on an
        // even index. A leading offset could break that, and so would dilation 3, whose second tap
        // starts at sample m + 3, in the middle of a word.
        const bool exact = real_input_len == dst->src[1]->ne[0] && d0 % 2 == 0 && (injected == nullptr || injected->ne[0] == output_len);
        return { 1,
                 { { exact ? GGML_WGPU_KERNEL_conv_1d_small_kern_div_no_offs_pf16 : GGML_WGPU_KERNEL_conv_1d_small_kern_pf16,
                     ceilDiv(output_len, 512), y, z } } };
    }
    // With one tap the dilation has no effect and a kernel without a tap loop suffices; it aligns
    // longer signals by itself, so no length check is needed here.
    if (K == 1)
    {
        // That kernel has no tanh step, so a set activation flag would be dropped without notice.
        CHECK(0 == dst->op_params[3]);
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_simpl, ceilDiv(output_len, 256), y, z } } };
    }
    // Both remaining kernels read the signal and the injected signal from their first sample,
    // without an alignment offset, so the lengths have to match exactly.
    CHECK(real_input_len == dst->src[1]->ne[0]);
    if (injected != nullptr)
        CHECK(output_len == dst->src[3]->ne[0]);
    // An invocation of this kernel writes four samples and one of the next kernel a single sample,
    // hence 1024 against 256: an output of 3000 samples takes 3 workgroups here and 12 there.
    if (d0 >= 4)
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_no_offsets, ceilDiv(output_len, 1024), y, z } } };
    return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_no_offset_small_dil, ceilDiv(output_len, 256), y, z } } };
}

// The result has the filter's shape: output channels, input channels, taps. The normal dispatch
// gives each coefficient its own workgroup, which sums over time and batch; in F16 one workgroup
// covers two output channels, so 5 channels need 3 groups.
ggml_wgpu_node_plan filterGradient(const ggml_tensor* dst)
{
    CHECK(dst->ne[3] == 1);
    const uint32_t c_out = uint32_t(dst->ne[0]), c_in = uint32_t(dst->ne[1]), K = uint32_t(dst->ne[2]);
    if (dst->type == GGML_TYPE_F16)
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_pf16, K, (c_out + 1) / 2, c_in } } };
    if (K > 1)
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter, K, c_out, c_in } } };
    // With a single tap and more than 32 coefficients, 8 by 8 for instance, there are enough
    // workgroups for one pass. Smaller filters, such as 4 by 8, fall through to the two-stage
    // form, which also spreads the batch over workgroups.
    if (c_out * c_in > 32)
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_nk1, c_out, c_in, 1 } } };
    // Stage 1 stores one float per coefficient and batch item in the placeholder at binding 5: a 4
    // by 8 F32 filter with 16 items needs 128 * 16 = 2048 bytes.
    CHECK((ggml_nbytes(dst) * dst->src[0]->ne[2]) <= PLACEHOLDER_BUFFER_SIZE);
    return { 2,
             { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_stage1, K, c_out, uint32_t(dst->src[0]->ne[2]) * c_in },
               { GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_stage2, K, c_out, c_in } } };
}

// One value per channel, held along dimension 1. F16 sums time and batch in one pass; F32 first
// sums each batch item's row, then adds the items up.
ggml_wgpu_node_plan biasGradient(const ggml_tensor* dst)
{
    CHECK(dst->ne[0] == 1);
    CHECK(dst->ne[2] == 1);
    CHECK(dst->ne[3] == 1);
    const uint32_t channels = uint32_t(dst->ne[1]);
    if (dst->type == GGML_TYPE_F16)
        return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_bias_pf16, channels, 1, 1 } } };
    // Bounds the partial sums of stage 1, one per channel and batch item, against the placeholder
    // they are written to.
    CHECK((4 * dst->ne[1] * dst->src[0]->ne[2] * ggml_element_size(dst)) <= PLACEHOLDER_BUFFER_SIZE);
    return { 2,
             { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_bias_stage1, channels, uint32_t(dst->src[0]->ne[2]), 1 },
               { GGML_WGPU_KERNEL_conv_1d_small_kern_back_bias_stage2, channels, 1, 1 } } };
}

// F32 runs over the flat padded element count and has a separate kernel for the in-place case. F16
// is dispatched by row and plane, checks a fifth source, and uses one kernel whether or not the
// data is shared.
ggml_wgpu_node_plan adamStep(const ggml_tensor* dst, bool inplace)
{
    const bool f16 = dst->type == GGML_TYPE_F16;
    checkContiguous(dst, f16 ? 5 : 4);
    if (f16)
        return { 1, { { GGML_WGPU_KERNEL_special_adam_step_pf16, ceilDiv(dst->ne[0], 512), uint32_t(dst->ne[1]), uint32_t(dst->ne[2]) } } };
    return { 1,
             { { inplace ? GGML_WGPU_KERNEL_special_adam_step_inplace : GGML_WGPU_KERNEL_special_adam_step,
                 ceilDiv(ggml_nelements_padded(dst), 256), 1, 1 } } };
}

} // namespace

// Decides from the tensor alone and touches no device state. encodeNode calls it after bindNode,
// whose result is the inplace argument; a wrong value would select a kernel that reads source 0
// from a placeholder.
ggml_wgpu_node_plan ggml_wgpu_plan_node(const struct ggml_tensor* dst, int i, bool inplace)
{
    const bool f16 = dst->type == GGML_TYPE_F16;
    switch (dst->op)
    {
        case GGML_OP_ADD: return planar(dst, GGML_WGPU_KERNEL_add, GGML_WGPU_KERNEL_add_pf16);
        case GGML_OP_ADD_AND_TRIM: return planar(dst, GGML_WGPU_KERNEL_add_and_trim, GGML_WGPU_KERNEL_add_and_trim_pf16);
        case GGML_OP_ACC: return planar(dst, GGML_WGPU_KERNEL_acc, GGML_WGPU_KERNEL_acc_pf16);
        case GGML_OP_MUL: return planar(dst, GGML_WGPU_KERNEL_mul, GGML_WGPU_KERNEL_mul_pf16);
        case GGML_OP_REPEAT: return planar(dst, GGML_WGPU_KERNEL_repeat, GGML_WGPU_KERNEL_repeat_pf16);
        // The linear dispatch knows only a total count, no rows or planes, so gaps between rows
        // would shift every later element; hence the contiguity checks that the planar operations
        // above go without.
        case GGML_OP_SUB: checkContiguous(dst, 2); return linear(dst, GGML_WGPU_KERNEL_sub, GGML_WGPU_KERNEL_sub_pf16, 256);
        case GGML_OP_SQR: checkContiguous(dst, 1); return linear(dst, GGML_WGPU_KERNEL_sqr, GGML_WGPU_KERNEL_sqr_pf16, 256);
        // A single workgroup reduces the whole source, whatever its size; only the source has to
        // be contiguous.
        case GGML_OP_SUM:
            CHECK_TEXT(ggml_is_contiguous(dst->src[0]), "ggml_is_contiguous(dst->src[0])");
            return elementWise(f16, GGML_WGPU_KERNEL_sum, GGML_WGPU_KERNEL_sum_pf16, 1, 1, 1);
        case GGML_OP_SCALE:
            checkContiguous(dst, 1);
            // In place, binding 0 holds a placeholder instead of the source, so the kernel has to
            // take its input from the destination binding.
            return inplace ? linear(dst, GGML_WGPU_KERNEL_scale_inplace, GGML_WGPU_KERNEL_scale_inplace_pf16, 1024)
                           : linear(dst, GGML_WGPU_KERNEL_scale, GGML_WGPU_KERNEL_scale_pf16, 1024);
        case GGML_OP_ADD_AND_TANH_BACK:
            checkContiguous(dst, 2);
            CHECK(dst->ne[3] == 1);
            return linear(dst, GGML_WGPU_KERNEL_add_and_tanh_back, GGML_WGPU_KERNEL_add_and_tanh_back_pf16, 1024);
        case GGML_OP_SPECIAL_ADAM_STEP: return adamStep(dst, inplace);
        case GGML_OP_UNARY:
            if (ggml_get_unary_op(dst) != GGML_UNARY_OP_SILU)
                notImplemented(GGML_LOG_LEVEL_WARN, i, dst);
            return { 1, { { GGML_WGPU_KERNEL_silu, uint32_t(dst->ne[0] * dst->ne[1] * dst->ne[2] * dst->ne[3]), 1, 1 } } };
        case GGML_OP_CONV_1D_SMALL_KERN: return convolution(dst);
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT:
        {
            CHECK(dst->ne[3] == 1);
            // The divisors follow the samples per invocation: two in F16, one or four in F32. A
            // row of 2000 samples takes 4, 8 or 2 workgroups respectively.
            const uint32_t y = uint32_t(dst->ne[1]), z = uint32_t(dst->ne[2]);
            if (f16)
                return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_input_pf16, ceilDiv(dst->ne[0], 512), y, z } } };
            if (dst->op_params[2] < 4)
                return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_input, ceilDiv(dst->ne[0], 256), y, z } } };
            return { 1, { { GGML_WGPU_KERNEL_conv_1d_small_kern_back_input_large_dil, ceilDiv(dst->ne[0], 1024), y, z } } };
        }
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER: return filterGradient(dst);
        case GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS: return biasGradient(dst);
        default: notImplemented(GGML_LOG_LEVEL_ERROR, i, dst);
    }
}

namespace
{

// Ranges are half-open, so neighbours that only touch do not overlap: offset 0 with size 256 and
// offset 256 are disjoint.
bool overlaps(const WGPUBindGroupEntry& a, const WGPUBindGroupEntry& b)
{
    return a.buffer == b.buffer && a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

/** Bind-group entries 0-6 of one node; returns whether source 0 shares the node's data.

    Every binding is writable storage, and the device refuses two bindings of one pass whose
    ranges of one buffer overlap (a source read twice, a view of the node's own bytes): such a
    source is copied into its placeholder before the pass and read from there, which gives the
    kernel the bytes as they were before the node. */
bool bindNode(ggml_wgpu_context* ctx, WGPUCommandEncoder encoder, const ggml_tensor* dst)
{
    WGPUBindGroupEntry* entries = ctx->bind_group_entries;
    uint64_t offs = 0;
    WGPUBuffer id_dst = ggml_wgpu_get_buffer(ctx, dst, &offs);
    CHECK(id_dst);
    // The array still holds the previous node's values, so each entry is reset before it is
    // filled. The destination comes first because the sources are tested against it.
    entries[GGML_WGPU_DST_BINDING_INDEX] = WGPUBindGroupEntry{};
    entries[GGML_WGPU_DST_BINDING_INDEX].binding = GGML_WGPU_DST_BINDING_INDEX;
    entries[GGML_WGPU_DST_BINDING_INDEX].buffer = id_dst;
    entries[GGML_WGPU_DST_BINDING_INDEX].offset = offs;
    entries[GGML_WGPU_DST_BINDING_INDEX].size = ggml_nbytes(dst);
    int is_op_inplace_which_src = -1;
    for (int src_idx = 0; src_idx < GGML_MAX_SRC; ++src_idx)
    {
        WGPUBindGroupEntry& entry = entries[src_idx];
        entry = WGPUBindGroupEntry{};
        entry.binding = uint32_t(src_idx);
        // Start from the slot's own placeholder: the bind group needs an entry for each binding,
        // including those of absent or in-place sources.
        entry.buffer = ctx->placeholder_buffer[src_idx];
        entry.size = PLACEHOLDER_BUFFER_SIZE;
        const ggml_tensor* src = dst->src[src_idx];
        if (src == nullptr)
            continue;
        if (src->data == dst->data)
        {
            // The kernel reads and writes binding 6.
            CHECK(src_idx == 0 && is_op_inplace_which_src == -1 && (dst->op == GGML_OP_SCALE || dst->op == GGML_OP_SPECIAL_ADAM_STEP));
            // The placeholder stays bound at 0, which keeps the same range from being bound twice
            // in one pass.
            is_op_inplace_which_src = 0;
            continue;
        }
        const ggml_type srcit = src->type;
        checkSourceType(srcit);
        // A source outside every registered range would be computed as placeholder bytes and
        // the run would report success with wrong numbers: that is the caller's fault, stop.
        WGPUBuffer id_src = ggml_wgpu_get_buffer(ctx, src, &offs);
        CHECK(id_src);
        WGPUBindGroupEntry bound;
        bound.binding = uint32_t(src_idx);
        bound.buffer = id_src;
        bound.offset = offs;
        bound.size = ggml_nbytes(src);
        bool aliased = overlaps(bound, entries[GGML_WGPU_DST_BINDING_INDEX]);
        // Earlier sources are compared as they ended up bound. If sources 1 and 2 are the same
        // tensor, source 1 is bound directly and source 2 gets the copy.
        for (int j = 0; j < src_idx; ++j)
            aliased = aliased || overlaps(bound, entries[j]);
        if (!aliased)
        {
            entry = bound;
            continue;
        }
        // WebGPU copies whole 32-bit words, so an odd number of halves is rounded up: 3 halves are
        // 6 bytes and copy as 8.
        const uint64_t copied = (bound.size + 3) & ~uint64_t(3);
        CHECK(copied <= PLACEHOLDER_BUFFER_SIZE);
        // Encoded between the passes, so the copy sees the results of earlier nodes. It keeps the
        // byte layout from the source's first byte, so the strides in the node's record still
        // hold.
        ctx->port->CommandEncoderCopyBufferToBuffer(encoder, id_src, offs, ctx->placeholder_buffer[src_idx], 0, copied);
        entry.size = copied;
    }
    return is_op_inplace_which_src == 0;
}

// Runs inside ggml_wgpu_wait, so a failure is on record before ggml_wgpu_still_sound looks for it.
void onWorkDone(WGPUQueueWorkDoneStatus status, void* userdata1, void*)
{
    if (status != WGPUQueueWorkDoneStatus_Success)
        ggml_wgpu_record_failure(static_cast<ggml_wgpu_context*>(userdata1), "the WebGPU device did not finish the graph (status %u)",
                                 unsigned(status));
}

// The order matters: bindNode may encode copies, which are not allowed while a compute pass is
// open, and it fills the entries that the bind group is made from.
void encodeNode(ggml_wgpu_context* ctx, WGPUCommandEncoder encoder, int i, const ggml_tensor* dst)
{
    const ggml_wgpu_port& port = *ctx->port;
    const bool inplace = bindNode(ctx, encoder, dst);
    // Only the offset changes from node to node; it selects record i, so i has to be the same
    // index that writeRecord was given.
    ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX].offset = uint64_t(i) * GGML_WGPU_PARAM_RECORD_SIZE;
    char label[32];
    std::snprintf(label, sizeof label, "bind_group_%d", i);
    WGPUBindGroupDescriptor descriptor;
    descriptor.label = wgpu_text(label);
    descriptor.layout = ctx->bind_group_layout;
    descriptor.entryCount = GGML_WGPU_BINDINGS;
    descriptor.entries = ctx->bind_group_entries;
    WGPUBindGroup bind_group = port.DeviceCreateBindGroup(ctx->device, &descriptor);
    CHECK(bind_group);
    const ggml_wgpu_node_plan plan = ggml_wgpu_plan_node(dst, i, inplace);
    std::snprintf(label, sizeof label, "compute_pass_%d", i);
    // Both passes of a two-stage plan use the same bind group, which is how stage 2 finds in
    // binding 5 what stage 1 wrote.
    for (int pass = 0; pass < plan.n_passes; ++pass)
    {
        WGPUComputePassDescriptor passDescriptor;
        passDescriptor.label = wgpu_text(label);
        WGPUComputePassEncoder compute_pass_encoder = port.CommandEncoderBeginComputePass(encoder, &passDescriptor);
        CHECK(compute_pass_encoder);
        const ggml_wgpu_dispatch& d = plan.passes[pass];
        port.ComputePassEncoderSetPipeline(compute_pass_encoder, ctx->pipelines[d.kernel]);
        port.ComputePassEncoderSetBindGroup(compute_pass_encoder, 0, bind_group, 0, nullptr);
        port.ComputePassEncoderDispatchWorkgroups(compute_pass_encoder, d.x, d.y, d.z);
        port.ComputePassEncoderEnd(compute_pass_encoder);
        port.ComputePassEncoderRelease(compute_pass_encoder);
    }
    // This drops only our reference; the encoder keeps what its recorded commands need.
    port.BindGroupRelease(bind_group);
}

} // namespace

bool ggml_wgpu_graph_compute(struct ggml_wgpu_context* ctx, struct ggml_cgraph* graph)
{
    const ggml_wgpu_port& port = *ctx->port;
    uint32_t mark = 0;
    // A lost device ends the call before an encoder exists, so there is nothing to release on this
    // path.
    if (!ggml_wgpu_begin(ctx, &mark))
        return false;
    WGPUCommandEncoderDescriptor encoderDescriptor;
    encoderDescriptor.label = wgpu_text("ggml_command_encoder");
    WGPUCommandEncoder command_encoder = port.DeviceCreateCommandEncoder(ctx->device, &encoderDescriptor);
    CHECK(command_encoder);
    for (int i = 0; i < graph->n_nodes; ++i)
    {
        const ggml_tensor* dst = graph->nodes[i];
        CHECK(dst);
        if (isSkipped(dst))
            continue;
        checkNode(dst);
        writeRecord(ctx, i, dst);
    }
    // Queued before the submission, so all passes see their records. Slots of skipped nodes go up
    // with whatever the host array holds, and no pass reads them.
    port.QueueWriteBuffer(ctx->queue, ctx->tensor_dimension_operation_params, 0, ctx->tensor_dimension_operation_params_host,
                          size_t(graph->n_nodes) * GGML_WGPU_PARAM_RECORD_SIZE);
    for (int i = 0; i < graph->n_nodes; ++i)
    {
        const ggml_tensor* dst = graph->nodes[i];
        CHECK(dst);
        if (isSkipped(dst))
            continue;
        checkNode(dst);
        encodeNode(ctx, command_encoder, i, dst);
    }
    WGPUCommandBufferDescriptor commandDescriptor;
    commandDescriptor.label = wgpu_text("command_buffer");
    WGPUCommandBuffer command_buffer = port.CommandEncoderFinish(command_encoder, &commandDescriptor);
    CHECK(command_buffer);
    port.QueueSubmit(ctx->queue, 1, &command_buffer);
    port.CommandBufferRelease(command_buffer);
    port.CommandEncoderRelease(command_encoder);
    WGPUQueueWorkDoneCallbackInfo done;
    // The callback fires only from within a wait on this future, so it runs during the call below
    // and ctx is still valid.
    done.mode = WGPUCallbackMode_WaitAnyOnly;
    done.callback = onWorkDone;
    done.userdata1 = ctx;
    // The wait's own result can be ignored: a time-out is recorded as a failure and shows up in
    // the comparison with mark.
    ggml_wgpu_wait(ctx, port.QueueOnSubmittedWorkDone(ctx->queue, done), "running the graph");
    return ggml_wgpu_still_sound(ctx, mark);
}
