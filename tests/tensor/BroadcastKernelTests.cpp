// Broadcasting and tiling: ADD's three paths and MUL's repeated rows with every second operand
// the shape allows, SUB and DIV reading a strided second operand, REPEAT into and REPEAT_BACK
// out of every shape of the table.

#include "tests/tensor/KernelCheck.h"

using namespace tensor_test;

namespace
{

/** A second operand (or small tensor) made from the first one's extent. */
struct Broadcast
{
    const char* name;
    // An empty result means that this form does not exist for the given extent, and the case
    // builders then return null for that shape.
    std::function<std::optional<Extent>(const Extent&)> extent;
    Layout layout = Layout::contiguous;
};

/** The smallest d with 1 < d < n dividing n. */
std::optional<int64_t> properDivisor(int64_t n)
{
    // Leaving out n itself keeps the tile smaller than the row, so it repeats at least twice: 6
    // gives 2 and 9 gives 3, while 1, 2 and the primes give nothing.
    for (int64_t d = 2; d < n; ++d)
        if (n % d == 0)
            return d;
    return std::nullopt;
}

const Broadcast sameShape{ "same shape", [](const Extent& ne) { return ne; } };
const Broadcast oneRow{ "one row", [](const Extent& ne) { return Extent{ ne[0], 1, 1, 1 }; } };
const Broadcast valuePerRow{ "one value per row", [](const Extent& ne) { return Extent{ 1, ne[1], ne[2], ne[3] }; } };
const Broadcast scalar{ "one value", [](const Extent&) { return Extent{ 1, 1, 1, 1 }; } };
// Dimensions 1 and 3 repeat while dimension 2 advances, so a kernel must wrap each index on its
// own and cannot just repeat the whole operand.
const Broadcast perPlane{ "one row per plane", [](const Extent& ne) { return Extent{ ne[0], 1, ne[2], 1 }; } };
// A row of 6 gets a second operand of 2 columns, used three times across the row. Rows whose
// length has no proper divisor are skipped.
const Broadcast repeatingColumns{ "columns repeating within a row", [](const Extent& ne) -> std::optional<Extent> {
                                     const std::optional<int64_t> d = properDivisor(ne[0]);
                                     if (!d)
                                         return std::nullopt;
                                     return Extent{ *d, 1, ne[2], 1 };
                                 } };
// The extent matches the first operand's, but neighbouring elements are not adjacent in memory, so
// a kernel that assumed packed rows here would read the wrong values.
const Broadcast strided{ "same shape, elements a row apart", [](const Extent& ne) { return ne; }, Layout::transposed };

/** op on the shape's operand and a broadcast second operand. */
KernelCase broadcastCase(ggml_op op, const Broadcast& b, unsigned layouts, double (*f)(double, double), Values values1 = Values::any)
{
    // Both lambdas capture by value, so the case holds its own copy of the Broadcast and the
    // function pointer and stays valid after this call returns.
    return { std::string(ggml_op_name(op)) + " with " + b.name,
             [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                 const std::optional<Extent> ne1 = b.extent(shape.ne);
                 // layouts is a bit mask of the first operand's permitted layouts. The second
                 // operand's layout comes from the Broadcast and is not filtered.
                 if ((static_cast<unsigned>(shape.layout) & layouts) == 0 || !ne1)
                     return nullptr;
                 ggml_tensor* a = operand(ctx, GGML_TYPE_F32, shape.ne, shape.layout, 1);
                 // The result takes the first operand's extent, so only the second operand is ever
                 // broadcast.
                 return makeNode(ctx, op, GGML_TYPE_F32, shape.ne, { a, operand(ctx, GGML_TYPE_F32, *ne1, b.layout, 2, values1) });
             },
             [=](const ggml_tensor* node, const Index& i) { return f(valueAt(node->src[0], i), broadcastAt(node->src[1], i)); } };
}

double add(double a, double b) { return a + b; }
double mul(double a, double b) { return a * b; }

} // namespace

