// The forward dispatcher: its routing refusals and the kernels' check texts, the operations that
// compute nothing, and the operations it computes itself (quantised GET_ROWS and the mapping
// operations).

#include "tests/tensor/KernelCheck.h"

#include <algorithm>
#include <mutex>

using namespace tensor_test;

namespace
{

// Feeds single hand-built nodes to ggml_compute_forward and checks which it refuses, which it
// leaves untouched and what the rest compute. The fixture owns one context per test, and operands
// and nodes are allocated from it. failedCall runs one phase of one node on the calling thread and
// turns a failed assertion into its expression text; compute is used where results or several
// threads matter. The mapping tests hand function pointers to the kernels through op_params, and
// their callbacks report back through a user-data record or a global counter.
class Dispatcher : public ::testing::Test
{
protected:
    // Must stay declared before ctx: members are initialised in declaration order, and ctx is
    // taken from this owner.
    ContextPtr context = makeContext();
    ggml_context* ctx = context.get();

    ggml_tensor* t(ggml_type type, const Extent& ne) { return operand(ctx, type, ne, Layout::contiguous, 20); }
    ggml_tensor* f32(const Extent& ne) { return t(GGML_TYPE_F32, ne); }
    ggml_tensor* node(ggml_op op, ggml_type type, const Extent& ne, std::initializer_list<ggml_tensor*> src,
                      std::initializer_list<int32_t> params = {})
    {
        return makeNode(ctx, op, type, ne, src, params);
    }
};

/** The check that fails when the dispatcher runs node's phase on task ith of nth, or "". */
std::string failedCall(ggml_tensor* node, ggml_task_type phase = GGML_TASK_COMPUTE, int ith = 0, int nth = 1)
{
    // The scratch size is fixed, not derived from the node, so nodes passed to failedCall must
    // manage with 4096 bytes.
    std::vector<uint8_t> work(4096);
    // No other task is started: with ith 1 and nth 2 only the second task's call is made, which is
    // enough to trigger a check on ith.
    const ggml_compute_params params{ phase, ith, nth, work.size(), work.data() };
    // Has to be in place before the dispatch, because the catch below relies on a failed check
    // arriving as an exception.
    const ThrowingAssertions throwing;
    // Keeps the text of expected failures out of the test log. GoogleTest allows one stderr
    // capture at a time, so each capture must be ended before the next call starts another.
    testing::internal::CaptureStderr();
    std::string expression;
    try
    {
        ggml_compute_forward(&params, node);
    }
    catch (const ggml_assertion_failure& failure)
    {
        // Copied into a string that outlives the exception object, which is gone once the handler
        // ends.
        expression = failure.expression();
    }
    // Called to end the capture; the captured text itself is dropped.
    testing::internal::GetCapturedStderr();
    return expression;
}

void negate(const int n, float* y, const float* x)
{
    for (int i = 0; i < n; ++i)
        y[i] = -x[i];
}

void product(const int n, float* y, const float* a, const float* b)
{
    for (int i = 0; i < n; ++i)
        y[i] = a[i] * b[i];
}

// Splits a function pointer into the two int32 parameters that carry it in op_params. Words are
// taken in memory order, so storing word 0 and then word 1 restores the pointer's bytes whatever
// the byte order. Pointers must be 8 bytes wide, and word must be 0 or 1.
int32_t functionWord(const void* f, int word)
{
    int32_t words[2];
    std::memcpy(words, &f, sizeof(words));
    return words[word];
}

} // namespace

