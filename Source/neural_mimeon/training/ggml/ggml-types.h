#pragma once

#include <cstddef>
#include <cstdint>

/*
    The tensor library's constants and element types. The library is written as plain records
    and tables of operations with the ggml_ prefix; every other header builds on this one.
*/

#define GGML_MAX_DIMS 4
#define GGML_MAX_SRC 6
#define GGML_MAX_NAME 64
#define GGML_MAX_OP_PARAMS 32 // bytes: 8 words of 32 bits
#define GGML_MAX_CONTEXTS 64
#define GGML_MEM_ALIGN 16

/** IEEE 754 binary16 bit pattern. */
typedef uint16_t ggml_fp16_t;

/** Element type codes; the gaps are unused codes. */
enum ggml_type : int32_t
{
    GGML_TYPE_F32 = 0,
    GGML_TYPE_F16 = 1,
    GGML_TYPE_Q4_0 = 2,
    GGML_TYPE_Q4_1 = 3,
    GGML_TYPE_Q5_0 = 6,
    GGML_TYPE_Q5_1 = 7,
    GGML_TYPE_Q8_0 = 8,
    GGML_TYPE_Q8_1 = 9,
    GGML_TYPE_I8 = 16,
    GGML_TYPE_I16 = 17,
    GGML_TYPE_I32 = 18,
    GGML_TYPE_COUNT = 19,
};

struct ggml_context;
struct ggml_tensor;