TEST(BroadcastKernelsConcurrency, AddBroadcastsInEveryDimensionAndMulRepeatsRows)
{
    std::vector<KernelCase> cases;
    // ADD runs with every form and with the first operand in any layout.
    for (const Broadcast* b : { &sameShape, &oneRow, &valuePerRow, &scalar, &perPlane, &repeatingColumns, &strided })
        cases.push_back(broadcastCase(GGML_OP_ADD, *b, anyLayout, add));
    // MUL gets only the forms whose rows are as long as the first operand's. One value per row, a
    // single value and repeating columns are left out, as are first operands without packed rows.
    for (const Broadcast* b : { &sameShape, &oneRow, &perPlane, &strided })
        cases.push_back(broadcastCase(GGML_OP_MUL, *b, packedRows, mul));
    cases.push_back(broadcastCase(GGML_OP_SUB, strided, packedRows, [](double a, double b) { return a - b; }));
    // The divisors are drawn without zeros, so the quotients of the reference stay finite.
    cases.push_back(broadcastCase(
        GGML_OP_DIV, strided, packedRows, [](double a, double b) { return a / b; }, Values::nonzero));
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(BroadcastKernelsConcurrency, RepeatTilesAndRepeatBackSumsTheTiles)
{
    std::vector<KernelCase> cases;
    for (const Broadcast* b : { &oneRow, &valuePerRow, &scalar, &perPlane, &repeatingColumns })
        for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
            cases.push_back({ std::string("REPEAT ") + ggml_type_name(type) + " of " + b->name,
                              [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                                  const std::optional<Extent> small = b->extent(shape.ne);
                                  if (!small)
                                      return nullptr;
                                  // The small tensor is the only source, and the table's shape
                                  // supplies just the extent of the result.
                                  return makeNode(ctx, GGML_OP_REPEAT, type, shape.ne,
                                                  { operand(ctx, type, *small, Layout::contiguous, 3) });
                              },
                              [](const ggml_tensor* node, const Index& i) { return broadcastAt(node->src[0], i); } });
    for (const Broadcast* b : { &sameShape, &oneRow, &valuePerRow, &scalar, &perPlane, &repeatingColumns })
        cases.push_back({ std::string("REPEAT_BACK to ") + b->name,
                          [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                              const std::optional<Extent> small = b->extent(shape.ne);
                              if ((static_cast<unsigned>(shape.layout) & packedRows) == 0 || !small)
                                  return nullptr;
                              // The roles are swapped against REPEAT: the operand with the table's
                              // shape is the source, and the small extent is the result's.
                              return makeNode(ctx, GGML_OP_REPEAT_BACK, GGML_TYPE_F32, *small,
                                              { operand(ctx, GGML_TYPE_F32, shape.ne, shape.layout, 4) });
                          },
                          [](const ggml_tensor* node, const Index& i) {
                              // Every element of the large tensor whose indices reduce to i: one per tile.
                              const ggml_tensor* large = node->src[0];
                              double sum = 0.0;
                              // Each loop starts at the result's index and steps by the result's
                              // extent. With 6 columns reduced to 2, column 1 collects columns 1,
                              // 3 and 5. When the extents are equal, a loop runs once.
                              for (int64_t j3 = i[3]; j3 < large->ne[3]; j3 += node->ne[3])
                                  for (int64_t j2 = i[2]; j2 < large->ne[2]; j2 += node->ne[2])
                                      for (int64_t j1 = i[1]; j1 < large->ne[1]; j1 += node->ne[1])
                                          for (int64_t j0 = i[0]; j0 < large->ne[0]; j0 += node->ne[0])
                                              sum += valueAt(large, { j0, j1, j2, j3 });
                              return sum;
                          },
                          1e-5, /* a contiguous result is cleared whole */ always });
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(BroadcastKernels, RepeatAndRepeatBackOfTwoValues)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* ab = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 1 });
    ggml_set_f32_1d(ab, 0, 1.5f);
    ggml_set_f32_1d(ab, 1, -2.0f);
    // This tensor only tells ggml_repeat the extent to fill; its values are never set.
    ggml_tensor* shape = newTensor(ctx.get(), GGML_TYPE_F32, { 4, 3 });
    ggml_tensor* tiled = ggml_repeat(ctx.get(), ab, shape);
    ggml_tensor* back = ggml_repeat_back(ctx.get(), tiled, ab);
    // Computing the last node also computes tiled, which is its source, so both can be read
    // afterwards.
    compute(back, 1);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ggml_get_f32_nd(tiled, i, r, 0, 0), i % 2 == 0 ? 1.5f : -2.0f);
    // The 2 by 1 tensor fits into 4 by 3 six times, so the sums are 6 * 1.5 = 9 and 6 * -2 = -12.
    // These values are exact in binary, which allows the test for equality.
    EXPECT_EQ(ggml_get_f32_1d(back, 0), 9.0f);
    EXPECT_EQ(ggml_get_f32_1d(back, 1), -12.0f);
}
