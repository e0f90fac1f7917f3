// MUL_MAT and OUT_PROD against double-precision references: MUL_MAT over the table of shapes and
// over products on both sides of the BLAS thresholds, in every src0 type, with broadcast batches;
// the BLAS and dot-product strategies against each other; OUT_PROD with f32 and quantised rows.

#include "tests/tensor/KernelCheck.h"

#include <cmath>

using namespace tensor_test;

namespace
{

// Tests the layout as a bit: contiguous (1) and permuted (2) meet the mask 3, transposed (4) does
// not. Transposed elements are a padded row apart, which the product kernels refuse in src0.
bool packed(const Shape& shape) { return (static_cast<unsigned>(shape.layout) & packedRows) != 0; }

/** The value src1 contributes as a dot-product partner: converted to src0's dot type first. */
double partnerAt(const ggml_tensor* src0, const ggml_tensor* src1, const Index& i)
{
    const ggml_type vdt = ggml_get_type_traits(src0->type).vec_dot_type;
    if (vdt == GGML_TYPE_F32)
        return valueAt(src1, i);
    if (vdt == GGML_TYPE_F16)
        return half(valueAt(src1, i));
    // The whole row has to be quantised to get one value, because the scale of a block depends on
    // all its elements. This is repeated for every element asked for, so the reference is slow and
    // the quantised products are kept small.
    std::vector<double> row;
    for (int64_t k = 0; k < src1->ne[0]; ++k)
        row.push_back(valueAt(src1, { k, i[1], i[2], i[3] }));
    if (vdt != GGML_TYPE_Q8_1)
        return quantisedRow(vdt, row)[static_cast<size_t>(i[0])];
    // q8_1 has no conversion back to float: its values are d times the quants.
    const std::vector<float> in(row.begin(), row.end());
    // One block per 32 values, so the row length must be a multiple of 32. Element 40 is then
    // quant 8 of block 1.
    std::vector<block_q8_1> blocks(in.size() / QK8_1);
    ggml_get_type_traits(vdt).from_float(in.data(), blocks.data(), static_cast<int>(in.size()));
    const block_q8_1& b = blocks[static_cast<size_t>(i[0]) / QK8_1];
    return static_cast<double>(b.d * static_cast<float>(b.qs[static_cast<size_t>(i[0]) % QK8_1]));
}

// Sums row i0 of src0 against row i1 of src1. Batches are shared by division, not by modulo: with
// 2 src0 planes and 6 src1 planes r2 is 3, so dst planes 0 to 2 use src0 plane 0 and planes 3 to 5
// use plane 1.
double mulMat(const ggml_tensor* node, const Index& i)
{
    const ggml_tensor* a = node->src[0];
    const ggml_tensor* b = node->src[1];
    const int64_t r2 = b->ne[2] / a->ne[2];
    const int64_t r3 = b->ne[3] / a->ne[3];
    // A BLAS node computes with f32 rows of src0 and src1 as they are.
    const bool blas = ggml_compute_forward_mul_mat_use_blas(a, b, node);
    // The library's own choice of strategy decides which partner values are expected; whether that
    // choice is the right one is checked separately against Product::blas.
    double sum = 0.0;
    for (int64_t k = 0; k < a->ne[0]; ++k)
        sum += valueAt(a, { k, i[0], i[2] / r2, i[3] / r3 })
               * (blas ? valueAt(b, { k, i[1], i[2], i[3] }) : partnerAt(a, b, { k, i[1], i[2], i[3] }));
    return sum;
}

// Element (i0, i1) is the sum over j of a[i0, j] b[i1, j]: the operands share dimension 1, not
// dimension 0 as in MUL_MAT. Both are read at the same batch indices, so nothing is broadcast
// here.
double outProd(const ggml_tensor* node, const Index& i)
{
    const ggml_tensor* a = node->src[0];
    const ggml_tensor* b = node->src[1];
    double sum = 0.0;
    for (int64_t j = 0; j < a->ne[1]; ++j)
        sum += valueAt(a, { i[0], j, i[2], i[3] }) * valueAt(b, { i[1], j, i[2], i[3] });
    return sum;
}

/** A MUL_MAT node of src0 {K, M, b2, b3} and src1 {K, N, B2, B3} made by hand. */
ggml_tensor* mulMatNode(ggml_context* ctx, ggml_type type, const Extent& a, const Extent& b, Layout layoutA = Layout::contiguous,
                        Layout layoutB = Layout::contiguous)
{
    // The type applies to src0 only; src1 is f32 and the kernel converts it when needed. As
    // makeNode runs no builder checks, the caller must pass equal a[0] and b[0], and batch extents
    // of b that are multiples of a's.
    ggml_tensor* src0 = operand(ctx, type, a, layoutA, 3);
    ggml_tensor* src1 = operand(ctx, GGML_TYPE_F32, b, layoutB, 4);
    return makeNode(ctx, GGML_OP_MUL_MAT, GGML_TYPE_F32, { a[1], b[1], b[2], b[3] }, { src0, src1 });
}

// Relative to 1 + |expected|: for an expected value of 9, f32 may be off by 1e-4 and the other
// types by 1e-2.
double tolerance(ggml_type type) { return type == GGML_TYPE_F32 ? 1e-5 : 1e-3; }

struct Product
{
    const char* name;
    ggml_type type;
    Extent a;
    Extent b;
    // The strategy the library is expected to pick for these extents.
    bool blas;
};

} // namespace

