// The planner: each operation's task count and work-buffer need, and how the plan's buffer size
// follows from them.

#include "tests/tensor/KernelCheck.h"

using namespace tensor_test;

namespace
{

// GoogleTest constructs the fixture anew for each test, so no tensors carry over from one test to
// the next.
class GraphPlan : public ::testing::Test
{
protected:
    ContextPtr context = makeContext(size_t(1) << 20, true);
    // Members are initialised in the order of declaration, so this must stay below context.
    ggml_context* ctx = context.get();

    ggml_tensor* t(ggml_type type, const Extent& ne) { return ggml_new_tensor_impl(ctx, type, 4, ne.data(), nullptr, 0); }

    // The operation, type and extents are taken as given. The cases can therefore form nodes that
    // no operator function would build, such as one with operation code 82.
    ggml_tensor* node(ggml_op op, ggml_type type, const Extent& ne, std::initializer_list<ggml_tensor*> src,
                      std::initializer_list<int32_t> params = {})
    {
        return makeNode(ctx, op, type, ne, src, params);
    }

    /** The plan of the graph of result. */
    ggml_cplan plan(ggml_tensor* result, int threads)
    {
        // The graph ends with this function. The returned plan is a value with its own task
        // counts, so callers can still read it.
        const std::unique_ptr<ggml_cgraph> graph = newGraph();
        ggml_build_forward(graph.get(), result);
        return ggml_graph_plan(graph.get(), threads);
    }
};

// need leaves out the spacing between threads, which the test adds itself. Where a need grows with
// the thread count, it is written for 4 threads.
struct PlanCase
{
    const char* name;
    ggml_tensor* node;
    int tasks;   // with 4 threads
    size_t need; // the node's work bytes
};

} // namespace

