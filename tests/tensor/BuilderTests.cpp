// The arithmetic, masking, position and attention-gradient builders and the gradient
// accumulation: results, operands, gradients and parameters, and every precondition's text.

#include "tests/tensor/BuilderCheck.h"

#include <gtest/gtest.h>

using namespace tensor_test;

namespace
{

// Gives each test a context of its own. The tensors live in that context's pool and are released
// with it, not one by one.
class Builders : public ::testing::Test
{
protected:
    // context must stay declared before ctx, because members are initialised in declaration order
    // and ctx is read from it.
    ContextPtr context = makeContext(size_t(1) << 20);
    ggml_context* ctx = context.get();

    ggml_tensor* t(std::initializer_list<int64_t> ne, ggml_type type = GGML_TYPE_F32) { return newTensor(ctx, type, ne); }

    /** A trainable tensor (it has a gradient). */
    ggml_tensor* p(std::initializer_list<int64_t> ne)
    {
        ggml_tensor* tensor = t(ne);
        ggml_set_param(ctx, tensor);
        return tensor;
    }

    /** a with its planes apart, so it is not padded-1d. */
    ggml_tensor* planesApart(std::initializer_list<int64_t> ne)
    {
        ggml_tensor* tensor = t(ne);
        // Moving both strides by 16 bytes leaves the rows as they were and opens a gap between
        // planes: for { 4, 3, 2 } nb[2] goes from 48 to 64. The storage was sized before the
        // change, so the tensor serves for stride checks and must not be computed.
        tensor->nb[2] += 16;
        tensor->nb[3] += 16;
        return tensor;
    }
};

using BuildersDeathTest = Builders;

} // namespace