TEST(MatrixProductKernels, MulMatOverTheTableOfShapes)
{
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
    {
        const KernelCase c{
            std::string("MUL_MAT ") + ggml_type_name(type),
            [type](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                // Null makes expectKernel skip the shape.
                if (!packed(shape))
                    return nullptr;
                // src1 in the same layout, five rows: src0 broadcast is covered below.
                return mulMatNode(ctx, type, shape.ne, { shape.ne[0], 5, shape.ne[2], shape.ne[3] }, shape.layout, shape.layout);
            },
            mulMat, tolerance(type)
        };
        expectKernel(c);
    }
}

// Every case runs on 1 and 4 threads, so a product with a single row leaves some of the four tasks
// without work. The 35 by 19 product splits into tiles of 16, 16 and 3 by 16 and 3. With 34
// columns a row is padded to 36 floats, so BLAS has to be given the stride and not the extent.
TEST(MatrixProductKernels, MulMatBothStrategiesEveryTypeAndBroadcastBatches)
{
    const Product products[] = {
        { "the smallest BLAS product", GGML_TYPE_F32, { 64, 40, 1, 1 }, { 64, 33, 1, 1 }, true },
        { "one row fewer than BLAS takes", GGML_TYPE_F32, { 64, 40, 1, 1 }, { 64, 31, 1, 1 }, false },
        { "rows shorter than BLAS takes", GGML_TYPE_F32, { 30, 40, 1, 1 }, { 30, 40, 1, 1 }, false },
        { "BLAS with padded rows (leading dimension 36)", GGML_TYPE_F32, { 34, 40, 1, 1 }, { 34, 40, 1, 1 }, true },
        { "BLAS, src0 planes shared by 3 src1 planes", GGML_TYPE_F32, { 33, 35, 2, 1 }, { 33, 34, 6, 1 }, true },
        { "dots, src0 planes shared over both batch dimensions", GGML_TYPE_F32, { 7, 5, 2, 1 }, { 7, 3, 6, 2 }, false },
        { "one src0 row on four tasks", GGML_TYPE_F32, { 9, 1, 1, 1 }, { 9, 7, 1, 1 }, false },
        { "one dst row on four tasks", GGML_TYPE_F32, { 9, 37, 1, 1 }, { 9, 1, 1, 1 }, false },
        { "tiles of 16 with remainders", GGML_TYPE_F32, { 21, 35, 1, 1 }, { 21, 19, 1, 1 }, false },
        { "f16 with BLAS", GGML_TYPE_F16, { 40, 36, 1, 1 }, { 40, 33, 2, 1 }, true },
        { "f16 with dots", GGML_TYPE_F16, { 13, 9, 2, 1 }, { 13, 5, 4, 1 }, false },
        { "q4_0 with dots", GGML_TYPE_Q4_0, { 64, 9, 1, 1 }, { 64, 5, 1, 1 }, false },
        { "q4_1 with dots", GGML_TYPE_Q4_1, { 64, 9, 1, 1 }, { 64, 5, 1, 1 }, false },
        { "q5_0 with dots", GGML_TYPE_Q5_0, { 32, 9, 2, 1 }, { 32, 5, 2, 1 }, false },
        { "q5_1 with dots", GGML_TYPE_Q5_1, { 32, 9, 1, 1 }, { 32, 5, 1, 1 }, false },
        { "q8_0 with dots", GGML_TYPE_Q8_0, { 96, 9, 1, 1 }, { 96, 5, 1, 1 }, false },
        { "q8_0 with BLAS", GGML_TYPE_Q8_0, { 64, 40, 1, 1 }, { 64, 33, 1, 1 }, true },
    };
    for (const Product& p : products)
    {
        // This node is only asked which strategy it would take and is not computed; expectKernelOn
        // builds its own through the lambda. Without this check a shifted threshold would quietly
        // move a case to the other strategy, and the reference would follow it.
        const ContextPtr probe = makeContext();
        ggml_tensor* node = mulMatNode(probe.get(), p.type, p.a, p.b);
        EXPECT_EQ(ggml_compute_forward_mul_mat_use_blas(node->src[0], node->src[1], node), p.blas) << p.name;
        const KernelCase c{ p.name, [p](ggml_context* ctx, const Shape&) { return mulMatNode(ctx, p.type, p.a, p.b); }, mulMat,
                            tolerance(p.type) };
        // The lambda ignores the shape and takes its extents from p, so the shape passed here
        // serves as a label.
        expectKernelOn(c, { p.name, p.a, Layout::contiguous });
    }
}

