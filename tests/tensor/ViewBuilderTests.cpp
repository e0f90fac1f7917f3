// The builders of copies, reshapes and views: shapes, strides, names, gradients, the data their
// views read through the padded rows, and every precondition's text.

#include "tests/tensor/BuilderCheck.h"

#include <gtest/gtest.h>

#include <array>

using namespace tensor_test;

namespace
{

// googletest builds a fresh fixture for every test, so each test has its own context, and the
// tensors and views it makes live there until the fixture is destroyed.
class ViewBuilders : public ::testing::Test
{
protected:
    ContextPtr context = makeContext(size_t(1) << 20);
    // Must stay declared after context: members are initialised in declaration order, and this
    // borrowed pointer is taken from the owner.
    ggml_context* ctx = context.get();

    // Builds an f32 tensor of the given extents. The name matters because the builders derive
    // their results' names from it, as "w (cont)" from "w". With trainable set the tensor becomes
    // a parameter, and nodes that have it as an operand are then expected to carry a gradient.
    ggml_tensor* named(std::initializer_list<int64_t> ne, const char* name, bool trainable = false)
    {
        ggml_tensor* tensor = newTensor(ctx, GGML_TYPE_F32, ne);
        ggml_format_name(tensor, "%s", name);
        if (trainable)
            ggml_set_param(ctx, tensor);
        return tensor;
    }

    /** Element i of the storage (padding counted) holds 100 + i. */
    static void fillStorage(ggml_tensor* t)
    {
        // Writes straight through the storage instead of by index, so the padding gets values too:
        // a (3, 2) tensor stores two rows of four floats, 32 bytes, and receives 100 to 107. The
        // tensor must be f32 and already have data.
        auto* data = static_cast<float*>(t->data);
        for (size_t i = 0; i < ggml_nbytes(t) / sizeof(float); ++i)
            data[i] = 100.0f + static_cast<float>(i);
    }
};

using ViewBuildersDeathTest = ViewBuilders;

// Gathers the strides, in bytes, into one comparable value, so a single EXPECT_EQ checks all four
// dimensions.
std::array<size_t, 4> stridesOf(const ggml_tensor* t) { return { t->nb[0], t->nb[1], t->nb[2], t->nb[3] }; }

} // namespace

TEST_F(ViewBuilders, ShapesNamesAndGradients)
{
    ggml_tensor* a = named({ 4, 3 }, "a");
    ggml_tensor* w = named({ 4, 3 }, "w", true);
    ggml_tensor* shape = named({ 12 }, "shape", true); // a shape's gradient is no operand's
    // The lambdas capture by reference, so the tensors above must outlive the loop that runs them.
    // An expectation lists the op, type, extents, operands, whether a gradient is due, and then
    // optionally the name, the parameter words and the view source. The "view" case starts at byte
    // 16, which is row 1 of w, hence the words 16 and 0.
    const std::vector<BuilderCase> cases = {
        { "cont", [&] { return ggml_cont(ctx, w); }, { GGML_OP_CONT, GGML_TYPE_F32, { 4, 3 }, { w }, true, "w (cont)" } },
        { "reshape",
          [&] { return ggml_reshape(ctx, a, shape); },
          { GGML_OP_RESHAPE, GGML_TYPE_F32, { 12 }, { a }, false, "a (reshaped)", {}, a } },
        { "reshape of a trainable tensor",
          [&] { return ggml_reshape(ctx, w, shape); },
          { GGML_OP_RESHAPE, GGML_TYPE_F32, { 12 }, { w }, true, "w (reshaped)", {}, w } },
        { "reshape_4d",
          [&] { return ggml_reshape_4d(ctx, w, 4, 1, 3, 1); },
          { GGML_OP_RESHAPE, GGML_TYPE_F32, { 4, 1, 3, 1 }, { w }, true, "w (reshaped)", {}, w } },
        { "view",
          [&] { return ggml_view_impl(ctx, w, 1, std::array<int64_t, 1>{ 4 }.data(), 16); },
          { GGML_OP_VIEW, GGML_TYPE_F32, { 4 }, { w }, true, "w (view)", { 16, 0 }, w } },
        { "permute",
          [&] { return ggml_permute(ctx, w, 1, 0, 2, 3); },
          { GGML_OP_PERMUTE, GGML_TYPE_F32, { 3, 4 }, { w }, true, "w (permuted)", { 1, 0, 2, 3 }, w } },
        { "transpose",
          [&] { return ggml_transpose(ctx, a); },
          { GGML_OP_TRANSPOSE, GGML_TYPE_F32, { 3, 4 }, { a }, false, "a (transposed)", {}, a } },
    };
    for (const BuilderCase& c : cases)
        expectNode(c);

    // The offset takes words 0 and 1, low word first: a view 2^32 + 4 bytes into a source whose
    // record claims 2^31 rows (never read).
    ggml_tensor* big = newTensor(ctx, GGML_TYPE_I8, { 4 });
    // Without the larger row count the bounds check of views would refuse the offset. Even at four
    // bytes a row, 2^31 rows claim 2^33 bytes, well beyond 2^32 + 4.
    big->ne[1] = int64_t(1) << 31;
    const int64_t one[1] = { 1 };
    ggml_tensor* far = ggml_view_impl(ctx, big, 1, one, (size_t(1) << 32) + 4);
    // 2^32 + 4 splits into low word 4 and high word 1. Storing just 32 bits would lose the high
    // word and leave an offset of 4.
    EXPECT_EQ(far->op_params[0], 4);
    EXPECT_EQ(far->op_params[1], 1);
}