TEST_F(Builders, ArithmeticResultsOperandsAndGradients)
{
    ggml_tensor* a = t({ 4, 3 });
    ggml_tensor* b = t({ 4, 1 });
    ggml_tensor* s = t({ 1 });
    ggml_tensor* pa = p({ 4, 3 });
    ggml_tensor* ps = p({ 1 });
    // Half precision, to show that sum and repeat keep the operand's type even when repeat takes
    // its shape from the f32 y.
    ggml_tensor* h = t({ 4, 3 }, GGML_TYPE_F16);
    // x and a share 3 as their second dimension, which out_prod sums over, so the result is x's 5
    // by a's 4. With y the trailing 2 carries over as a batch.
    ggml_tensor* x = t({ 5, 3 });
    ggml_tensor* y = t({ 4, 3, 2 });
    // Two of a's four columns over all three rows: byte offset 8 places it on columns 2 and 3,
    // offset 4 on columns 1 and 2.
    ggml_tensor* part = t({ 2, 3 });
    // a's own strides, which acc insists on: 4 floats are 16 bytes a row, 3 rows are 48 bytes a
    // plane, and with one plane a batch is 48 as well.
    const int32_t nb1 = 16, nb2 = 48, nb3 = 48;
    // Sources are compared by pointer and in order, so swapped operands fail. The gradient flag is
    // true exactly where pa or ps is a source. In the acc entries word 3 of the parameters is the
    // byte offset and word 5 the zeroing flag: offset 4 with true gives { 16, 48, 48, 4, 0, 1 }.
    // The in-place scale has a both as first source and as view source.
    const std::vector<BuilderCase> cases = {
        { "add broadcasts b without gradients",
          [&] { return ggml_add(ctx, a, b); },
          { GGML_OP_ADD, GGML_TYPE_F32, { 4, 3 }, { a, b }, false } },
        { "add with a gradient", [&] { return ggml_add(ctx, a, pa); }, { GGML_OP_ADD, GGML_TYPE_F32, { 4, 3 }, { a, pa }, true } },
        { "add1", [&] { return ggml_add1(ctx, a, s); }, { GGML_OP_ADD1, GGML_TYPE_F32, { 4, 3 }, { a, s }, false } },
        { "add1 of a trainable scalar", [&] { return ggml_add1(ctx, a, ps); }, { GGML_OP_ADD1, GGML_TYPE_F32, { 4, 3 }, { a, ps }, true } },
        { "acc",
          [&] { return ggml_acc(ctx, a, part, nb1, nb2, nb3, 8, false); },
          { GGML_OP_ACC, GGML_TYPE_F32, { 4, 3 }, { a, part }, false, "", { nb1, nb2, nb3, 8, 0, 0 } } },
        { "acc zeroing the accumulator",
          [&] { return ggml_acc(ctx, pa, part, nb1, nb2, nb3, 4, true); },
          { GGML_OP_ACC, GGML_TYPE_F32, { 4, 3 }, { pa, part }, true, "", { nb1, nb2, nb3, 4, 0, 1 } } },
        { "sub", [&] { return ggml_sub(ctx, pa, a); }, { GGML_OP_SUB, GGML_TYPE_F32, { 4, 3 }, { pa, a }, true } },
        { "mul broadcasts b's rows", [&] { return ggml_mul(ctx, a, b); }, { GGML_OP_MUL, GGML_TYPE_F32, { 4, 3 }, { a, b }, false } },
        { "mul with a gradient", [&] { return ggml_mul(ctx, a, pa); }, { GGML_OP_MUL, GGML_TYPE_F32, { 4, 3 }, { a, pa }, true } },
        { "div", [&] { return ggml_div(ctx, a, a); }, { GGML_OP_DIV, GGML_TYPE_F32, { 4, 3 }, { a, a }, false } },
        { "sqr", [&] { return ggml_sqr(ctx, pa); }, { GGML_OP_SQR, GGML_TYPE_F32, { 4, 3 }, { pa }, true } },
        { "sum in the operand's type", [&] { return ggml_sum(ctx, h); }, { GGML_OP_SUM, GGML_TYPE_F16, { 1 }, { h }, false } },
        { "sum of a trainable tensor", [&] { return ggml_sum(ctx, pa); }, { GGML_OP_SUM, GGML_TYPE_F32, { 1 }, { pa }, true } },
        { "repeat takes b's shape only",
          [&] { return ggml_repeat(ctx, b, y); },
          { GGML_OP_REPEAT, GGML_TYPE_F32, { 4, 3, 2 }, { b }, false } },
        { "repeat of a half tensor", [&] { return ggml_repeat(ctx, h, y); }, { GGML_OP_REPEAT, GGML_TYPE_F16, { 4, 3, 2 }, { h }, false } },
        { "repeat with a gradient", [&] { return ggml_repeat(ctx, pa, y); }, { GGML_OP_REPEAT, GGML_TYPE_F32, { 4, 3, 2 }, { pa }, true } },
        { "repeat_back", [&] { return ggml_repeat_back(ctx, y, b); }, { GGML_OP_REPEAT_BACK, GGML_TYPE_F32, { 4, 1 }, { y }, false } },
        { "repeat_back of the same shape with a gradient",
          [&] { return ggml_repeat_back(ctx, pa, a); },
          { GGML_OP_REPEAT_BACK, GGML_TYPE_F32, { 4, 3 }, { pa }, true } },
        { "out_prod", [&] { return ggml_out_prod(ctx, x, a); }, { GGML_OP_OUT_PROD, GGML_TYPE_F32, { 5, 4 }, { x, a }, false } },
        { "out_prod over batches",
          [&] { return ggml_out_prod(ctx, x, y); },
          { GGML_OP_OUT_PROD, GGML_TYPE_F32, { 5, 4, 2 }, { x, y }, false } },
        { "scale", [&] { return ggml_scale(ctx, pa, s, false); }, { GGML_OP_SCALE, GGML_TYPE_F32, { 4, 3 }, { pa, s }, true } },
        { "scale in place is a view",
          [&] { return ggml_scale(ctx, a, s, true); },
          { GGML_OP_SCALE, GGML_TYPE_F32, { 4, 3 }, { a, s }, false, " (view)", {}, a } },
        { "unary",
          [&] { return ggml_unary(ctx, pa, GGML_UNARY_OP_TANH); },
          { GGML_OP_UNARY, GGML_TYPE_F32, { 4, 3 }, { pa }, true, "", { GGML_UNARY_OP_TANH } } },
        { "diag_mask_zero",
          [&] { return ggml_diag_mask_zero(ctx, pa, 2); },
          { GGML_OP_DIAG_MASK_ZERO, GGML_TYPE_F32, { 4, 3 }, { pa }, true, "", { 2 } } },
        { "soft_max_back",
          [&] { return ggml_soft_max_back(ctx, a, pa); },
          { GGML_OP_SOFT_MAX_BACK, GGML_TYPE_F32, { 4, 3 }, { a, pa }, true } },
    };
    for (const BuilderCase& c : cases)
        expectNode(c);
    EXPECT_EQ(ggml_repeat_back(ctx, a, a), a); // b's shape and no gradient: a itself
    EXPECT_EQ(ggml_get_unary_op(ggml_unary(ctx, a, GGML_UNARY_OP_SILU)), GGML_UNARY_OP_SILU);
}

