// The copy kernel of DUP, CPY and CONT: every source layout of the table into destinations of the
// same and of other shapes, contiguous or not, with the f32/f16 conversions and the conversions
// to the quantised row formats; the block copy of one layout; the combinations without a path.

#include "tests/tensor/KernelCheck.h"

#include <cstring>

using namespace tensor_test;

namespace
{

bool takes(const Shape& shape, unsigned layouts) { return (static_cast<unsigned>(shape.layout) & layouts) != 0; }

/** The k-th source element in row-major order for the node's k-th element. */
double flatSource(const ggml_tensor* node, const Index& i)
{
    const ggml_tensor* s = node->src[0];
    int64_t k = ((i[3] * node->ne[2] + i[2]) * node->ne[1] + i[1]) * node->ne[0] + i[0];
    Index j{};
    j[0] = k % s->ne[0];
    k /= s->ne[0];
    j[1] = k % s->ne[1];
    k /= s->ne[1];
    j[2] = k % s->ne[2];
    j[3] = k / s->ne[2];
    return valueAt(s, j);
}

/** The node's row quantised from its source values, at i. */
double quantisedFlatSource(const ggml_tensor* node, const Index& i)
{
    std::vector<double> row;
    for (int64_t c = 0; c < node->ne[0]; ++c)
        row.push_back(flatSource(node, { c, i[1], i[2], i[3] }));
    return quantisedRow(node->type, row)[static_cast<size_t>(i[0])];
}

/** A copy of the shape's operand (of type from) into a fresh tensor of type to and extent. */
Extent sameExtent(const Extent& ne) { return ne; }

/** Whether source and node are contiguous tensors of one type whose stored elements lie in the
    same order: the kernel then copies their bytes, padding included. */
bool blockCopied(const ggml_tensor* node)
{
    const ggml_tensor* s = node->src[0];
    const auto padded = [](const ggml_tensor* t) { return ggml_blck_size(t->type) == 1 && t->ne[0] % ggml_row_padding(t->type) != 0; };
    return s->type == node->type && ggml_is_contiguous(s) && ggml_is_contiguous(node)
           && ((!padded(s) && !padded(node)) || s->ne[0] == node->ne[0]);
}

KernelCase copy(const std::string& name, ggml_op op, ggml_type from, ggml_type to, unsigned layouts,
                Extent (*extent)(const Extent&) = sameExtent)
{
    return { name,
             [=](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                 if (!takes(shape, layouts) || (ggml_is_quantized(to) && shape.ne[0] % 32 != 0))
                     return nullptr;
                 return makeNode(ctx, op, to, extent(shape.ne), { operand(ctx, from, shape.ne, shape.layout, 10) });
             },
             [=](const ggml_tensor* node, const Index& i) {
                 if (ggml_is_quantized(to) && from != to)
                     return quantisedFlatSource(node, i);
                 return to == GGML_TYPE_F16 ? half(flatSource(node, i)) : flatSource(node, i);
             },
             0.0, blockCopied };
}

Extent oneRow(const Extent& ne) { return { ne[0] * ne[1] * ne[2] * ne[3], 1, 1, 1 }; }
Extent countsSwapped(const Extent& ne) { return { ne[1], ne[0], ne[2], ne[3] }; }

constexpr unsigned views = static_cast<unsigned>(Layout::permuted) | static_cast<unsigned>(Layout::transposed);
constexpr unsigned contiguousOnly = static_cast<unsigned>(Layout::contiguous);

} // namespace

