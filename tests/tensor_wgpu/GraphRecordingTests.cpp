/*
 * Runs ggml_wgpu_graph_compute with fake handles and a port whose functions write down what they
 * are asked to do. A test places tensors in a host arena that is registered as one GPU buffer,
 * builds nodes on them and passes these to run, which executes the graph and returns the text of a
 * failed assertion or an empty string. The test then compares the dispatches, bindings, parameter
 * records and copies in rec with the expected ones. The port functions reach rec through the
 * global recording pointer, which has to be set before a graph runs.
 */
#include "Source/neural_mimeon/training/ggml/ggml-graph.h"
#include "Source/neural_mimeon/training/ggml/ggml-ops.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-graph.h"
#include "tests/tensor_wgpu/GpuTestKit.h"
#include "tests/tensor_wgpu/KernelComparison.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

// Graph execution against a port that records what the back end asks of it: the choice of
// kernels, their workgroup counts, the bindings and the records, on any machine.

namespace
{

// One compute pass as the port saw it. Equality leaves the entries out, so an expected pass can be
// written with a kernel and three workgroup counts, while the bindings are checked separately.
struct Dispatch
{
    uintptr_t pipeline;
    uint32_t x, y, z;
    std::vector<WGPUBindGroupEntry> entries;
    bool operator==(const Dispatch& o) const { return pipeline == o.pipeline && x == o.x && y == o.y && z == o.z; }
};

struct Recording
{
    std::vector<Dispatch> dispatches;
    // The bind group made last. A dispatch takes a copy of it, so two dispatches that share one
    // bind group both show its entries.
    std::vector<WGPUBindGroupEntry> lastEntries;
    std::vector<uint8_t> records;
    /** (source, source offset, destination, size) of every copy. */
    std::vector<std::array<uint64_t, 4>> copies;
    uintptr_t pipeline = 0;
    int submits = 0;
};

// The port's functions capture nothing, so they find the current test's recording here. SetUp
// points it at the fixture's member and TearDown clears it.
Recording* recording = nullptr;

template <typename Handle>
Handle fake(uintptr_t n)
{
    return reinterpret_cast<Handle>(n);
}

// The bases lie 0x1000 apart, so a handle's value tells both its kind and its index: 0x1002 is the
// pipeline of kernel 2, and 0x2001 is placeholder 1. The values are compared as numbers and must
// not be followed as pointers.
constexpr uintptr_t pipelineBase = 0x1000;
constexpr uintptr_t placeholderBase = 0x2000;
constexpr uintptr_t arenaHandle = 0x3000;
constexpr uintptr_t paramsHandle = 0x4000;

ggml_wgpu_port recordingPort()
{
    ggml_wgpu_port port;
    port.DeviceCreateCommandEncoder = [](WGPUDevice, const WGPUCommandEncoderDescriptor*) { return fake<WGPUCommandEncoder>(1); };
    port.QueueWriteBuffer = [](WGPUQueue, WGPUBuffer buffer, uint64_t offset, const void* data, size_t size) {
        // Keeps the bytes written to the start of the parameter buffer, where the records of a
        // graph begin. Writes to other buffers or offsets are dropped, and a later write replaces
        // the earlier one.
        if (reinterpret_cast<uintptr_t>(buffer) == paramsHandle && offset == 0)
            recording->records.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    port.DeviceCreateBindGroup = [](WGPUDevice, const WGPUBindGroupDescriptor* d) {
        // Copied, because the descriptor and its entries belong to the caller and need not outlive
        // this call.
        recording->lastEntries.assign(d->entries, d->entries + d->entryCount);
        return fake<WGPUBindGroup>(1);
    };
    port.BindGroupRelease = [](WGPUBindGroup) {};
    port.CommandEncoderCopyBufferToBuffer = [](WGPUCommandEncoder, WGPUBuffer from, uint64_t offset, WGPUBuffer to, uint64_t,
                                               uint64_t size) {
        // The destination offset is not kept, so a test can check where a copy comes from, which
        // buffer it goes to and how long it is, but not where it lands.
        recording->copies.push_back({ reinterpret_cast<uintptr_t>(from), offset, reinterpret_cast<uintptr_t>(to), size });
    };
    port.CommandEncoderBeginComputePass = [](WGPUCommandEncoder, const WGPUComputePassDescriptor*) {
        return fake<WGPUComputePassEncoder>(1);
    };
    port.ComputePassEncoderSetPipeline = [](WGPUComputePassEncoder, WGPUComputePipeline p) {
        recording->pipeline = reinterpret_cast<uintptr_t>(p);
    };
    port.ComputePassEncoderSetBindGroup = [](WGPUComputePassEncoder, uint32_t, WGPUBindGroup, size_t, const uint32_t*) {};
    port.ComputePassEncoderDispatchWorkgroups = [](WGPUComputePassEncoder, uint32_t x, uint32_t y, uint32_t z) {
        // Joins the pipeline set last with the bind group made last. SetBindGroup records nothing,
        // so this pairing relies on a bind group being created before the dispatches that use it.
        recording->dispatches.push_back({ recording->pipeline, x, y, z, recording->lastEntries });
    };
    port.ComputePassEncoderEnd = [](WGPUComputePassEncoder) {};
    port.ComputePassEncoderRelease = [](WGPUComputePassEncoder) {};
    port.CommandEncoderFinish = [](WGPUCommandEncoder, const WGPUCommandBufferDescriptor*) { return fake<WGPUCommandBuffer>(1); };
    port.QueueSubmit = [](WGPUQueue, size_t, const WGPUCommandBuffer*) { ++recording->submits; };
    port.CommandBufferRelease = [](WGPUCommandBuffer) {};
    port.CommandEncoderRelease = [](WGPUCommandEncoder) {};
    port.QueueOnSubmittedWorkDone = [](WGPUQueue, WGPUQueueWorkDoneCallbackInfo info) {
        // There is no queue to wait for, so the work is reported as done at once, within the call
        // that asks for the notice.
        info.callback(WGPUQueueWorkDoneStatus_Success, info.userdata1, info.userdata2);
        return WGPUFuture{ 1 };
    };
    port.InstanceWaitAny = [](WGPUInstance, size_t, WGPUFutureWaitInfo* wait, uint64_t) {
        // Marks the future as completed as well as returning success, so a caller that looks at
        // either one sees the wait end.
        wait->completed = 1;
        return WGPUWaitStatus_Success;
    };
    return port;
}

/** A context on the recording port with one registered arena and fake handles throughout. */
class GraphRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousMode = ggml_get_assert_mode();
        ggml_set_assert_mode(ggml_assert_mode::throw_exception);
        recording = &rec;
        ctx->port = &port;
        ctx->tensor_dimension_operation_params = fake<WGPUBuffer>(paramsHandle);
        for (int j = 0; j < GGML_WGPU_PLACEHOLDER_BUFFERS; ++j)
            ctx->placeholder_buffer[j] = fake<WGPUBuffer>(placeholderBase + j);
        // The handle is pipelineBase plus the kernel's index, which lets pass() build the expected
        // value and a failure message turn it back into the index.
        for (int k = 0; k < GGML_WGPU_KERNEL_COUNT; ++k)
            ctx->pipelines[k] = fake<WGPUComputePipeline>(pipelineBase + k);
        ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX].binding = GGML_WGPU_PARAMS_BINDING_INDEX;
        ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX].buffer = fake<WGPUBuffer>(paramsHandle);
        ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX].size = GGML_WGPU_PARAM_RECORD_SIZE;
        // The registered range links host addresses to the GPU buffer: a tensor's binding offset
        // is its distance from arena.data(), which offsetOf computes for the checks.
        ctx->buffers[0] = ggml_wgpu_buffer{ "mBuffGraph", arena.data(), arena.size(), fake<WGPUBuffer>(arenaHandle) };
        ctx->n_buffers = 1;
    }
    void TearDown() override
    {
        recording = nullptr;
        ggml_set_assert_mode(previousMode);
    }

    /** A tensor at the next 64 KiB slot of the arena. */
    ggml_tensor* tensor(ggml_type type, std::initializer_list<int64_t> ne)
    {
        // The arena holds 64 slots of 65536 bytes, so a test can place at most 64 tensors, and a
        // tensor must fit its slot. The largest one used here, 2000 x 4 x 2 floats, takes 64000
        // bytes. Separate slots also mean that two tensors share data only where a test sets this
        // up.
        return gpu_test::placedTensor(records.ctx, type, ne, arena.data() + (slot++) * 65536);
    }
    ggml_tensor* node(ggml_op op, ggml_tensor* t, std::initializer_list<ggml_tensor*> sources, std::initializer_list<int32_t> params = {})
    {
        return gpu_test::node(records.ctx, op, t, sources, params);
    }
    std::string run(std::initializer_list<ggml_tensor*> nodes)
    {
        // The graph object is used again from run to run, so its node list starts from empty, also
        // after a run that ended in an assertion.
        graph->n_nodes = 0;
        for (ggml_tensor* n : nodes)
            graph->nodes[graph->n_nodes++] = n;
        // The returned text covers assertions alone. A graph that returns false without one is
        // reported by the inner EXPECT_TRUE, while run still gives an empty string.
        return gpu_test::failedAssertion([&] { EXPECT_TRUE(ggml_wgpu_graph_compute(ctx.get(), graph.get())); });
    }
    uint64_t offsetOf(const ggml_tensor* t) const { return uint64_t(static_cast<const uint8_t*>(t->data) - arena.data()); }

    Recording rec;
    ggml_assert_mode previousMode = ggml_assert_mode::abort_process;
    // Declared before ctx, which keeps a pointer to it, and so destroyed after it.
    ggml_wgpu_port port = recordingPort();
    std::unique_ptr<ggml_wgpu_context> ctx = std::make_unique<ggml_wgpu_context>();
    std::unique_ptr<ggml_cgraph> graph = std::make_unique<ggml_cgraph>();
    std::vector<uint8_t> arena = std::vector<uint8_t>(size_t(64) << 16);
    gpu_test::RecordContext records;
    int slot = 0;
};