TEST_F(ViewBuilders, PermuteAndTransposeKeepTheSourceStrides)
{
    // Rows of three floats are padded to four, so the strides of a are 4, 16, 32 and 160 bytes.
    // The expectations below are these same numbers in another order.
    ggml_tensor* a = named({ 3, 2, 5 }, "a");
    ggml_tensor* permuted = ggml_permute(ctx, a, 1, 0, 2, 3);
    ggml_tensor* transposed = ggml_transpose(ctx, a);
    EXPECT_EQ(stridesOf(permuted), stridesOf(transposed));
    EXPECT_EQ(stridesOf(permuted), (std::array<size_t, 4>{ 16, 4, 32, 160 }));
    EXPECT_TRUE(ggml_is_transposed(transposed));

    // Dimension i of a becomes dimension axis_i.
    ggml_tensor* rotated = ggml_permute(ctx, a, 2, 0, 1, 3);
    // This rotation is not its own inverse, so it tells the two readings of the axes apart:
    // extents 3, 2, 5 move to places 2, 0, 1 and give (2, 5, 3), whereas reading axis_i as the
    // source of dimension i would give (5, 3, 2).
    EXPECT_EQ((std::array<int64_t, 4>{ rotated->ne[0], rotated->ne[1], rotated->ne[2], rotated->ne[3] }),
              (std::array<int64_t, 4>{ 2, 5, 3, 1 }));
    EXPECT_EQ(stridesOf(rotated), (std::array<size_t, 4>{ 16, 32, 4, 160 }));

    // A view of a permuted view needs no more storage than its source: transposing a 4 x 3 matrix
    // twice gives its own shape and strides back (a fresh layout of the transposed shape would
    // take 64 of its 48 bytes).
    ggml_tensor* m = named({ 4, 3 }, "m");
    ggml_tensor* twice = ggml_transpose(ctx, ggml_transpose(ctx, m));
    EXPECT_TRUE(ggml_are_same_shape(twice, m));
    EXPECT_EQ(stridesOf(twice), stridesOf(m));
    // The view source is the tensor that owns the storage, not the transposed view in between, so
    // a chain of views stays one step deep.
    EXPECT_EQ(twice->view_src, m);
    EXPECT_EQ(twice->data, m->data);
}

