// WIN_PART, WIN_UNPART, GET_REL_POS and ADD_REL_POS against their index rules, with channel
// counts that pad the rows, and the window round trip.

#include "tests/tensor/KernelCheck.h"

using namespace tensor_test;

namespace
{

Shape shapeOf(const char* name) { return { name, { 1, 1, 1, 1 }, Layout::contiguous }; }

// A plane of W0 x H0 positions with C channels, cut into windows of side w. The counts round up,
// so a side that w does not divide gets a last, partly filled window: 5 positions with w = 3 give
// (5 + 2) / 3 = 2 windows.
struct Windows
{
    int64_t C, W0, H0;
    int w;

    int nep0() const { return static_cast<int>((W0 + w - 1) / w); }
    int nep1() const { return static_cast<int>((H0 + w - 1) / w); }
};

ggml_tensor* winPart(ggml_context* ctx, const Windows& p, ggml_tensor* plane)
{
    return makeNode(ctx, GGML_OP_WIN_PART, GGML_TYPE_F32, { p.C, p.w, p.w, p.nep0() * p.nep1() }, { plane }, { p.nep0(), p.nep1(), p.w });
}

// The node gets w alone as a parameter; the plane's sizes are its own dimensions, and the number
// of windows in a row follows from W0 and w.
ggml_tensor* winUnpart(ggml_context* ctx, const Windows& p, ggml_tensor* windows)
{
    return makeNode(ctx, GGML_OP_WIN_UNPART, GGML_TYPE_F32, { p.C, p.W0, p.H0, 1 }, { windows }, { p.w });
}

// Windows are numbered row by row. In a 5 x 5 plane with w = 3, nep0 is 2, so window 3 has py = 1
// and px = 1, and its position (1, 1) is x = 4, y = 4. Position (2, 1) would be x = 5, past the
// plane, and reads 0.
double winPartAt(const ggml_tensor* node, const Index& i, const Windows& p)
{
    const int64_t py = i[3] / p.nep0(), px = i[3] % p.nep0();
    const int64_t y = py * p.w + i[2], x = px * p.w + i[1];
    return y >= p.H0 || x >= p.W0 ? 0.0 : valueAt(node->src[0], { i[0], x, y, 0 });
}

/** ADD_REL_POS replayed on dense element numbers. */
std::vector<double> addRelPos(const ggml_tensor* node)
{
    std::vector<double> out;
    for (const Index& i : indicesOf(node->src[0]))
        out.push_back(valueAt(node->src[0], i));
    const std::vector<Index> terms = indicesOf(node->src[1]);
    const int64_t ne10 = node->src[1]->ne[0];
    for (size_t j = 0; j < terms.size(); ++j)
    {
        // Term j adds its src[2] value to ne10 neighbouring elements from h, and its src[1] value
        // to ne10 elements that lie ne10 apart from w0. With ne10 = 3, term 1 has first index 1: h
        // = 3 covers 3, 4, 5, and w0 = 3 - 2 = 1 covers 1, 4, 7.
        const size_t h = j * static_cast<size_t>(ne10);
        const size_t w0 = h - static_cast<size_t>((ne10 - 1) * terms[j][0]);
        for (int64_t c = 0; c < ne10; ++c)
        {
            out[h + static_cast<size_t>(c)] += valueAt(node->src[2], terms[j]);
            out[w0 + static_cast<size_t>(c * ne10)] += valueAt(node->src[1], terms[j]);
        }
    }
    return out;
}

} // namespace