TEST_F(Dispatcher, RefusalsAndChecksNameTheirConditions)
{
    const ggml_type F32 = GGML_TYPE_F32, F16 = GGML_TYPE_F16;
    ggml_tensor* a = f32({ 4, 3, 1, 1 });
    ggml_tensor* h = t(F16, { 4, 3, 1, 1 });
    // Has the same extent as a, but neighbouring elements of a row are not adjacent in memory. It
    // therefore passes shape checks and reaches the checks on strides, such as nb10 ==
    // sizeof(float) in CONCAT.
    ggml_tensor* aT = operand(ctx, F32, { 4, 3, 1, 1 }, Layout::transposed, 21);
    struct Refusal
    {
        const char* name;
        ggml_tensor* node;
        // Compared character for character with the asserted expression, quotes included, so
        // rewording a check in a kernel means changing its entry here.
        const char* failure;
        // Most entries run as the sole task; LOG and REPEAT override this with task 1 of 2 to fail
        // params->ith == 0.
        int ith = 0;
        int nth = 1;
    };
    // The nodes are built while the table is initialised, outside failedCall, so building them
    // must not itself fail a check. Some entries also fix the order of checks: MAP_UNARY of f16
    // has a 4 by 3 source and a 4 by 2 result, yet must fail with "false", so the type is rejected
    // before the shapes are compared. The f32 entry with the same extents gets as far as the shape
    // check.
    const Refusal refusals[] = {
        { "operation code 81", node(GGML_OP_COUNT, F32, { 4, 3, 1, 1 }, { a }), "false" },
        { "operation code 82 (a damaged record)", node(static_cast<ggml_op>(82), F32, { 4, 3, 1, 1 }, { a }), "false" },
        { "MUL with an f16 src1", node(GGML_OP_MUL, F32, { 4, 3, 1, 1 }, { a, h }),
          "src1->type == GGML_TYPE_F32 && \"only f32 src1 supported for now\"" },
        { "MUL with an f16 src0", node(GGML_OP_MUL, F16, { 4, 3, 1, 1 }, { h, a }), "false" },
        { "MUL of rows that do not repeat", node(GGML_OP_MUL, F32, { 4, 1, 1, 1 }, { f32({ 4, 1, 1, 1 }), f32({ 3, 1, 1, 1 }) }),
          "ggml_can_repeat_rows(src1, src0) && ggml_are_same_shape(src0, dst)" },
        { "ADD of a q8_1 src0",
          node(GGML_OP_ADD, GGML_TYPE_Q8_1, { 32, 1, 1, 1 }, { t(GGML_TYPE_Q8_1, { 32, 1, 1, 1 }), f32({ 32, 1, 1, 1 }) }), "false" },
        { "ADD f16 + f32 read with a stride", node(GGML_OP_ADD, F16, { 4, 3, 1, 1 }, { h, aT }), "false" },
        { "ADD f32 of shapes that do not repeat", node(GGML_OP_ADD, F32, { 4, 3, 1, 1 }, { a, f32({ 3, 1, 1, 1 }) }),
          "ggml_can_repeat(src1, src0) && ggml_are_same_shape(src0, dst)" },
        { "ADD1 of a row", node(GGML_OP_ADD1, F32, { 4, 3, 1, 1 }, { a, f32({ 4, 1, 1, 1 }) }), "ggml_is_scalar(src1)" },
        { "ACC of f16", node(GGML_OP_ACC, F16, { 4, 3, 1, 1 }, { h, h }), "false" },
        { "SCALE of a transposed view", node(GGML_OP_SCALE, F32, { 4, 3, 1, 1 }, { aT, f32({ 1, 1, 1, 1 }) }), "ggml_is_contiguous(src0)" },
        { "SUM of i32", node(GGML_OP_SUM, GGML_TYPE_I32, { 1, 1, 1, 1 }, { t(GGML_TYPE_I32, { 4, 1, 1, 1 }) }), "false" },
        { "SUM_ROWS into rows of 2", node(GGML_OP_SUM_ROWS, F32, { 2, 3, 1, 1 }, { a }), "ne0 == 1" },
        { "ARGMAX of f16", node(GGML_OP_ARGMAX, GGML_TYPE_I32, { 3, 1, 1, 1 }, { h }), "false" },
        { "LOG of f16", node(GGML_OP_LOG, F16, { 4, 3, 1, 1 }, { h }), "false" },
        { "LOG on two tasks", node(GGML_OP_LOG, F32, { 4, 3, 1, 1 }, { a }), "params->ith == 0", 1, 2 },
        { "REPEAT on two tasks", node(GGML_OP_REPEAT, F32, { 8, 3, 1, 1 }, { a }), "params->ith == 0", 1, 2 },
        { "REPEAT_BACK into a shape that does not tile", node(GGML_OP_REPEAT_BACK, F32, { 3, 1, 1, 1 }, { a }),
          "ggml_can_repeat(dst, src0)" },
        { "CONCAT of a strided src1", node(GGML_OP_CONCAT, F32, { 4, 3, 2, 1 }, { a, aT }), "nb10 == sizeof(float)" },
        { "UNARY code 10", node(GGML_OP_UNARY, F32, { 4, 3, 1, 1 }, { a }, { 10 }), "false" },
        { "UNARY NEG of f16", node(GGML_OP_UNARY, F16, { 4, 3, 1, 1 }, { h }, { GGML_UNARY_OP_NEG }), "false" },
        { "UNARY GELU of a transposed view", node(GGML_OP_UNARY, F32, { 4, 3, 1, 1 }, { aT }, { GGML_UNARY_OP_GELU }),
          "ggml_is_contiguous_except_dim_1(src0)" },
        { "MAP_UNARY of another shape", node(GGML_OP_MAP_UNARY, F32, { 4, 2, 1, 1 }, { a }), "ggml_are_same_shape(src0, dst)" },
        { "MAP_UNARY of f16", node(GGML_OP_MAP_UNARY, F32, { 4, 2, 1, 1 }, { h }), "false" },
        { "POOL_2D with padding p1", node(GGML_OP_POOL_2D, F32, { 2, 1, 1, 1 }, { a }, { 0, 2, 1, 2, 1, 0, 1 }), "p1 == 0" },
        { "POOL_2D with k0 other than s0", node(GGML_OP_POOL_2D, F32, { 2, 1, 1, 1 }, { a }, { 0, 2, 1, 3, 1, 0, 0 }), "k0 == s0" },
        { "FLASH_ATTN with the masking flag 2", node(GGML_OP_FLASH_ATTN, GGML_TYPE_I32, { 4, 3, 1, 1 }, { h, h, h }, { 2 }),
          "t == 0 || t == 1" },
        { "FLASH_ATTN_BACK with the masking flag -1", node(GGML_OP_FLASH_ATTN_BACK, F32, { 4, 3, 1, 1 }, { a, a, a, a }, { -1 }),
          "t == 0 || t == 1" },
        { "GET_ROWS of q8_1",
          node(GGML_OP_GET_ROWS, F32, { 32, 1, 1, 1 }, { t(GGML_TYPE_Q8_1, { 32, 2, 1, 1 }), t(GGML_TYPE_I32, { 1, 1, 1, 1 }) }), "false" },
        { "CROSS_ENTROPY_LOSS of f16", node(GGML_OP_CROSS_ENTROPY_LOSS, F32, { 1, 1, 1, 1 }, { h, h }), "false" },
        { "CROSS_ENTROPY_LOSS_BACK of shapes apart",
          node(GGML_OP_CROSS_ENTROPY_LOSS_BACK, F32, { 4, 3, 1, 1 }, { a, f32({ 4, 2, 1, 1 }), f32({ 1, 1, 1, 1 }) }),
          "ggml_are_same_shape(src0, src1) && ggml_are_same_shape(src0, dst)" },
    };
    // An accepted node yields "", which differs from each expected text and so fails the
    // comparison too.
    for (const Refusal& r : refusals)
        EXPECT_EQ(failedCall(r.node, GGML_TASK_COMPUTE, r.ith, r.nth), r.failure) << r.name;

    // No compute parameters at all.
    const ThrowingAssertions throwing;
    // failedCall always supplies parameters, so the null case calls the dispatcher directly under
    // its own guard and capture.
    testing::internal::CaptureStderr();
    EXPECT_THROW(ggml_compute_forward(nullptr, a), ggml_assertion_failure);
    testing::internal::GetCapturedStderr();
}