// Reshapes and views have fresh strides for their own shape and read the source as stored, padding
// elements included.
TEST_F(ViewBuilders, ReshapesReadThePaddedStorageAsStored)
{
    // One reshape: the source's extents, the target's four extents and the values the result must
    // show. An empty storage list means that the result reads 100, 101, 102 and so on without a
    // gap.
    struct Case
    {
        const char* name;
        std::vector<int64_t> from;
        std::array<int64_t, 4> to;
        std::vector<float> storage; // the result's elements, in order, as storage indexes + 100
    };
    // In the second case the source stores 100 to 107 with padding at 103 and 107. Six elements in
    // one row therefore include the padding value 103 and leave out 106, which was an element of
    // the source. In the last case rows of six are padded to eight, so the second row starts at
    // 108.
    const Case cases[] = {
        { "a row length needing no padding keeps the order", { 8, 2 }, { 16, 1, 1, 1 }, {} },
        { "across the padding of (3, 2)", { 3, 2 }, { 6, 1, 1, 1 }, { 100, 101, 102, 103, 104, 105 } },
        { "the same ne[0] keeps the rows", { 3, 4 }, { 3, 2, 2, 1 }, { 100, 101, 102, 104, 105, 106, 108, 109, 110, 112, 113, 114 } },
        { "rows of six from rows of three", { 3, 4 }, { 6, 2, 1, 1 }, { 100, 101, 102, 103, 104, 105, 108, 109, 110, 111, 112, 113 } },
    };
    for (const Case& c : cases)
    {
        ggml_tensor* a = ggml_new_tensor_impl(ctx, GGML_TYPE_F32, static_cast<int>(c.from.size()), c.from.data(), nullptr, 0);
        fillStorage(a);
        ggml_tensor* r = ggml_reshape_4d(ctx, a, c.to[0], c.to[1], c.to[2], c.to[3]);
        // A reshape must come out contiguous in the library's sense, which allows for padded rows.
        // The assertion ends the test here, since the element checks below would mean little
        // otherwise.
        ASSERT_TRUE(ggml_is_contiguous(r)) << c.name;
        std::vector<float> elements;
        // Walks the elements in logical order. The index is unravelled into four coordinates and
        // read through the strides, so the padding of the result's own rows is skipped.
        for (int64_t i = 0; i < ggml_nelements(r); ++i)
        {
            int64_t i0, i1, i2, i3;
            ggml_unravel_index(r, i, &i0, &i1, &i2, &i3);
            elements.push_back(ggml_get_f32_nd(r, static_cast<int>(i0), static_cast<int>(i1), static_cast<int>(i2), static_cast<int>(i3)));
        }
        if (c.storage.empty())
        {
            for (int64_t i = 0; i < ggml_nelements(r); ++i)
                EXPECT_EQ(elements[static_cast<size_t>(i)], 100.0f + static_cast<float>(i)) << c.name;
        }
        else
            EXPECT_EQ(std::vector<float>(elements.begin(), elements.begin() + static_cast<long>(c.storage.size())), c.storage) << c.name;
    }

    // The padded count passes only where ne[0] needs no padding.
    ggml_tensor* even = named({ 4, 2 }, "even");
    // A (4, 2) tensor has 8 elements with or without padding, so the padded count equals the real
    // one. For (3, 2) the counts are 8 and 6, and the reshape is refused, as the death test below
    // checks.
    EXPECT_NE(ggml_reshape_4d(ctx, even, ggml_nelements_padded(even), 1, 1, 1), nullptr);

    // A view at an offset with its own fresh strides; ggml_view_4d's strides replace them.
    ggml_tensor* m = named({ 8, 4 }, "m");
    fillStorage(m);
    const int64_t ne[2] = { 3, 2 };
    // The offset of 32 bytes is row 1 of m, where the storage holds 108. With fresh strides
    // element (0, 1) lies four floats further on, at 112. With the explicit row stride of 32
    // below, element (2, 1) lies 8 + 2 floats further on, at 118.
    ggml_tensor* v = ggml_view_impl(ctx, m, 2, ne, 8 * sizeof(float));
    EXPECT_EQ(stridesOf(v), (std::array<size_t, 4>{ 4, 16, 32, 32 }));
    EXPECT_EQ(ggml_get_f32_nd(v, 0, 1, 0, 0), 112.0f); // fresh rows of four elements
    ggml_tensor* v4 = ggml_view_4d(ctx, m, 3, 2, 1, 1, 32, 64, 64, 8 * sizeof(float));
    EXPECT_EQ(stridesOf(v4), (std::array<size_t, 4>{ 4, 32, 64, 64 }));
    EXPECT_EQ(ggml_get_f32_nd(v4, 2, 1, 0, 0), 118.0f); // rows of m
}