TEST(MatrixProductKernels, BlasAndDotStrategiesAgree)
{
    // The same rows through BLAS (33 partner rows) and through the dot products (a view of the
    // first 31): every shared value agrees to rounding.
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
    {
        const ContextPtr ctx = makeContext(size_t(4) << 20);
        ggml_tensor* a = operand(ctx.get(), type, { 64, 40, 1, 1 }, Layout::contiguous, 7);
        ggml_tensor* b = operand(ctx.get(), GGML_TYPE_F32, { 64, 33, 1, 1 }, Layout::contiguous, 8);
        // The view keeps b's strides and storage, so both nodes multiply the very same rows and
        // differ only in how many there are.
        ggml_tensor* b31 = ggml_view_4d(ctx.get(), b, 64, 31, 1, 1, b->nb[1], b->nb[2], b->nb[3], 0);
        ggml_tensor* blas = makeNode(ctx.get(), GGML_OP_MUL_MAT, GGML_TYPE_F32, { 40, 33, 1, 1 }, { a, b });
        ggml_tensor* dots = makeNode(ctx.get(), GGML_OP_MUL_MAT, GGML_TYPE_F32, { 40, 31, 1, 1 }, { a, b31 });
        // The comparison means something only if the two nodes really take different strategies,
        // hence the fatal assertions.
        ASSERT_TRUE(ggml_compute_forward_mul_mat_use_blas(a, b, blas));
        ASSERT_FALSE(ggml_compute_forward_mul_mat_use_blas(a, b31, dots));
        compute(blas, 1);
        compute(dots, 4);
        // The f16 dot products multiply half partners, BLAS the f32 ones.
        const double limit = type == GGML_TYPE_F32 ? 1e-5 : 2e-2;
        // Goes over the indices of the smaller result, as rows 31 and 32 exist only in the BLAS
        // one.
        for (const Index& i : indicesOf(dots))
            EXPECT_NEAR(valueAt(dots, i), valueAt(blas, i), limit * (1 + std::fabs(valueAt(blas, i))))
                << ggml_type_name(type) << " at (" << i[0] << ", " << i[1] << ")";
    }
}

