// FLASH_ATTN and FLASH_FF against double-precision references, and FLASH_ATTN_BACK against
// central finite differences of the same reference: heads shared between query heads, masks with
// and without past rows, head sizes with padded rows.

#include "tests/tensor/KernelCheck.h"

#include <cmath>
#include <memory>

using namespace tensor_test;

namespace
{

// D is the length of a head row, N the number of query rows, M the number of keys, ne2 and nek2
// the query and key heads, and ne3 the batches. M - N is the number of past rows and must not be
// negative.
struct Attention
{
    const char* name;
    int64_t D, N, M, ne2, nek2, ne3;
    bool masked;
};

const Attention attentions[] = {
    { "unmasked, one head", 4, 3, 3, 1, 1, 1, false },
    { "masked, no past rows", 8, 4, 4, 1, 1, 1, true },
    { "masked with 2 past rows, padded head rows", 5, 3, 5, 2, 2, 1, true },
    { "one key head for four query heads", 4, 2, 6, 4, 1, 1, false },
    { "two key heads, four query heads, two batches", 5, 3, 4, 4, 2, 2, true },
};

/** The operands q [D, N, ne2, ne3], k [D, M, nek2, ne3], v [M, D, nek2, ne3] and d [D, N, ne2, ne3]. */
struct Operands
{
    ggml_tensor* q;
    ggml_tensor* k;
    ggml_tensor* v;
    ggml_tensor* d;
};

Operands operands(ggml_context* ctx, const Attention& a, ggml_type type)
{
    // Only q, k and v take the requested type; d is f32 in every case. In v the key index comes
    // first, so its first two extents are swapped against k's.
    return { operand(ctx, type, { a.D, a.N, a.ne2, a.ne3 }, Layout::contiguous, 71),
             operand(ctx, type, { a.D, a.M, a.nek2, a.ne3 }, Layout::contiguous, 72),
             operand(ctx, type, { a.M, a.D, a.nek2, a.ne3 }, Layout::contiguous, 73),
             operand(ctx, GGML_TYPE_F32, { a.D, a.N, a.ne2, a.ne3 }, Layout::contiguous, 74) };
}

/** Dense copies of the operands' values, so finite differences can move them. */
struct AttentionValues
{
    // The order of the members matters, as the callers fill them by position. d may stay empty if
    // only forward is called, but loss reads one value of it per output element.
    Attention a;
    std::vector<double> q, k, v, d;

    // The first index varies fastest, which must match the order in which dense lists the
    // elements. With D = 4 and N = 3, Q(1, 2, 0, 0) is element 2 * 4 + 1 = 9.
    double& Q(int64_t i0, int64_t i1, int64_t i2, int64_t i3) { return q[static_cast<size_t>(((i3 * a.ne2 + i2) * a.N + i1) * a.D + i0)]; }
    double& K(int64_t i0, int64_t i1, int64_t i2, int64_t i3) { return k[static_cast<size_t>(((i3 * a.nek2 + i2) * a.M + i1) * a.D + i0)]; }
    // Here the fastest index is the key, up to M, and the second is the head element, up to D.
    double& V(int64_t i0, int64_t i1, int64_t i2, int64_t i3) { return v[static_cast<size_t>(((i3 * a.nek2 + i2) * a.D + i1) * a.M + i0)]; }

    /** The attention output (c, i1, i2, i3) for every query row at once, in double precision. */
    std::vector<double> forward()
    {
        std::vector<double> out(q.size());
        for (int64_t i3 = 0; i3 < a.ne3; ++i3)
            for (int64_t i2 = 0; i2 < a.ne2; ++i2)
                for (int64_t i1 = 0; i1 < a.N; ++i1)
                {
                    // Query heads take the key heads in turn: with 4 query and 2 key heads, heads
                    // 0 and 2 use key head 0, and heads 1 and 3 use key head 1.
                    const int64_t kh = i2 % a.nek2;
                    // This is the number of keys the row may see. With a mask, M = 5 and N = 3,
                    // rows 0, 1 and 2 see 3, 4 and 5 keys: the two past ones and those up to the
                    // row itself. Without a mask each row sees all M.
                    const int64_t mb = a.masked ? a.M - a.N + i1 + 1 : a.M;
                    std::vector<double> s(static_cast<size_t>(mb));
                    double max = -INFINITY;
                    for (int64_t c = 0; c < mb; ++c)
                    {
                        double dot = 0;
                        for (int64_t e = 0; e < a.D; ++e)
                            dot += K(e, c, kh, i3) * Q(e, i1, i2, i3);
                        s[static_cast<size_t>(c)] = dot / std::sqrt(static_cast<double>(a.D));
                        // The largest score is subtracted before the exponential, so the largest
                        // exponent is 0 and nothing overflows. The common factor cancels in the
                        // division by the sum.
                        max = std::max(max, s[static_cast<size_t>(c)]);
                    }
                    double sum = 0;
                    // The assignment inside the sum replaces each score by its exponential, so
                    // from here on s holds weights that still have to be divided by sum.
                    for (double& x : s)
                        sum += (x = std::exp(x - max));
                    for (int64_t e = 0; e < a.D; ++e)
                    {
                        double o = 0;
                        for (int64_t c = 0; c < mb; ++c)
                            o += V(c, e, kh, i3) * s[static_cast<size_t>(c)] / sum;
                        out[static_cast<size_t>(((i3 * a.ne2 + i2) * a.N + i1) * a.D + e)] = o;
                    }
                }
        return out;
    }

