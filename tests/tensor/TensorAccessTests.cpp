/*
 * Checks how tensor elements are addressed, converted and filled, how views refer to their
 * storage, and which misuses abort. Elements are written through one accessor and often read
 * through another, so the flat and the four-dimensional index must agree on the same memory. Some
 * tests edit the strides nb directly to turn a freshly made tensor into a non-contiguous one. The
 * death tests match the text of the failed check, so they depend on the exact expressions in the
 * library.
 */
#include "tests/tensor/TensorTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace tensor_test;

namespace
{

struct TypeCase
{
    ggml_type type;
    int paddedRow; // flat index of element (0, 1) in a contiguous tensor of ne (3, 2)
};

// Rows are padded by different amounts: three f32 values occupy the space of 4 elements, three f16
// values that of 8. Element (0, 1) has the flat index where the second row starts.
const TypeCase valueTypes[] = {
    { GGML_TYPE_F32, 4 }, { GGML_TYPE_F16, 8 }, { GGML_TYPE_I8, 4 }, { GGML_TYPE_I16, 4 }, { GGML_TYPE_I32, 4 },
};

} // namespace

// A contiguous tensor's flat index counts the padding elements; a non-contiguous one's is
// unravelled over the element counts.
TEST(TensorAccess, FlatIndicesCountPaddingOnlyInContiguousTensors)
{
    const ContextPtr ctx = makeContext();
    for (const TypeCase& c : valueTypes)
    {
        ggml_tensor* t = newTensor(ctx.get(), c.type, { 3, 2 });
        for (int i1 = 0; i1 < 2; ++i1)
            for (int i0 = 0; i0 < 3; ++i0)
                ggml_set_f32_nd(t, i0, i1, 0, 0, static_cast<float>(10 * i1 + i0));
        // Index 3 is past the three elements of row 0, so the next check expects element (0, 1) to
        // be untouched.
        ggml_set_f32_1d(t, 3, 99.0f); // the padding element after row 0
        EXPECT_EQ(ggml_get_f32_nd(t, 0, 1, 0, 0), 10.0f) << ggml_type_name(c.type);
        EXPECT_EQ(ggml_get_f32_1d(t, c.paddedRow), 10.0f) << ggml_type_name(c.type);
        // Two elements after the start of row 1 is element (2, 1), written as 10 * 1 + 2.
        EXPECT_EQ(ggml_get_f32_1d(t, c.paddedRow + 2), 12.0f) << ggml_type_name(c.type);
        EXPECT_EQ(ggml_get_f32_1d(t, 3), 99.0f) << ggml_type_name(c.type);

        // The same shape with densely packed rows is not contiguous: index 3 is element (0, 1).
        ggml_tensor* dense = newTensor(ctx.get(), c.type, { 3, 2 });
        // The strides only shrink, so the elements still fit in the memory allocated for the
        // padded rows.
        dense->nb[1] = 3 * dense->nb[0];
        dense->nb[2] = dense->nb[3] = 2 * dense->nb[1];
        // If this tensor still counted as contiguous, the checks below would exercise the wrong
        // kind of index.
        ASSERT_FALSE(ggml_is_contiguous(dense));
        ggml_set_f32_1d(dense, 3, 7.0f);
        EXPECT_EQ(ggml_get_f32_nd(dense, 0, 1, 0, 0), 7.0f) << ggml_type_name(c.type);
        EXPECT_EQ(ggml_get_f32_1d(dense, 3), 7.0f) << ggml_type_name(c.type);
        // Index 5 is 1 * 3 + 2, which unravels to element (2, 1).
        ggml_set_f32_1d(dense, 5, 8.0f);
        EXPECT_EQ(ggml_get_f32_nd(dense, 2, 1, 0, 0), 8.0f) << ggml_type_name(c.type);
    }

    // Unravelling runs over all four dimensions.
    ggml_tensor* t = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 2, 2, 2 });
    // Dense strides for floats: 3 elements are 12 bytes, 2 rows 24 and 2 planes 48.
    t->nb[1] = 12;
    t->nb[2] = 24;
    t->nb[3] = 48;
    int64_t i0, i1, i2, i3;
    // The index is 12 + 6 + 3 + 2 = 23, the last of the 24 elements, so every coordinate is at its
    // maximum.
    ggml_unravel_index(t, 3 * 2 * 2 + 3 * 2 + 3 + 2, &i0, &i1, &i2, &i3);
    EXPECT_EQ((std::vector<int64_t>{ i0, i1, i2, i3 }), (std::vector<int64_t>{ 2, 1, 1, 1 }));
}

