/*
 * Runs ggml kernels over a table of shapes and memory layouts and compares each result element
 * with the value the case's own reference function expects. expectKernel walks the table; for each
 * shape that fits, expectKernelOn builds the node, takes the expected values, poisons the row
 * padding, computes and compares, once with one thread and once with four. computeRecorded and
 * failedCheck run a graph to learn which thread ran which phase, or which assertion failed. The
 * recorder is file-wide state, so recorded computations must not overlap.
 */
#include "tests/tensor/KernelCheck.h"

#include <cmath>
#include <mutex>
#include <random>

namespace tensor_test
{

const std::vector<Shape>& shapeTable()
{
    static const std::vector<Shape> shapes = {
        { "one padded row", { 5, 1, 1, 1 }, Layout::contiguous },
        { "padded matrix", { 7, 5, 1, 1 }, Layout::contiguous },
        { "rows without padding", { 8, 3, 1, 1 }, Layout::contiguous },
        { "long padded rows", { 67, 3, 1, 1 }, Layout::contiguous },
        { "rows of whole blocks", { 64, 2, 2, 1 }, Layout::contiguous },
        { "padded 4-d, uneven task blocks", { 3, 5, 2, 3 }, Layout::contiguous },
        { "permuted planes", { 6, 3, 4, 1 }, Layout::permuted },
        { "permuted 4-d", { 9, 2, 3, 2 }, Layout::permuted },
        { "transposed", { 3, 6, 1, 1 }, Layout::transposed },
        { "transposed 4-d", { 5, 3, 2, 2 }, Layout::transposed },
    };
    return shapes;
}

namespace
{

char* elementPtr(const ggml_tensor* t, const Index& i)
{
    return static_cast<char*>(t->data) + i[0] * t->nb[0] + i[1] * t->nb[1] + i[2] * t->nb[2] + i[3] * t->nb[3];
}

char* rowPtr(const ggml_tensor* t, const Index& i)
{
    return static_cast<char*>(t->data) + i[1] * t->nb[1] + i[2] * t->nb[2] + i[3] * t->nb[3];
}

float valueOf(Values values, std::mt19937& random)
{
    switch (values)
    {
        case Values::positive: return std::uniform_real_distribution<float>(0.25f, 4.0f)(random);
        case Values::nonzero:
        {
            const float m = std::uniform_real_distribution<float>(0.5f, 2.0f)(random);
            return random() % 2 == 0 ? m : -m;
        }
        case Values::probabilities: return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        case Values::any: break;
    }
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

/** Calls f(pointer) for every padding element of a contiguous f32 or f16 tensor. */
template <class F>
void forEachPadding(const ggml_tensor* t, F f)
{
    // In a transposed tensor nb[0] is the stored row stride, so stepping past ne[0] would reach
    // memory that is not this row's padding; such tensors are skipped.
    if ((t->type != GGML_TYPE_F32 && t->type != GGML_TYPE_F16) || t->data == nullptr || !ggml_is_contiguous(t))
        return;
    const int64_t padded = ggml_pad_elements(t->ne[0], ggml_row_padding(t->type));
    for (const Index& row : indicesOf(t))
    {
        if (row[0] != 0)
            continue;
        for (int64_t i0 = t->ne[0]; i0 < padded; ++i0)
            f(rowPtr(t, row) + i0 * t->nb[0]);
    }
}

} // namespace

ggml_tensor* operand(ggml_context* ctx, ggml_type type, const Extent& ne, Layout layout, uint32_t seed, Values values)
{
    // Storage takes the swapped extents so that the view comes out as ne: a permuted { 6, 3, 4, 1
    // } is stored as { 6, 4, 3, 1 } and ggml_permute swaps the middle two back.
    Extent stored = ne;
    if (layout == Layout::permuted)
        std::swap(stored[1], stored[2]);
    if (layout == Layout::transposed)
        std::swap(stored[0], stored[1]);
    ggml_tensor* storage = ggml_new_tensor_impl(ctx, type, 4, stored.data(), nullptr, 0);
    ggml_tensor* t = storage;
    if (layout == Layout::permuted)
        t = ggml_permute(ctx, storage, 0, 2, 1, 3);
    if (layout == Layout::transposed)
        t = ggml_transpose(ctx, storage);

    // Values are drawn in the order of the view's indices, not of memory, so one seed gives the
    // same logical tensor in each layout.
    std::mt19937 random(seed);
    if (ggml_is_quantized(type))
    {
        EXPECT_EQ(layout, Layout::contiguous);
        std::vector<float> row(static_cast<size_t>(ne[0]));
        for (const Index& i : indicesOf(t))
        {
            if (i[0] != 0)
                continue;
            for (float& v : row)
                v = valueOf(values, random);
            ggml_get_type_traits(type).from_float(row.data(), rowPtr(t, i), static_cast<int>(ne[0]));
        }
        return t;
    }
    for (const Index& i : indicesOf(t))
    {
        // Drawn for integer tensors too, which discard it and take 0 to 6 from the next draw,
        // whatever values asks for.
        const float v = valueOf(values, random);
        char* p = elementPtr(t, i);
        if (type == GGML_TYPE_F32)
            *reinterpret_cast<float*>(p) = v;
        else if (type == GGML_TYPE_F16)
            *reinterpret_cast<ggml_fp16_t*>(p) = ggml_f32_to_f16(v);
        else
            *reinterpret_cast<int32_t*>(p) = static_cast<int32_t>(random() % 7);
    }
    return t;
}

ggml_tensor* makeNode(ggml_context* ctx, ggml_op op, ggml_type type, const Extent& ne, std::initializer_list<ggml_tensor*> src,
                      std::initializer_list<int32_t> params)
{
    ggml_tensor* t = ggml_new_tensor_impl(ctx, type, 4, ne.data(), nullptr, 0);
    t->op = op;
    int k = 0;
    for (ggml_tensor* s : src)
        t->src[k++] = s;
    k = 0;
    for (int32_t p : params)
        t->op_params[k++] = p;
    return t;
}

Extent extentOf(const ggml_tensor* t) { return { t->ne[0], t->ne[1], t->ne[2], t->ne[3] }; }

double valueAt(const ggml_tensor* t, const Index& i)
{
    switch (t->type)
    {
        case GGML_TYPE_F32: return *reinterpret_cast<const float*>(elementPtr(t, i));
        case GGML_TYPE_F16: return ggml_f16_to_f32(*reinterpret_cast<const ggml_fp16_t*>(elementPtr(t, i)));
        case GGML_TYPE_I32: return *reinterpret_cast<const int32_t*>(elementPtr(t, i));
        default:
        {
            std::vector<float> row(static_cast<size_t>(t->ne[0]));
            ggml_get_type_traits(t->type).to_float(rowPtr(t, i), row.data(), static_cast<int>(t->ne[0]));
            return row[static_cast<size_t>(i[0])];
        }
    }
}

// Wraps each index to t's extent: with ne { 3, 1, 1, 1 }, index (7, 4, 0, 0) reads element (1, 0,
// 0, 0).
double broadcastAt(const ggml_tensor* t, const Index& i)
{
    return valueAt(t, { i[0] % t->ne[0], i[1] % t->ne[1], i[2] % t->ne[2], i[3] % t->ne[3] });
}

// i0 runs fastest. The order matters to operand, whose random draws follow it.
std::vector<Index> indicesOf(const ggml_tensor* t)
{
    std::vector<Index> all;
    all.reserve(static_cast<size_t>(ggml_nelements(t)));
    for (int64_t i3 = 0; i3 < t->ne[3]; ++i3)
        for (int64_t i2 = 0; i2 < t->ne[2]; ++i2)
            for (int64_t i1 = 0; i1 < t->ne[1]; ++i1)
                for (int64_t i0 = 0; i0 < t->ne[0]; ++i0)
                    all.push_back({ i0, i1, i2, i3 });
    return all;
}

double half(double v) { return ggml_f16_to_f32(ggml_f32_to_f16(static_cast<float>(v))); }

std::vector<double> quantisedRow(ggml_type type, const std::vector<double>& values)
{
    const ggml_type_traits_t& traits = ggml_get_type_traits(type);
    std::vector<float> in(values.begin(), values.end()), out(values.size());
    // The row must be a whole number of blocks, since the division drops any remainder.
    std::vector<char> blocks(values.size() / static_cast<size_t>(traits.blck_size) * traits.type_size);
    traits.from_float(in.data(), blocks.data(), static_cast<int>(in.size()));
    traits.to_float(blocks.data(), out.data(), static_cast<int>(out.size()));
    return std::vector<double>(out.begin(), out.end());
}

void poisonPadding(ggml_context* ctx)
{
    // Each tensor gets NaNs of its own payload, so padding copied from one tensor into another
    // shows.
    uint32_t payload = 1;
    for (ggml_object* obj = ctx->objects_begin; obj != nullptr; obj = obj->next, ++payload)
    {
        // Each object in the context is taken for a tensor, so nothing else may be allocated there
        // before this runs.
        auto* t = reinterpret_cast<ggml_tensor*>(static_cast<char*>(ctx->mem_buffer) + obj->offs);
        // A view shares its source's memory, whose padding carries the source's payload.
        if (t->view_src != nullptr)
            continue;
        forEachPadding(t, [t, payload](char* p) {
            // The first tensor gets 0x7FC00001 or, as half, 0x7E01. Halves have only nine payload
            // bits here, so tensor 513 repeats the pattern of tensor 1.
            if (t->type == GGML_TYPE_F32)
                *reinterpret_cast<uint32_t*>(p) = 0x7FC00000u | payload;
            else
                *reinterpret_cast<ggml_fp16_t*>(p) = static_cast<ggml_fp16_t>(0x7E00u | (payload & 0x1FFu));
        });
    }
}

// Lives on the heap rather than in the tensors' context, so the object list that poisonPadding
// walks gains no graph.
std::unique_ptr<ggml_cgraph> newGraph() { return std::make_unique<ggml_cgraph>(); }

Computation compute(ggml_tensor* result, int nThreads)
{
    Computation c{ newGraph(), {}, {} };
    ggml_build_forward(c.graph.get(), result);
    c.plan = ggml_graph_plan(c.graph.get(), nThreads);
    // Bytes of 0xFF read as NaN in single and half precision, so a kernel that uses scratch memory
    // before writing it tends to give a non-finite result, which expectKernelOn reports.
    c.work.assign(c.plan.work_size, 0xFF);
    c.plan.work_data = c.work.empty() ? nullptr : c.work.data();
    ggml_graph_compute(c.graph.get(), &c.plan);
    return c;
}

void expectKernel(const KernelCase& c)
{
    int checked = 0;
    for (const Shape& shape : shapeTable())
    {
        // This build only asks whether the case takes the shape; a null node means it does not.
        const ContextPtr probe = makeContext(size_t(1) << 20);
        if (c.build(probe.get(), shape) == nullptr)
            continue;
        expectKernelOn(c, shape);
        ++checked;
    }
    EXPECT_GT(checked, 0) << c.name << " takes no shape of the table";
}

void expectKernelOn(const KernelCase& c, const Shape& shape)
{
    SCOPED_TRACE(c.name + " on " + shape.name);
    std::vector<double> results[2];
    const int threads[2] = { 1, 4 };
    for (int run = 0; run < 2; ++run)
    {
        // Each run builds afresh, so the second does not see what the first wrote. The builder
        // must produce the same operand values both times, or the comparison between thread counts
        // fails.
        const ContextPtr ctx = makeContext(size_t(1) << 20);
        ggml_tensor* node = c.build(ctx.get(), shape);
        ASSERT_NE(node, nullptr);
        const std::vector<Index> indices = indicesOf(node);
        // Taken before computing, so a kernel that writes over its own operands cannot change the
        // reference.
        std::vector<double> expected;
        for (const Index& i : indices)
            expected.push_back(c.expected(node, i));
        poisonPadding(ctx.get());
        std::vector<char> padding;
        // Kept as raw bytes, because the poison is NaN and would never compare equal as floats.
        forEachPadding(node, [&](char* p) { padding.insert(padding.end(), p, p + ggml_element_size(node)); });
        compute(node, threads[run]);

        int mismatches = 0;
        for (size_t k = 0; k < indices.size(); ++k)
        {
            const double actual = valueAt(node, indices[k]);
            results[run].push_back(actual);
            // Zero tolerance means equality after rounding both to single precision. Otherwise the
            // bound is absolute near zero and relative for large values: tolerance 0.001 with
            // expected 3 allows 0.004.
            const bool close = c.tolerance == 0.0 ? static_cast<float>(actual) == static_cast<float>(expected[k])
                                                  : std::fabs(actual - expected[k]) <= c.tolerance * (1.0 + std::fabs(expected[k]));
            // An infinite result fails even where infinity is expected. Only the first five
            // mismatches of a run are printed.
            if ((!std::isfinite(actual) || !close) && ++mismatches <= 5)
            {
                ADD_FAILURE() << threads[run] << " threads, element (" << indices[k][0] << ", " << indices[k][1] << ", " << indices[k][2]
                              << ", " << indices[k][3] << "): " << actual << ", expected " << expected[k];
            }
        }
        if (!c.writesPadding || !c.writesPadding(node))
        {
            std::vector<char> after;
            forEachPadding(node, [&](char* p) { after.insert(after.end(), p, p + ggml_element_size(node)); });
            EXPECT_EQ(padding, after) << "the padding of the result's rows was written";
        }
    }
    if (!c.dependsOnTaskCount)
    {
        // Compares bits, so even 0 and -0 count as different.
        EXPECT_EQ(0, std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(double))) << "1 and 4 threads differ";
    }
}

namespace
{

std::mutex recordLock;
// recordingForward is a plain function with no argument for a destination, so it finds the list
// here. Non-null only while computeRecorded runs; recordLock guards the appends from worker
// threads.
std::vector<PhaseCall>* recorded = nullptr;

void recordCall(const ggml_compute_params* params, ggml_tensor* node, bool end)
{
    const std::lock_guard<std::mutex> hold(recordLock);
    recorded->push_back({ node, params->type, params->ith, params->nth, end, std::this_thread::get_id() });
}

// The first entry goes in before the kernel starts and the second after it returns. An end entry
// ahead of another call's start entry therefore proves that the first call had finished; the
// reverse order alone does not prove that they overlapped.
void recordingForward(const ggml_compute_params* params, ggml_tensor* node)
{
    recordCall(params, node, false);
    ggml_compute_forward(params, node);
    recordCall(params, node, true);
}

} // namespace

std::vector<PhaseCall> computeRecorded(ggml_cgraph* graph, int nThreads)
{
    std::vector<PhaseCall> calls;
    recorded = &calls;
    ggml_cplan plan = ggml_graph_plan(graph, nThreads);
    std::vector<uint8_t> work(plan.work_size, 0xFF);
    plan.work_data = work.empty() ? nullptr : work.data();
    ggml_graph_compute_with(graph, &plan, recordingForward);
    recorded = nullptr;
    return calls;
}

std::string failedCheck(ggml_tensor* result, int nThreads)
{
    // Turns a failed assertion into an exception for the length of this call. Without a failure
    // the returned expression stays empty.
    const ThrowingAssertions throwing;
    testing::internal::CaptureStderr();
    std::string expression;
    try
    {
        compute(result, nThreads);
    }
    catch (const ggml_assertion_failure& failure)
    {
        expression = failure.expression();
    }
    // Reached on both paths, since googletest allows one stderr capture at a time; the text is
    // dropped.
    testing::internal::GetCapturedStderr();
    return expression;
}

} // namespace tensor_test
