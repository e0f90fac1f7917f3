// The table of gradient rules. Each rule builds its node's contributions with the ordinary
// builders and accumulates them into its sources' gradients: the first contribution to a
// gradient still in the zero set replaces it (ACC then zeroes what the contribution does not
// cover), later ones add to it. A trainable parameter (op NONE) contributes nothing; an operation
// without a rule fails through the assertion hook, so a backward graph is never silently missing
// a gradient.

#include "Source/neural_mimeon/training/ggml/ggml-backward.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-build-kit.h"
#include "Source/neural_mimeon/training/ggml/ggml-builders.h"
#include "Source/neural_mimeon/training/ggml/ggml-hash.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"

#include <cstring>

namespace
{

// What a rule needs: the context to build in, the node being differentiated and the set of
// gradients that are still zero. The helpers expect src->grad to be non-null, so every rule tests
// that before calling them.
struct Rule
{
    ggml_context* ctx;
    ggml_tensor* tensor;
    ggml_tensor* const* zero_set;

    // The builder's result is stored back because each contribution yields a new gradient tensor.
    // Once src->grad points to one outside the zero set, the next contribution is added instead of
    // replacing it.
    void add(ggml_tensor* src, ggml_tensor* t) const { src->grad = ggml_add_or_set(ctx, src->grad, t, zero_set); }
    void sub(ggml_tensor* src, ggml_tensor* t) const { src->grad = ggml_sub_or_set(ctx, src->grad, t, zero_set); }
    void acc(ggml_tensor* src, ggml_tensor* t, size_t nb1, size_t nb2, size_t nb3, size_t offset) const
    {
        src->grad = ggml_acc_or_set(ctx, src->grad, t, nb1, nb2, nb3, offset, zero_set);
    }
    /** t on src's last t.ne[0] samples (an ACC with src's strides), or all of it. */
    void addTrimmed(ggml_tensor* src, ggml_tensor* t) const
    {
        // The bytes of src's leading samples that t does not reach. With 100 samples in src, 80 in
        // t and 4-byte elements, the offset is 80 bytes and t lands on samples 20 to 99; with
        // equal lengths it is 0 and a plain add is enough.
        const size_t offset = static_cast<size_t>(src->ne[0] - t->ne[0]) * src->nb[0];
        if (offset != 0)
            acc(src, t, src->nb[1], src->nb[2], src->nb[3], offset);
        else
            add(src, t);
    }
    /** How t reaches src's gradient when it passes through a node as it is. */
    enum class Pass
    {
        none,
        add,
        sub,
        trimmed,
    };
    void pass(Pass how, ggml_tensor* src, ggml_tensor* t) const
    {
        switch (how)
        {
            case Pass::none: break;
            case Pass::add: add(src, t); break;
            case Pass::sub: sub(src, t); break;
            case Pass::trimmed: addTrimmed(src, t); break;
        }
    }
    /** The scalar t broadcast to src's shape on the first contribution, else ADD1. */
    void add1(ggml_tensor* src, ggml_tensor* t) const
    {
        src->grad = ggml_hash_contains(zero_set, src->grad) ? ggml_repeat(ctx, t, src->grad) : ggml_add1(ctx, src->grad, t);
    }
};

/** A node made by a rule without a builder: type and shape of like, op, operands. */
ggml_tensor* ruleNode(ggml_context* ctx, ggml_op op, const ggml_tensor* like, int n_dims, const int64_t* ne, bool with_grad,
                      std::initializer_list<ggml_tensor*> operands)
{
    ggml_tensor* const result = ggml_build_checked(ggml_new_tensor_impl(ctx, like->type, n_dims, ne, NULL, 0));
    return ggml_build_finish(ctx, result, op, with_grad, operands);
}

/** The 4-D view of g with b.grad's extents and the node's strides and offset (ACC and SET). */
ggml_tensor* viewOfGradient(const Rule& r, ggml_tensor* g, const ggml_tensor* shape)
{
    // The node's first four parameters are the byte strides nb1, nb2, nb3 and the byte offset, in
    // the argument order of ggml_view_4d. The view therefore covers the same region of the
    // gradient that the node wrote in its output.
    const ggml_tensor* t = r.tensor;
    return ggml_view_4d(r.ctx, g, shape->ne[0], shape->ne[1], shape->ne[2], shape->ne[3], static_cast<size_t>(t->op_params[0]),
                        static_cast<size_t>(t->op_params[1]), static_cast<size_t>(t->op_params[2]), static_cast<size_t>(t->op_params[3]));
}

// Gives gradients to up to four sources: filter, signal, and the optional bias and inject. All
// start from the gradient before the activation; a nonzero fourth parameter means the node applied
// the activation too, so that step is undone first.
void convolution(const Rule& r)
{
    ggml_tensor* const tensor = r.tensor;
    ggml_tensor* const filter = tensor->src[0];
    ggml_tensor* const signal = tensor->src[1];
    ggml_tensor* const bias = tensor->src[2];
    ggml_tensor* const inject = tensor->src[3];
    const int32_t s0 = tensor->op_params[0];
    const int32_t p0 = tensor->op_params[1];
    const int32_t d0 = tensor->op_params[2];

    // The gradient before the activation.
    ggml_tensor* const gradient = tensor->op_params[3] != 0 ? ggml_add_and_tanh_back(r.ctx, tensor, tensor->grad) : tensor->grad;
    if (filter->grad != nullptr)
    {
        // The filter is laid out as output channels, input channels, taps, which is why its
        // gradient takes ne[1] of the gradient, ne[1] of the signal and ne[2] of the filter. The
        // backward operations get fixed parameters 1 and 0, so any other s0 or p0 has to fail
        // here.
        GGML_ASSERT(signal->ne[2] == gradient->ne[2]);
        GGML_ASSERT(s0 == 1);
        GGML_ASSERT(p0 == 0);
        const int64_t ne[4] = { gradient->ne[1], signal->ne[1], filter->ne[2], 1 };
        ggml_tensor* const t = ruleNode(r.ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, gradient, 3, ne, false, { signal, gradient });
        const int32_t params[] = { 1, 0, d0 };
        ggml_set_op_params(t, params, sizeof(params));
        r.add(filter, t);
    }
    if (signal->grad != nullptr)
    {
        GGML_ASSERT(filter->ne[0] == gradient->ne[1]);
        GGML_ASSERT(s0 == 1);
        GGML_ASSERT(p0 == 0);
        // The input length that yields this many outputs: 3 taps with d0 = 4 and 100 outputs cover
        // 2 * 4 + 100 = 108 samples. A signal of 120 samples has 12 unused ones at its front, so
        // addTrimmed puts the result on the last 108.
        const int64_t ne[4] = { (filter->ne[2] - 1) * d0 + gradient->ne[0], filter->ne[1], gradient->ne[2], 1 };
        ggml_tensor* const t = ruleNode(r.ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, gradient, 3, ne, false, { filter, gradient });
        const int32_t params[] = { 1, 0, d0, 0 };
        ggml_set_op_params(t, params, sizeof(params));
        r.addTrimmed(signal, t);
    }
    // The bias has one value per output channel, hence the extents 1 by gradient->ne[1].
    if (bias != nullptr && bias->grad != nullptr)
    {
        const int64_t ne[4] = { 1, gradient->ne[1], 1, 1 };
        r.add(bias, ruleNode(r.ctx, GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS, gradient, 3, ne, false, { gradient }));
    }
    // The injected tensor takes the gradient from before the activation as it is; it may be longer
    // than the output, in which case only its last samples receive any.
    if (inject != nullptr && inject->grad != nullptr)
        r.addTrimmed(inject, gradient);
}

// Chain rule for element-wise functions: each case multiplies g by the function's slope at a.
void unary(const Rule& r)
{
    ggml_tensor* const a = r.tensor->src[0];
    ggml_tensor* const g = r.tensor->grad;
    if (a->grad == nullptr)
        return;
    switch (ggml_get_unary_op(r.tensor))
    {
        case GGML_UNARY_OP_ABS: r.add(a, ggml_mul(r.ctx, ggml_unary(r.ctx, a, GGML_UNARY_OP_SGN), g)); break;
        // Both functions are flat wherever they have a slope, so a receives nothing and its
        // gradient stays as it was.
        case GGML_UNARY_OP_SGN:
        case GGML_UNARY_OP_STEP: break;
        case GGML_UNARY_OP_NEG: r.sub(a, g); break;
        // Passes the node's output rather than its input, because the slope of tanh follows from
        // the output alone: 1 - y * y, so y = 0.5 gives 0.75.
        case GGML_UNARY_OP_TANH: r.add(a, ggml_add_and_tanh_back(r.ctx, r.tensor, g)); break;
        case GGML_UNARY_OP_RELU: r.add(a, ggml_mul(r.ctx, ggml_unary(r.ctx, a, GGML_UNARY_OP_STEP), g)); break;
        case GGML_UNARY_OP_SILU: r.add(a, ruleNode(r.ctx, GGML_OP_SILU_BACK, a, a->n_dims, a->ne, true, { a, g })); break;
        default: GGML_ASSERT(false);
    }
}

// A view only selects elements of a, so its gradient is accumulated into the same region of a's
// gradient, found through the view's own strides and offset.
void view(const Rule& r)
{
    ggml_tensor* const a = r.tensor->src[0];
    if (a->grad == nullptr)
        return;
    size_t offset;
    // The offset is stored as the raw bytes of a size_t across the integer parameters, so it is
    // copied out whole; reading op_params[0] would give only part of it.
    std::memcpy(&offset, r.tensor->op_params, sizeof(offset));
    size_t nb1 = r.tensor->nb[1];
    size_t nb2 = r.tensor->nb[2];
    size_t nb3 = r.tensor->nb[3];
    if (a->type != a->grad->type)
    {
        // Offsets and strides count bytes of a's type: convert them to the gradient's.
        const size_t n0 = ggml_type_size(a->type);
        const size_t ng = ggml_type_size(a->grad->type);
        // Strides and offset must fall on whole elements for the conversion to be exact. From a
        // 2-byte type to a 4-byte gradient, an offset of 200 bytes is element 100 and becomes 400
        // bytes.
        GGML_ASSERT(offset % n0 == 0);
        GGML_ASSERT(nb1 % n0 == 0);
        GGML_ASSERT(nb2 % n0 == 0);
        GGML_ASSERT(nb3 % n0 == 0);
        offset = offset / n0 * ng;
        nb1 = nb1 / n0 * ng;
        nb2 = nb2 / n0 * ng;
        nb3 = nb3 / n0 * ng;
    }
    r.acc(a, r.tensor->grad, nb1, nb2, nb3, offset);
}

// SET yields a with one region overwritten by b. The gradient is split accordingly: b gets that
// region, and a gets the rest with zeros in the region, since a's values there did not reach the
// output.
void set(const Rule& r)
{
    ggml_tensor* const tensor = r.tensor;
    ggml_tensor* const a = tensor->src[0];
    ggml_tensor* const b = tensor->src[1];
    if (a->grad == nullptr && b->grad == nullptr)
        return;
    ggml_tensor* const src0 = a;
    ggml_tensor* const src1 = b;
    GGML_ASSERT(src0->type == tensor->type);
    GGML_ASSERT(tensor->grad->type == tensor->type);
    // The literal check reads b's gradient: without one, b's own extents give the view.
    if (src1->grad != nullptr)
        GGML_ASSERT(tensor->grad->type == src1->grad->type);
    ggml_tensor* const v = viewOfGradient(r, tensor->grad, b->grad != nullptr ? b->grad : b);
    // Adding the negated region to the gradient cancels it there: for g = [1, 2, 3, 4] with b over
    // the last two elements, a receives [1, 2, 0, 0] and b receives [3, 4].
    if (a->grad != nullptr)
        r.add(a, ggml_acc(r.ctx, tensor->grad, ggml_unary(r.ctx, v, GGML_UNARY_OP_NEG), static_cast<size_t>(tensor->op_params[0]),
                          static_cast<size_t>(tensor->op_params[1]), static_cast<size_t>(tensor->op_params[2]),
                          static_cast<size_t>(tensor->op_params[3]), false));
    // The view keeps the strides of the larger tensor, so it is made contiguous before it is
    // reshaped.
    if (b->grad != nullptr)
        r.add(b, ggml_reshape(r.ctx, ggml_cont(r.ctx, v), b->grad));
}

// Serves both directions: the gradient of ROPE is built with ROPE_BACK, and that of ROPE_BACK
// (back is true) with ROPE. Only a gets a gradient; b holds integer positions.
void rope(const Rule& r, bool back)
{
    ggml_tensor* const tensor = r.tensor;
    ggml_tensor* const a = tensor->src[0];
    ggml_tensor* const b = tensor->src[1];
    if (a->grad == nullptr)
        return;
    const int32_t mode = tensor->op_params[2];
    if (!back)
    {
        GGML_ASSERT(ggml_is_vector(b));
        GGML_ASSERT(b->type == GGML_TYPE_I32);
        GGML_ASSERT(a->ne[2] == b->ne[0]);
        // clang-format off
        GGML_ASSERT((mode & 4) == 0 && "ggml_rope_back() for ChatGLM not implemented yet");
        // clang-format on
        ggml_tensor* const t = ruleNode(r.ctx, GGML_OP_ROPE_BACK, tensor->grad, tensor->grad->n_dims, tensor->grad->ne,
                                        ggml_build_any_grad({ tensor->grad }), { tensor->grad, b });
        // The whole parameter block is copied, so the backward rotation uses exactly the settings
        // of the forward one.
        std::memcpy(t->op_params, tensor->op_params, sizeof(t->op_params));
        r.add(a, t);
        return;
    }
    // Slots 4 to 6 hold the bits of three floats and the first byte of slot 7 a flag, so they are
    // copied as bytes. Converting the integers would give wrong numbers: 10000.0f is stored as the
    // integer 1176256512.
    float f[3];
    std::memcpy(f, tensor->op_params + 4, sizeof(f));
    uint8_t flag;
    std::memcpy(&flag, tensor->op_params + 7, 1);
    r.add(a, ggml_rope(r.ctx, tensor->grad, b, tensor->op_params[1], mode, tensor->op_params[3], f[0], f[1], f[2], flag != 0));
}

void flashAttention(const Rule& r)
{
    ggml_tensor* const tensor = r.tensor;
    ggml_tensor* const q = tensor->src[0];
    ggml_tensor* const k = tensor->src[1];
    ggml_tensor* const v = tensor->src[2];
    if (q->grad == nullptr && k->grad == nullptr && v->grad == nullptr)
        return;
    const int32_t t = tensor->op_params[0];
    GGML_ASSERT(t == 0 || t == 1);
    // One node computes the gradients of q, k and v together and packs them one after another, so
    // it is built even if just one of them is wanted.
    ggml_tensor* const grads = ggml_flash_attn_back(r.ctx, q, k, v, tensor->grad, t != 0);
    const ggml_type result_type = grads->type;
    GGML_ASSERT(ggml_blck_size(result_type) == 1);
    const size_t s = ggml_type_size(result_type);
    const auto round16 = [](size_t x) { return (x + 15) & ~size_t(15); };
    // Each part starts at a multiple of 16 bytes, counted in elements of the result's type. With
    // 4-byte elements, 10 in q and 6 in k, q fills 40 bytes, k starts at 48, and its 24 bytes
    // round to 32, so v starts at 80. These offsets must agree with the layout that
    // ggml_flash_attn_back produces.
    const size_t oK = round16(static_cast<size_t>(ggml_nelements(q)) * s);
    const size_t oV = oK + round16(static_cast<size_t>(ggml_nelements(k)) * s);
    // Cuts a flat run of as many elements as src has, then gives it src's shape before
    // accumulating it.
    const auto part = [&](ggml_tensor* src, size_t offset) {
        const int64_t ne[1] = { ggml_nelements(src) };
        r.add(src, ggml_reshape(r.ctx, ggml_view_impl(r.ctx, grads, 1, ne, offset), src));
    };
    if (q->grad != nullptr)
        part(q, 0);
    if (k->grad != nullptr)
        part(k, oK);
    if (v->grad != nullptr)
        part(v, oV);
}

/** The rows of a (the gradient) added back into the rows b names, in c's shape. */
ggml_tensor* getRowsBack(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, ggml_tensor* c)
{
    // Here a is the gradient of the selected rows, b their row numbers, and c lends only its
    // extents: the result is F32 whatever c's type.
    GGML_ASSERT(ggml_is_matrix(a) && ggml_is_vector(b) && b->type == GGML_TYPE_I32);
    GGML_ASSERT(ggml_is_matrix(c) && (a->ne[0] == c->ne[0]));
    const int64_t ne[2] = { c->ne[0], c->ne[1] };
    ggml_tensor* const rows = ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, 2, ne, NULL, 0));
    return ggml_build_finish(ctx, rows, GGML_OP_GET_ROWS_BACK, false, { a, b });
}