TEST_F(Builders, RopeAndFlashAttentionBackward)
{
    ggml_tensor* a = p({ 8, 2, 3 });
    ggml_tensor* positions = t({ 3 }, GGML_TYPE_I32);
    ggml_tensor* rope = ggml_rope(ctx, a, positions, 6, 2, 512, 10000.0f, 1.0f, 0.5f, true);
    // The lambda hands back the tensor built above, so the checks below read the same node. Words
    // 4 to 6 hold float bits and are therefore read as floats there, not listed as integers here.
    expectNode(
        { "rope", [&] { return rope; }, { GGML_OP_ROPE, GGML_TYPE_F32, { 8, 2, 3 }, { a, positions }, true, "", { 0, 6, 2, 512 } } });
    EXPECT_EQ(ggml_get_op_params_f32(rope, 4), 10000.0f);
    EXPECT_EQ(ggml_get_op_params_f32(rope, 5), 1.0f);
    EXPECT_EQ(ggml_get_op_params_f32(rope, 6), 0.5f);
    EXPECT_EQ(rope->op_params[7], 1); // the flag's byte, the word's other bytes zero

    // q (2, 3), k and v (2, 2), d (2, 3): 8 + 4 + 4 elements of packed gradients, none of its own.
    ggml_tensor* q = p({ 2, 3 });
    // With q as (D, N) and k as (D, M), D = 2, N = 3 and M = 2, so v is (M, D) and d is (D, N).
    ggml_tensor* k = t({ 2, 2 });
    ggml_tensor* v = t({ 2, 2 });
    ggml_tensor* d = t({ 2, 3 });
    // q has 6 floats, 24 bytes, which round up to 32 bytes or 8 elements; k and v have 4 floats,
    // 16 bytes, and stay at 4 each, 16 in all. q is trainable, yet the result is expected without
    // a gradient.
    expectNode({ "flash_attn_back",
                 [&] { return ggml_flash_attn_back(ctx, q, k, v, d, true); },
                 { GGML_OP_FLASH_ATTN_BACK, GGML_TYPE_F32, { 16 }, { q, k, v, d }, false, "", { 1 } } });
}