TEST_F(GraphPlan, EveryOperationGetsItsTaskCountAndWorkSize)
{
    const ggml_type f32 = GGML_TYPE_F32, f16 = GGML_TYPE_F16, q8 = GGML_TYPE_Q8_0;
    ggml_tensor* a = t(f32, { 6, 3, 1, 1 });
    ggml_tensor* h = t(f16, { 6, 3, 1, 1 });
    ggml_tensor* q = t(q8, { 64, 2, 1, 1 });
    ggml_tensor* big = t(f32, { 64, 40, 1, 1 });
    // The function pointer can be null because these nodes are planned and never run.
    ggml_map_custom_op_params custom{ nullptr, 2, nullptr };
    // Six words hold the struct on a 64-bit platform: 8 bytes of function pointer, 4 of n_tasks, 4
    // of padding and 8 of userdata.
    int32_t customWords[6];
    std::memcpy(customWords, &custom, sizeof(custom));
    const auto customNode = [&](int32_t n_tasks) {
        ggml_tensor* n = node(GGML_OP_MAP_CUSTOM1, f32, { 6, 3, 1, 1 }, { a });
        std::memcpy(n->op_params, customWords, sizeof(customWords));
        // n_tasks lies at byte 8 of the struct, behind the function pointer, which is word 2. In
        // the cases, -1 gives all 4 threads, 2 is kept and 7 is cut to 4.
        n->op_params[2] = n_tasks;
        return n;
    };

    // Needs are spelled out as products to show their origin. Converting rows of 64 takes one
    // float row per thread: 4 bytes * 64 * 4 threads = 1024. The matrix products sit on both sides
    // of the BLAS threshold of 32: a 40 x 33 result goes to BLAS as one task, 40 x 31 is split
    // over 4. The q8_0 product widens its whole matrix for BLAS, 4 * 64 * 40 = 10240 bytes, but
    // otherwise converts the f32 partner to blocks of 34 bytes per 32 values, 34 * 64 * 31 / 32 =
    // 2108.
    const std::vector<PlanCase> cases = {
        { "DUP f32", node(GGML_OP_DUP, f32, { 6, 3, 1, 1 }, { a }), 4, 0 },
        { "CPY f32 to q8_0", node(GGML_OP_CPY, q8, { 64, 2, 1, 1 }, { t(f32, { 64, 2, 1, 1 }) }), 4, 4 * 64 * 4 },
        // The widened source rows are longer than the node's.
        { "CPY f16 rows of 128 to q8_0 rows of 64", node(GGML_OP_CPY, q8, { 64, 2, 1, 1 }, { t(f16, { 128, 1, 1, 1 }) }), 4, 4 * 128 * 4 },
        { "ADD f32", node(GGML_OP_ADD, f32, { 6, 3, 1, 1 }, { a, a }), 4, 0 },
        { "ADD q8_0", node(GGML_OP_ADD, q8, { 64, 2, 1, 1 }, { q, t(f32, { 64, 2, 1, 1 }) }), 4, 4 * 64 * 4 },
        { "ADD1 q8_0", node(GGML_OP_ADD1, q8, { 64, 2, 1, 1 }, { q, t(f32, { 1, 1, 1, 1 }) }), 4, 4 * 64 * 4 },
        { "ADD_AND_TRIM", node(GGML_OP_ADD_AND_TRIM, f32, { 4, 3, 1, 1 }, { a, a }), 4, 0 },
        { "OUT_PROD q8_0", node(GGML_OP_OUT_PROD, f32, { 64, 6, 1, 1 }, { q, t(f32, { 6, 2, 1, 1 }) }), 4, 4 * 64 * 4 },
        { "ACC f32", node(GGML_OP_ACC, f32, { 6, 3, 1, 1 }, { a, t(f32, { 2, 3, 1, 1 }) }), 4, 0 },
        { "ACC q8_0", node(GGML_OP_ACC, q8, { 64, 2, 1, 1 }, { q, t(f32, { 32, 2, 1, 1 }) }), 4, 4 * 32 * 4 },
        { "CONCAT", node(GGML_OP_CONCAT, f32, { 6, 3, 2, 1 }, { a, a }), 4, 0 },
        { "CONCAT of large contiguous operands (the matrix product's test)", node(GGML_OP_CONCAT, f32, { 64, 40, 2, 1 }, { big, big }), 1,
          0 },
        { "MUL_MAT f32, BLAS", node(GGML_OP_MUL_MAT, f32, { 40, 33, 1, 1 }, { big, t(f32, { 64, 33, 1, 1 }) }), 1, 0 },
        { "MUL_MAT q8_0, BLAS", node(GGML_OP_MUL_MAT, f32, { 40, 33, 1, 1 }, { t(q8, { 64, 40, 1, 1 }), t(f32, { 64, 33, 1, 1 }) }), 1,
          4 * 64 * 40 },
        { "MUL_MAT f32, dot products", node(GGML_OP_MUL_MAT, f32, { 40, 31, 1, 1 }, { big, t(f32, { 64, 31, 1, 1 }) }), 4, 0 },
        { "MUL_MAT f16 with an f32 partner",
          node(GGML_OP_MUL_MAT, f32, { 40, 40, 1, 1 }, { t(f16, { 30, 40, 1, 1 }), t(f32, { 30, 40, 1, 1 }) }), 4, 2 * 30 * 40 },
        { "MUL_MAT q8_0 with an f32 partner",
          node(GGML_OP_MUL_MAT, f32, { 40, 31, 1, 1 }, { t(q8, { 64, 40, 1, 1 }), t(f32, { 64, 31, 1, 1 }) }), 4, 34 * 64 * 31 / 32 },
        { "UNARY ABS", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_ABS }), 1, 0 },
        { "UNARY TANH", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_TANH }), 4, 0 },
        { "UNARY ELU", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_ELU }), 1, 0 },
        { "UNARY RELU", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_RELU }), 1, 0 },
        { "UNARY GELU", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_GELU }), 4, 0 },
        { "UNARY GELU_QUICK", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_GELU_QUICK }), 4, 0 },
        { "UNARY SILU", node(GGML_OP_UNARY, f32, { 6, 3, 1, 1 }, { a }, { GGML_UNARY_OP_SILU }), 4, 0 },
        { "MUL", node(GGML_OP_MUL, f32, { 6, 3, 1, 1 }, { a, a }), 4, 0 },
        { "SOFT_MAX", node(GGML_OP_SOFT_MAX, f32, { 6, 3, 1, 1 }, { a }), 4, 0 },
        { "CONV_1D_SMALL_KERN", node(GGML_OP_CONV_1D_SMALL_KERN, f32, { 6, 3, 1, 1 }, { a, a }), 4, 0 },
        { "ADD_AND_TANH_BACK", node(GGML_OP_ADD_AND_TANH_BACK, f32, { 6, 3, 1, 1 }, { a, a }), 4, 0 },
        { "CROSS_ENTROPY_LOSS_BACK", node(GGML_OP_CROSS_ENTROPY_LOSS_BACK, f32, { 6, 3, 1, 1 }, { a, a, t(f32, { 1, 1, 1, 1 }) }), 4, 0 },
        { "CONV_1D f16 kernel", node(GGML_OP_CONV_1D, f32, { 2, 3, 1, 1 }, { t(f16, { 5, 4, 2, 1 }), t(f32, { 9, 2, 1, 1 }) }), 4,
          2 * 5 * 4 * 2 * 3 },
        { "CONV_1D f32 kernel", node(GGML_OP_CONV_1D, f32, { 1, 1, 1, 1 }, { t(f32, { 5, 5, 1, 1 }), t(f32, { 9, 1, 1, 1 }) }), 4, 100 },
        { "CONV_TRANSPOSE_1D", node(GGML_OP_CONV_TRANSPOSE_1D, f32, { 8, 2, 1, 1 }, { t(f16, { 3, 2, 4, 1 }), t(f32, { 5, 4, 1, 1 }) }), 4,
          2 * (3 * 2 * 4 + 5 * 4) },
        { "CONV_2D f16 kernel", node(GGML_OP_CONV_2D, f32, { 4, 3, 2, 2 }, { t(f16, { 3, 3, 2, 2 }), t(f32, { 6, 5, 2, 2 }) }), 4,
          2 * 3 * 3 * 2 * 4 * 3 * 2 },
        { "CONV_2D f32 kernel", node(GGML_OP_CONV_2D, f32, { 4, 3, 2, 2 }, { t(f32, { 3, 3, 2, 2 }), t(f32, { 6, 5, 2, 2 }) }), 4,
          4 * 6 * 5 * 2 },
        { "CONV_TRANSPOSE_2D", node(GGML_OP_CONV_TRANSPOSE_2D, f32, { 8, 8, 2, 1 }, { t(f16, { 3, 3, 2, 4 }), t(f32, { 6, 6, 4, 1 }) }), 4,
          2 * (3 * 3 * 2 * 4 + 6 * 6 * 4) },
        { "FLASH_ATTN", node(GGML_OP_FLASH_ATTN, f32, { 6, 3, 1, 1 }, { a, t(f16, { 6, 5, 1, 1 }), a }), 4, 8 * 8 * 4 },
        { "FLASH_FF", node(GGML_OP_FLASH_FF, f32, { 6, 3, 1, 1 }, { a, t(f32, { 6, 5, 1, 1 }) }), 4, 8 * 5 * 4 },
        { "FLASH_ATTN_BACK", node(GGML_OP_FLASH_ATTN_BACK, f32, { 64, 1, 1, 1 }, { a, t(f32, { 6, 5, 1, 1 }), a, a }), 4,
          8 * (8 + 16) * 4 },
        { "MAP_CUSTOM1 asking for 2 tasks", customNode(2), 2, 0 },
        { "MAP_CUSTOM1 asking for every thread", customNode(-1), 4, 0 },
        { "MAP_CUSTOM1 asking for more than there are", customNode(7), 4, 0 },
        { "CROSS_ENTROPY_LOSS", node(GGML_OP_CROSS_ENTROPY_LOSS, f32, { 1, 1, 1, 1 }, { a, a }), 4, 4 * 7 * 4 },
        { "SUB", node(GGML_OP_SUB, f32, { 6, 3, 1, 1 }, { a, a }), 1, 0 },
        { "SUM", node(GGML_OP_SUM, f32, { 1, 1, 1, 1 }, { a }), 1, 0 },
        { "SCALE", node(GGML_OP_SCALE, f32, { 6, 3, 1, 1 }, { a, t(f32, { 1, 1, 1, 1 }) }), 1, 0 },
        { "SET", node(GGML_OP_SET, f32, { 6, 3, 1, 1 }, { a, a }), 1, 0 },
        { "CONT", node(GGML_OP_CONT, f16, { 6, 3, 1, 1 }, { h }), 1, 0 },
        { "RESHAPE", node(GGML_OP_RESHAPE, f32, { 18, 1, 1, 1 }, { a }), 1, 0 },
        { "SPECIAL_ADAM_STEP", node(GGML_OP_SPECIAL_ADAM_STEP, f32, { 6, 3, 1, 1 }, { a, a, a, a }), 1, 0 },
        { "MAP_CUSTOM1_F32", node(GGML_OP_MAP_CUSTOM1_F32, f32, { 6, 3, 1, 1 }, { a }), 1, 0 },
    };
    // Each node is planned in a graph of its own, so the buffer size reflects that node alone. A
    // need of 1024 bytes must give 1024 + 3 * 64 = 1216, while a need of 0 gives 0 without any
    // spacing.
    for (const PlanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ggml_cplan four = plan(c.node, 4);
        // plan() does not hand out its graph, so the same one is built again to find the node's
        // index. A node comes after its sources, so the tested one is the last.
        const std::unique_ptr<ggml_cgraph> graph = newGraph();
        ggml_build_forward(graph.get(), c.node);
        EXPECT_EQ(four.n_tasks[graph->n_nodes - 1], c.tasks);
        // The largest need, with one cache line per thread beyond the first, or nothing.
        EXPECT_EQ(four.work_size, c.need == 0 ? 0 : c.need + 3 * 64);
        EXPECT_EQ(four.n_threads, 4);
        // The planner only states the size. The caller has to allocate the buffer and set
        // work_data before computing.
        EXPECT_EQ(four.work_data, nullptr);
    }
}