// An expected pass with no entries, which the comparison of dispatches ignores.
Dispatch pass(int kernel, uint32_t x, uint32_t y, uint32_t z) { return { pipelineBase + uintptr_t(kernel), x, y, z, {} }; }

} // namespace

TEST_F(GraphRecordingTest, EachNodeGetsItsKernelAndWorkgroupCounts)
{
    // Serves two cases. With 3 taps and dilation 2, an output of 100 needs 100 + (3 - 1) * 2 = 104
    // inputs, so the length is exact there; with one tap 100 would do, so there it is longer than
    // needed.
    ggml_tensor* f32_in = tensor(GGML_TYPE_F32, { 104, 4, 2 });
    // The first count of the elementwise kernels is the row's work divided by 256 invocations,
    // rounded up. A row of 257 floats needs 2 workgroups; 1000 halves taken in pairs are 500
    // invocations, also 2; 3000 floats scaled four at a time are 750 invocations, so 3. For add
    // and mul the other two counts are the node's second and third dimensions.
    const struct
    {
        const char* what;
        ggml_tensor* node;
        // The passes in the order they must be recorded. Reductions may need two: a one-tap filter
        // gradient of 4 x 8 takes a partial pass over 8 * 3 = 24 channel and item pairs and then a
        // summing pass, while the 4 x 9 one takes a single pass. Reshape moves no data and expects
        // none.
        std::vector<Dispatch> passes;
    } cases[] = {
        { "sub {5,2,1}: 16 padded elements",
          node(GGML_OP_SUB, tensor(GGML_TYPE_F32, { 5, 2, 1 }), { tensor(GGML_TYPE_F32, { 5, 2, 1 }), tensor(GGML_TYPE_F32, { 5, 2, 1 }) }),
          { pass(GGML_WGPU_KERNEL_sub, 1, 1, 1) } },
        { "add in F16 by pairs",
          node(GGML_OP_ADD, tensor(GGML_TYPE_F16, { 1000, 3, 2 }),
               { tensor(GGML_TYPE_F16, { 1000, 3, 2 }), tensor(GGML_TYPE_F16, { 1000, 1, 1 }) }),
          { pass(GGML_WGPU_KERNEL_add_pf16, 2, 3, 2) } },
        { "mul in F32",
          node(GGML_OP_MUL, tensor(GGML_TYPE_F32, { 257, 3, 2 }),
               { tensor(GGML_TYPE_F32, { 257, 3, 2 }), tensor(GGML_TYPE_F32, { 257, 3, 2 }) }),
          { pass(GGML_WGPU_KERNEL_mul, 2, 3, 2) } },
        { "scale, four per invocation",
          node(GGML_OP_SCALE, tensor(GGML_TYPE_F32, { 3000 }), { tensor(GGML_TYPE_F32, { 3000 }), tensor(GGML_TYPE_F32, { 1 }) }),
          { pass(GGML_WGPU_KERNEL_scale, 3, 1, 1) } },
        { "sum in one workgroup",
          node(GGML_OP_SUM, tensor(GGML_TYPE_F16, { 1 }), { tensor(GGML_TYPE_F16, { 999, 7 }) }),
          { pass(GGML_WGPU_KERNEL_sum_pf16, 1, 1, 1) } },
        { "conv K=3 d0=2 L=100 exact input",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F32, { 100, 4, 2 }), { tensor(GGML_TYPE_F32, { 4, 4, 3 }), f32_in },
               { 1, 0, 2 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_no_offset_small_dil, 1, 4, 2) } },
        { "conv K=3 d0=8 vector kernel",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F32, { 100, 4, 2 }),
               { tensor(GGML_TYPE_F32, { 4, 4, 3 }), tensor(GGML_TYPE_F32, { 116, 4, 2 }) }, { 1, 0, 8 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_no_offsets, 1, 4, 2) } },
        { "conv one tap, longer input",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F32, { 100, 4, 2 }), { tensor(GGML_TYPE_F32, { 4, 4, 1 }), f32_in },
               { 1, 0, 1 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_simpl, 1, 4, 2) } },
        { "conv F16 odd dilation",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F16, { 600, 4, 2 }),
               { tensor(GGML_TYPE_F16, { 4, 4, 2 }), tensor(GGML_TYPE_F16, { 603, 4, 2 }) }, { 1, 0, 3 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_pf16, 2, 4, 2) } },
        { "conv F16 even dilation exact input",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F16, { 600, 4, 2 }),
               { tensor(GGML_TYPE_F16, { 4, 4, 2 }), tensor(GGML_TYPE_F16, { 602, 4, 2 }) }, { 1, 0, 2 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_div_no_offs_pf16, 2, 4, 2) } },
        { "input gradient large dilation",
          node(GGML_OP_CONV_1D_SMALL_KERN_BACK_INPUT, tensor(GGML_TYPE_F32, { 2000, 4, 2 }), { tensor(GGML_TYPE_F32, { 4, 4, 3 }) },
               { 1, 0, 4 }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_input_large_dil, 2, 4, 2) } },
        { "filter gradient one tap 4x8: two passes",
          node(GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, tensor(GGML_TYPE_F32, { 4, 8, 1 }), { tensor(GGML_TYPE_F32, { 100, 8, 3 }) }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_stage1, 1, 4, 24),
            pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_stage2, 1, 4, 8) } },
        { "filter gradient one tap 4x9",
          node(GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, tensor(GGML_TYPE_F32, { 4, 9, 1 }), { tensor(GGML_TYPE_F32, { 100, 9, 3 }) }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_nk1, 4, 9, 1) } },
        { "filter gradient F16 pairs of outputs",
          node(GGML_OP_CONV_1D_SMALL_KERN_BACK_FILTER, tensor(GGML_TYPE_F16, { 5, 3, 2 }), { tensor(GGML_TYPE_F16, { 100, 3, 3 }) }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_filter_pf16, 2, 3, 3) } },
        { "bias gradient 16 channels 16 items",
          node(GGML_OP_CONV_1D_SMALL_KERN_BACK_BIAS, tensor(GGML_TYPE_F32, { 1, 16, 1 }), { tensor(GGML_TYPE_F32, { 50, 16, 16 }) }),
          { pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_bias_stage1, 16, 16, 1),
            pass(GGML_WGPU_KERNEL_conv_1d_small_kern_back_bias_stage2, 16, 1, 1) } },
        { "reshape records no pass", node(GGML_OP_RESHAPE, tensor(GGML_TYPE_F32, { 8 }), { tensor(GGML_TYPE_F32, { 8 }) }), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Assigned in place, so the recording pointer stays valid and nothing from the previous
        // case is counted.
        rec = Recording{};
        ASSERT_EQ(run({ c.node }), "");
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(rec.dispatches.size(), c.passes.size());
        for (size_t p = 0; p < c.passes.size(); ++p)
        {
            EXPECT_TRUE(rec.dispatches[p] == c.passes[p])
                << "pass " << p << ": kernel " << rec.dispatches[p].pipeline - pipelineBase << " (" << rec.dispatches[p].x << ", "
                << rec.dispatches[p].y << ", " << rec.dispatches[p].z << ")";
            // Both passes of a reduction share one bind group: the partial sums stay in binding 5.
            EXPECT_EQ(rec.dispatches[p].entries.size(), size_t(GGML_WGPU_BINDINGS));
        }
        // Holds for the reshape too: a node without a pass still gets its record, so a record's
        // place depends on the node's number and not on the number of dispatches.
        EXPECT_EQ(rec.records.size(), size_t(GGML_WGPU_PARAM_RECORD_SIZE));
        EXPECT_EQ(rec.submits, 1);
    }
}

