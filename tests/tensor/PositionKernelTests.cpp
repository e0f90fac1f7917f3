// ROPE, ROPE_BACK, ALIBI, CLAMP, POOL_1D, POOL_2D and UPSCALE against double-precision
// references over the table of shapes (angles as powers, not the kernel's running products), the
// rotary round trip, and the edge values.

#include "tests/tensor/KernelCheck.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace tensor_test;

namespace
{

// Computes any single output element in closed form from a node's sources and parameters, to hold
// against kernels that rotate, bias, clamp, pool or enlarge a tensor. ropeNode writes the rotary
// parameters by slot and ropeAt reads n_dims, mode and the xpos settings back from the same slots,
// while both take the frequencies and context length from shared constants. The first test runs
// these references over the table of shapes, the second chains a rotation with its inverse, and
// the third uses hand-worked values and deliberately wrong parameters.
bool packed(const Shape& shape) { return (static_cast<unsigned>(shape.layout) & packedRows) != 0; }

// Parameter slots are int32_t, so floats are passed as raw bits; converting the clamp bound 1.5 by
// value would store 1.
int32_t floatParam(float v) { return static_cast<int32_t>(bitsOf(v)); }

// Values are tested as bits with &, so plain means that neither of the other two is set. ropeAt
// looks at glm before neox.
enum RopeMode
{
    plain = 0,
    neox = 2,
    glm = 4,
};

// The rotary settings that vary between cases; the ones shared by all cases are the constants
// below.
struct Rope
{
    int mode;
    float xposBase; // 0: off
    // Inverts the xpos factor; has no effect while xposBase is 0.
    bool xposDown;
};

constexpr float freqBase = 10000.0f;
// Halves the angles of the plain and neox forms. The glm formula in ropeAt does not use it.
constexpr float freqScale = 0.5f;
// Small on purpose of range: glm splits positions at nCtx - 2 = 2, and positions() yields values
// on both sides of that.
constexpr int nCtx = 4;

// Gives one position for each index of dimension 2: 3, 0, 5, 2, 7, 4, 1, 6, then repeating. None
// of these first eight equals its own index, so a kernel that used the index in place of the
// position would not match.
ggml_tensor* positions(ggml_context* ctx, int64_t n)
{
    ggml_tensor* t = newTensor(ctx, GGML_TYPE_I32, { n });
    for (int64_t k = 0; k < n; ++k)
        static_cast<int32_t*>(t->data)[k] = static_cast<int32_t>((k * 5 + 3) % 8);
    return t;
}

// The largest even number up to 4 that fits in the row: 7 gives 4 and 3 gives 2. A row of 1 gives
// 0, which ropeAt would divide by, so the cases decline rows shorter than 2.
int nDimsFor(int64_t ne0) { return static_cast<int>(std::min<int64_t>(4, ne0 & ~int64_t(1))); }

// Makes a new positions tensor for each node, as long as a's dimension 2. The parameter order
// matters: ropeAt reads slots 1, 2, 6 and 7 by number.
ggml_tensor* ropeNode(ggml_context* ctx, ggml_op op, ggml_tensor* a, int n_dims, const Rope& r)
{
    return makeNode(ctx, op, a->type, extentOf(a), { a, positions(ctx, a->ne[2]) },
                    { 0, n_dims, r.mode, nCtx, floatParam(freqBase), floatParam(freqScale), floatParam(r.xposBase), r.xposDown ? 1 : 0 });
}

/** The rotation of element i: its partner, the angle's step count and which of the pair it is. */
double ropeAt(const ggml_tensor* node, const Index& i, bool backward)
{
    const ggml_tensor* a = node->src[0];
    const int n_dims = ggml_get_op_params_i32(node, 1);
    const int mode = ggml_get_op_params_i32(node, 2);
    const double p = static_cast<const int32_t*>(node->src[1]->data)[i[2]];
    // The ratio between the angles of successive pairs. With n_dims = 4 it is 10000^(-1/2) = 0.01,
    // so pair j turns by 0.01^j times the first pair's angle.
    const double scale = std::pow(static_cast<double>(freqBase), -2.0 / n_dims);
    const int64_t ne0 = a->ne[0];
    const int64_t i0 = i[0];
    auto x = [&](int64_t k) { return valueAt(a, { k, i[1], i[2], i[3] }); };
    // Negating the sine terms rotates by -theta, which is the inverse of the forward rotation.
    const double s = backward ? -1.0 : 1.0;
    if ((mode & glm) && !backward)
    {
        // The row is four quarters starting at 0, h, n_dims and 3h. With ne0 = 8 and n_dims = 4
        // both h and q are 2, so the quarters are 0-1, 2-3, 4-5 and 6-7, and j is the place within
        // one.
        const int64_t h = n_dims / 2, q = ne0 / 4;
        const int64_t quarter = i0 < q ? 0 : (i0 >= h && i0 < h + q ? 1 : (i0 >= n_dims && i0 < n_dims + q ? 2 : 3));
        const int64_t j = i0 - std::array<int64_t, 4>{ 0, h, n_dims, 3 * h }[static_cast<size_t>(quarter)];
        // The first two quarters turn by the position capped at nCtx - 2, the last two by what
        // exceeds it. With nCtx = 4, position 5 gives 2 and 3, and position 1 gives 1 and 0.
        const double theta =
            (quarter < 2 ? std::min<double>(p, nCtx - 2) : std::max<double>(p - (nCtx - 2), 0)) * std::pow(scale, static_cast<double>(j));
        // Partners lie h apart: for h = 2 and j = 1 the pairs are elements 1 and 3, and elements 5
        // and 7. Even quarters hold the first of a pair and odd quarters the second.
        const int64_t first = quarter < 2 ? j : j + n_dims, second = quarter < 2 ? j + h : j + 3 * h;
        return quarter % 2 == 0 ? x(first) * std::cos(theta) - x(second) * std::sin(theta)
                                : x(first) * std::sin(theta) + x(second) * std::cos(theta);
    }
    if (!(mode & neox))
    {
        // Plain mode pairs neighbours; clearing the low bit finds the pair's first element, so 4
        // and 5 both give 4.
        const int64_t first = i0 & ~int64_t(1);
        if (first + 1 >= ne0)
            return x(i0); // the odd last element
        // The pairs run to the end of the row, not just to n_dims. With ne0 = 8 and n_dims = 4 the
        // last pair still turns, by the third power of scale.
        const double theta = freqScale * p * std::pow(scale, static_cast<double>(first / 2));
        const float xposBase = ggml_get_op_params_f32(node, 6);
        double zeta = 1.0;
        // The xpos factor applies to single precision only, so the half-precision cases with a
        // base set expect a plain rotation.
        if (xposBase != 0.0f && a->type == GGML_TYPE_F32)
        {
            // The fraction is below 1 because first is less than ne0. For ne0 = 8, first = 0, p =
            // 5 and base 512 it is (3.2 / 11.2)^(5 / 512), about 0.988. Both directions scale by
            // the same zeta; only xposDown inverts it.
            zeta = std::pow((first + 0.4 * ne0) / (1.4 * ne0), p / xposBase);
            if (ggml_get_op_params_i32(node, 7) != 0)
                zeta = 1.0 / zeta;
        }
        return i0 == first ? (x(first) * std::cos(theta) - s * x(first + 1) * std::sin(theta)) * zeta
                           : (s * x(first) * std::sin(theta) + x(first + 1) * std::cos(theta)) * zeta;
    }
    // Neox mode cuts the row into whole blocks of n_dims and pairs elements half a block apart.
    const int64_t blocks = ne0 / n_dims;
    if (i0 >= blocks * n_dims)
        return x(i0); // past the rotated blocks: copied through
    const int64_t ib = i0 / n_dims, within = i0 % n_dims, h = n_dims / 2;
    const int64_t first = ib * n_dims + within % h;
    // The power goes on counting across blocks. For ne0 = 8, n_dims = 4 and i0 = 7: block 1,
    // within 3, h 2, so first is 5, its partner is 7 and the power is 1 * 2 + 1 = 3.
    const double theta = freqScale * p * std::pow(scale, static_cast<double>(ib * h + within % h));
    return within < h ? x(first) * std::cos(theta) - s * x(first + h) * std::sin(theta)
                      : s * x(first) * std::sin(theta) + x(first + h) * std::cos(theta);
}

// Adds column times a per-head slope to the source, so column 0 is unchanged. n_pow2 is the
// largest power of two not above n_head, which must be at least 1. With maxBias 8 and 8 heads the
// slopes are 1/2, 1/4, down to 1/256; heads beyond n_pow2 take odd powers of m1 instead.
double alibiAt(const ggml_tensor* node, const Index& i)
{
    const int n_head = ggml_get_op_params_i32(node, 1);
    const double maxBias = ggml_get_op_params_f32(node, 2);
    const int n_pow2 = 1 << static_cast<int>(std::floor(std::log2(n_head)));
    const double m0 = std::pow(2.0, -maxBias / n_pow2), m1 = std::pow(2.0, -(maxBias / 2) / n_pow2);
    // Heads are counted through dimensions 2 and 3 together: with ne[2] = 2, index 1 of both gives
    // k = 3, so slopes carry on into the next index of dimension 3 instead of restarting.
    const int64_t k = i[2] + i[3] * node->ne[2];
    const double m = k < n_pow2 ? std::pow(m0, static_cast<double>(k + 1)) : std::pow(m1, static_cast<double>(2 * (k - n_pow2) + 1));
    return static_cast<double>(i[0]) * m + valueAt(node->src[0], i);
}

// Window and stride are the same size, so windows do not overlap and an index times k0 is the
// window's start. A leftover column is not read: a row of 5 with k0 = 2 has 2 outputs over columns
// 0 to 3.
double poolAt(const ggml_tensor* node, const Index& i)
{
    const int kind = ggml_get_op_params_i32(node, 0);
    const bool twoD = node->op == GGML_OP_POOL_2D;
    // In the one-dimensional layout slot 2 is the stride, not a second window size, so k1 is fixed
    // at 1 and the same loops serve both.
    const int k0 = ggml_get_op_params_i32(node, 1), k1 = twoD ? ggml_get_op_params_i32(node, 2) : 1;
    double best = -DBL_MAX, sum = 0;
    for (int ky = 0; ky < k1; ++ky)
        for (int kx = 0; kx < k0; ++kx)
        {
            const Index at = twoD ? Index{ i[0] * k0 + kx, i[1] * k1 + ky, i[2], i[3] } : Index{ i[0] * k0 + kx, i[1], i[2], i[3] };
            const double v = valueAt(node->src[0], at);
            best = std::max(best, v);
            sum += v;
        }
    return kind == 0 ? best : sum / (k0 * k1);
}

} // namespace

