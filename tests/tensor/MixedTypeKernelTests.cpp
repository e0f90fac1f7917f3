// ADD and ADD1 on half-precision and quantised first operands: each sum taken in single
// precision and rounded back to the operand's type, over the table of shapes.

#include "tests/tensor/KernelCheck.h"

using namespace tensor_test;

namespace
{

bool packed(const Shape& shape) { return (static_cast<unsigned>(shape.layout) & packedRows) != 0; }

/** src0 of type t0 in the shape's layout, src1 of type t1 (the same extent, or the scalar 0.75). */
ggml_tensor* sumNode(ggml_context* ctx, const Shape& shape, ggml_op op, ggml_type t0, ggml_type t1)
{
    if (!packed(shape) || (ggml_is_quantized(t0) && (shape.layout != Layout::contiguous || shape.ne[0] % 32 != 0)))
        return nullptr;
    ggml_tensor* a = operand(ctx, t0, shape.ne, shape.layout, 13);
    ggml_tensor* b = nullptr;
    if (op == GGML_OP_ADD)
        b = operand(ctx, t1, shape.ne, Layout::contiguous, 14);
    else
    {
        b = newTensor(ctx, t1, { 1 });
        ggml_set_f32(b, 0.75f);
    }
    return makeNode(ctx, op, t0, shape.ne, { a, b });
}

/** The single-precision sum of the two operands at i. */
double floatSum(const ggml_tensor* node, const Index& i)
{
    return static_cast<float>(valueAt(node->src[0], i) + broadcastAt(node->src[1], i));
}

} // namespace

TEST(MixedTypeKernelsConcurrency, SumsRoundBackToTheOperandsType)
{
    std::vector<KernelCase> cases;
    for (ggml_op op : { GGML_OP_ADD, GGML_OP_ADD1 })
        for (ggml_type t1 : { GGML_TYPE_F32, GGML_TYPE_F16 })
            cases.push_back({ std::string(ggml_op_name(op)) + " f16 + " + ggml_type_name(t1),
                              [=](ggml_context* ctx, const Shape& shape) { return sumNode(ctx, shape, op, GGML_TYPE_F16, t1); },
                              [](const ggml_tensor* node, const Index& i) { return half(floatSum(node, i)); } });
    for (ggml_op op : { GGML_OP_ADD, GGML_OP_ADD1 })
        for (ggml_type q : { GGML_TYPE_Q4_0, GGML_TYPE_Q4_1, GGML_TYPE_Q5_0, GGML_TYPE_Q5_1, GGML_TYPE_Q8_0 })
            cases.push_back({ std::string(ggml_op_name(op)) + " " + ggml_type_name(q) + " + f32",
                              [=](ggml_context* ctx, const Shape& shape) { return sumNode(ctx, shape, op, q, GGML_TYPE_F32); },
                              [](const ggml_tensor* node, const Index& i) {
                                  std::vector<double> row;
                                  for (int64_t c = 0; c < node->ne[0]; ++c)
                                      row.push_back(floatSum(node, { c, i[1], i[2], i[3] }));
                                  return quantisedRow(node->type, row)[static_cast<size_t>(i[0])];
                              } });
    for (const KernelCase& c : cases)
        expectKernel(c);
}