TEST_F(GraphRecordingTest, RecordsAndBindingsDescribeEveryTensor)
{
    ggml_tensor* a = tensor(GGML_TYPE_F32, { 5, 2, 1 });
    ggml_tensor* b = tensor(GGML_TYPE_F16, { 9, 3, 2 });
    ggml_tensor* view = node(GGML_OP_VIEW, tensor(GGML_TYPE_F32, { 5, 2, 1 }), { a });
    // Five parameters, so that they spill from the first group of four in the record into the
    // second.
    ggml_tensor* sub = node(GGML_OP_SUB, tensor(GGML_TYPE_F32, { 5, 2, 1 }), { a, view }, { 7, -3, 0, 0, 11 });
    ggml_tensor* add = node(GGML_OP_ADD, tensor(GGML_TYPE_F16, { 9, 3, 2 }), { b, b });
    ASSERT_EQ(run({ view, sub, add }), "");
    ASSERT_EQ(rec.records.size(), size_t(3 * GGML_WGPU_PARAM_RECORD_SIZE));
    // The view takes record 0 but no pass, so from here on the subtraction is node 1 and dispatch
    // 0, and the addition is node 2 and dispatch 1.
    ASSERT_EQ(rec.dispatches.size(), 2u);

    // Node 1's record: sources 0 and 1, absent sources, the node, its op_params.
    ggml_wgpu_tensor_dimension_params record;
    std::memcpy(&record, rec.records.data() + GGML_WGPU_PARAM_RECORD_SIZE, sizeof record);
    const auto& s0 = record.tensor_dimension_params[0];
    EXPECT_EQ(std::vector<int32_t>(s0.ne, s0.ne + 4), (std::vector<int32_t>{ 5, 2, 1, 1 }));
    // Strides are counted in elements and include the padding: a row of 5 floats takes 8, two rows
    // take 16, and the single plane leaves the last stride at 16.
    EXPECT_EQ(std::vector<uint32_t>(s0.nb, s0.nb + 4), (std::vector<uint32_t>{ 1, 8, 16, 16 }));
    const auto& absent = record.tensor_dimension_params[2];
    // An absent source is described by ones, not zeros, in both its sizes and its strides.
    EXPECT_EQ(std::vector<int32_t>(absent.ne, absent.ne + 4), (std::vector<int32_t>{ 1, 1, 1, 1 }));
    EXPECT_EQ(std::vector<uint32_t>(absent.nb, absent.nb + 4), (std::vector<uint32_t>{ 1, 1, 1, 1 }));
    // The tensor's place in the arena is carried by the binding's offset, so the offset inside the
    // record stays 0.
    EXPECT_EQ(record.tensor_dimension_params[GGML_WGPU_DST_BINDING_INDEX].offset, 0u);
    EXPECT_EQ(std::vector<int32_t>(record.params[0], record.params[0] + 4), (std::vector<int32_t>{ 7, -3, 0, 0 }));
    EXPECT_EQ(std::vector<int32_t>(record.params[1], record.params[1] + 4), (std::vector<int32_t>{ 11, 0, 0, 0 }));
    EXPECT_EQ(std::vector<int32_t>(record.params[2], record.params[2] + 4), (std::vector<int32_t>{ 0, 0, 0, 0 }));
    // F16 strides count halves: rows of 9 padded to 16.
    std::memcpy(&record, rec.records.data() + 2 * GGML_WGPU_PARAM_RECORD_SIZE, sizeof record);
    const auto& d = record.tensor_dimension_params[GGML_WGPU_DST_BINDING_INDEX];
    // Rows of 16 halves, 3 rows make 48 and 2 planes make 96.
    EXPECT_EQ(std::vector<uint32_t>(d.nb, d.nb + 4), (std::vector<uint32_t>{ 1, 16, 48, 96 }));

    // Bindings: tensors by their offsets and sizes, absent sources by placeholders, record 1 at 512.
    const std::vector<WGPUBindGroupEntry>& e = rec.dispatches[0].entries;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e[0].buffer), arenaHandle);
    EXPECT_EQ(e[0].offset, offsetOf(a));
    EXPECT_EQ(e[0].size, ggml_nbytes(a));
    // The view node was given its own slot instead of the data of a, so the two sources of the
    // subtraction have different ranges and need no copy.
    EXPECT_EQ(e[1].offset, offsetOf(view));
    for (int j = 2; j < GGML_WGPU_PLACEHOLDER_BUFFERS; ++j)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e[j].buffer), placeholderBase + j);
        EXPECT_EQ(e[j].offset, 0u);
        EXPECT_EQ(e[j].size, uint64_t(PLACEHOLDER_BUFFER_SIZE));
    }
    // Binding 6 is the node itself, after the six source bindings 0 to 5.
    EXPECT_EQ(e[6].offset, offsetOf(sub));
    EXPECT_EQ(e[6].size, ggml_nbytes(sub));
    EXPECT_EQ(e[7].binding, 7u);
    EXPECT_EQ(e[7].offset, uint64_t(GGML_WGPU_PARAM_RECORD_SIZE));
    EXPECT_EQ(e[7].size, uint64_t(GGML_WGPU_PARAM_RECORD_SIZE));
    // The addition is node 2, so its record starts at 2 * 512 = 1024, although it is the second
    // dispatch.
    EXPECT_EQ(rec.dispatches[1].entries[7].offset, uint64_t(2 * GGML_WGPU_PARAM_RECORD_SIZE));

    // b read twice: the device refuses two writable bindings of one range, so the second
    // reads a copy in its placeholder, made before the pass.
    const std::vector<WGPUBindGroupEntry>& twice = rec.dispatches[1].entries;
    EXPECT_EQ(twice[0].offset, offsetOf(b));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(twice[1].buffer), placeholderBase + 1);
    EXPECT_EQ(twice[1].offset, 0u);
    EXPECT_EQ(twice[1].size, ggml_nbytes(b));
    // One copy for the whole graph: the subtraction reads two separate ranges and adds none.
    ASSERT_EQ(rec.copies.size(), 1u);
    EXPECT_EQ(rec.copies[0], (std::array<uint64_t, 4>{ arenaHandle, offsetOf(b), placeholderBase + 1, ggml_nbytes(b) }));
}