    // The loss is the output weighted by d, so its derivative by the output is d itself. Its
    // derivatives by q, k and v are therefore what the backward kernel should return when given d.
    double loss()
    {
        const std::vector<double> out = forward();
        double l = 0;
        for (size_t i = 0; i < out.size(); ++i)
            l += out[i] * d[i];
        return l;
    }

    /** The central difference of the loss in one value. */
    double gradient(double& x)
    {
        // x must be an element of this object's own q, k or v, or the two losses would not differ.
        // It gets its exact old value back, so the next difference starts from unchanged operands.
        // Each call costs two full forward passes.
        const double h = 1e-5, keep = x;
        x = keep + h;
        const double up = loss();
        x = keep - h;
        const double down = loss();
        x = keep;
        return (up - down) / (2 * h);
    }
};

std::vector<double> dense(const ggml_tensor* t)
{
    std::vector<double> v;
    for (const Index& i : indicesOf(t))
        v.push_back(valueAt(t, i));
    return v;
}

// The mask clears the two low bits after adding 3: 5 becomes 8, and 8 stays 8.
int64_t pad4(int64_t n) { return (n + 3) & ~int64_t(3); }

/** The packed result the kernel should give, by finite differences: q's gradient, k's, v's,
    each followed by zeros to a multiple of 4. */
std::vector<double> packedGradients(const ggml_tensor* node, const Attention& a)
{
    AttentionValues values{ a, dense(node->src[0]), dense(node->src[1]), dense(node->src[2]), dense(node->src[3]) };
    std::vector<double> packed;
    // The pointers lead into values itself, because gradient has to move the numbers that loss
    // reads. The order q, k, v is the order of the packed result.
    for (std::vector<double>* part : { &values.q, &values.k, &values.v })
    {
        const size_t n = part->size();
        for (size_t i = 0; i < n; ++i)
            packed.push_back(values.gradient((*part)[i]));
        // Padding the running total pads each part, since each part starts at a multiple of 4.
        // With D = 5, N = 3, M = 5 and two heads, q's 30 values end at 32, k's 50 reach 82 and are
        // padded to 84, and v's 50 reach 134 and are padded to 136.
        packed.resize(static_cast<size_t>(pad4(static_cast<int64_t>(packed.size()))), 0.0);
    }
    return packed;
}

// The builders passed with this shape ignore its extent and take theirs from the case, so only the
// name carries information.
Shape shapeOf(const char* name) { return { name, { 1, 1, 1, 1 }, Layout::contiguous }; }

ggml_tensor* attentionNode(ggml_context* ctx, const Attention& a, ggml_type type)
{
    const Operands o = operands(ctx, a, type);
    // The node is put together by hand with the mask flag as its parameter, which also lets a test
    // build operands that the kernel has to refuse.
    return makeNode(ctx, GGML_OP_FLASH_ATTN, GGML_TYPE_F32, { a.D, a.N, a.ne2, a.ne3 }, { o.q, o.k, o.v }, { a.masked ? 1 : 0 });
}

} // namespace

TEST(AttentionKernelsConcurrency, FlashAttnMatchesTheReference)
{
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
        for (const Attention& a : attentions)
        {
            const KernelCase c{ std::string("FLASH_ATTN ") + ggml_type_name(type) + ", " + a.name,
                                [a, type](ggml_context* ctx, const Shape&) { return attentionNode(ctx, a, type); },
                                [a](const ggml_tensor* node, const Index& i) {
                                    // d is left empty because forward does not read it. The whole
                                    // output is computed again for each element asked for, which
                                    // these small extents allow.
                                    AttentionValues values{ a, dense(node->src[0]), dense(node->src[1]), dense(node->src[2]), {} };
                                    return values.forward()[static_cast<size_t>(((i[3] * a.ne2 + i[2]) * a.N + i[1]) * a.D + i[0])];
                                },
                                // The f16 kernel's exponentials and probabilities are half precision.
                                type == GGML_TYPE_F32 ? 2e-6 : 4e-3 };
            expectKernelOn(c, shapeOf(a.name));
        }
}

TEST(AttentionKernelsConcurrency, FlashAttnBackMatchesFiniteDifferences)
{
    for (const Attention& a : attentions)
    {
        // The reference runs once per node, not once per element.
        auto cache = std::make_shared<std::pair<const ggml_tensor*, std::vector<double>>>();
        const KernelCase c{ std::string("FLASH_ATTN_BACK ") + a.name,
                            [a](ggml_context* ctx, const Shape&) {
                                const Operands o = operands(ctx, a, GGML_TYPE_F32);
                                return ggml_flash_attn_back(ctx, o.q, o.k, o.v, o.d, a.masked);
                            },
                            [a, cache](const ggml_tensor* node, const Index& i) {
                                // The cache sits behind a shared pointer so that copies of this
                                // lambda share one result, and so that its const call operator can
                                // still replace it. It is filled again when a different node comes
                                // in.
                                if (cache->first != node)
                                    *cache = { node, packedGradients(node, a) };
                                // The packed result has one dimension, so the first index alone
                                // finds the element.
                                return cache->second[static_cast<size_t>(i[0])];
                            },
                            1e-5 };
        expectKernelOn(c, shapeOf(a.name));
    }
}