TEST_F(Builders, ParametersAndGradientAccumulation)
{
    ggml_tensor* w = t({ 4, 3 });
    ggml_set_param(ctx, w);
    EXPECT_TRUE(w->is_param);
    ASSERT_NE(w->grad, nullptr);
    EXPECT_TRUE(ggml_are_same_shape(w->grad, w));
    EXPECT_EQ(w->op, GGML_OP_NONE);

    // The zero set holds the gradients without a contribution yet.
    std::vector<ggml_tensor*> zeroSet(GGML_GRAPH_HASHTABLE_SIZE, nullptr);
    ggml_tensor* fresh = t({ 4, 3 });
    ggml_tensor* touched = t({ 4, 3 });
    // Only fresh goes into the set; touched has the same shape and stays out, so membership alone
    // separates the paired cases below. The set is passed as a bare pointer, so the vector needs
    // all GGML_GRAPH_HASHTABLE_SIZE entries.
    ggml_hash_insert(zeroSet.data(), fresh);
    ggml_tensor* g = t({ 4, 3 });
    ggml_tensor* part = t({ 2, 3 });
    const int32_t nb1 = 16, nb2 = 48, nb3 = 48;

    // Zero plus g is g, so no node is built and the very same tensor comes back.
    EXPECT_EQ(ggml_add_or_set(ctx, fresh, g, zeroSet.data()), g);
    // For sub a fresh gradient drops out of the sources: 0 - g becomes the negation of g alone.
    // acc needs a full-size tensor to place the part in, so it keeps fresh as a source and sets
    // the last parameter word to 1 to have it zeroed; for touched that word is 0.
    const std::vector<BuilderCase> cases = {
        { "add_or_set after a contribution",
          [&] { return ggml_add_or_set(ctx, touched, g, zeroSet.data()); },
          { GGML_OP_ADD, GGML_TYPE_F32, { 4, 3 }, { touched, g }, false } },
        { "acc_or_set of a fresh gradient zeroes it",
          [&] { return ggml_acc_or_set(ctx, fresh, part, nb1, nb2, nb3, 8, zeroSet.data()); },
          { GGML_OP_ACC, GGML_TYPE_F32, { 4, 3 }, { fresh, part }, false, "", { nb1, nb2, nb3, 8, 0, 1 } } },
        { "acc_or_set after a contribution",
          [&] { return ggml_acc_or_set(ctx, touched, part, nb1, nb2, nb3, 8, zeroSet.data()); },
          { GGML_OP_ACC, GGML_TYPE_F32, { 4, 3 }, { touched, part }, false, "", { nb1, nb2, nb3, 8, 0, 0 } } },
        { "sub_or_set of a fresh gradient negates",
          [&] { return ggml_sub_or_set(ctx, fresh, g, zeroSet.data()); },
          { GGML_OP_UNARY, GGML_TYPE_F32, { 4, 3 }, { g }, false, "", { GGML_UNARY_OP_NEG } } },
        { "sub_or_set after a contribution",
          [&] { return ggml_sub_or_set(ctx, touched, g, zeroSet.data()); },
          { GGML_OP_SUB, GGML_TYPE_F32, { 4, 3 }, { touched, g }, false } },
    };
    for (const BuilderCase& c : cases)
        expectNode(c);
}