TEST(MatrixProductKernels, OutProdOverTheTableOfShapes)
{
    const KernelCase f32{ "OUT_PROD f32",
                          [](ggml_context* ctx, const Shape& shape) -> ggml_tensor* {
                              // Only src0 needs packed rows, so transposed shapes are skipped on
                              // its account.
                              if (!packed(shape))
                                  return nullptr;
                              ggml_tensor* a = operand(ctx, GGML_TYPE_F32, shape.ne, shape.layout, 5);
                              // src1 in any layout: it is read value by value through its strides.
                              ggml_tensor* b = operand(ctx, GGML_TYPE_F32, { 3, shape.ne[1], shape.ne[2], shape.ne[3] },
                                                       shape.ne[2] > 1 ? Layout::permuted : Layout::transposed, 6);
                              return makeNode(ctx, GGML_OP_OUT_PROD, GGML_TYPE_F32, { shape.ne[0], 3, shape.ne[2], shape.ne[3] }, { a, b });
                          },
                          outProd, 1e-6, always };
    // The kernel clears the whole destination before adding to it, padding included, so the case
    // is given always; without it the check that padding is left alone would fail.
    expectKernel(f32);
    // A row of 32 is exactly one block. src1 stays f32 and is not converted to a dot type, so the
    // tolerance can stay at 1e-6 even for quantised rows.
    for (ggml_type type : { GGML_TYPE_Q4_0, GGML_TYPE_Q8_0 })
    {
        const KernelCase q{ std::string("OUT_PROD ") + ggml_type_name(type),
                            [type](ggml_context* ctx, const Shape&) -> ggml_tensor* {
                                ggml_tensor* a = operand(ctx, type, { 32, 5, 2, 1 }, Layout::contiguous, 5);
                                ggml_tensor* b = operand(ctx, GGML_TYPE_F32, { 3, 5, 2, 1 }, Layout::contiguous, 6);
                                return makeNode(ctx, GGML_OP_OUT_PROD, GGML_TYPE_F32, { 32, 3, 2, 1 }, { a, b });
                            },
                            outProd, 1e-6, always };
        expectKernelOn(q, { "quantised rows", { 32, 5, 2, 1 }, Layout::contiguous });
    }
}

TEST(MatrixProductKernels, EdgeValuesAndRefusals)
{
    const ContextPtr ctx = makeContext();
    // {3, 5} and {2, 5}: dst[i0, i1] = sum over j of a[i0, j] b[i1, j], into rows padded to 4.
    ggml_tensor* a = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 5 });
    ggml_tensor* b = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 5 });
    // a holds i + 1 in every row and b holds j (i + 1), and j runs over 0 + 1 + 2 + 3 + 4 = 10. So
    // dst[2, 1] is 3 * 10 * 2 = 60; all sums are small integers, exact in float, and can be
    // compared with EXPECT_EQ.
    for (int j = 0; j < 5; ++j)
    {
        for (int i = 0; i < 3; ++i)
            ggml_set_f32_nd(a, i, j, 0, 0, static_cast<float>(i + 1));
        for (int i = 0; i < 2; ++i)
            ggml_set_f32_nd(b, i, j, 0, 0, static_cast<float>(j * (i + 1)));
    }
    ggml_tensor* out = ggml_out_prod(ctx.get(), a, b);
    compute(out, 2);
    for (int i1 = 0; i1 < 2; ++i1)
        for (int i0 = 0; i0 < 3; ++i0)
            EXPECT_EQ(ggml_get_f32_nd(out, i0, i1, 0, 0), static_cast<float>((i0 + 1) * 10 * (i1 + 1)));
    // Its padding was cleared with the rest (never left as it was).
    EXPECT_EQ(reinterpret_cast<const float*>(out->data)[3], 0.0f);

    // The nodes below are made by hand so that the kernels' own checks are reached instead of a
    // builder's. Here src0 has two planes and b one, and OUT_PROD does not broadcast.
    ggml_tensor* batched = operand(ctx.get(), GGML_TYPE_F32, { 3, 5, 2, 1 }, Layout::contiguous, 1);
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_OUT_PROD, GGML_TYPE_F32, { 3, 2, 1, 1 }, { batched, b })), "ne02 == ne12");
    // An f16 src0 has no OUT_PROD kernel and ends in an assertion on the literal false.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_OUT_PROD, GGML_TYPE_F32, { 3, 2, 1, 1 },
                                   { operand(ctx.get(), GGML_TYPE_F16, { 3, 5, 1, 1 }, Layout::contiguous, 1), b })),
              "false");
    // b has 5 rows, so the result's ne[0] would have to be 5, not 4.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_MUL_MAT, GGML_TYPE_F32, { 4, 2, 1, 1 }, { b, b })), "ne0 == ne01");
    ggml_tensor* bT = ggml_transpose(ctx.get(), b);
    // Transposing swaps the strides, so neighbouring elements of bT are 16 bytes apart, a padded
    // row of b. The extents fit a {2, 2} result, which leaves the stride of src0 as the reason for
    // the refusal.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_MUL_MAT, GGML_TYPE_F32, { 2, 2, 1, 1 }, { bT, bT })), "nb00 == ggml_type_size(type)");
    // Now src0 is packed and src1 is the transposed one, so the check on the element stride of
    // src1 is the one that fails.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_MUL_MAT, GGML_TYPE_F32, { 5, 2, 1, 1 }, { b, bT })), "nb10 == sizeof(float)");
}