TEST(PositionKernelsConcurrency, MatchTheReference)
{
    std::vector<KernelCase> cases;
    // The xpos settings are paired with plain mode only, because ropeAt applies zeta in its plain
    // branch alone.
    const Rope ropes[] = { { plain, 0, false }, { neox, 0, false }, { plain, 512.0f, false }, { plain, 512.0f, true } };
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
        for (const Rope& r : ropes)
            for (ggml_op op : { GGML_OP_ROPE, GGML_OP_ROPE_BACK })
            {
                const std::string name = std::string(ggml_op_name(op)) + " " + ggml_type_name(type) + (r.mode == neox ? " neox" : " plain")
                                         + (r.xposBase != 0 ? (r.xposDown ? " xpos down" : " xpos") : "");
                // Half-precision results get a tolerance a thousand times wider, since they are
                // rounded to 11 significant bits on storing.
                cases.push_back({ name,
                                  [type, r, op](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                                      if (!packed(s) || s.ne[0] < 2)
                                          return nullptr;
                                      return ropeNode(ctx, op, operand(ctx, type, s.ne, s.layout, 31), nDimsFor(s.ne[0]), r);
                                  },
                                  [op](const ggml_tensor* node, const Index& i) { return ropeAt(node, i, op == GGML_OP_ROPE_BACK); },
                                  type == GGML_TYPE_F32 ? 2e-6 : 2e-3 });
            }
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
        cases.push_back({ std::string("ROPE glm ") + ggml_type_name(type),
                          [type](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              // The glm reference needs ne0 to be twice n_dims for its quarters to
                              // cover the row; with n_dims fixed at 4 that means a row of 8.
                              if (!packed(s) || s.ne[0] != 8)
                                  return nullptr;
                              return ropeNode(ctx, GGML_OP_ROPE, operand(ctx, type, s.ne, s.layout, 32), 4, { glm, 0, false });
                          },
                          [](const ggml_tensor* node, const Index& i) { return ropeAt(node, i, false); },
                          type == GGML_TYPE_F32 ? 2e-6 : 2e-3 });
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
        cases.push_back({ std::string("ALIBI ") + ggml_type_name(type),
                          [type](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (!packed(s))
                                  return nullptr;
                              // The head count must equal ne[2], which the kernel checks. The
                              // result is single precision even when the source is half.
                              return makeNode(ctx, GGML_OP_ALIBI, GGML_TYPE_F32, s.ne, { operand(ctx, type, s.ne, s.layout, 33) },
                                              { 0, static_cast<int32_t>(s.ne[2]), floatParam(8.0f) });
                          },
                          alibiAt, 1e-6 });
    cases.push_back({ "CLAMP",
                      [](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                          if (!packed(s))
                              return nullptr;
                          return makeNode(ctx, GGML_OP_CLAMP, GGML_TYPE_F32, s.ne, { operand(ctx, GGML_TYPE_F32, s.ne, s.layout, 34) },
                                          { floatParam(-1.0f), floatParam(1.5f) });
                      },
                      [](const ggml_tensor* node, const Index& i) { return std::clamp(valueAt(node->src[0], i), -1.0, 1.5); } });
    // Kind 0 takes the maximum and kind 1 the average. The extents are halved with integer
    // division, so an odd last row or column drops out.
    for (int kind : { 0, 1 })
    {
        cases.push_back({ kind == 0 ? "POOL_1D max" : "POOL_1D avg",
                          [kind](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (!packed(s) || s.ne[0] < 2)
                                  return nullptr;
                              return makeNode(ctx, GGML_OP_POOL_1D, GGML_TYPE_F32, { s.ne[0] / 2, s.ne[1], s.ne[2], s.ne[3] },
                                              { operand(ctx, GGML_TYPE_F32, s.ne, s.layout, 35) }, { kind, 2, 2, 0 });
                          },
                          poolAt, 1e-7 });
        cases.push_back({ kind == 0 ? "POOL_2D max" : "POOL_2D avg",
                          [kind](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                              if (!packed(s) || s.ne[0] < 2 || s.ne[1] < 2)
                                  return nullptr;
                              // Slots are kind, the two window sizes, the two strides and the two
                              // paddings; windows equal strides and padding is 0, as poolAt
                              // assumes.
                              return makeNode(ctx, GGML_OP_POOL_2D, GGML_TYPE_F32, { s.ne[0] / 2, s.ne[1] / 2, s.ne[2], s.ne[3] },
                                              { operand(ctx, GGML_TYPE_F32, s.ne, s.layout, 36) }, { kind, 2, 2, 2, 2, 0, 0 });
                          },
                          poolAt, 1e-7 });
    }
    cases.push_back({ "UPSCALE by 2",
                      [](ggml_context* ctx, const Shape& s) -> ggml_tensor* {
                          if (!packed(s))
                              return nullptr;
                          return makeNode(ctx, GGML_OP_UPSCALE, GGML_TYPE_F32, { 2 * s.ne[0], 2 * s.ne[1], s.ne[2], s.ne[3] },
                                          { operand(ctx, GGML_TYPE_F32, s.ne, s.layout, 37) }, { 2 });
                      },
                      [](const ggml_tensor* node, const Index& i) {
                          // Nearest-neighbour copy: output columns 2 and 3 both read source column
                          // 1. Dimensions 2 and 3 are not enlarged.
                          return valueAt(node->src[0], { i[0] / 2, i[1] / 2, i[2], i[3] });
                      } });
    for (const KernelCase& c : cases)
        expectKernel(c);
}