/** The gradient of the loss of logits a against labels b for the scalar gradient c. */
ggml_tensor* crossEntropyLossBack(ggml_context* ctx, ggml_tensor* a, ggml_tensor* b, ggml_tensor* c)
{
    GGML_ASSERT(ggml_are_same_shape(a, b));
    GGML_ASSERT(ggml_is_scalar(c));
    return ruleNode(ctx, GGML_OP_CROSS_ENTROPY_LOSS_BACK, a, a->n_dims, a->ne, false, { a, b, c });
}

// For a of 4 x 3 and b of 4 x 5 the product and its gradient g are 3 x 5. The outer product of b
// and g is 4 x 3, the shape of a; that of a and the transposed g is 4 x 5, the shape of b.
void mulMat(const Rule& r)
{
    ggml_tensor* const a = r.tensor->src[0];
    ggml_tensor* const b = r.tensor->src[1];
    ggml_tensor* const g = r.tensor->grad;
    if (a->grad != nullptr)
    {
        ggml_tensor* t = ggml_out_prod(r.ctx, b, g);
        // When one a was used for several matrices of b, t has one result for each. With a->ne[2]
        // = 1 and 8 matrices in b, the 8 results are summed into a's single one.
        if (a->ne[2] < t->ne[2] || a->ne[3] < t->ne[3])
            t = ggml_repeat_back(r.ctx, t, a);
        r.add(a, t);
    }
    if (b->grad != nullptr)
        r.add(b, ggml_out_prod(r.ctx, a, ggml_transpose(r.ctx, g)));
}