// EXPECT_DEATH runs each call in a child process, so tensors made or altered in a lambda never
// reach this test's context. The other operands of a case are kept valid so that the named check
// is the one that fails.
TEST_F(BuildersDeathTest, ArithmeticPreconditions)
{
    ggml_tensor* a = t({ 4, 3 });
    ggml_tensor* b = t({ 4, 1 });
    ggml_tensor* s = t({ 1 });
    ggml_tensor* pa = p({ 4, 3 });
    expectPreconditions({
        { "add of a shape that does not tile",
          [&] {
              ggml_add(ctx, a, t({ 3, 1 }));
          },
          "ggml_can_repeat(b, a)" },
        { "add broadcasting with a gradient", [&] { ggml_add(ctx, pa, b); }, "ggml_are_same_shape(a, b)" },
        { "add1 of a vector", [&] { ggml_add1(ctx, a, b); }, "ggml_is_scalar(b)" },
        { "add1 to planes apart",
          [&] {
              ggml_add1(ctx, planesApart({ 4, 3, 2 }), s);
          },
          "ggml_is_padded_1d(a)" },
        { "sub of another shape", [&] { ggml_sub(ctx, a, b); }, "ggml_are_same_shape(a, b)" },
        { "mul of other rows",
          [&] {
              // { 1, 3 } would tile { 4, 3 }, but mul repeats whole rows and needs b's first
              // dimension to equal a's.
              ggml_mul(ctx, a, t({ 1, 3 }));
          },
          "ggml_can_repeat_rows(b, a)" },
        { "mul broadcasting with a gradient", [&] { ggml_mul(ctx, pa, b); }, "ggml_are_same_shape(a, b)" },
        { "div of another shape", [&] { ggml_div(ctx, a, b); }, "ggml_are_same_shape(a, b)" },
        { "repeat into a shape that is no multiple",
          [&] {
              ggml_repeat(ctx, a, t({ 4, 4 }));
          },
          "ggml_can_repeat(a, b)" },
        { "repeat_back into a shape that is no divisor",
          [&] {
              // The target must tile the source here, and 2 rows do not go into 3.
              ggml_repeat_back(ctx, a, t({ 4, 2 }));
          },
          "ggml_can_repeat(b, a)" },
        { "out_prod of other columns",
          [&] {
              ggml_out_prod(ctx, a, t({ 4, 2 }));
          },
          "ggml_can_out_prod(a, b)" },
        { "out_prod of a transposed a",
          [&] {
              // Square, so its second dimension still matches the other operand's 3 and the shape
              // check cannot be the one that fails.
              ggml_tensor* transposed = t({ 3, 3 });
              // nb[0] becomes 16 and nb[1] becomes 4; an element stride above the row stride is
              // what marks a transposed tensor.
              std::swap(transposed->nb[0], transposed->nb[1]);
              ggml_out_prod(ctx, transposed, t({ 4, 3 }));
          },
          "!ggml_is_transposed(a)" },
        { "scale by a vector", [&] { ggml_scale(ctx, a, b, false); }, "ggml_is_scalar(b)" },
        { "scale of planes apart",
          [&] {
              ggml_scale(ctx, planesApart({ 4, 3, 2 }), s, false);
          },
          "ggml_is_padded_1d(a)" },
        { "a parameter made twice", [&] { ggml_set_param(ctx, pa); }, "tensor->grad == NULL" },
    });
}

// Each case satisfies the checks listed before its own, so the table also pins their order: moving
// an assertion in the builder can change which text appears.
TEST_F(BuildersDeathTest, AccPreconditionsInTheirOrder)
{
    ggml_tensor* a = t({ 4, 3 });
    ggml_tensor* part = t({ 2, 3 });
    const size_t nb1 = a->nb[1], nb2 = a->nb[2], nb3 = a->nb[3];
    expectPreconditions({
        { "more elements than a",
          [&] {
              ggml_acc(ctx, t({ 4, 1 }), a, 16, 16, 16, 0, false);
          },
          "ggml_nelements(b) <= ggml_nelements(a)" },
        { "a not contiguous",
          [&] {
              ggml_tensor* dense = t({ 3, 3 });
              // Rows of three floats, 12 bytes, are laid out 16 apart; lowering nb[1] alone leaves
              // nb[2] at 48, so the strides no longer fit together. The 36 passed as nb2 differs
              // from 48 too, so contiguity has to be checked before the strides are compared.
              dense->nb[1] = 12;
              ggml_acc(ctx, dense, t({ 2, 3 }), 12, 36, 36, 0, false);
          },
          "ggml_is_contiguous(a)" },
        { "an integer accumulator",
          [&] {
              // part is f32 and differs from the i32 accumulator, so a's own type has to be
              // checked before the two types are compared.
              ggml_acc(ctx, t({ 4, 3 }, GGML_TYPE_I32), part, nb1, nb2, nb3, 0, false);
          },
          "a->type == GGML_TYPE_F32 || a->type == GGML_TYPE_F16" },
        { "b of another type",
          [&] {
              ggml_acc(ctx, a, t({ 2, 3 }, GGML_TYPE_F16), nb1, nb2, nb3, 0, false);
          },
          "b->type == a->type" },
        { "another row stride", [&] { ggml_acc(ctx, a, part, 8, nb2, nb3, 0, false); }, "nb1 == a->nb[1]" },
        { "another plane stride", [&] { ggml_acc(ctx, a, part, nb1, 16, nb3, 0, false); }, "nb2 == a->nb[2]" },
        { "another batch stride", [&] { ggml_acc(ctx, a, part, nb1, nb2, 16, 0, false); }, "nb3 == a->nb[3]" },
        { "fewer rows",
          [&] {
              ggml_acc(ctx, a, t({ 2, 1 }), nb1, nb2, nb3, 0, false);
          },
          "a->ne[1] == b->ne[1]" },
        { "fewer planes",
          [&] {
              // Passing the tensor's own strides gets past the three stride checks; the row counts
              // agree at 3, and the plane counts are 2 and 1.
              ggml_tensor* planes = t({ 4, 3, 2 });
              ggml_acc(ctx, planes, part, planes->nb[1], planes->nb[2], planes->nb[3], 0, false);
          },
          "a->ne[2] == b->ne[2]" },
        { "fewer batches",
          [&] {
              // One plane, like part, so the difference is left to the fourth dimension.
              ggml_tensor* batches = t({ 4, 3, 1, 2 });
              ggml_acc(ctx, batches, part, batches->nb[1], batches->nb[2], batches->nb[3], 0, false);
          },
          "a->ne[3] == b->ne[3]" },
    });
}