TEST(TensorAccess, ValuesConvertByTheElementType)
{
    const ContextPtr ctx = makeContext();
    struct Case
    {
        ggml_type type;
        float written, read;
    };
    // 70000 exceeds 65504, the largest finite half, and becomes infinity. -300.9 does not fit in 8
    // bits, so it also shows that an i16 keeps its full width.
    const Case cases[] = {
        { GGML_TYPE_F32, 0.1f, 0.1f },
        { GGML_TYPE_F16, 0.1f, 0.0999755859375f }, // rounded to half
        { GGML_TYPE_F16, 70000.0f, std::numeric_limits<float>::infinity() },
        { GGML_TYPE_I8, -2.7f, -2.0f }, // truncated toward zero
        { GGML_TYPE_I16, 2.7f, 2.0f },
        { GGML_TYPE_I16, -300.9f, -300.0f },
        { GGML_TYPE_I32, -123456.75f, -123456.0f },
    };
    for (const Case& c : cases)
    {
        ggml_tensor* t = newTensor(ctx.get(), c.type, { 2, 2 });
        // The indexed and the flat accessors are checked on two different elements, so neither
        // check can pass on a value the other one wrote.
        ggml_set_f32_nd(t, 1, 1, 0, 0, c.written);
        EXPECT_EQ(ggml_get_f32_nd(t, 1, 1, 0, 0), c.read) << ggml_type_name(c.type) << " " << c.written;
        ggml_set_f32_1d(t, 0, c.written);
        EXPECT_EQ(ggml_get_f32_1d(t, 0), c.read) << ggml_type_name(c.type) << " " << c.written;
    }
}

// ggml_set_f32 writes the first ne[0] elements of every row; the padding keeps its contents.
TEST(TensorAccess, FillingWritesEveryRowAndLeavesThePadding)
{
    const ContextPtr ctx = makeContext();
    for (const TypeCase& c : valueTypes)
    {
        ggml_tensor* t = newTensor(ctx.get(), c.type, { 3, 2, 2 });
        // A known byte pattern in the whole tensor makes any write to the padding visible.
        std::memset(t->data, 0x5A, ggml_nbytes(t));
        ggml_set_f32(t, -3.25f);
        // -3.25 is exact in both float types; the integer types truncate it to -3.
        const float expected = c.type == GGML_TYPE_F32 || c.type == GGML_TYPE_F16 ? -3.25f : -3.0f;
        const auto* bytes = static_cast<const uint8_t*>(t->data);
        // The 2 x 2 rows are numbered through: row 3 is i1 = 1, i2 = 1.
        for (int row = 0; row < 4; ++row)
        {
            for (int i0 = 0; i0 < 3; ++i0)
                EXPECT_EQ(ggml_get_f32_nd(t, i0, row % 2, row / 2, 0), expected) << ggml_type_name(c.type);
            // The padding runs from the end of the third element to the start of the next row.
            for (size_t b = 3 * t->nb[0]; b < t->nb[1]; ++b)
                EXPECT_EQ(bytes[row * t->nb[1] + b], 0x5A) << ggml_type_name(c.type) << " padding byte " << b;
        }
    }
}