TEST(PositionKernels, RopeThenRopeBackGivesTheInput)
{
    for (ggml_type type : { GGML_TYPE_F32, GGML_TYPE_F16 })
        for (int mode : { plain, neox })
        {
            const ContextPtr ctx = makeContext();
            ggml_tensor* a = operand(ctx.get(), type, { 12, 3, 4, 1 }, Layout::contiguous, 41);
            // Rows of 12 with n_dims = 8 cover more than one path: neox rotates one block and
            // copies the last 4 elements, while plain rotates all 6 pairs. xpos stays off, as its
            // scaling is not undone by negating the angle.
            ggml_tensor* rotated = ropeNode(ctx.get(), GGML_OP_ROPE, a, 8, { mode, 0, false });
            ggml_tensor* back = ropeNode(ctx.get(), GGML_OP_ROPE_BACK, rotated, 8, { mode, 0, false });
            // Both rotations must use the same positions, or the angles would not cancel. This
            // puts the first node's tensor in place of the one ropeNode made.
            back->src[1] = rotated->src[1];
            compute(back, 4);
            for (const Index& i : indicesOf(a))
                EXPECT_NEAR(valueAt(back, i), valueAt(a, i), type == GGML_TYPE_F32 ? 1e-6 : 4e-3)
                    << ggml_type_name(type) << " mode " << mode << " at " << i[0] << ", " << i[1] << ", " << i[2];
        }
}