TEST_F(BuildersDeathTest, RopeAndFlashAttentionBackwardPreconditionsInTheirOrder)
{
    ggml_tensor* a = t({ 8, 2, 3 });
    ggml_tensor* q = t({ 2, 3 });
    ggml_tensor* k = t({ 2, 2 });
    ggml_tensor* v = t({ 2, 2 });
    ggml_tensor* d = t({ 2, 3 });
    // The operands above fit together as D = 2, N = 3, M = 2 with one head and one batch; each
    // case below replaces one of them.
    auto back = [&](ggml_tensor* q_, ggml_tensor* k_, ggml_tensor* v_, ggml_tensor* d_) {
        ggml_flash_attn_back(ctx, q_, k_, v_, d_, false);
    };
    // (k->ne[0] == D and ne2 % kvne2 == 0 follow from ggml_can_mul_mat(k, q), which is checked first.)
    expectPreconditions({
        { "rope of a matrix of positions",
          [&] {
              ggml_rope(ctx, a, t({ 3, 2 }, GGML_TYPE_I32), 6, 0, 0, 0, 0, 0, false);
          },
          "ggml_is_vector(b)" },
        { "rope of float positions", [&] { ggml_rope(ctx, a, t({ 3 }), 6, 0, 0, 0, 0, 0, false); }, "b->type == GGML_TYPE_I32" },
        { "rope of too few positions", [&] { ggml_rope(ctx, a, t({ 2 }, GGML_TYPE_I32), 6, 0, 0, 0, 0, 0, false); },
          "a->ne[2] == b->ne[0]" },
        { "k and q of other rows",
          [&] {
              back(q, t({ 3, 2 }), v, d);
          },
          "ggml_can_mul_mat(k, q)" },
        { "v of another length",
          [&] {
              // M is k's second dimension, 2, while this v starts with 3.
              back(q, k, t({ 3, 2 }), d);
          },
          "v->ne[0] == M" },
        { "v of another width",
          [&] {
              back(q, k, t({ 2, 3 }), d);
          },
          "v->ne[1] == D" },
        { "d of another width",
          [&] {
              back(q, k, v, t({ 2, 2 }));
          },
          "d->ne[1] == N" },
        { "k of fewer batches",
          [&] {
              // Two batches in q against one in k: 2 is a multiple of 1, so ggml_can_mul_mat
              // accepts the pair and the explicit batch check has to refuse it.
              back(t({ 2, 3, 1, 2 }), k, v, d);
          },
          "k->ne[3] == ne3" },
        { "v of other heads",
          [&] {
              back(q, k, t({ 2, 2, 2 }), d);
          },
          "v->ne[2] == kvne2" },
        { "v of other batches",
          [&] {
              back(q, k, t({ 2, 2, 1, 2 }), d);
          },
          "v->ne[3] == ne3" },
        { "d of other heads",
          [&] {
              back(q, k, v, t({ 2, 3, 2 }));
          },
          "d->ne[2] == ne2" },
        { "d of other batches",
          [&] {
              back(q, k, v, t({ 2, 3, 1, 2 }));
          },
          "d->ne[3] == ne3" },
    });
}