// Each permute case breaks a single rule: the axes out of range are otherwise distinct, and the
// repeated ones form just one equal pair, so the text found names the rule that was meant.
TEST_F(ViewBuildersDeathTest, ReshapeViewAndPermutePreconditions)
{
    ggml_tensor* a = named({ 4, 3 }, "a");
    ggml_tensor* odd = named({ 3, 2 }, "odd");
    // Both (3, 1) and (1, 3) have three elements, so the count check passes. The bounds check is
    // what fails: three rows of one float take 16 bytes each, while the source stores a single
    // row.
    ggml_tensor* column = named({ 3, 1 }, "column");
    expectPreconditions({
        { "reshape of a transposed view", [&] { ggml_reshape(ctx, ggml_transpose(ctx, a), named({ 12 }, "s")); }, "ggml_is_contiguous(a)" },
        { "reshape to another count", [&] { ggml_reshape(ctx, a, named({ 11 }, "s")); }, "ggml_nelements(a) == ggml_nelements(b)" },
        { "reshape_4d of a transposed view", [&] { ggml_reshape_4d(ctx, ggml_transpose(ctx, a), 12, 1, 1, 1); }, "ggml_is_contiguous(a)" },
        { "reshape_4d to the padded count of (3, 2)", [&] { ggml_reshape_4d(ctx, odd, ggml_nelements_padded(odd), 1, 1, 1); },
          "ggml_nelements(a) == ne0*ne1*ne2*ne3" },
        { "reshape of (3, 1) to (1, 3): 48 bytes of 16", [&] { ggml_reshape_4d(ctx, column, 1, 3, 1, 1); },
          "view_src == NULL || data_size + view_offs <= ggml_nbytes(view_src)" },
        { "a view past the end", [&] { ggml_view_4d(ctx, a, 4, 3, 1, 1, 16, 48, 48, 16); },
          "view_src == NULL || data_size + view_offs <= ggml_nbytes(view_src)" },
        { "axis0 below 0", [&] { ggml_permute(ctx, a, -1, 1, 2, 3); }, "axis0 >= 0 && axis0 < GGML_MAX_DIMS" },
        { "axis1 beyond 3", [&] { ggml_permute(ctx, a, 0, 4, 2, 3); }, "axis1 >= 0 && axis1 < GGML_MAX_DIMS" },
        { "axis2 beyond 3", [&] { ggml_permute(ctx, a, 0, 1, 4, 3); }, "axis2 >= 0 && axis2 < GGML_MAX_DIMS" },
        { "axis3 beyond 3", [&] { ggml_permute(ctx, a, 0, 1, 2, 4); }, "axis3 >= 0 && axis3 < GGML_MAX_DIMS" },
        { "axes 0 and 1", [&] { ggml_permute(ctx, a, 1, 1, 2, 3); }, "axis0 != axis1" },
        { "axes 0 and 2", [&] { ggml_permute(ctx, a, 2, 1, 2, 3); }, "axis0 != axis2" },
        { "axes 0 and 3", [&] { ggml_permute(ctx, a, 3, 1, 2, 3); }, "axis0 != axis3" },
        { "axes 1 and 2", [&] { ggml_permute(ctx, a, 0, 2, 2, 3); }, "axis1 != axis2" },
        { "axes 1 and 3", [&] { ggml_permute(ctx, a, 0, 3, 2, 3); }, "axis1 != axis3" },
        { "axes 2 and 3", [&] { ggml_permute(ctx, a, 0, 1, 3, 3); }, "axis2 != axis3" },
    });
}