TEST_F(GraphRecordingTest, OnlySourceZeroOfScaleAndAdamMayShareTheNodesData)
{
    ggml_tensor* x = tensor(GGML_TYPE_F32, { 3000 });
    ggml_tensor* s = tensor(GGML_TYPE_F32, { 1 });
    ggml_tensor* scale = node(GGML_OP_SCALE, tensor(GGML_TYPE_F32, { 3000 }), { x, s });
    // Equal data pointers are what makes a node run in place, and the back end must then choose
    // the in-place kernel.
    scale->data = x->data;
    ASSERT_EQ(run({ scale }), "");
    ASSERT_EQ(rec.dispatches.size(), 1u);
    EXPECT_TRUE(rec.dispatches[0] == pass(GGML_WGPU_KERNEL_scale_inplace, 3, 1, 1));
    // The shared range is bound once, as the node; the binding of source 0 gets its placeholder,
    // so no range is bound as writable twice.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rec.dispatches[0].entries[0].buffer), placeholderBase);
    EXPECT_EQ(rec.dispatches[0].entries[0].size, uint64_t(PLACEHOLDER_BUFFER_SIZE));

    // The text of the library's assertion as the compiler turns it into a string. It has to match
    // character for character, so a change to that condition has to be repeated here.
    const char* const inplaceRule = "src_idx == 0 && is_op_inplace_which_src == -1 && (dst->op == GGML_OP_SCALE || dst->op == "
                                    "GGML_OP_SPECIAL_ADAM_STEP)";
    ggml_tensor* add = node(GGML_OP_ADD, tensor(GGML_TYPE_F32, { 8 }), { tensor(GGML_TYPE_F32, { 8 }), tensor(GGML_TYPE_F32, { 8 }) });
    // Sharing source 0 is the right position but the wrong operation, so the part of the rule
    // about dst->op fails.
    add->data = add->src[0]->data;
    EXPECT_EQ(run({ add }), inplaceRule);
    ggml_tensor* scale1 = node(GGML_OP_SCALE, tensor(GGML_TYPE_F32, { 8 }), { tensor(GGML_TYPE_F32, { 8 }), tensor(GGML_TYPE_F32, { 1 }) });
    // Here the operation is allowed but the shared source is number 1, so src_idx == 0 fails.
    scale1->data = scale1->src[1]->data;
    EXPECT_EQ(run({ scale1 }), inplaceRule);
}

