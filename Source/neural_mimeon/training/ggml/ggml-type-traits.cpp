/*
 * Keeps one constant table row per element type code and answers layout, name and conversion
 * queries from it. The typed row routines take differing pointer types, so small wrappers cast the
 * void rows and give them the uniform signatures the table stores. The size, block, quantised and
 * name queries all pass through ggml_get_type_traits, so its range check covers them too.
 */
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-quants.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

namespace
{

// The table's uniform signatures over the typed routines.
void f16ToFloat(const void* x, float* y, int n) { ggml_f16_to_f32_row(static_cast<const ggml_fp16_t*>(x), y, n); }
void f16FromFloat(const float* x, void* y, int n) { ggml_f32_to_f16_row(x, static_cast<ggml_fp16_t*>(y), n); }
void dotF32(int n, float* s, const void* x, const void* y)
{
    ggml_row_dot_f32(n, s, static_cast<const float*>(x), static_cast<const float*>(y));
}
void dotF16(int n, float* s, const void* x, const void* y)
{
    ggml_row_dot_f16(n, s, static_cast<const ggml_fp16_t*>(x), static_cast<const ggml_fp16_t*>(y));
}

// The routine is a template argument, not a run-time one, so each instance is a plain function
// whose address fits ggml_to_float_t.
template <class Block, void (*dequantise)(const Block*, float*, int)>
void toFloat(const void* x, float* y, int n)
{
    dequantise(static_cast<const Block*>(x), y, n);
}

template <class Block, void (*quantise)(const float*, Block*, int)>
void fromFloat(const float* x, void* y, int n)
{
    quantise(x, static_cast<Block*>(y), n);
}

// Builds the row of a block format. The same quantiser fills from_float and from_float_reference,
// and dotType names the format the y row must have before dot is called.
template <class Block, void (*quantise)(const float*, Block*, int), void (*dequantise)(const Block*, float*, int)>
constexpr ggml_type_traits_t quantised(const char* name, ggml_vec_dot_t dot, ggml_type dotType)
{
    // Every format built here gets QK4_0 as its block length, the Q5 and Q8_0 rows included; a
    // format with another length needs a row written out, as Q8_1 has.
    return { name, QK4_0,  sizeof(Block), true, toFloat<Block, dequantise>, fromFloat<Block, quantise>, fromFloat<Block, quantise>,
             dot,  dotType };
}

// Null name and routines, and a block size of 0, so dividing by the block size of such a code is
// invalid.
constexpr ggml_type_traits_t unused{};

// The position in the list is the type code, so order matters: two unused rows fill codes 4 and 5,
// six fill 10 to 15, and I8 lands on 16. Null entries mark operations a type lacks, such as the
// F32 conversions, and must be tested before a call.
const ggml_type_traits_t traits[GGML_TYPE_COUNT] = {
    /* F32  */ { "f32", 1, sizeof(float), false, nullptr, nullptr, nullptr, dotF32, GGML_TYPE_F32 },
    /* F16  */ { "f16", 1, sizeof(ggml_fp16_t), false, f16ToFloat, f16FromFloat, f16FromFloat, dotF16, GGML_TYPE_F16 },
    /* Q4_0 */
    quantised<block_q4_0, ggml_quantize_row_q4_0, ggml_dequantize_row_q4_0>("q4_0", ggml_vec_dot_q4_0_q8_0, GGML_TYPE_Q8_0),
    /* Q4_1 */
    quantised<block_q4_1, ggml_quantize_row_q4_1, ggml_dequantize_row_q4_1>("q4_1", ggml_vec_dot_q4_1_q8_1, GGML_TYPE_Q8_1),
    unused,
    unused,
    /* Q5_0 */
    quantised<block_q5_0, ggml_quantize_row_q5_0, ggml_dequantize_row_q5_0>("q5_0", ggml_vec_dot_q5_0_q8_0, GGML_TYPE_Q8_0),
    /* Q5_1 */
    quantised<block_q5_1, ggml_quantize_row_q5_1, ggml_dequantize_row_q5_1>("q5_1", ggml_vec_dot_q5_1_q8_1, GGML_TYPE_Q8_1),
    /* Q8_0 */
    quantised<block_q8_0, ggml_quantize_row_q8_0, ggml_dequantize_row_q8_0>("q8_0", ggml_vec_dot_q8_0_q8_0, GGML_TYPE_Q8_0),
    /* Q8_1: a conversion from f32 only, no dot product */
    { "q8_1", QK8_1, sizeof(block_q8_1), true, nullptr, fromFloat<block_q8_1, ggml_quantize_row_q8_1>,
      fromFloat<block_q8_1, ggml_quantize_row_q8_1>, nullptr, GGML_TYPE_Q8_1 },
    unused,
    unused,
    unused,
    unused,
    unused,
    unused,
    /* I8   */ { "i8", 1, sizeof(int8_t), false, nullptr, nullptr, nullptr, nullptr, GGML_TYPE_F32 },
    /* I16  */ { "i16", 1, sizeof(int16_t), false, nullptr, nullptr, nullptr, nullptr, GGML_TYPE_F32 },
    /* I32  */ { "i32", 1, sizeof(int32_t), false, nullptr, nullptr, nullptr, nullptr, GGML_TYPE_F32 },
};

} // namespace

const ggml_type_traits_t& ggml_get_type_traits(enum ggml_type type)
{
    // Codes in the gaps, such as 4 or 12, pass this check and return the all-zero row.
    GGML_ASSERT(type >= 0 && type < GGML_TYPE_COUNT);
    return traits[type];
}

// Bytes per block, not per element, for the quantised types.
size_t ggml_type_size(enum ggml_type type) { return ggml_get_type_traits(type).type_size; }
int ggml_blck_size(enum ggml_type type) { return ggml_get_type_traits(type).blck_size; }
bool ggml_is_quantized(enum ggml_type type) { return ggml_get_type_traits(type).is_quantized; }
// Null for an unused code.
const char* ggml_type_name(enum ggml_type type) { return ggml_get_type_traits(type).type_name; }
