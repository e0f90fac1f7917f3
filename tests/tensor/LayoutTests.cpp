/*
 * Checks the storage rules that tensors follow: block sizes and conversion functions per type, the
 * padding of rows, and the predicates that judge a tensor by its extents and strides. Expected
 * values are literals in tables, so a changed rule shows up as a wrong number instead of being
 * derived again by the same code. Each test that needs tensors makes them in its own context and
 * looks only at their extents, strides, sizes and data address; no graph is computed.
 */
#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <array>

using namespace tensor_test;

TEST(TensorLayout, TypeTraitsTable)
{
    struct Row
    {
        ggml_type type;
        const char* name;
        int blck;
        // Bytes of one block, not of one element: a q4_0 row of 64 elements takes 64 / 32 * 18 =
        // 36 bytes.
        size_t size;
        bool quantised;
        // The type a partner row is converted to before a dot product with this type, so q4_1 and
        // q5_1 pair with q8_1. The integer types have no dot function; their F32 is just the
        // enum's zero value.
        ggml_type dotType;
        // Whether each function pointer is set. f32 has no conversions because it is already
        // float, and q8_1 can be converted to but not back, so a caller has to test the pointer
        // before using it.
        bool toFloat, fromFloat, dot;
    };
    const Row rows[] = {
        { GGML_TYPE_F32, "f32", 1, 4, false, GGML_TYPE_F32, false, false, true },
        { GGML_TYPE_F16, "f16", 1, 2, false, GGML_TYPE_F16, true, true, true },
        { GGML_TYPE_Q4_0, "q4_0", 32, 18, true, GGML_TYPE_Q8_0, true, true, true },
        { GGML_TYPE_Q4_1, "q4_1", 32, 20, true, GGML_TYPE_Q8_1, true, true, true },
        { GGML_TYPE_Q5_0, "q5_0", 32, 22, true, GGML_TYPE_Q8_0, true, true, true },
        { GGML_TYPE_Q5_1, "q5_1", 32, 24, true, GGML_TYPE_Q8_1, true, true, true },
        { GGML_TYPE_Q8_0, "q8_0", 32, 34, true, GGML_TYPE_Q8_0, true, true, true },
        { GGML_TYPE_Q8_1, "q8_1", 32, 40, true, GGML_TYPE_Q8_1, false, true, false },
        { GGML_TYPE_I8, "i8", 1, 1, false, GGML_TYPE_F32, false, false, false },
        { GGML_TYPE_I16, "i16", 1, 2, false, GGML_TYPE_F32, false, false, false },
        { GGML_TYPE_I32, "i32", 1, 4, false, GGML_TYPE_F32, false, false, false },
    };
    for (const Row& row : rows)
    {
        const ggml_type_traits_t& traits = ggml_get_type_traits(row.type);
        EXPECT_STREQ(traits.type_name, row.name);
        EXPECT_EQ(traits.blck_size, row.blck) << row.name;
        EXPECT_EQ(traits.type_size, row.size) << row.name;
        EXPECT_EQ(traits.is_quantized, row.quantised) << row.name;
        EXPECT_EQ(traits.vec_dot_type, row.dotType) << row.name;
        EXPECT_EQ(traits.to_float != nullptr, row.toFloat) << row.name;
        EXPECT_EQ(traits.from_float != nullptr, row.fromFloat) << row.name;
        EXPECT_EQ(traits.from_float_reference, traits.from_float) << row.name;
        EXPECT_EQ(traits.vec_dot != nullptr, row.dot) << row.name;
    }
    // These numbers are gaps between the types in use. Their entries are all null and zero, and a
    // block size of 0 would make a row size computed from it divide by zero.
    for (int unused : { 4, 5, 10, 11, 12, 13, 14, 15 })
    {
        const ggml_type_traits_t& traits = ggml_get_type_traits(static_cast<ggml_type>(unused));
        EXPECT_EQ(traits.type_name, nullptr);
        EXPECT_EQ(traits.blck_size, 0);
        EXPECT_EQ(traits.type_size, 0u);
    }
}