TEST_F(Dispatcher, ViewsAndInputsComputeNothingInAnyPhase)
{
    ggml_tensor* a = f32({ 4, 3, 1, 1 });
    // The four views share a's memory, and a itself stands for an input. One comparison of a's
    // bytes therefore catches a write made through any of the five.
    ggml_tensor* views[] = { ggml_reshape_4d(ctx, a, 12, 1, 1, 1), ggml_view_4d(ctx, a, 2, 3, 1, 1, a->nb[1], a->nb[2], a->nb[3], 0),
                             ggml_permute(ctx, a, 1, 0, 2, 3), ggml_transpose(ctx, a), a };
    // Taken as raw bytes rather than values, so a rewrite that changes only the bit pattern is
    // noticed as well.
    const std::vector<char> before(static_cast<char*>(a->data), static_cast<char*>(a->data) + ggml_nbytes(a));
    for (ggml_tensor* v : views)
        for (ggml_task_type phase : { GGML_TASK_INIT, GGML_TASK_COMPUTE, GGML_TASK_FINALIZE })
            EXPECT_EQ(failedCall(v, phase), "") << ggml_op_name(v->op);
    EXPECT_EQ(std::vector<char>(static_cast<char*>(a->data), static_cast<char*>(a->data) + ggml_nbytes(a)), before);
}

TEST_F(Dispatcher, GetRowsOfQuantisedRowsGivesTheirFloatRows)
{
    ggml_tensor* matrix = t(GGML_TYPE_Q8_0, { 64, 3, 1, 1 });
    ggml_tensor* rows = newTensor(ctx, GGML_TYPE_I32, { 2 });
    // Row 2 comes first and row 1 is skipped, so a kernel that ignored the indices and copied rows
    // in order would fail: result row 0 must equal matrix row 2, and result row 1 matrix row 0.
    static_cast<int32_t*>(rows->data)[0] = 2;
    static_cast<int32_t*>(rows->data)[1] = 0;
    ggml_tensor* got = node(GGML_OP_GET_ROWS, GGML_TYPE_F32, { 64, 2, 1, 1 }, { matrix, rows });
    compute(got, 4);
    for (int64_t i0 = 0; i0 < 64; ++i0)
    {
        EXPECT_EQ(valueAt(got, { i0, 0, 0, 0 }), valueAt(matrix, { i0, 2, 0, 0 }));
        EXPECT_EQ(valueAt(got, { i0, 1, 0, 0 }), valueAt(matrix, { i0, 0, 0, 0 }));
    }
}

