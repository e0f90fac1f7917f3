// The reductions SUM, SUM_ROWS, MEAN and ARGMAX against double-precision references over the
// table of shapes, and the values that show their accumulation and tie rules.

#include "tests/tensor/KernelCheck.h"

#include <cmath>
#include <limits>

using namespace tensor_test;

namespace
{

// The layout is tested as a set of bits, so a layout passes when its value includes packedRows,
// not only when it equals it. The case builders below return nullptr for the other shapes.
bool packed(const Shape& shape) { return (static_cast<unsigned>(shape.layout) & packedRows) != 0; }

// Adds up one row in double. Only row[1] to row[3] are used, so the index of a result whose first
// extent is 1 can be passed on unchanged.
double rowSum(const ggml_tensor* t, const Index& row)
{
    double sum = 0.0;
    for (int64_t i0 = 0; i0 < t->ne[0]; ++i0)
        sum += valueAt(t, { i0, row[1], row[2], row[3] });
    return sum;
}

// The result has a single element, so its index is ignored and the whole source is walked.
double totalSum(const ggml_tensor* node, const Index&)
{
    double sum = 0.0;
    for (const Index& i : indicesOf(node->src[0]))
        sum += valueAt(node->src[0], i);
    return sum;
}

/** The rule: the last of equal maxima; a NaN hands the maximum to the next ordinary value. */
double argmax(const ggml_tensor* node, const Index& i)
{
    const ggml_tensor* a = node->src[0];
    // Starting from minus infinity and comparing with >= means even a row of minus infinities
    // moves the index, to its last element.
    double best = -std::numeric_limits<double>::infinity();
    int64_t index = 0;
    for (int64_t i0 = 0; i0 < a->ne[0]; ++i0)
    {
        // The result is a vector with one element per row, so i[0] is the row number within the
        // first plane.
        const double v = valueAt(a, { i0, i[0], 0, 0 });
        if (std::isnan(v))
        {
            // The index stays where it was: {-1, NaN} still answers 0.
            best = v;
            continue;
        }
        // A comparison with NaN is false, so the isnan test is what lets the next ordinary value
        // in. In {5, NaN, 1, 0.5} the 1 takes over at index 2 although 5 was larger, and 0.5 then
        // loses to it.
        if (std::isnan(best) || v >= best)
        {
            best = v;
            index = i0;
        }
    }
    return static_cast<double>(index);
}

// Reduces a shape to one element per row: {5, 3, 2, 1} becomes {1, 3, 2, 1}.
Extent perRow(const Extent& ne) { return { 1, ne[1], ne[2], ne[3] }; }

ggml_tensor* source(ggml_context* ctx, const Shape& shape, ggml_type type = GGML_TYPE_F32)
{
    return operand(ctx, type, shape.ne, shape.layout, 5);
}

} // namespace

TEST(ReductionKernelsConcurrency, MatchTheReference)
{
    const std::vector<KernelCase> cases = {
        { "SUM f32",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              return packed(shape) ? makeNode(ctx, GGML_OP_SUM, GGML_TYPE_F32, { 1, 1, 1, 1 }, { source(ctx, shape) }) : nullptr;
          },
          totalSum, 1e-7 },
        { "SUM f16",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              // The result is stored as a half, with 11 significant bits against 24 in single
              // precision, hence the much wider tolerance than for the f32 sum.
              return packed(shape) ? makeNode(ctx, GGML_OP_SUM, GGML_TYPE_F16, { 1, 1, 1, 1 }, { source(ctx, shape, GGML_TYPE_F16) })
                                   : nullptr;
          },
          totalSum, 2e-3 },
        { "SUM_ROWS",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              return packed(shape) ? makeNode(ctx, GGML_OP_SUM_ROWS, GGML_TYPE_F32, perRow(shape.ne), { source(ctx, shape) }) : nullptr;
          },
          [](const ggml_tensor* node, const Index& i) { return rowSum(node->src[0], i); }, 1e-7 },
        { "MEAN",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              return packed(shape) ? makeNode(ctx, GGML_OP_MEAN, GGML_TYPE_F32, perRow(shape.ne), { source(ctx, shape) }) : nullptr;
          },
          [](const ggml_tensor* node, const Index& i) { return rowSum(node->src[0], i) / static_cast<double>(node->src[0]->ne[0]); },
          1e-7 },
        { "ARGMAX of the first plane's rows",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              // One i32 per row of the plane at i2 = i3 = 0, so ne[1] becomes the first extent and
              // the other planes are not looked at.
              return packed(shape) ? makeNode(ctx, GGML_OP_ARGMAX, GGML_TYPE_I32, { shape.ne[1], 1, 1, 1 }, { source(ctx, shape) })
                                   : nullptr;
          },
          argmax },
    };
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(ReductionKernels, AccumulationAndTieRules)
{
    struct Row
    {
        ggml_op op;
        std::vector<float> values;
        double result;
    };
    const float nan = std::nanf("");
    // Near 1e8 neighbouring floats are 8 apart, so a single-precision sum would lose the 1. The
    // expected results are all exactly representable, which allows the exact comparison below.
    const Row rows[] = {
        { GGML_OP_SUM, { 1e8f, 1.0f, -1e8f }, 1.0 }, // 0 when summed in single precision
        { GGML_OP_SUM_ROWS, { 1e8f, 1.0f, -1e8f }, 1.0 },
        { GGML_OP_MEAN, { 1.0f, 2.0f, 3.0f, 4.0f }, 2.5 },
        { GGML_OP_ARGMAX, { 1.0f, 3.0f, 3.0f, 2.0f }, 2.0 },
        { GGML_OP_ARGMAX, { 5.0f, nan, 1.0f, 0.5f }, 2.0 },
        { GGML_OP_ARGMAX, { -1.0f, nan }, 0.0 },
    };
    for (const Row& row : rows)
    {
        const ContextPtr ctx = makeContext();
        ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { static_cast<int64_t>(row.values.size()) });
        for (size_t i = 0; i < row.values.size(); ++i)
            ggml_set_f32_1d(a, static_cast<int>(i), row.values[i]);
        // Each operand is a single row, so one result element is enough for all four operations;
        // only ARGMAX stores an integer.
        ggml_tensor* node = makeNode(ctx.get(), row.op, row.op == GGML_OP_ARGMAX ? GGML_TYPE_I32 : GGML_TYPE_F32, { 1, 1, 1, 1 }, { a });
        compute(node, 1);
        EXPECT_EQ(valueAt(node, { 0, 0, 0, 0 }), row.result) << ggml_op_name(row.op) << " of " << row.values.size() << " values";
    }
}