// Every row of a one-element-per-block type is padded to a multiple of 4 elements (8 for f16).
TEST(TensorLayout, PaddedRowsGiveStridesSizesAndCounts)
{
    struct Case
    {
        ggml_type type;
        std::vector<int64_t> ne;
        // Strides in bytes, each built on the one before. For f32 {5, 3, 2, 2} the row is padded
        // from 5 to 8 elements, giving 8 * 4 = 32, then 32 * 3 = 96 and 96 * 2 = 192, and 192 * 2
        // = 384 bytes in all.
        std::array<size_t, 4> nb;
        size_t nbytes;
        // The padded count takes whole padded rows: f16 {3, 2} has 6 elements, but 8 * 2 = 16 with
        // padding.
        int64_t nelements, nelementsPadded;
    };
    const Case cases[] = {
        { GGML_TYPE_F32, { 3, 2 }, { 4, 16, 32, 32 }, 32, 6, 8 },
        { GGML_TYPE_F16, { 3, 2 }, { 2, 16, 32, 32 }, 32, 6, 16 },
        { GGML_TYPE_I8, { 3, 2 }, { 1, 4, 8, 8 }, 8, 6, 8 },
        { GGML_TYPE_I16, { 3, 2 }, { 2, 8, 16, 16 }, 16, 6, 8 },
        { GGML_TYPE_I32, { 3, 2 }, { 4, 16, 32, 32 }, 32, 6, 8 },
        { GGML_TYPE_F32, { 8, 4 }, { 4, 32, 128, 128 }, 128, 32, 32 }, // already a multiple: no padding
        { GGML_TYPE_F16, { 8, 4 }, { 2, 16, 64, 64 }, 64, 32, 32 },
        { GGML_TYPE_F16, { 9 }, { 2, 32, 32, 32 }, 32, 9, 16 },
        { GGML_TYPE_F32, { 1 }, { 4, 16, 16, 16 }, 16, 1, 4 },
        { GGML_TYPE_F32, { 5, 3, 2, 2 }, { 4, 32, 96, 192 }, 384, 60, 96 },
        { GGML_TYPE_Q4_0, { 64, 2 }, { 18, 36, 72, 72 }, 72, 128, 128 }, // block types: no padding
        { GGML_TYPE_Q8_1, { 32, 3, 2 }, { 40, 40, 120, 240 }, 240, 192, 192 },
    };
    const ContextPtr ctx = makeContext();
    for (const Case& c : cases)
    {
        // Only the given dimensions are passed; the rest become 1, which is why the upper strides
        // in the table repeat.
        ggml_tensor* t = ggml_new_tensor_impl(ctx.get(), c.type, static_cast<int>(c.ne.size()), c.ne.data(), nullptr, 0);
        ASSERT_NE(t, nullptr);
        const std::string label = std::string(ggml_type_name(c.type)) + " " + std::to_string(c.ne[0]);
        EXPECT_EQ((std::array<size_t, 4>{ t->nb[0], t->nb[1], t->nb[2], t->nb[3] }), c.nb) << label;
        EXPECT_EQ(ggml_nbytes(t), c.nbytes) << label;
        EXPECT_EQ(ggml_nelements(t), c.nelements) << label;
        EXPECT_EQ(ggml_nelements_padded(t), c.nelementsPadded) << label;
        // The helper that sizes a row without a tensor has to agree with the stride a tensor gets,
        // or buffers sized by one would not fit rows laid out by the other.
        EXPECT_EQ(ggml_row_size_padded(c.ne[0], ggml_type_size(c.type), c.type), c.nb[1]) << label;
        EXPECT_TRUE(ggml_is_contiguous(t)) << label;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t->data) % 16, 0u) << label;
    }
}

// Contiguous demands the padded row stride, while padded_1d accepts any row stride as long as the
// planes follow from it. Rows of 3 floats packed at 12 bytes therefore fail the first and pass the
// second (24 = 2 * 12), and planes at 48 behind rows of 16 fail both, since 2 * 16 = 32.
TEST(TensorLayout, LayoutPredicatesFollowTheStrides)
{
    const ContextPtr ctx = makeContext();
    struct Case
    {
        const char* name;
        std::array<size_t, 4> nb; // on an f32 tensor of ne (3, 2)
        bool contiguous, padded1d, transposed;
    };
    const Case cases[] = {
        { "fresh strides", { 4, 16, 32, 32 }, true, true, false },         { "densely packed rows", { 4, 12, 24, 24 }, false, true, false },
        { "a wider row stride", { 4, 64, 128, 128 }, false, true, false }, { "planes apart", { 4, 16, 48, 48 }, false, false, false },
        { "transposed", { 16, 4, 32, 32 }, false, false, true },
    };
    for (const Case& c : cases)
    {
        ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 2 });
        // Only the strides change, not the storage: with a row stride of 64 the second row would
        // start beyond the 32 bytes the tensor has, so these tensors must not be computed with.
        for (int i = 0; i < 4; ++i)
            t->nb[i] = c.nb[static_cast<size_t>(i)];
        EXPECT_EQ(ggml_is_contiguous(t), c.contiguous) << c.name;
        EXPECT_EQ(ggml_is_padded_1d(t), c.padded1d) << c.name;
        EXPECT_EQ(ggml_is_contiguous_except_dim_1(t), c.padded1d) << c.name;
        EXPECT_EQ(ggml_is_transposed(t), c.transposed) << c.name;
    }
}