namespace
{

struct CustomCalls
{
    // Guards tasks, since the callback may run on several threads at once and emplace_back can
    // reallocate the vector.
    std::mutex lock;
    std::vector<std::pair<int, int>> tasks; // (ith, nth)
};

// Fills row ith of dst with 10 * ith, so each task leaves a recognisable trace. It uses ith
// directly as a row number, so nth must not exceed the row count of dst; the test uses 3 tasks for
// 3 rows.
void recordTask(ggml_tensor* dst, const ggml_tensor* a, int ith, int nth, void* userdata)
{
    auto* calls = static_cast<CustomCalls*>(userdata);
    const std::lock_guard<std::mutex> hold(calls->lock);
    calls->tasks.emplace_back(ith, nth);
    // Row ith of dst from a: the function splits its own work.
    for (int64_t i = 0; i < a->ne[0]; ++i)
        reinterpret_cast<float*>(static_cast<char*>(dst->data) + ith * dst->nb[1])[i] = 10.0f * ith;
}

// A global because this callback signature has no user-data argument. It is a plain int, which
// suffices while a single task makes the call.
int customF32Calls = 0;
void countF32(ggml_tensor*, const ggml_tensor*) { ++customF32Calls; }

} // namespace

TEST_F(Dispatcher, MappingOperationsCallTheirFunctions)
{
    // Padded rows of 5: the functions see each row through nb[1].
    ggml_tensor* a = f32({ 5, 3, 1, 1 });
    ggml_tensor* b = f32({ 5, 3, 1, 1 });
    ggml_tensor* negated = node(GGML_OP_MAP_UNARY, GGML_TYPE_F32, { 5, 3, 1, 1 }, { a },
                                { functionWord(reinterpret_cast<void*>(negate), 0), functionWord(reinterpret_cast<void*>(negate), 1) });
    ggml_tensor* multiplied =
        node(GGML_OP_MAP_BINARY, GGML_TYPE_F32, { 5, 3, 1, 1 }, { a, b },
             { functionWord(reinterpret_cast<void*>(product), 0), functionWord(reinterpret_cast<void*>(product), 1) });
    compute(negated, 4);
    compute(multiplied, 4);
    for (const Index& i : indicesOf(a))
    {
        EXPECT_EQ(valueAt(negated, i), -valueAt(a, i));
        // The double product of two floats is exact, so the cast rounds once, just as a float
        // multiplication does, and exact equality can be required.
        EXPECT_EQ(valueAt(multiplied, i), static_cast<float>(valueAt(a, i) * valueAt(b, i)));
    }

    // MAP_CUSTOM1 asking for 3 tasks on 4 threads: the function runs on tasks 0 to 2 of 3.
    CustomCalls calls;
    ggml_tensor* custom = node(GGML_OP_MAP_CUSTOM1, GGML_TYPE_F32, { 5, 3, 1, 1 }, { a });
    // Holds the address of calls, which must stay alive until compute returns.
    const ggml_map_custom_op_params p{ reinterpret_cast<void*>(recordTask), 3, &calls };
    std::memcpy(custom->op_params, &p, sizeof(p));
    compute(custom, 4);
    // Threads record their tasks in whatever order they get the lock, so the list is sorted before
    // it is compared.
    std::sort(calls.tasks.begin(), calls.tasks.end());
    EXPECT_EQ(calls.tasks, (std::vector<std::pair<int, int>>{ { 0, 3 }, { 1, 3 }, { 2, 3 } }));
    // The last element of row 2, written by task 2 as 10 * 2; it shows that the row was filled to
    // its end.
    EXPECT_EQ(valueAt(custom, { 4, 2, 0, 0 }), 20.0);

    // MAP_CUSTOM1_F32: one task, one call.
    ggml_tensor* once = node(GGML_OP_MAP_CUSTOM1_F32, GGML_TYPE_F32, { 5, 3, 1, 1 }, { a },
                             { functionWord(reinterpret_cast<void*>(countF32), 0), functionWord(reinterpret_cast<void*>(countF32), 1) });
    // Reset here because the global keeps its count when the test is repeated in one process.
    customF32Calls = 0;
    compute(once, 4);
    EXPECT_EQ(customF32Calls, 1);
}
