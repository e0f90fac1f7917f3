#pragma once

// The CPU kernels' entry points, one per operation, as the dispatcher's table calls them (internal
// to the library). Each takes the node and routes by its operands' types to the kernel of that
// combination (a combination without one fails "false"). One family of kernels per file:
//   ggml-cpu-copy.cpp    DUP, CPY, CONT
//   ggml-cpu-add.cpp     ADD, ADD1 (f32, f16 and quantised)
//   ggml-cpu-acc.cpp     ACC, SET
//   ggml-cpu-arith.cpp   SUB, MUL, DIV, SCALE, SQR, SQRT, LOG
//   ggml-cpu-reduce.cpp  SUM, SUM_ROWS, MEAN, ARGMAX
//   ggml-cpu-tile.cpp    REPEAT, REPEAT_BACK, CONCAT
//   ggml-cpu-unary.cpp   UNARY and its ten functions
//   ggml-cpu-loss.cpp    CROSS_ENTROPY_LOSS, CROSS_ENTROPY_LOSS_BACK
//   ggml-cpu-matmul.cpp  MUL_MAT, OUT_PROD
//   ggml-cpu-norm.cpp    NORM, RMS_NORM, RMS_NORM_BACK, GROUP_NORM
//   ggml-cpu-softmax.cpp SOFT_MAX, SOFT_MAX_BACK, SILU_BACK
//   ggml-cpu-rows.cpp    GET_ROWS of f32 and f16 rows, GET_ROWS_BACK, DIAG, DIAG_MASK_INF/ZERO
//   ggml-cpu-rope.cpp    ROPE, ROPE_BACK
//   ggml-cpu-pool.cpp    ALIBI, CLAMP, POOL_1D, POOL_2D (after the dispatcher's checks), UPSCALE
//   ggml-cpu-conv.cpp    CONV_1D, CONV_2D, their two stages, CONV_TRANSPOSE_1D, CONV_TRANSPOSE_2D
//   ggml-cpu-attn.cpp    FLASH_ATTN and FLASH_ATTN_BACK (after the dispatcher's flag check), FLASH_FF
//   ggml-cpu-window.cpp  WIN_PART, WIN_UNPART, GET_REL_POS, ADD_REL_POS
//   ggml-cpu-wavenet.cpp CONV_1D_SMALL_KERN and its three gradients, ADD_AND_TRIM,
//                        ADD_AND_TANH_BACK
//   ggml-cpu-adam.cpp    SPECIAL_ADAM_STEP
//   ggml-forward-inline.cpp  what the dispatcher computes itself: GET_ROWS of quantised rows, the
//                        parameter checks of POOL_2D and the attention operations, ADD_AND_TANH
//                        and the mapping operations
//
// Kernels name shapes and strides as their checks' texts do (ne00 .. nb03 of src0, ne10 .. nb13
// of src1, ne0 .. nb3 of dst); the macros below declare them.

#include "Source/neural_mimeon/training/ggml/ggml-compute.h"

#define GGML_TENSOR_LOCALS(ne_, nb_, t)                                                                                                    \
    [[maybe_unused]] const int64_t ne_##0 = (t)->ne[0];                                                                                    \
    [[maybe_unused]] const int64_t ne_##1 = (t)->ne[1];                                                                                    \
    [[maybe_unused]] const int64_t ne_##2 = (t)->ne[2];                                                                                    \
    [[maybe_unused]] const int64_t ne_##3 = (t)->ne[3];                                                                                    \
    [[maybe_unused]] const size_t nb_##0 = (t)->nb[0];                                                                                     \
    [[maybe_unused]] const size_t nb_##1 = (t)->nb[1];                                                                                     \
    [[maybe_unused]] const size_t nb_##2 = (t)->nb[2];                                                                                     \
    [[maybe_unused]] const size_t nb_##3 = (t)->nb[3];

/** ne00 .. nb03 of src0 and ne0 .. nb3 of dst. */
#define GGML_UNARY_OP_LOCALS                                                                                                               \
    GGML_TENSOR_LOCALS(ne0, nb0, src0)                                                                                                     \
    GGML_TENSOR_LOCALS(ne, nb, dst)

/** The unary locals and ne10 .. nb13 of src1. */
#define GGML_BINARY_OP_LOCALS                                                                                                              \
    GGML_UNARY_OP_LOCALS                                                                                                                   \
    GGML_TENSOR_LOCALS(ne1, nb1, src1)

typedef void (*ggml_forward_t)(const struct ggml_compute_params* params, struct ggml_tensor* tensor);

void ggml_compute_forward_dup(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_add(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_add1(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_acc(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_set(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_sub(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_mul(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_div(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_scale(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_sqr(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_sqrt(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_log(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_sum(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_sum_rows(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_mean(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_argmax(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_repeat(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_repeat_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_concat(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_unary(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_cross_entropy_loss(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_cross_entropy_loss_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_1d_small_kern(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_1d_small_kern_back_input(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_1d_small_kern_back_filter(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_1d_small_kern_back_bias(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_add_and_trim(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_add_and_tanh_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_special_adam_step(const ggml_compute_params* params, ggml_tensor* tensor);

void ggml_compute_forward_mul_mat(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_out_prod(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_norm(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_rms_norm(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_rms_norm_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_group_norm(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_soft_max(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_soft_max_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_silu_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_get_rows_float(const ggml_compute_params* params, ggml_tensor* tensor); // f32 and f16 rows
void ggml_compute_forward_get_rows_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_diag(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_diag_mask_inf(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_diag_mask_zero(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_rope(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_rope_back(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_alibi(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_clamp(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_pool_1d(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_pool_2d_kernel(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_upscale(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_1d(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_transpose_1d(const ggml_compute_params* params, ggml_tensor* tensor);
/** CONV_1D_STAGE_0/1, CONV_2D and CONV_2D_STAGE_0/1: f16 filters only. */
void ggml_compute_forward_conv_f16(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_conv_transpose_2d(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_flash_attn_kernel(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_flash_attn_back_kernel(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_flash_ff(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_win_part(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_win_unpart(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_get_rel_pos(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_add_rel_pos(const ggml_compute_params* params, ggml_tensor* tensor);

void ggml_compute_forward_get_rows(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_pool_2d(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_flash_attn(const ggml_compute_params* params, ggml_tensor* tensor); // and FLASH_ATTN_BACK
void ggml_compute_forward_add_and_tanh(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_unary(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_binary(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom1_f32(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom2_f32(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom3_f32(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom1(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom2(const ggml_compute_params* params, ggml_tensor* tensor);
void ggml_compute_forward_map_custom3(const ggml_compute_params* params, ggml_tensor* tensor);

/** The failure of an operation whose CPU kernel is not in the library. */
[[noreturn]] void ggml_compute_forward_missing(const ggml_compute_params* params, ggml_tensor* tensor);