TEST(TensorLayout, ShapePredicates)
{
    const ContextPtr ctx = makeContext();
    struct Case
    {
        std::vector<int64_t> a, b;
        // Repeating needs every extent of b to be a multiple of a's, and repeating rows also needs
        // equal ne[0]. A matrix product needs equal ne[0] and an outer product equal ne[1]; both
        // need b's batch extents to be multiples of a's, so 2 planes go with 4 but not with 3.
        bool sameShape, canRepeat, canRepeatRows, canMulMat, canOutProd;
    };
    const Case cases[] = {
        { { 4, 3 }, { 4, 3 }, true, true, true, true, true },
        { { 4, 1 }, { 4, 3 }, false, true, true, true, false },
        { { 1, 3 }, { 4, 3 }, false, true, false, false, true },
        { { 2, 1 }, { 4, 3 }, false, true, false, false, false },
        { { 3, 1 }, { 4, 3 }, false, false, false, false, false },
        { { 4, 3, 2 }, { 4, 3, 4 }, false, true, true, true, true },
        { { 4, 3, 2 }, { 4, 3, 3 }, false, false, false, false, false },
        { { 4, 3, 1, 2 }, { 4, 5, 2, 4 }, false, false, false, true, false },
    };
    for (const Case& c : cases)
    {
        ggml_tensor* a = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, static_cast<int>(c.a.size()), c.a.data(), nullptr, 0);
        ggml_tensor* b = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, static_cast<int>(c.b.size()), c.b.data(), nullptr, 0);
        const std::string label = std::to_string(a->ne[0]) + "x" + std::to_string(a->ne[1]) + " against " + std::to_string(b->ne[0]) + "x"
                                  + std::to_string(b->ne[1]);
        EXPECT_EQ(ggml_are_same_shape(a, b), c.sameShape) << label;
        EXPECT_EQ(ggml_can_repeat(a, b), c.canRepeat) << label;
        EXPECT_EQ(ggml_can_repeat_rows(a, b), c.canRepeatRows) << label;
        EXPECT_EQ(ggml_can_mul_mat(a, b), c.canMulMat) << label;
        EXPECT_EQ(ggml_can_out_prod(a, b), c.canOutProd) << label;
    }
    EXPECT_TRUE(ggml_is_scalar(newTensor(ctx.get(), GGML_TYPE_F32, { 1, 1, 1, 1 })));
    EXPECT_FALSE(ggml_is_scalar(newTensor(ctx.get(), GGML_TYPE_F32, { 2 })));
    EXPECT_TRUE(ggml_is_vector(newTensor(ctx.get(), GGML_TYPE_F32, { 5 })));
    EXPECT_FALSE(ggml_is_vector(newTensor(ctx.get(), GGML_TYPE_F32, { 5, 1, 2 })));
    EXPECT_TRUE(ggml_is_matrix(newTensor(ctx.get(), GGML_TYPE_F32, { 5, 3 })));
    EXPECT_FALSE(ggml_is_matrix(newTensor(ctx.get(), GGML_TYPE_F32, { 5, 3, 1, 2 })));
}

TEST(TensorLayoutDeathTest, PaddingNeedsAPowerOfTwoAndA32BitRow)
{
    EXPECT_EQ(ggml_pad_elements(0, 4), 0);
    // The largest count accepted: 2147483639 rounds up to 2147483640, the next multiple of 8,
    // which still fits 32 bits.
    EXPECT_EQ(ggml_pad_elements(INT32_MAX - 8, 8), INT32_MAX - 7);
    // 6 & 5 is 4, not 0, so 6 is refused as a multiple.
    EXPECT_DEATH(ggml_pad_elements(5, 6), assertionPattern("(m & (m - 1)) == 0"));
    // One above the largest accepted count. It is already a multiple of 4, but the bound is
    // checked whatever the padding would add.
    EXPECT_DEATH(ggml_pad_elements(int64_t(INT32_MAX) - 7, 4), assertionPattern("x >= 0 && x < INT32_MAX - 7"));
}