TEST(CopyKernelsConcurrency, ElementsLandAtTheirFlatPositions)
{
    std::vector<KernelCase> cases = {
        copy("CONT", GGML_OP_CONT, GGML_TYPE_F32, GGML_TYPE_F32, anyLayout),
        copy("DUP f16 of a view", GGML_OP_DUP, GGML_TYPE_F16, GGML_TYPE_F16, views),
        copy("CPY f32 to f16", GGML_OP_CPY, GGML_TYPE_F32, GGML_TYPE_F16, anyLayout),
        copy("CPY f16 to f32", GGML_OP_CPY, GGML_TYPE_F16, GGML_TYPE_F32, anyLayout),
        copy("CPY f32 into one row", GGML_OP_CPY, GGML_TYPE_F32, GGML_TYPE_F32, anyLayout, oneRow),
        copy("CPY f16 into one f32 row", GGML_OP_CPY, GGML_TYPE_F16, GGML_TYPE_F32, anyLayout, oneRow),
        copy("CPY f32 into the shape with counts 0 and 1 swapped", GGML_OP_CPY, GGML_TYPE_F32, GGML_TYPE_F32, anyLayout, countsSwapped),
        { "CPY f32 into a transposed view",
          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
              const Extent& ne = shape.ne;
              ggml_tensor* storage = operand(ctx, GGML_TYPE_F32, { ne[1], ne[0], ne[2], ne[3] }, Layout::contiguous, 11);
              ggml_tensor* node = ggml_transpose(ctx, storage);
              node->op = GGML_OP_CPY;
              node->src[0] = operand(ctx, GGML_TYPE_F32, ne, shape.layout, 10);
              return node;
          },
          flatSource },
    };
    for (ggml_type q : { GGML_TYPE_Q4_0, GGML_TYPE_Q4_1, GGML_TYPE_Q5_0, GGML_TYPE_Q5_1, GGML_TYPE_Q8_0 })
        cases.push_back(copy(std::string("CPY f32 to ") + ggml_type_name(q), GGML_OP_CPY, GGML_TYPE_F32, q, packedRows));
    cases.push_back(copy("CPY f16 to q8_0", GGML_OP_CPY, GGML_TYPE_F16, GGML_TYPE_Q8_0, packedRows));
    cases.push_back(copy("CPY f16 into one q4_1 row", GGML_OP_CPY, GGML_TYPE_F16, GGML_TYPE_Q4_1, packedRows, oneRow));
    cases.push_back(copy("DUP q5_1 (one block layout)", GGML_OP_DUP, GGML_TYPE_Q5_1, GGML_TYPE_Q5_1, contiguousOnly, oneRow));
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(CopyKernels, ABlockCopyCoversTheTensorsBytesAndNoMore)
{
    // Two q8_0 blocks into the first two of three: the third keeps its bytes.
    const ContextPtr ctx = makeContext();
    ggml_tensor* src = operand(ctx.get(), GGML_TYPE_Q8_0, { 64, 1, 1, 1 }, Layout::contiguous, 12);
    ggml_tensor* big = newTensor(ctx.get(), GGML_TYPE_Q8_0, { 96 });
    std::memset(big->data, 0x5A, ggml_nbytes(big));
    const int64_t ne[1] = { 64 };
    ggml_tensor* node = ggml_view_impl(ctx.get(), big, 1, ne, 0);
    node->op = GGML_OP_CPY;
    node->src[0] = src;
    node->src[1] = nullptr;
    ASSERT_EQ(ggml_nbytes(node), 68u);
    compute(node, 4);
    EXPECT_EQ(0, std::memcmp(big->data, src->data, 68));
    EXPECT_EQ(std::vector<char>(static_cast<char*>(big->data) + 68, static_cast<char*>(big->data) + 102), std::vector<char>(34, 0x5A));
}

TEST(CopyKernels, CombinationsWithoutAPathFail)
{
    struct Refusal
    {
        const char* name;
        ggml_type from;
        Extent fromNe;
        ggml_type to;
        Extent toNe;
        const char* failure;
    };
    const Refusal refusals[] = {
        { "f32 into i32", GGML_TYPE_F32, { 4, 2, 1, 1 }, GGML_TYPE_I32, { 4, 2, 1, 1 }, "false" },
        { "q4_0 into f32", GGML_TYPE_Q4_0, { 32, 1, 1, 1 }, GGML_TYPE_F32, { 32, 1, 1, 1 }, "false" },
        { "6 elements into 8",
          GGML_TYPE_F32,
          { 6, 1, 1, 1 },
          GGML_TYPE_F32,
          { 8, 1, 1, 1 },
          "ggml_nelements(dst) == ggml_nelements(src0)" },
        { "f32 rows of 48 into q8_0 rows of 32 after 16", GGML_TYPE_F32, { 48, 2, 1, 1 }, GGML_TYPE_Q8_0, { 32, 3, 1, 1 }, "false" },
    };
    for (const Refusal& r : refusals)
    {
        const ContextPtr ctx = makeContext();
        ggml_tensor* src = ggml_new_tensor_impl(ctx.get(), r.from, 4, r.fromNe.data(), nullptr, 0);
        ggml_tensor* node = makeNode(ctx.get(), GGML_OP_CPY, r.to, r.toNe, { src });
        EXPECT_EQ(failedCheck(node, 2), r.failure) << r.name;
    }
}