TEST(PositionKernels, EdgeValuesAndFailures)
{
    const ContextPtr ctx = makeContext();
    // NeoX with ne0 = 6 and n_dims = 4: elements 4 and 5 are the source's.
    ggml_tensor* a = operand(ctx.get(), GGML_TYPE_F32, { 6, 1, 2, 1 }, Layout::contiguous, 42);
    ggml_tensor* r = ropeNode(ctx.get(), GGML_OP_ROPE, a, 4, { neox, 0, false });
    compute(r, 1);
    for (int64_t i2 = 0; i2 < 2; ++i2)
        for (int64_t i0 = 4; i0 < 6; ++i0)
            EXPECT_EQ(valueAt(r, { i0, 0, i2, 0 }), valueAt(a, { i0, 0, i2, 0 }));
    // The row has 6 elements, so n_dims = 8 is too large; the next line passes that check and
    // fails on an odd 3.
    EXPECT_EQ(failedCheck(ropeNode(ctx.get(), GGML_OP_ROPE, a, 8, { plain, 0, false })), "n_dims <= ne0");
    EXPECT_EQ(failedCheck(ropeNode(ctx.get(), GGML_OP_ROPE, a, 3, { plain, 0, false })), "n_dims % 2 == 0");

    // ALIBI with 12 heads: n_pow2 8, heads 8 .. 11 with m1 to the odd powers 1, 3, 5, 7.
    ggml_tensor* zeros = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 1, 12 });
    // With a source of zeros the output is the bias alone, and at column 1 the bias is the slope
    // itself.
    ggml_set_f32(zeros, 0.0f);
    ggml_tensor* biased = makeNode(ctx.get(), GGML_OP_ALIBI, GGML_TYPE_F32, { 2, 1, 12, 1 }, { zeros }, { 0, 12, floatParam(8.0f) });
    compute(biased, 1);
    // The exponent is -(8 / 2) / 8 = -0.5, so m1 is 0.7071 and heads 8 to 11 expect about 0.7071,
    // 0.3536, 0.1768 and 0.0884.
    const double m1 = std::pow(2.0, -4.0 / 8);
    for (int k = 8; k < 12; ++k)
        EXPECT_NEAR(valueAt(biased, { 1, 0, k, 0 }), std::pow(m1, 2 * (k - 8) + 1), 1e-6) << "head " << k;
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_ALIBI, GGML_TYPE_F32, { 2, 1, 12, 1 }, { zeros }, { 0, 8, floatParam(8.0f) })),
              "n_head == ne2");

    // CLAMP to [-1, 1]: NaN gives the maximum.
    const float in[4] = { std::nanf(""), 5.0f, -5.0f, 0.25f };
    const float out[4] = { 1.0f, 1.0f, -1.0f, 0.25f };
    ggml_tensor* c = newTensor(ctx.get(), GGML_TYPE_F32, { 4 });
    for (int k = 0; k < 4; ++k)
        ggml_set_f32_1d(c, k, in[k]);
    ggml_tensor* clamped =
        makeNode(ctx.get(), GGML_OP_CLAMP, GGML_TYPE_F32, { 4, 1, 1, 1 }, { c }, { floatParam(-1.0f), floatParam(1.0f) });
    compute(clamped, 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ggml_get_f32_1d(clamped, k), out[k]);

    // POOL_1D of {1, 5, 3, 2} with k0 = s0 = 2; a window of minus infinities gives the start value.
    const float row[6] = { 1, 5, 3, 2, -INFINITY, -INFINITY };
    ggml_tensor* p = newTensor(ctx.get(), GGML_TYPE_F32, { 6 });
    for (int k = 0; k < 6; ++k)
        ggml_set_f32_1d(p, k, row[k]);
    ggml_tensor* pmax = makeNode(ctx.get(), GGML_OP_POOL_1D, GGML_TYPE_F32, { 3, 1, 1, 1 }, { p }, { 0, 2, 2, 0 });
    // Two outputs cover just {1, 5} and {3, 2}, with averages 3 and 2.5; the maximum above has a
    // third output for the infinite window.
    ggml_tensor* pavg = makeNode(ctx.get(), GGML_OP_POOL_1D, GGML_TYPE_F32, { 2, 1, 1, 1 }, { p }, { 1, 2, 2, 0 });
    compute(pmax, 1);
    compute(pavg, 1);
    EXPECT_EQ(ggml_get_f32_1d(pmax, 0), 5.0f);
    EXPECT_EQ(ggml_get_f32_1d(pmax, 1), 3.0f);
    // Minus infinity is not greater than the running maximum, so the lowest finite float it
    // started from is what remains.
    EXPECT_EQ(ggml_get_f32_1d(pmax, 2), -3.4028235e38f);
    EXPECT_EQ(ggml_get_f32_1d(pavg, 0), 3.0f);
    EXPECT_EQ(ggml_get_f32_1d(pavg, 1), 2.5f);
    // Each of these three nodes changes one slot of a valid list: an unknown kind, a padding of 1,
    // then a stride of 3 against a window of 2.
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_POOL_1D, GGML_TYPE_F32, { 3, 1, 1, 1 }, { p }, { 2, 2, 2, 0 })), "false");
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_POOL_1D, GGML_TYPE_F32, { 3, 1, 1, 1 }, { p }, { 0, 2, 2, 1 })), "p0 == 0");
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_POOL_1D, GGML_TYPE_F32, { 3, 1, 1, 1 }, { p }, { 0, 2, 3, 0 })), "k0 == s0");

    // UPSCALE of a 2 x 2 plane by 2: blocks of 2 x 2.
    ggml_tensor* plane = newTensor(ctx.get(), GGML_TYPE_F32, { 2, 2 });
    // Fills the plane row by row with 0, 1 and then 2, 3, so a source cell's value is x + 2 * y.
    for (int k = 0; k < 4; ++k)
        ggml_set_f32_nd(plane, k % 2, k / 2, 0, 0, static_cast<float>(k));
    ggml_tensor* up = makeNode(ctx.get(), GGML_OP_UPSCALE, GGML_TYPE_F32, { 4, 4, 1, 1 }, { plane }, { 2 });
    compute(up, 2);
    // Halving both coordinates gives the source cell: output (3, 1) comes from (1, 0) and must be
    // 1. Swapped axes would give 2 there.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(ggml_get_f32_nd(up, x, y, 0, 0), static_cast<float>(x / 2 + 2 * (y / 2)));
    EXPECT_EQ(failedCheck(makeNode(ctx.get(), GGML_OP_UPSCALE, GGML_TYPE_F16, { 4, 4, 1, 1 },
                                   { operand(ctx.get(), GGML_TYPE_F16, { 2, 2, 1, 1 }, Layout::contiguous, 1) }, { 2 })),
              "false");
}