TEST(AttentionKernelsConcurrency, FlashFfMatchesTheReferenceWithTheHalfGeluTable)
{
    struct FeedForward
    {
        int64_t D, N, M, ne2;
    };
    for (const FeedForward f : { FeedForward{ 4, 3, 6, 1 }, FeedForward{ 5, 2, 9, 2 }, FeedForward{ 8, 5, 16, 1 } })
    {
        const KernelCase c{ "FLASH_FF",
                            [f](ggml_context* ctx, const Shape&) {
                                // The activations and both weight matrices are f16, while the two
                                // bias vectors are f32. The bias vectors have a single row, which
                                // serves every row and head.
                                ggml_tensor* a = operand(ctx, GGML_TYPE_F16, { f.D, f.N, f.ne2, 1 }, Layout::contiguous, 81);
                                ggml_tensor* b0 = operand(ctx, GGML_TYPE_F16, { f.D, f.M, f.ne2, 1 }, Layout::contiguous, 82);
                                ggml_tensor* b1 = operand(ctx, GGML_TYPE_F32, { f.M, 1, 1, 1 }, Layout::contiguous, 83);
                                ggml_tensor* c0 = operand(ctx, GGML_TYPE_F16, { f.M, f.D, f.ne2, 1 }, Layout::contiguous, 84);
                                ggml_tensor* c1 = operand(ctx, GGML_TYPE_F32, { f.D, 1, 1, 1 }, Layout::contiguous, 85);
                                return makeNode(ctx, GGML_OP_FLASH_FF, GGML_TYPE_F32, { f.D, f.N, f.ne2, 1 }, { a, b0, b1, c0, c1 });
                            },
                            [f](const ggml_tensor* node, const Index& i) {
                                // The sum starts from the output bias, and each of the M hidden
                                // units then adds its weighted activation.
                                double y = valueAt(node->src[4], { i[0], 0, 0, 0 });
                                for (int64_t m = 0; m < f.M; ++m)
                                {
                                    // The hidden value starts from its own bias and adds the dot
                                    // product of weight row m with the input row.
                                    double pre = valueAt(node->src[2], { m, 0, 0, 0 });
                                    for (int64_t e = 0; e < f.D; ++e)
                                        pre += valueAt(node->src[1], { e, m, i[2], 0 }) * valueAt(node->src[0], { e, i[1], i[2], 0 });
                                    // The table is indexed by the bit pattern of the
                                    // half-precision input. Going through it gives the reference
                                    // the same rounding of input and result as the table, instead
                                    // of comparing against an exact GELU.
                                    const double gelu =
                                        ggml_f16_to_f32(ggml_f16_tables().gelu_f16[ggml_f32_to_f16(static_cast<float>(pre))]);
                                    y += valueAt(node->src[3], { m, i[0], i[2], 0 }) * gelu;
                                }
                                return y;
                            },
                            5e-3 };
        expectKernelOn(c, shapeOf("feed-forward"));
    }
}

TEST(AttentionKernels, MasksAndRefusals)
{
    const ContextPtr ctx = makeContext();
    // Masked with P = 0: query row 0 attends to key 0 only, so it is v's column 0.
    const Attention a{ "", 4, 3, 3, 1, 1, 1, true };
    // M equals N here, so row 0 sees 0 + 0 + 1 = 1 key.
    ggml_tensor* node = attentionNode(ctx.get(), a, GGML_TYPE_F32);
    compute(node, 2);
    // The softmax over a single key gives it weight 1, whatever the score, so the output must be
    // that key's values.
    for (int64_t e = 0; e < a.D; ++e)
        EXPECT_NEAR(valueAt(node, { e, 0, 0, 0 }), valueAt(node->src[2], { 0, e, 0, 0 }), 1e-6);

    // Two keys for three query rows make M - N = -1, which the kernel refuses even without a mask.
    const Attention future{ "", 4, 3, 2, 1, 1, 1, false };
    EXPECT_EQ(failedCheck(attentionNode(ctx.get(), future, GGML_TYPE_F32)), "P >= 0");
    const Operands o = operands(ctx.get(), attentions[0], GGML_TYPE_F32);
    // d has 2 rows while q has 3, so the check on the row count has to fail. The other operands
    // are those of the first valid case.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_FLASH_ATTN_BACK, GGML_TYPE_F32, { 64, 1, 1, 1 },
                                   { o.q, o.k, o.v, operand(ctx.get(), GGML_TYPE_F32, { 4, 2, 1, 1 }, Layout::contiguous, 1) })),
              "ned1 == N");
}
