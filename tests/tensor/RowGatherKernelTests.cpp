// GET_ROWS, GET_ROWS_BACK, DIAG and the triangular masks against plain references over the table
// of shapes, and their edge values.

#include "tests/tensor/KernelCheck.h"

#include <cmath>

using namespace tensor_test;

namespace
{

/** An i32 vector of row numbers. */
ggml_tensor* rowNumbers(ggml_context* ctx, const std::vector<int32_t>& rows)
{
    // The numbers are written straight into the i32 data and do not pass through the float
    // setters.
    ggml_tensor* t = newTensor(ctx, GGML_TYPE_I32, { static_cast<int64_t>(rows.size()) });
    for (size_t k = 0; k < rows.size(); ++k)
        static_cast<int32_t*>(t->data)[k] = rows[k];
    return t;
}

/** Row numbers within n rows, some named twice and some not at all. */
std::vector<int32_t> someRows(int64_t n)
{
    std::vector<int32_t> rows;
    // There are n + 2 picks from n rows, so at least one row repeats. The step of 2 leaves rows
    // out only when n is even: n = 4 gives 1, 3, 1, 3, 1, 3, while n = 3 gives 1, 0, 2, 1, 0. The
    // modulus needs n to be at least 1.
    for (int64_t k = 0; k < n + 2; ++k)
        rows.push_back(static_cast<int32_t>((k * 2 + 1) % n));
    return rows;
}

// Both gather operations carry their row numbers as the second operand, so the two references
// share this lookup.
int32_t rowNumber(const ggml_tensor* node, int64_t k) { return static_cast<const int32_t*>(node->src[1]->data)[k]; }

// Result row i[1] is a copy of the source row named at that position.
double getRows(const ggml_tensor* node, const Index& i) { return valueAt(node->src[0], { i[0], rowNumber(node, i[1]), 0, 0 }); }

// Instead of scattering the gradient rows, each result element scans all row numbers and adds the
// gradient rows that name its row. Repeated numbers therefore accumulate, and a row that is not
// named stays 0.
double getRowsBack(const ggml_tensor* node, const Index& i)
{
    double sum = 0;
    for (int64_t k = 0; k < ggml_nelements(node->src[1]); ++k)
        if (rowNumber(node, k) == i[1])
            sum += valueAt(node->src[0], { i[0], k, 0, 0 });
    return sum;
}

// Each plane (i2, i3) has its own diagonal, taken from the single row of the source in that plane.
double diag(const ggml_tensor* node, const Index& i) { return i[0] == i[1] ? valueAt(node->src[0], { i[1], 0, i[2], i[3] }) : 0.0; }

// Parameter 0 holds n_past. Row i1 keeps columns 0 to n_past + i1: with n_past 2, row 0 keeps
// columns 0, 1 and 2 and is zero from column 3 on.
double maskZero(const ggml_tensor* node, const Index& i)
{
    return i[0] > ggml_get_op_params_i32(node, 0) + i[1] ? 0.0 : valueAt(node->src[0], i);
}

/** Matrices of the table: the gathers take rows of one plane. */
bool oneMatrix(const Shape& shape) { return shape.layout == Layout::contiguous && shape.ne[2] == 1 && shape.ne[3] == 1; }

} // namespace