// A pool that holds the operands but not the result: every builder fails, none returns null.
TEST(BuildersPoolDeathTest, ABuilderWhoseResultFindsNoRoomFails)
{
    // Header, record and data make 400 bytes for a and 368 for s, 768 in all, already a multiple
    // of 16, so rounding adds no room.
    const ContextPtr small = makeContext((32 + 320 + 48) + (32 + 320 + 16)); // exactly the two operands
    ggml_tensor* a = newTensor(small.get(), GGML_TYPE_F32, { 4, 3 });
    ggml_tensor* s = newTensor(small.get(), GGML_TYPE_F32, { 1 });
    ggml_context* ctx = small.get();
    // Scale in place, transpose and reshape need no data of their own, but a view still takes 352
    // bytes of header and record, so they fail like the others.
    expectPreconditions({
        { "add", [&] { ggml_add(ctx, a, a); }, "tensor != NULL" },
        { "sum", [&] { ggml_sum(ctx, a); }, "tensor != NULL" },
        { "scale in place", [&] { ggml_scale(ctx, a, s, true); }, "tensor != NULL" },
        { "diag_mask_zero", [&] { ggml_diag_mask_zero(ctx, a, 1); }, "tensor != NULL" },
        { "transpose", [&] { ggml_transpose(ctx, a); }, "tensor != NULL" },
        { "reshape", [&] { ggml_reshape_4d(ctx, a, 4, 3, 1, 1); }, "tensor != NULL" },
        { "a constant", [&] { ggml_new_f32(ctx, 1.0f); }, "tensor != NULL" },
    });
}

TEST(OperationTableDeathTest, NamesAndPhasesByCodeAndNoCodeBeyondTheTable)
{
    struct Case
    {
        // A plain number rather than the enumerator, so an operation inserted in the middle of the
        // enum shifts the later codes and fails the test.
        int code;
        const char* name;
        bool init, finalize;
    };
    const Case cases[] = {
        { 0, "NONE", false, false },
        { 3, "ADD_AND_TRIM", false, false },
        { 5, "ACC", true, false },
        { 24, "MUL_MAT", true, false },
        { 30, "RESHAPE", false, false },
        { 48, "CONV_1D_SMALL_KERN", false, false },
        { 51, "CONV_1D_SMALL_KERN_BACK_BIAS", false, false },
        { 61, "SPECIAL_ADAM_STEP", false, false },
        { 69, "ADD_REL_POS", true, false },
        { 70, "UNARY", false, false },
        { 79, "CROSS_ENTROPY_LOSS", true, true },
        { 80, "CROSS_ENTROPY_LOSS_BACK", false, false },
    };
    for (const Case& c : cases)
    {
        const auto op = static_cast<ggml_op>(c.code);
        EXPECT_STREQ(ggml_op_name(op), c.name);
        EXPECT_EQ(ggml_op_has_init_phase(op), c.init) << c.name;
        EXPECT_EQ(ggml_op_has_finalize_phase(op), c.finalize) << c.name;
    }
    // GGML_OP_COUNT is the first value past the valid codes, so it tests the upper bound exactly.
    EXPECT_DEATH(ggml_op_name(GGML_OP_COUNT), assertionPattern("validOp(op)"));
}
