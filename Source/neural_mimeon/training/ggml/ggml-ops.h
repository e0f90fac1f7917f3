#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-types.h"

/*
    The operation table. A builder records an operation in its result tensor (op, operands in
    src[], parameters in op_params); graphs collect the records and a back end executes them.
    Codes are fixed: ADD_AND_TRIM, the CONV_1D_SMALL_KERN family, ADD_AND_TANH(_BACK) and
    SPECIAL_ADAM_STEP are the WaveNet training's operations, the others general-purpose ones.
    GGML_OP_COUNT is never a valid op.
*/

enum ggml_op : int32_t
{
    GGML_OP_NONE = 0,
    GGML_OP_DUP,
    GGML_OP_ADD,
    GGML_OP_ADD_AND_TRIM,
    GGML_OP_ADD1,
    GGML_OP_ACC,
    GGML_OP_SUB,
    GGML_OP_MUL,
    GGML_OP_DIV,
    GGML_OP_SQR,
    GGML_OP_SQRT,
    GGML_OP_LOG,
    GGML_OP_SUM,
    GGML_OP_SUM_ROWS,
    GGML_OP_MEAN,
    GGML_OP_ARGMAX,
    GGML_OP_REPEAT,
    GGML_OP_REPEAT_BACK,
    GGML_OP_CONCAT,
    GGML_OP_SILU_BACK,
    GGML_OP_NORM,
    GGML_OP_RMS_NORM,
    GGML_OP_RMS_NORM_BACK,
    GGML_OP_GROUP_NORM,
    GGML_OP_MUL_MAT,
    GGML_OP_OUT_PROD,
    GGML_OP_SCALE,
    GGML_OP_SET,
    GGML_OP_CPY,
    GGML_OP_CONT,
    GGML_OP_RESHAPE,
    GGML_OP_VIEW,
    GGML_OP_PERMUTE,
    GGML_OP_TRANSPOSE,
    GGML_OP_GET_ROWS,
    GGML_OP_GET_ROWS_BACK,
    GGML_OP_DIAG,
    GGML_OP_DIAG_MASK_INF,
    GGML_OP_DIAG_MASK_ZERO,
    GGML_OP_SOFT_MAX,
    GGML_OP_SOFT_MAX_BACK,
    GGML_OP_ROPE,
    GGML_OP_ROPE_BACK,
    GGML_OP_ALIBI,
    GGML_OP_CLAMP,
    GGML_OP_CONV_1D,
    GGML_OP_CONV_1D_STAGE_0,
    GGML_OP_CONV_1D_STAGE_1,
    GGML_OP_CONV_1D_SMALL_KERN,
    GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT,
    GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER,
    GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS,
    GGML_OP_CONV_TRANSPOSE_1D,
    GGML_OP_CONV_2D,
    GGML_OP_CONV_2D_STAGE_0,
    GGML_OP_CONV_2D_STAGE_1,
    GGML_OP_CONV_TRANSPOSE_2D,
    GGML_OP_POOL_1D,
    GGML_OP_POOL_2D,
    GGML_OP_ADD_AND_TANH,
    GGML_OP_ADD_AND_TANH_BACK,
    GGML_OP_SPECIAL_ADAM_STEP,
    GGML_OP_UPSCALE,
    GGML_OP_FLASH_ATTN,
    GGML_OP_FLASH_FF,
    GGML_OP_FLASH_ATTN_BACK,
    GGML_OP_WIN_PART,
    GGML_OP_WIN_UNPART,
    GGML_OP_GET_REL_POS,
    GGML_OP_ADD_REL_POS,
    GGML_OP_UNARY,
    GGML_OP_MAP_UNARY,
    GGML_OP_MAP_BINARY,
    GGML_OP_MAP_CUSTOM1_F32,
    GGML_OP_MAP_CUSTOM2_F32,
    GGML_OP_MAP_CUSTOM3_F32,
    GGML_OP_MAP_CUSTOM1,
    GGML_OP_MAP_CUSTOM2,
    GGML_OP_MAP_CUSTOM3,
    GGML_OP_CROSS_ENTROPY_LOSS,
    GGML_OP_CROSS_ENTROPY_LOSS_BACK,
    GGML_OP_COUNT,
};

static_assert(GGML_OP_CONV_1D_SMALL_KERN == 48 && GGML_OP_ADD_AND_TANH == 59 && GGML_OP_UNARY == 70 && GGML_OP_COUNT == 81);

/** The unary operation of a UNARY node, in its op_params[0]. */
enum ggml_unary_op : int32_t
{
    GGML_UNARY_OP_ABS = 0,
    GGML_UNARY_OP_SGN,
    GGML_UNARY_OP_NEG,
    GGML_UNARY_OP_STEP,
    GGML_UNARY_OP_TANH,
    GGML_UNARY_OP_ELU,
    GGML_UNARY_OP_RELU,
    GGML_UNARY_OP_GELU,
    GGML_UNARY_OP_GELU_QUICK,
    GGML_UNARY_OP_SILU,
};

/** The operation's name ("NONE" ... "CROSS_ENTROPY_LOSS_BACK"); precondition: a valid op. */
const char* ggml_op_name(enum ggml_op op);

/** Whether the CPU executor runs an INIT phase before the compute phase of op, and a FINALIZE
    phase after it. */
bool ggml_op_has_init_phase(enum ggml_op op);
bool ggml_op_has_finalize_phase(enum ggml_op op);