/** The first two sources of a node, its gradient, and whether each source takes a gradient. */
struct Operands
{
    ggml_tensor* a;
    ggml_tensor* b;
    ggml_tensor* g;
    bool da;
    bool db;
};

// A missing source counts as taking no gradient, so the rules can test da and db without a null
// check, also for nodes with one source.
Operands operands(const ggml_tensor* tensor)
{
    ggml_tensor* const a = tensor->src[0];
    ggml_tensor* const b = tensor->src[1];
    return { a, b, tensor->grad, a != nullptr && a->grad != nullptr, b != nullptr && b->grad != nullptr };
}

/** The operations whose gradient passes to their sources as it is, but for its sign or a source's
    trimming: how each of the first two sources takes it (none: that source gets no gradient). */
struct PassThrough
{
    ggml_op op;
    Rule::Pass a;
    Rule::Pass b;
};

// clang-format off
constexpr PassThrough pass_through[] = {
    { GGML_OP_DUP, Rule::Pass::add, Rule::Pass::none },
    { GGML_OP_CPY, Rule::Pass::add, Rule::Pass::none },
    { GGML_OP_ADD, Rule::Pass::add, Rule::Pass::add },
    { GGML_OP_ADD_AND_TRIM, Rule::Pass::trimmed, Rule::Pass::trimmed },
    { GGML_OP_SUB, Rule::Pass::add, Rule::Pass::sub },
};
// clang-format on