TEST(RowGatherKernelsConcurrency, MatchTheReference)
{
    std::vector<KernelCase> cases;
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
    {
        // The builders run in the last loop of this test, after type has gone out of scope, so
        // they must capture it by value.
        cases.push_back({ std::string("GET_ROWS ") + ggml_type_name(type),
                          [type](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (!oneMatrix(s))
                                  return nullptr;
                              const std::vector<int32_t> rows = someRows(s.ne[1]);
                              // The result is f32 for an f16 source too. Widening a half to single
                              // precision is exact, so this case passes no tolerance.
                              return makeNode(ctx, GGML_OP_GET_ROWS, GGML_TYPE_F32, { s.ne[0], static_cast<int64_t>(rows.size()), 1, 1 },
                                              { operand(ctx, type, s.ne, s.layout, 21), rowNumbers(ctx, rows) });
                          },
                          getRows });
        cases.push_back({ std::string("GET_ROWS_BACK ") + ggml_type_name(type),
                          [type](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (!oneMatrix(s))
                                  return nullptr;
                              const std::vector<int32_t> rows = someRows(s.ne[1]);
                              // The gradient has one row per row number, while the result takes
                              // the extents of the shape itself. Rows named more than once are
                              // summed, so this case passes a tolerance.
                              ggml_tensor* grad = operand(ctx, type, { s.ne[0], static_cast<int64_t>(rows.size()), 1, 1 }, s.layout, 22);
                              return makeNode(ctx, GGML_OP_GET_ROWS_BACK, GGML_TYPE_F32, s.ne, { grad, rowNumbers(ctx, rows) });
                          },
                          getRowsBack, 1e-6, always });
    }
    cases.push_back({ "DIAG",
                      [](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                          // Unlike the gathers, this accepts any layout with the packedRows bit
                          // and shapes of several planes.
                          if ((static_cast<unsigned>(s.layout) & packedRows) == 0)
                              return nullptr;
                          // The second extent must be 1, which the kernel checks; the row's length
                          // becomes both sides of the square result.
                          ggml_tensor* row = operand(ctx, GGML_TYPE_F32, { s.ne[0], 1, s.ne[2], s.ne[3] }, s.layout, 23);
                          return makeNode(ctx, GGML_OP_DIAG, GGML_TYPE_F32, { s.ne[0], s.ne[0], s.ne[2], s.ne[3] }, { row });
                      },
                      diag });
    for (int32_t n_past : { 0, 2 })
        cases.push_back({ "DIAG_MASK_ZERO, n_past " + std::to_string(n_past),
                          [n_past](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (s.layout != Layout::contiguous)
                                  return nullptr;
                              // The value in the last braces becomes parameter 0 of the node,
                              // which maskZero reads back.
                              return makeNode(ctx, GGML_OP_DIAG_MASK_ZERO, GGML_TYPE_F32, s.ne,
                                              { operand(ctx, GGML_TYPE_F32, s.ne, s.layout, 24) }, { n_past });
                          },
                          maskZero, 0, always });
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(RowGatherKernels, EdgeValuesAndFailures)
{
    const ContextPtr ctx = makeContext();
    // 3 x 3 masks: n_past 0 keeps the lower triangle and the diagonal; n_past 1 one more column.
    ggml_tensor* m = newTensor(ctx.get(), GGML_TYPE_F32, { 3, 3 });
    // With every element 1, a masked element cannot be mistaken for a kept one.
    ggml_set_f32(m, 1.0f);
    for (int32_t n_past : { 0, 1 })
    {
        ggml_tensor* masked = makeNode(ctx.get(), GGML_OP_DIAG_MASK_INF, GGML_TYPE_F32, { 3, 3, 1, 1 }, { m }, { n_past });
        compute(masked, 2);
        // Here i is the column and j the row. With n_past 1, row 0 keeps columns 0 and 1, and rows
        // 1 and 2 keep everything.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(ggml_get_f32_nd(masked, i, j, 0, 0), i > n_past + j ? -INFINITY : 1.0f) << n_past << ": " << i << ", " << j;
    }
    // The failed check is compared by its expression text, so rewording the check in the kernel
    // means changing the string here.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_DIAG_MASK_INF, GGML_TYPE_F32, { 3, 3, 1, 1 }, { m }, { -1 })), "n_past >= 0");

    // Rows {2, 0, 2}: GET_ROWS repeats row 2; GET_ROWS_BACK adds gradient rows 0 and 2 into row 2,
    // row 1 into row 0, and leaves row 1 zero.
    ggml_tensor* src = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 3 });
    // Each value encodes its place: 21 is row 2, column 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            ggml_set_f32_nd(src, c, r, 0, 0, static_cast<float>(10 * r + c));
    ggml_tensor* rows = rowNumbers(ctx.get(), { 2, 0, 2 });
    ggml_tensor* got = makeNode(ctx.get(), GGML_OP_GET_ROWS, GGML_TYPE_F32, { 2, 3, 1, 1 }, { src, rows });
    // The same 3-row matrix serves as the gradient, since there are also three row numbers.
    ggml_tensor* back = makeNode(ctx.get(), GGML_OP_GET_ROWS_BACK, GGML_TYPE_F32, { 2, 3, 1, 1 }, { src, rows });
    compute(got, 1);
    compute(back, 1);
    const float expectedRows[3][2] = { { 20, 21 }, { 0, 1 }, { 20, 21 } };
    // Row 2 is {0 + 20, 1 + 21}, the sum of gradient rows 0 and 2.
    const float expectedBack[3][2] = { { 10, 11 }, { 0, 0 }, { 20, 22 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(ggml_get_f32_nd(got, c, r, 0, 0), expectedRows[r][c]);
            EXPECT_EQ(ggml_get_f32_nd(back, c, r, 0, 0), expectedBack[r][c]);
        }

    // Row numbers outside the matrix are refused, not read or written.
    for (int32_t outside : { -1, 3 })
    {
        // These are the nearest numbers on either side of the valid 0 to 2. A valid number comes
        // first, so checking only the first entry would not be enough.
        ggml_tensor* bad = rowNumbers(ctx.get(), { 0, outside });
        EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_GET_ROWS, GGML_TYPE_F32, { 2, 2, 1, 1 }, { src, bad })),
                  "rows[i] >= 0 && rows[i] < src0->ne[1]");
        // The numbers name rows of the result here, so the limit is the extent of dst and not that
        // of the gradient.
        EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_GET_ROWS_BACK, GGML_TYPE_F32, { 2, 3, 1, 1 }, { got, bad })),
                  "rows[i] >= 0 && rows[i] < dst->ne[1]");
    }

    // DIAG of {a, b, c}.
    ggml_tensor* abc = newTensor(ctx.get(), GGML_TYPE_F32, { 3 });
    // The values 1, 2 and 3 differ from each other and from the zeros off the diagonal.
    for (int k = 0; k < 3; ++k)
        ggml_set_f32_1d(abc, k, static_cast<float>(k + 1));
    ggml_tensor* d = makeNode(ctx.get(), GGML_OP_DIAG, GGML_TYPE_F32, { 3, 3, 1, 1 }, { abc });
    compute(d, 1);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ggml_get_f32_nd(d, i, j, 0, 0), i == j ? static_cast<float>(i + 1) : 0.0f);
    // The matrix m has three rows, so it is not a valid source for a diagonal.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_DIAG, GGML_TYPE_F32, { 3, 3, 1, 1 }, { m })), "ne01 == 1");
}
