// The forward dispatcher: one table entry per operation code. An entry routes by its operands'
// types itself (ggml-cpu-kernels.h); an operation whose kernel is not in the library fails
// through the assertion hook, and so does every code outside the table: a node never computes
// nothing silently.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"

#include <array>

namespace
{

/** The operations that share their source's data (and NONE) compute nothing in any phase. */
void forward_nothing(const ggml_compute_params*, ggml_tensor*) {}

// Fills every slot with the failing entry first and then overwrites the supported ones. An
// operation code added to the enum without a line here therefore asserts when it is run, instead
// of calling through a null pointer.
constexpr std::array<ggml_forward_t, GGML_OP_COUNT> makeTable()
{
    std::array<ggml_forward_t, GGML_OP_COUNT> t{};
    // Must come before the assignments below, or it would wipe them out.
    for (ggml_forward_t& entry : t)
        entry = ggml_compute_forward_missing;

    // NONE needs an explicit entry, because the default would make a plain leaf node fail.
    t[GGML_OP_NONE] = forward_nothing;
    // DUP, CPY and CONT all lead to the same copying kernel.
    t[GGML_OP_DUP] = ggml_compute_forward_dup;
    t[GGML_OP_ADD] = ggml_compute_forward_add;
    t[GGML_OP_ADD_AND_TRIM] = ggml_compute_forward_add_and_trim;
    t[GGML_OP_ADD1] = ggml_compute_forward_add1;
    t[GGML_OP_ACC] = ggml_compute_forward_acc;
    t[GGML_OP_SUB] = ggml_compute_forward_sub;
    t[GGML_OP_MUL] = ggml_compute_forward_mul;
    t[GGML_OP_DIV] = ggml_compute_forward_div;
    t[GGML_OP_SQR] = ggml_compute_forward_sqr;
    t[GGML_OP_SQRT] = ggml_compute_forward_sqrt;
    t[GGML_OP_LOG] = ggml_compute_forward_log;
    t[GGML_OP_SUM] = ggml_compute_forward_sum;
    t[GGML_OP_SUM_ROWS] = ggml_compute_forward_sum_rows;
    t[GGML_OP_MEAN] = ggml_compute_forward_mean;
    t[GGML_OP_ARGMAX] = ggml_compute_forward_argmax;
    t[GGML_OP_REPEAT] = ggml_compute_forward_repeat;
    t[GGML_OP_REPEAT_BACK] = ggml_compute_forward_repeat_back;
    t[GGML_OP_CONCAT] = ggml_compute_forward_concat;
    t[GGML_OP_SCALE] = ggml_compute_forward_scale;
    t[GGML_OP_SET] = ggml_compute_forward_set;
    t[GGML_OP_CPY] = ggml_compute_forward_dup;
    t[GGML_OP_CONT] = ggml_compute_forward_dup;
    // Reshape, view, permute and transpose only describe existing data through other extents or
    // strides, so running them has to succeed without touching any element.
    t[GGML_OP_RESHAPE] = forward_nothing;
    t[GGML_OP_VIEW] = forward_nothing;
    t[GGML_OP_PERMUTE] = forward_nothing;
    t[GGML_OP_TRANSPOSE] = forward_nothing;
    // Goes to the routing function that separates quantised rows from float rows, not directly to
    // the float kernel.
    t[GGML_OP_GET_ROWS] = ggml_compute_forward_get_rows;
    // Matrix products, normalisations, softmax and row kernels.
    t[GGML_OP_MUL_MAT] = ggml_compute_forward_mul_mat;
    t[GGML_OP_OUT_PROD] = ggml_compute_forward_out_prod;
    t[GGML_OP_NORM] = ggml_compute_forward_norm;
    t[GGML_OP_RMS_NORM] = ggml_compute_forward_rms_norm;
    t[GGML_OP_RMS_NORM_BACK] = ggml_compute_forward_rms_norm_back;
    t[GGML_OP_GROUP_NORM] = ggml_compute_forward_group_norm;
    t[GGML_OP_SOFT_MAX] = ggml_compute_forward_soft_max;
    t[GGML_OP_SOFT_MAX_BACK] = ggml_compute_forward_soft_max_back;
    t[GGML_OP_SILU_BACK] = ggml_compute_forward_silu_back;
    t[GGML_OP_GET_ROWS_BACK] = ggml_compute_forward_get_rows_back;
    t[GGML_OP_DIAG] = ggml_compute_forward_diag;
    t[GGML_OP_DIAG_MASK_INF] = ggml_compute_forward_diag_mask_inf;
    t[GGML_OP_DIAG_MASK_ZERO] = ggml_compute_forward_diag_mask_zero;
    // Position, clamp, pooling and upscale kernels.
    t[GGML_OP_ROPE] = ggml_compute_forward_rope;
    t[GGML_OP_ROPE_BACK] = ggml_compute_forward_rope_back;
    t[GGML_OP_ALIBI] = ggml_compute_forward_alibi;
    t[GGML_OP_CLAMP] = ggml_compute_forward_clamp;
    t[GGML_OP_POOL_1D] = ggml_compute_forward_pool_1d;
    t[GGML_OP_UPSCALE] = ggml_compute_forward_upscale;
    // General convolutions.
    t[GGML_OP_CONV_1D] = ggml_compute_forward_conv_1d;
    // Five convolution codes, the 1D and 2D stages and CONV_2D itself, share this one kernel
    // entry; a change to it reaches all of them.
    t[GGML_OP_CONV_1D_STAGE_0] = ggml_compute_forward_conv_f16;
    t[GGML_OP_CONV_1D_STAGE_1] = ggml_compute_forward_conv_f16;
    t[GGML_OP_CONV_TRANSPOSE_1D] = ggml_compute_forward_conv_transpose_1d;
    t[GGML_OP_CONV_2D] = ggml_compute_forward_conv_f16;
    t[GGML_OP_CONV_2D_STAGE_0] = ggml_compute_forward_conv_f16;
    t[GGML_OP_CONV_2D_STAGE_1] = ggml_compute_forward_conv_f16;
    t[GGML_OP_CONV_TRANSPOSE_2D] = ggml_compute_forward_conv_transpose_2d;
    // Attention and window kernels.
    t[GGML_OP_FLASH_FF] = ggml_compute_forward_flash_ff;
    t[GGML_OP_WIN_PART] = ggml_compute_forward_win_part;
    t[GGML_OP_WIN_UNPART] = ggml_compute_forward_win_unpart;
    t[GGML_OP_GET_REL_POS] = ggml_compute_forward_get_rel_pos;
    t[GGML_OP_ADD_REL_POS] = ggml_compute_forward_add_rel_pos;
    t[GGML_OP_CONV_1D_SMALL_KERN] = ggml_compute_forward_conv_1d_small_kern;
    t[GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT] = ggml_compute_forward_conv_1d_small_kern_back_input;
    t[GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER] = ggml_compute_forward_conv_1d_small_kern_back_filter;
    t[GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS] = ggml_compute_forward_conv_1d_small_kern_back_bias;
    // Enters through the parameter checks, which then call the pooling kernel; pointing this slot
    // at the kernel would skip them.
    t[GGML_OP_POOL_2D] = ggml_compute_forward_pool_2d;
    t[GGML_OP_ADD_AND_TANH] = ggml_compute_forward_add_and_tanh;
    t[GGML_OP_ADD_AND_TANH_BACK] = ggml_compute_forward_add_and_tanh_back;
    t[GGML_OP_SPECIAL_ADAM_STEP] = ggml_compute_forward_special_adam_step;
    t[GGML_OP_FLASH_ATTN] = ggml_compute_forward_flash_attn;
    // The same function as for FLASH_ATTN, since it validates the masking flag for both and then
    // branches on the node's op.
    t[GGML_OP_FLASH_ATTN_BACK] = ggml_compute_forward_flash_attn;
    t[GGML_OP_UNARY] = ggml_compute_forward_unary;
    t[GGML_OP_MAP_UNARY] = ggml_compute_forward_map_unary;
    t[GGML_OP_MAP_BINARY] = ggml_compute_forward_map_binary;
    // The _F32 custom codes and the plain ones below are not interchangeable: the former keep a
    // bare function pointer in op_params, the latter a structure with userdata, and each entry
    // decodes only its own layout.
    t[GGML_OP_MAP_CUSTOM1_F32] = ggml_compute_forward_map_custom1_f32;
    t[GGML_OP_MAP_CUSTOM2_F32] = ggml_compute_forward_map_custom2_f32;
    t[GGML_OP_MAP_CUSTOM3_F32] = ggml_compute_forward_map_custom3_f32;
    t[GGML_OP_MAP_CUSTOM1] = ggml_compute_forward_map_custom1;
    t[GGML_OP_MAP_CUSTOM2] = ggml_compute_forward_map_custom2;
    t[GGML_OP_MAP_CUSTOM3] = ggml_compute_forward_map_custom3;
    t[GGML_OP_CROSS_ENTROPY_LOSS] = ggml_compute_forward_cross_entropy_loss;
    t[GGML_OP_CROSS_ENTROPY_LOSS_BACK] = ggml_compute_forward_cross_entropy_loss_back;
    return t;
}

// Being constexpr, the table is complete before any code runs and never changes, so threads can
// dispatch through it without locking or concern for initialisation order.
constexpr std::array<ggml_forward_t, GGML_OP_COUNT> forwardTable = makeTable();

} // namespace

// Called with one node and the caller's phase and task numbers, which are passed on unchanged;
// each entry decides for itself what to do in a given phase. The node must not be null, as its op
// is read straight away.
void ggml_compute_forward(const ggml_compute_params* params, ggml_tensor* tensor)
{
    GGML_ASSERT(params);
    // GGML_OP_COUNT is no operation, and neither is any code past it (a damaged record).
    if (tensor->op < 0 || tensor->op >= GGML_OP_COUNT)
        GGML_ASSERT(false);
    // The range check above is what keeps this index inside the table: valid codes run from 0 to
    // GGML_OP_COUNT - 1.
    forwardTable[tensor->op](params, tensor);
}

// Has the same signature as a real kernel, so it can sit in the table as the default entry. It
// fails in every phase, including those where a real kernel would return early.
void ggml_compute_forward_missing(const ggml_compute_params*, ggml_tensor*)
{
    // A string literal is never null, so the condition is always false; the text is there to
    // explain the failure.
    GGML_ASSERT(false && "operation without a CPU kernel");
    // Promises the compiler that control never gets here, so the assertion hook must not return;
    // if it did, the behaviour would be undefined.
    __builtin_unreachable();
}