/** The rules of the arithmetic and layout operations. */
void elementary(const Rule& r)
{
    ggml_context* const ctx = r.ctx;
    ggml_tensor* const tensor = r.tensor;
    const auto [a, b, g, da, db] = operands(tensor);
    // The table is tried before the switch, and a match ends the rule. An operation listed in it
    // must also be named in isElementary, otherwise ggml_compute_backward sends it to network,
    // which fails.
    for (const PassThrough& p : pass_through)
        if (p.op == tensor->op)
        {
            if (da)
                r.pass(p.a, a, g);
            if (db)
                r.pass(p.b, b, g);
            return;
        }
    switch (tensor->op)
    {
        case GGML_OP_ADD1:
            if (da)
                r.add(a, g);
            if (db)
            {
                GGML_ASSERT_TEXT(GGML_PATH_CORE, g->grad == nullptr, "false");
                const int64_t ne[4] = { 1, g->ne[1], g->ne[2], g->ne[3] };
                ggml_tensor* const mean = ggml_build_checked(ggml_new_tensor_impl(ctx, GGML_TYPE_F32, g->n_dims, ne, NULL, 0));
                r.add(b, ggml_build_finish(ctx, mean, GGML_OP_MEAN, false, { g }));
            }
            break;
        // ACC adds b into a region of a, so a receives the whole gradient and b only the part
        // under its region. Unlike SET, a's values in the region still count, so nothing is
        // cancelled.
        case GGML_OP_ACC:
            if (da)
                r.add(a, g);
            if (db)
                r.add(b, ggml_reshape(ctx, ggml_cont(ctx, viewOfGradient(r, g, b->grad)), b->grad));
            break;
        case GGML_OP_MUL:
            if (da)
                r.add(a, ggml_mul(ctx, b, g));
            if (db)
                r.add(b, ggml_mul(ctx, a, g));
            break;
        // With y = a / b, the slope for b is -a / (b * b), built as -(y / b) to reuse the output.
        // For a = 6 and b = 2, y is 3, a receives 0.5 g and b receives -1.5 g.
        case GGML_OP_DIV:
            if (da)
                r.add(a, ggml_div(ctx, g, b));
            if (db)
                r.sub(b, ggml_mul(ctx, g, ggml_div(ctx, tensor, b)));
            break;
        case GGML_OP_SQR:
            if (da)
                r.add(a, ggml_scale(ctx, ggml_mul(ctx, a, g), ggml_new_f32(ctx, 2.0f), true));
            break;
        // Uses the output as well: the slope is 0.5 / y, so for a = 9 and y = 3 the contribution
        // is g / 6.
        case GGML_OP_SQRT:
            if (da)
                r.add(a, ggml_scale(ctx, ggml_div(ctx, g, tensor), ggml_new_f32(ctx, 0.5f), false));
            break;
        case GGML_OP_LOG:
            if (da)
                r.add(a, ggml_div(ctx, g, a));
            break;
        case GGML_OP_SUM:
            if (da)
                r.add1(a, g);
            break;
        // Both operations sum elements of a into a smaller result, so each summed element receives
        // the gradient of its sum. REPEAT below is the reverse: a's elements collect the gradients
        // of all their copies.
        case GGML_OP_SUM_ROWS:
        case GGML_OP_REPEAT_BACK:
            if (da)
                r.add(a, ggml_repeat(ctx, g, a->grad));
            break;
        case GGML_OP_REPEAT:
            if (da)
                r.add(a, ggml_repeat_back(ctx, g, a->grad));
            break;
        case GGML_OP_SCALE:
            if (da)
                r.add(a, ggml_scale(ctx, g, b, false));
            // The factor b multiplied every element, so its gradient is the sum of g * a over all
            // of them.
            if (db)
                r.add(b, ggml_sum(ctx, ggml_mul(ctx, g, a)));
            break;
        case GGML_OP_CONT:
            if (da)
            {
                GGML_ASSERT(ggml_is_contiguous(a->grad));
                GGML_ASSERT(ggml_is_contiguous(tensor->grad));
                r.add(a, g);
            }
            break;
        // Reshaping needs contiguous data, and g can be strided, for example when it came from a
        // permute; the copy is added only in that case.
        case GGML_OP_RESHAPE:
            if (da)
                r.add(a, ggml_reshape(ctx, ggml_is_contiguous(g) ? g : ggml_cont(ctx, g), a->grad));
            break;
        case GGML_OP_PERMUTE:
            if (da)
            {
                int axes[GGML_MAX_DIMS];
                int inverse[GGML_MAX_DIMS];
                // Undoes the axis order. Stored axes (1, 2, 0, 3) give inverse[1] = 0, inverse[2]
                // = 1, inverse[0] = 2 and inverse[3] = 3, so g is permuted by (2, 0, 1, 3). The
                // axes must all differ, or an entry of inverse would stay unset.
                for (int k = 0; k < GGML_MAX_DIMS; ++k)
                    axes[k] = tensor->op_params[k] % GGML_MAX_DIMS;
                for (int k = 0; k < GGML_MAX_DIMS; ++k)
                    inverse[axes[k]] = k;
                r.add(a, ggml_permute(ctx, g, inverse[0], inverse[1], inverse[2], inverse[3]));
            }
            break;
        // Swapping the same two axes again restores a's layout, so the operation is its own
        // inverse.
        case GGML_OP_TRANSPOSE:
            if (da)
                r.add(a, ggml_transpose(ctx, g));
            break;
        default: GGML_ASSERT(false);
    }
}

