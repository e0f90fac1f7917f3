/*
 * Answers, for an operation code, what it is called and which serial phases surround its compute
 * phase. The graph executor asks the two phase questions for each node it reaches and calls the
 * kernel for a phase only on a yes. All three queries assert a valid code first.
 */
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

namespace
{

// Indexed by the code itself, so the order must follow the enum: entry 48 is CONV_1D_SMALL_KERN. A
// missing string would still compile and leave a null pointer at the end.
const char* const GGML_OP_NAME[GGML_OP_COUNT] = {
    "NONE",
    "DUP",
    "ADD",
    "ADD_AND_TRIM",
    "ADD1",
    "ACC",
    "SUB",
    "MUL",
    "DIV",
    "SQR",
    "SQRT",
    "LOG",
    "SUM",
    "SUM_ROWS",
    "MEAN",
    "ARGMAX",
    "REPEAT",
    "REPEAT_BACK",
    "CONCAT",
    "SILU_BACK",
    "NORM",
    "RMS_NORM",
    "RMS_NORM_BACK",
    "GROUP_NORM",
    "MUL_MAT",
    "OUT_PROD",
    "SCALE",
    "SET",
    "CPY",
    "CONT",
    "RESHAPE",
    "VIEW",
    "PERMUTE",
    "TRANSPOSE",
    "GET_ROWS",
    "GET_ROWS_BACK",
    "DIAG",
    "DIAG_MASK_INF",
    "DIAG_MASK_ZERO",
    "SOFT_MAX",
    "SOFT_MAX_BACK",
    "ROPE",
    "ROPE_BACK",
    "ALIBI",
    "CLAMP",
    "CONV_1D",
    "CONV_1D_STAGE_0",
    "CONV_1D_STAGE_1",
    "CONV_1D_SMALL_KERN",
    "CONV_1D_SMALL_KERN_BACK_INPUT",
    "CONV_1D_SMALL_KERN_BACK_FILTER",
    "CONV_1D_SMALL_KERN_BACK_BIAS",
    "CONV_TRANSPOSE_1D",
    "CONV_2D",
    "CONV_2D_STAGE_0",
    "CONV_2D_STAGE_1",
    "CONV_TRANSPOSE_2D",
    "POOL_1D",
    "POOL_2D",
    "ADD_AND_TANH",
    "ADD_AND_TANH_BACK",
    "SPECIAL_ADAM_STEP",
    "UPSCALE",
    "FLASH_ATTN",
    "FLASH_FF",
    "FLASH_ATTN_BACK",
    "WIN_PART",
    "WIN_UNPART",
    "GET_REL_POS",
    "ADD_REL_POS",
    "UNARY",
    "MAP_UNARY",
    "MAP_BINARY",
    "MAP_CUSTOM1_F32",
    "MAP_CUSTOM2_F32",
    "MAP_CUSTOM3_F32",
    "MAP_CUSTOM1",
    "MAP_CUSTOM2",
    "MAP_CUSTOM3",
    "CROSS_ENTROPY_LOSS",
    "CROSS_ENTROPY_LOSS_BACK",
};

// The enum has a fixed int32_t base and can hold any such value, hence the check at both ends.
bool validOp(ggml_op op) { return op >= 0 && op < GGML_OP_COUNT; }

} // namespace

const char* ggml_op_name(ggml_op op)
{
    GGML_ASSERT(validOp(op));
    return GGML_OP_NAME[op];
}

bool ggml_op_has_init_phase(ggml_op op)
{
    GGML_ASSERT(validOp(op));
    // A kernel that relies on INIT must be listed here, or the executor goes straight to its
    // compute phase.
    switch (op)
    {
        case GGML_OP_ACC:
        case GGML_OP_MUL_MAT:
        case GGML_OP_OUT_PROD:
        case GGML_OP_SET:
        case GGML_OP_GET_ROWS_BACK:
        case GGML_OP_DIAG_MASK_INF:
        case GGML_OP_DIAG_MASK_ZERO:
        case GGML_OP_CONV_1D:
        case GGML_OP_CONV_1D_STAGE_0:
        case GGML_OP_CONV_1D_STAGE_1:
        case GGML_OP_CONV_TRANSPOSE_1D:
        case GGML_OP_CONV_2D:
        case GGML_OP_CONV_2D_STAGE_0:
        case GGML_OP_CONV_2D_STAGE_1:
        case GGML_OP_CONV_TRANSPOSE_2D:
        case GGML_OP_FLASH_ATTN_BACK:
        case GGML_OP_ADD_REL_POS:
        case GGML_OP_CROSS_ENTROPY_LOSS: return true;
        default: return false;
    }
}

bool ggml_op_has_finalize_phase(ggml_op op)
{
    GGML_ASSERT(validOp(op));
    // FINALIZE runs on one thread, after all tasks of the node are done.
    return op == GGML_OP_CROSS_ENTROPY_LOSS;
}