TEST(TensorAccess, ViewsPointAtTheirRootAndNamesAreBounded)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* root = newTensor(ctx.get(), GGML_TYPE_F32, { 8, 4 });
    ggml_format_name(root, "weights");
    // The view uses both extents; the view of the view has one dimension and reads only the first.
    const int64_t ne[2] = { 4, 2 };
    ggml_tensor* view = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 2, ne, root, 32);
    ggml_tensor* viewOfView = ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 1, ne, view, 16);
    EXPECT_EQ(view->view_src, root);
    // A view of a view refers to the root and not to the view between them, and the offsets add
    // up: 32 + 16 = 48 bytes.
    EXPECT_EQ(viewOfView->view_src, root);
    EXPECT_EQ(viewOfView->view_offs, 48u);
    EXPECT_EQ(viewOfView->data, static_cast<char*>(root->data) + 48);
    EXPECT_TRUE(ggml_is_view(viewOfView));
    EXPECT_FALSE(ggml_is_view(root));

    // Viewing a view as a whole adds no offset, so it stays at 48 bytes from the root.
    ggml_tensor* whole = ggml_view_tensor(ctx.get(), viewOfView);
    EXPECT_EQ(whole->view_src, root);
    EXPECT_EQ(whole->view_offs, 48u);
    EXPECT_STREQ(whole->name, " (view)"); // of the unnamed view
    EXPECT_STREQ(ggml_view_tensor(ctx.get(), root)->name, "weights (view)");

    const std::string longName(100, 'n');
    ggml_format_name(root, "%s", longName.c_str());
    // A longer name is cut to 63 characters rather than refused.
    EXPECT_EQ(std::string(root->name), longName.substr(0, 63));
}

TEST(TensorAccessDeathTest, PreconditionsOfCreationAndAccess)
{
    const ContextPtr ctx = makeContext();
    // Tensors made in this context get no data, which the unplaced case below needs.
    const ContextPtr unplaced = makeContext(4096, true);
    ggml_tensor* root = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 1 });
    ggml_tensor* q = newTensor(ctx.get(), GGML_TYPE_Q4_0, { 32 });
    ggml_tensor* noData = newTensor(unplaced.get(), GGML_TYPE_F32, { 4 });
    // Three rows of one float are padded to 16 bytes each, 48 in all, while root holds a single
    // row of 16.
    const int64_t tooMany[2] = { 1, 3 };
    const int64_t five[5] = { 1, 1, 1, 1, 1 };
    struct Case
    {
        const char* name;
        std::function<void()> call;
        // The source text of the check that must fail. For the quantised types it is the literal
        // false, so it does not tell which accessor aborted.
        const char* expression;
    };
    const Case cases[] = {
        { "a view beyond its source (48 bytes of 16)", [&] { ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 2, tooMany, root, 0); },
          "view_src == NULL || data_size + view_offs <= ggml_nbytes(view_src)" },
        { "five dimensions", [&] { ggml_new_tensor_impl(ctx.get(), GGML_TYPE_F32, 5, five, nullptr, 0); },
          "n_dims >= 1 && n_dims <= GGML_MAX_DIMS" },
        { "reading a quantised element", [&] { ggml_get_f32_1d(q, 0); }, "false" },
        { "writing a quantised element", [&] { ggml_set_f32_nd(q, 0, 0, 0, 0, 1.0f); }, "false" },
        { "filling a quantised tensor", [&] { ggml_set_f32(q, 1.0f); }, "false" },
        { "reading an unplaced tensor", [&] { ggml_get_f32_1d(noData, 0); }, "tensor->data != NULL" },
        { "the unary op of another op", [&] { ggml_get_unary_op(root); }, "tensor->op == GGML_OP_UNARY" },
    };
    // A death test runs its call in a child process, so an abort does not stop the remaining
    // cases.
    for (const Case& c : cases)
        EXPECT_DEATH(c.call(), assertionPattern(c.expression)) << c.name;
}