/** The rules of the operations of neural networks. */
void network(const Rule& r)
{
    ggml_context* const ctx = r.ctx;
    ggml_tensor* const tensor = r.tensor;
    const auto [a, b, g, da, db] = operands(tensor);
    switch (tensor->op)
    {
        case GGML_OP_RMS_NORM:
            if (da)
            {
                ggml_tensor* const t = ruleNode(ctx, GGML_OP_RMS_NORM_BACK, a, a->n_dims, a->ne, true, { a, g });
                // The backward node must use the same float parameter as the forward one, or the
                // gradient would belong to a different function.
                std::memcpy(t->op_params, tensor->op_params, sizeof(float));
                r.add(a, t);
            }
            break;
        case GGML_OP_MUL_MAT: mulMat(r); break;
        // Only the table of rows takes a gradient; b holds the row numbers.
        case GGML_OP_GET_ROWS:
            if (da)
                r.add(a, getRowsBack(ctx, g, b, a->grad));
            break;
        // Masked elements are constants in the output, whether infinite or zero, so no gradient
        // may flow back through them. The same parameter selects the same elements.
        case GGML_OP_DIAG_MASK_INF:
        case GGML_OP_DIAG_MASK_ZERO:
            if (da)
                r.add(a, ggml_diag_mask_zero(ctx, g, tensor->op_params[0]));
            break;
        // Passes the node's output, since the slopes of a softmax can be written in terms of its
        // results alone.
        case GGML_OP_SOFT_MAX:
            if (da)
                r.add(a, ggml_soft_max_back(ctx, g, tensor));
            break;
        case GGML_OP_ROPE: rope(r, false); break;
        case GGML_OP_ROPE_BACK: rope(r, true); break;
        case GGML_OP_CONV_1D_SMALL_KERN: convolution(r); break;
        // Both operands enter through their sum and so have the same slope; one node is built and
        // shared by both.
        case GGML_OP_ADD_AND_TANH:
            if (da || db)
            {
                ggml_tensor* const t = ggml_add_and_tanh_back(ctx, tensor, g);
                if (da)
                    r.add(a, t);
                if (db)
                    r.add(b, t);
            }
            break;
        case GGML_OP_FLASH_ATTN: flashAttention(r); break;
        case GGML_OP_WIN_PART:
        // The condition cannot hold in these two cases, so they always fail; the expression itself
        // is the text that appears in the message.
        case GGML_OP_WIN_UNPART: GGML_ASSERT(tensor->op == GGML_OP_UNARY); break;
        case GGML_OP_UNARY: unary(r); break;
        // The labels b get no gradient, even if they have one allocated.
        case GGML_OP_CROSS_ENTROPY_LOSS:
            if (da)
                r.add(a, crossEntropyLossBack(ctx, a, b, g));
            break;
        default: GGML_ASSERT(false);
    }
}