TEST_F(GraphPlan, TheBufferIsTheLargestNeedAndTheDefaultIsFourThreads)
{
    // The loss needs one float more than a row of its first operand for each thread: 25 * 4 = 100
    // bytes for these rows of 24, and 3 * 4 = 12 for the rows of 2 in small.
    ggml_tensor* logits = t(GGML_TYPE_F32, { 24, 3, 1, 1 });
    ggml_tensor* small = node(GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { t(GGML_TYPE_F32, { 2, 1, 1, 1 }), logits });
    ggml_tensor* large = node(GGML_OP_CROSS_ENTROPY_LOSS, GGML_TYPE_F32, { 1, 1, 1, 1 }, { logits, logits });
    // The f32 sum needs no buffer of its own and serves to join both losses in one graph.
    ggml_tensor* both = node(GGML_OP_ADD, GGML_TYPE_F32, { 1, 1, 1, 1 }, { small, large });

    // A thread count of 0 selects the default of 4. The nodes run one after another and share the
    // buffer, so the larger need counts and not the sum: 400 + 3 * 64 = 592 bytes.
    EXPECT_EQ(plan(both, 0).n_threads, 4);
    EXPECT_EQ(plan(both, 0).work_size, 4u * 25 * 4 + 3 * 64);
    // One thread needs no spacing, which leaves 100 bytes; two need 200 + 64 = 264.
    EXPECT_EQ(plan(both, 1).work_size, 4u * 25);
    EXPECT_EQ(plan(both, 2).work_size, 4u * 25 * 2 + 64);
    // Nothing needed: no buffer, however many threads.
    EXPECT_EQ(plan(node(GGML_OP_SUB, GGML_TYPE_F32, { 24, 3, 1, 1 }, { logits, logits }), 4).work_size, 0u);
}