TEST_F(GraphRecordingTest, MisuseStopsWithItsCheck)
{
    // Lies on the stack and so outside the arena, the one range this context has registered.
    float outside[4] = {};
    ggml_tensor* stray = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 1 }, outside);
    ggml_tensor* tanhNode = node(GGML_OP_UNARY, tensor(GGML_TYPE_F32, { 8 }), { tensor(GGML_TYPE_F32, { 8 }) });
    // The unary operation is chosen by the node's first parameter, so it is set here after the
    // node is built.
    tanhNode->op_params[0] = GGML_UNARY_OP_TANH;
    // The cases reach different checks. The one-tap convolution sets its fourth parameter to 1,
    // where that kernel demands 0. The three-tap one with dilation 2 and output 100 needs exactly
    // 104 inputs and is given 105. The quantised addition fails on its type, as the node has to be
    // F32 or F16.
    const struct
    {
        const char* what;
        ggml_tensor* node;
        const char* check;
        // The log line expected along with the assertion, without its newline; an empty text means
        // that the log is not checked.
        const char* log;
    } cases[] = {
        { "a source outside every registered range",
          node(GGML_OP_SCALE, tensor(GGML_TYPE_F32, { 8 }), { tensor(GGML_TYPE_F32, { 8 }), stray }), "id_src",
          "ggml_wgpu_get_buffer: error: buffer is null" },
        { "conv one tap with tanh",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F32, { 100, 4, 1 }),
               { tensor(GGML_TYPE_F32, { 4, 4, 1 }), tensor(GGML_TYPE_F32, { 100, 4, 1 }) }, { 1, 0, 1, 1 }),
          "0 == dst->op_params[3]", "" },
        { "conv K=3 on an input too long",
          node(GGML_OP_CONV_1D_SMALL_KERN, tensor(GGML_TYPE_F32, { 100, 4, 1 }),
               { tensor(GGML_TYPE_F32, { 4, 4, 3 }), tensor(GGML_TYPE_F32, { 105, 4, 1 }) }, { 1, 0, 2 }),
          "real_input_len == dst->src[1]->ne[0]", "" },
        { "unary tanh", tanhNode, "false", "ggml_wgpu_graph_compute: node   0, op =    UNARY not implemented" },
        { "matrix product",
          node(GGML_OP_MUL_MAT, tensor(GGML_TYPE_F32, { 4, 4 }), { tensor(GGML_TYPE_F32, { 4, 4 }), tensor(GGML_TYPE_F32, { 4, 4 }) }),
          "false", "ggml_wgpu_graph_compute: error: node   0, op =  MUL_MAT not implemented" },
        { "a quantised node",
          node(GGML_OP_ADD, tensor(GGML_TYPE_Q8_0, { 32 }), { tensor(GGML_TYPE_Q8_0, { 32 }), tensor(GGML_TYPE_Q8_0, { 32 }) }),
          "dst->type == GGML_TYPE_F32 || dst->type == GGML_TYPE_F16", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a line logged by an earlier case cannot satisfy a later one.
        // It also restores the previous callback when the case ends.
        gpu_test::LogCapture log;
        EXPECT_EQ(run({ c.node }), c.check);
        if (*c.log != '\0')
        {
            // The newline ties the match to the end of the message. contains looks at one logged
            // piece at a time, so the text and its newline have to arrive in a single call.
            EXPECT_TRUE(log.contains(std::string(c.log) + "\n")) << log.joined();
        }
    }
}
