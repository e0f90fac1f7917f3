// ACC (adding into a view, and its mode in which src0 counts as zero), SET and CONCAT against
// references over the table of shapes, and their bound checks.

#include "tests/tensor/KernelCheck.h"

#include <cmath>

using namespace tensor_test;

namespace
{

/** The view the cases write: columns [k, ne0) of every row, k = 2 (1 for rows of 2). */
int64_t viewStart(const Extent& ne) { return ne[0] > 2 ? 2 : 1; }

/** op writing a src1 of the view's extent into a contiguous src0 of the shape. */
ggml_tensor* intoView(ggml_context* ctx, const Shape& shape, ggml_op op, bool zeroOut)
{
    // A shape with one column is skipped because viewStart gives 1 there and the view would have
    // no columns left. Other layouts are skipped because src0 is built contiguous.
    if (shape.layout != Layout::contiguous || shape.ne[0] < 2)
        return nullptr;
    ggml_tensor* a = operand(ctx, GGML_TYPE_F32, shape.ne, Layout::contiguous, 6);
    // NaN plus any number stays NaN, so a kernel that still read src0 in this mode would leave
    // NaNs where the reference is finite.
    if (zeroOut)
        for (const Index& i : indicesOf(a))
            ggml_set_f32_nd(a, static_cast<int>(i[0]), static_cast<int>(i[1]), static_cast<int>(i[2]), static_cast<int>(i[3]),
                            std::nanf(""));
    // With ne[0] = 6, k is 2 and src1 gets 4 columns, which land in columns 2 to 5 of the result,
    // at byte offset 8.
    const int64_t k = viewStart(shape.ne);
    ggml_tensor* b = operand(ctx, GGML_TYPE_F32, { shape.ne[0] - k, shape.ne[1], shape.ne[2], shape.ne[3] }, Layout::contiguous, 7);
    // The view uses src0's own strides for rows, planes and blocks, so only the byte offset moves
    // it. The last parameter is the flag that makes src0 count as zero.
    return makeNode(ctx, op, GGML_TYPE_F32, shape.ne, { a, b },
                    { static_cast<int32_t>(a->nb[1]), static_cast<int32_t>(a->nb[2]), static_cast<int32_t>(a->nb[3]),
                      static_cast<int32_t>(k * sizeof(float)), 0, zeroOut ? 1 : 0 });
}

/** The value src1 puts at i, if i lies in the view. */
std::optional<double> viewValue(const ggml_tensor* node, const Index& i)
{
    // The start comes from the node's extent, which equals src0's, so it agrees with the k that
    // intoView used to place src1.
    const int64_t k = viewStart(extentOf(node));
    // An empty result, rather than 0, lets each caller choose what stands outside the view: ACC
    // adds nothing there, while SET falls back to src0's value.
    if (i[0] < k)
        return std::nullopt;
    return valueAt(node->src[1], { i[0] - k, i[1], i[2], i[3] });
}

} // namespace