TEST_F(GraphPlan, ConvolutionsOfOtherTypesAndCodesPastTheTableFail)
{
    ggml_tensor* a = t(GGML_TYPE_F32, { 6, 3, 1, 1 });
    // 32 values are one whole q8_0 block, the smallest row this type can have.
    ggml_tensor* q = t(GGML_TYPE_Q8_0, { 32, 1, 1, 1 });
    // failure is the exact text of the expected check, so rewording a check in the planner means
    // changing it here. "false" belongs to the branches that reject a type or an operation code
    // outright.
    struct Refusal
    {
        const char* name;
        ggml_tensor* node;
        const char* failure;
    };
    // Each convolution breaks one condition only: the kernel's type, its fourth extent, the
    // signal's third extent or the signal's type. The last two cases take GGML_OP_COUNT itself and
    // the code after it, so both the first value past the table and one beyond are refused.
    const Refusal refusals[] = {
        { "CONV_1D of a q8_0 kernel", node(GGML_OP_CONV_1D, GGML_TYPE_F32, { 2, 1, 1, 1 }, { q, a }), "false" },
        { "CONV_1D of a 4-d kernel", node(GGML_OP_CONV_1D, GGML_TYPE_F32, { 2, 1, 1, 1 }, { t(GGML_TYPE_F32, { 3, 2, 1, 2 }), a }),
          "node->src[0]->ne[3] == 1" },
        { "CONV_TRANSPOSE_1D of a batch",
          node(GGML_OP_CONV_TRANSPOSE_1D, GGML_TYPE_F32, { 2, 1, 1, 1 }, { a, t(GGML_TYPE_F32, { 6, 3, 2, 1 }) }),
          "node->src[1]->ne[2] == 1" },
        { "CONV_2D of an f16 signal", node(GGML_OP_CONV_2D, GGML_TYPE_F32, { 2, 1, 1, 1 }, { a, t(GGML_TYPE_F16, { 6, 3, 1, 1 }) }),
          "false" },
        { "operation code 81", node(GGML_OP_COUNT, GGML_TYPE_F32, { 6, 3, 1, 1 }, { a }), "false" },
        { "operation code 82", node(static_cast<ggml_op>(82), GGML_TYPE_F32, { 6, 3, 1, 1 }, { a }), "false" },
    };
    for (const Refusal& r : refusals)
    {
        const ThrowingAssertions throwing;
        testing::internal::CaptureStderr();
        // It stays empty when nothing is thrown, so a node that is wrongly accepted fails the
        // comparison below.
        std::string failure;
        try
        {
            // The plan itself is not needed. When a check throws, the graph inside plan() is
            // released by its unique_ptr.
            plan(r.node, 4);
        }
        catch (const ggml_assertion_failure& e)
        {
            failure = e.expression();
        }
        // The capture has to end in every round, before the next one begins.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, r.failure) << r.name;
    }
}