// Decides which of the two switches sees an operation. A new case in elementary must be added here
// as well, or it is never reached.
bool isElementary(ggml_op op)
{
    switch (op)
    {
        case GGML_OP_DUP:
        case GGML_OP_CPY:
        case GGML_OP_ADD:
        case GGML_OP_ADD_AND_TRIM:
        case GGML_OP_ADD1:
        case GGML_OP_ACC:
        case GGML_OP_SUB:
        case GGML_OP_MUL:
        case GGML_OP_DIV:
        case GGML_OP_SQR:
        case GGML_OP_SQRT:
        case GGML_OP_LOG:
        case GGML_OP_SUM:
        case GGML_OP_SUM_ROWS:
        case GGML_OP_REPEAT_BACK:
        case GGML_OP_REPEAT:
        case GGML_OP_SCALE:
        case GGML_OP_CONT:
        case GGML_OP_RESHAPE:
        case GGML_OP_PERMUTE:
        case GGML_OP_TRANSPOSE: return true;
        default: return false;
    }
}

} // namespace

// Builds graph nodes and computes no values. By the time it is called, tensor->grad must already
// hold the contributions of every node that uses tensor, so callers work from the loss back
// towards the parameters; a contribution added later would not reach the sources.
void ggml_compute_backward(ggml_context* ctx, ggml_tensor* tensor, ggml_tensor* const* zero_set)
{
    const Rule rule{ ctx, tensor, zero_set };
    switch (tensor->op)
    {
        case GGML_OP_NONE: break;
        case GGML_OP_VIEW: view(rule); break;
        case GGML_OP_SET: set(rule); break;
        default:
            if (isElementary(tensor->op))
                elementary(rule);
            else
                network(rule);
    }

    // Checks the result of whichever rule ran: a contribution of the wrong shape can replace a
    // zero gradient outright, and this stops it before the rules of earlier nodes build on it.
    for (int i = 0; i < GGML_MAX_SRC; ++i)
        if (tensor->src[i] != nullptr && tensor->src[i]->grad != nullptr)
            GGML_ASSERT(ggml_are_same_shape(tensor->src[i], tensor->src[i]->grad));
}