// Each case pairs a builder with a reference that works out one result element from the node's
// sources. The references read src0 and src1 again after the run, so the kernels must leave both
// unchanged.
TEST(AccumulateKernelsConcurrency, MatchTheReference)
{
    const std::vector<KernelCase> cases = {
        { "ACC into a view", [](ggml_context* ctx, const Shape& shape) { return intoView(ctx, shape, GGML_OP_ACC, false); },
          [](const ggml_tensor* node, const Index& i) { return valueAt(node->src[0], i) + viewValue(node, i).value_or(0.0); }, 0.0,
          /* the initialisation copies src0 whole */ always },
        { "ACC with src0 counting as zero (src0 holds NaNs)",
          [](ggml_context* ctx, const Shape& shape) { return intoView(ctx, shape, GGML_OP_ACC, true); },
          [](const ggml_tensor* node, const Index& i) { return viewValue(node, i).value_or(0.0); } },
        { "SET into a view", [](ggml_context* ctx, const Shape& shape) { return intoView(ctx, shape, GGML_OP_SET, false); },
          [](const ggml_tensor* node, const Index& i) { return viewValue(node, i).value_or(valueAt(node->src[0], i)); }, 0.0, always },
        { "CONCAT along dimension 2",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              // The layouts are bits and packedRows is a mask of them, so this skips the shapes
              // whose first operand does not have packed rows.
              if ((static_cast<unsigned>(shape.layout) & packedRows) == 0)
                  return nullptr;
              const Extent& ne = shape.ne;
              ggml_tensor* a = operand(ctx, GGML_TYPE_F32, ne, shape.layout, 8);
              // The second operand differs from the first only in dimension 2, where it has 3
              // planes, and it is contiguous whatever the first one's layout is.
              ggml_tensor* b = operand(ctx, GGML_TYPE_F32, { ne[0], ne[1], 3, ne[3] }, Layout::contiguous, 9);
              return makeNode(ctx, GGML_OP_CONCAT, GGML_TYPE_F32, { ne[0], ne[1], ne[2] + 3, ne[3] }, { a, b });
          },
          [](const ggml_tensor* node, const Index& i) {
              // Planes below ne02 come from src0 and the rest from src1, counted from zero again:
              // with ne02 = 2, result plane 4 is plane 2 of src1.
              const int64_t ne02 = node->src[0]->ne[2];
              return i[2] < ne02 ? valueAt(node->src[0], i) : valueAt(node->src[1], { i[0], i[1], i[2] - ne02, i[3] });
          } },
    };
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(AccumulateKernels, ViewsMustLieInsideTheTensor)
{
    // dst {6, 2} (64 bytes, rows of 32), src1 {2, 2}: the view's last element starts at
    // offset + 4 + 32.
    struct Bound
    {
        ggml_op op;
        int32_t offset;
        const char* failure; // "" when accepted
    };
    // This is the text of the failing condition itself, compared character for character, so a
    // change to the kernel's check, even in its spacing, has to be repeated here.
    const char* accBound = "offset + (ne10 == 0 ? 0 : ne10-1)*nb0 + (ne11 == 0 ? 0 : ne11-1)*nb1 + (ne12 == 0 ? 0 : ne12-1)*nb2 "
                           "+ (ne13 == 0 ? 0 : ne13-1)*nb3 < ggml_nbytes(dst)";
    // At offset 24 the last element starts at 24 + 4 + 32 = 60, which is below 64. At 28 it starts
    // at 64, and the strict comparison rejects it.
    const Bound bounds[] = {
        { GGML_OP_ACC, 24, "" }, // the last element ends exactly at the end
        { GGML_OP_ACC, 28, accBound },
        { GGML_OP_SET, 24, "" },
        { GGML_OP_SET, 28, accBound },
    };
    for (const Bound& b : bounds)
    {
        const ContextPtr ctx = makeContext();
        ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 6, 2 });
        ggml_tensor* src1 = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 2 });
        // The strides of 64 for dimensions 2 and 3 do not affect the bound, because src1 has one
        // plane and one block and they are multiplied by 0.
        ggml_tensor* node = makeNode(ctx.get(), b.op, GGML_TYPE_F32, { 6, 2, 1, 1 }, { a, src1 }, { 32, 64, 64, b.offset, 0, 0 });
        EXPECT_EQ(failedCheck(node), b.failure) << ggml_op_name(b.op) << " at offset " << b.offset;
    }
}

TEST(AccumulateKernels, ZeroOutWritesTheWholeRow)
{
    const ContextPtr ctx = makeContext();
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 6, 2 });
    ggml_set_f32(a, 7.0f);
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 2 });
    // The rows of b become {1, 2} and {3, 4}: i = 3 writes 4 to column 1 of row 1.
    for (int i = 0; i < 4; ++i)
        ggml_set_f32_nd(b, i % 2, i / 2, 0, 0, static_cast<float>(i + 1));
    for (bool zeroOut : { true, false })
    {
        // The offset is in bytes, so 8 skips two floats and b lands on columns 2 and 3 of each
        // row.
        ggml_tensor* node = ggml_acc(ctx.get(), a, b, a->nb[1], a->nb[2], a->nb[3], 8, zeroOut);
        compute(node, 4);
        const float base = zeroOut ? 0.0f : 7.0f;
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 6; ++i)
            {
                // This recovers b's value from the position: row 1, column 3 gives 2 + 3 - 1 = 4.
                // Outside the view the added part is 0, so the result there must be the base
                // alone, including columns 0 and 1 before the view and 4 and 5 after it.
                const float inView = (i == 2 || i == 3) ? static_cast<float>(2 * r + i - 1) : 0.0f;
                EXPECT_EQ(ggml_get_f32_nd(node, i, r, 0, 0), base + inView) << "zero out " << zeroOut << ", row " << r << ", column " << i;
            }
    }
}