TEST(WindowKernelsConcurrency, MatchTheirIndexRules)
{
    // The first plane is padded in both directions, the second (7 x 4, w = 2) in x alone with 4 x
    // 2 windows, which tells nep0 from nep1, and the third divides exactly.
    for (const Windows& p : { Windows{ 3, 5, 5, 3 }, Windows{ 4, 7, 4, 2 }, Windows{ 5, 6, 6, 3 } })
    {
        expectKernelOn({ "WIN_PART",
                         [p](ggml_context* ctx, const Shape&) {
                             return winPart(ctx, p, operand(ctx, GGML_TYPE_F32, { p.C, p.W0, p.H0, 1 }, Layout::contiguous, 91));
                         },
                         [p](const ggml_tensor* node, const Index& i) { return winPartAt(node, i, p); } },
                       shapeOf("windows"));
        expectKernelOn(
            { "WIN_UNPART",
              [p](ggml_context* ctx, const Shape&) {
                  return winUnpart(ctx, p, operand(ctx, GGML_TYPE_F32, { p.C, p.w, p.w, p.nep0() * p.nep1() }, Layout::contiguous, 92));
              },
              [p](const ggml_tensor* node, const Index& i) {
                  // Undoes the split: x = 4, y = 4 with w = 3 and nep0 = 2 is position (1, 1) of
                  // window 1 * 2 + 1 = 3.
                  return valueAt(node->src[0], { i[0], i[1] % p.w, i[2] % p.w, (i[2] / p.w) * p.nep0() + i[1] / p.w });
              } },
            shapeOf("windows"));
    }
    for (int64_t C : { 3, 8, 10 })
        expectKernelOn({ "GET_REL_POS",
                         [C](ggml_context* ctx, const Shape&) {
                             const int64_t w = 3;
                             return makeNode(ctx, GGML_OP_GET_REL_POS, GGML_TYPE_F16, { C, w, w, 1 },
                                             { operand(ctx, GGML_TYPE_F16, { C, 2 * w - 1, 1, 1 }, Layout::contiguous, 93) });
                         },
                         [](const ggml_tensor* node, const Index& i) {
                             // The index runs over the 2w - 1 rows of the table: with w = 3 it is
                             // 0 at i1 = 2, i2 = 0 and 4 at i1 = 0, i2 = 2.
                             return valueAt(node->src[0], { i[0], (node->ne[1] - i[1] - 1) + i[2], 0, 0 });
                         } },
                       shapeOf("relative positions"));
    // 3 x 2 x 2 x 2 terms over a node of 9 x 2 x 2 x 2 logits (rows padded to 12).
    auto cache = std::make_shared<std::pair<const ggml_tensor*, std::vector<double>>>();
    expectKernelOn({ "ADD_REL_POS",
                     [](ggml_context* ctx, const Shape&) {
                         ggml_tensor* logits = operand(ctx, GGML_TYPE_F32, { 9, 2, 2, 2 }, Layout::contiguous, 94);
                         ggml_tensor* width = operand(ctx, GGML_TYPE_F32, { 3, 2, 2, 2 }, Layout::contiguous, 95);
                         ggml_tensor* height = operand(ctx, GGML_TYPE_F32, { 3, 2, 2, 2 }, Layout::contiguous, 96);
                         return makeNode(ctx, GGML_OP_ADD_REL_POS, GGML_TYPE_F32, { 9, 2, 2, 2 }, { logits, width, height }, { 0 });
                     },
                     [cache](const ggml_tensor* node, const Index& i) {
                         // The replay covers the whole node, so it runs once per node and later
                         // indices read the stored result. The pointer starts null, which makes
                         // the first call fill it, and copies of this lambda share one cache.
                         if (cache->first != node)
                             *cache = { node, addRelPos(node) };
                         return cache->second[static_cast<size_t>(((i[3] * 2 + i[2]) * 2 + i[1]) * 9 + i[0])];
                     },
                     1e-6, always },
                   shapeOf("relative positions"));
}

TEST(WindowKernels, PartThenUnpartGivesThePlaneBack)
{
    // A 5 x 5 plane in 2 x 2 windows of 3: the positions beyond the plane are zeros.
    const Windows p{ 3, 5, 5, 3 };
    const ContextPtr ctx = makeContext();
    ggml_tensor* plane = operand(ctx.get(), GGML_TYPE_F32, { p.C, p.W0, p.H0, 1 }, Layout::contiguous, 97);
    ggml_tensor* windows = winPart(ctx.get(), p, plane);
    ggml_tensor* back = winUnpart(ctx.get(), p, windows);
    // Computing back also runs its source, the partition node, so windows can be read below as
    // well.
    compute(back, 1);
    EXPECT_EQ(valueAt(windows, { 0, 1, 1, 3 }), valueAt(plane, { 0, 4, 4, 0 }));
    EXPECT_EQ(valueAt(windows, { 1, 2, 0, 1 }), 0.0); // x = 5, beyond the plane
    for (const Index& i : indicesOf(plane))
        EXPECT_EQ(valueAt(back, i), valueAt(plane, i));

    // GET_REL_POS with w = 2 reads rows 1, 0 for i2 = 0 and 2, 1 for i2 = 1.
    ggml_tensor* table = operand(ctx.get(), GGML_TYPE_F16, { 2, 3, 1, 1 }, Layout::contiguous, 98);
    ggml_tensor* rel = makeNode(ctx.get(), GGML_OP_GET_REL_POS, GGML_TYPE_F16, { 2, 2, 2, 1 }, { table });
    compute(rel, 1);
    const int64_t rows[2][2] = { { 1, 0 }, { 2, 1 } };
    for (int64_t i2 = 0; i2 < 2; ++i2)
        for (int64_t i1 = 0; i1 < 2; ++i1)
            EXPECT_EQ(valueAt(rel, { 1, i1, i2, 0 }), valueAt(table, { 1, rows[i2][i1], 0, 0 }));
}
