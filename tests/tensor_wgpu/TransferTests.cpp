/*
 * Moves tensor bytes between a host block and the GPU and checks three outcomes: exact round
 * trips, named assertion failures for wrong calls, and prompt failure once the device is lost. The
 * tests share a fixture that holds the context, the saved port and one host block.
 * GPU_TRANSFER_SETUP has to run first in a test, because it connects the fixture to the device and
 * registers the block under the name "net". Tensors are then placed at chosen offsets inside that
 * block, so their addresses decide whether the context can find them. TearDown restores the port
 * and empties the registry for the next test.
 */
#include "tests/tensor_wgpu/GpuTestKit.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace
{

class GpuTransferTests : public ::testing::Test
{
protected:
    // Runs while block is still alive, since the fixture's members are destroyed after it, so the
    // registry is emptied before the memory it was given goes away.
    void TearDown() override
    {
        // ctx stays null until GPU_TRANSFER_SETUP has passed its device check; a test that ended
        // there has nothing to undo.
        if (ctx == nullptr)
            return;
        // A test may have pointed ctx->port at a table on its own stack, which no longer exists
        // here, so the real port must be back before clearRegistry uses the context.
        ctx->port = realPort;
        gpu_test::clearRegistry(ctx);
    }

    /** Registers a 64 KiB host block as "net". */
    void registerBlock() { ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "net", block.data(), block.size(), 8192)) << ggml_wgpu_last_error(ctx); }

    ggml_wgpu_context* ctx = nullptr;
    const ggml_wgpu_port* realPort = nullptr;
    // The 0xEE fill doubles as a guard pattern: bytes around a tensor that still hold it were not
    // written.
    std::vector<uint8_t> block = std::vector<uint8_t>(65536, 0xEE);
    gpu_test::RecordContext records;
};

// A macro because the device check has to act in the test body itself. The port is saved before
// anything can replace it, and TearDown depends on that copy.
#define GPU_TRANSFER_SETUP()                                                                                                               \
    GPU_TEST_REQUIRE_DEVICE(device);                                                                                                       \
    ctx = device;                                                                                                                          \
    realPort = ctx->port;                                                                                                                  \
    registerBlock()

} // namespace

// A tensor's bytes (padding and every bit pattern included) go up and come back exactly; the
// upload copies during the call, and the read back writes no byte outside the tensor.
TEST_F(GpuTransferTests, TensorsRoundTripBytesExactly)
{
    GPU_TRANSFER_SETUP();
    // The last case holds 16 floats, 64 bytes, starting at 65472, so it ends exactly on the
    // block's last byte and must still count as inside the range.
    const struct
    {
        const char* what;
        ggml_type type;
        std::initializer_list<int64_t> ne;
        size_t offset;
    } cases[] = {
        { "f32 rows of 5", GGML_TYPE_F32, { 5, 3 }, 256 },
        { "f16 planes with rows of 9", GGML_TYPE_F16, { 9, 2, 2 }, 1024 },
        { "a long f32 row", GGML_TYPE_F32, { 2048 }, 4096 },
        { "at the end of the range", GGML_TYPE_F32, { 16 }, 65536 - 64 },
    };
    uint32_t seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ggml_tensor* t = gpu_test::placedTensor(records.ctx, c.type, c.ne, block.data() + c.offset);
        const size_t n = ggml_nbytes(t);
        const std::vector<uint8_t> bytes = gpu_test::patternBytes(n, seed++);
        std::memcpy(t->data, bytes.data(), n);
        ASSERT_TRUE(ggml_wgpu_set_tensor(ctx, t)) << ggml_wgpu_last_error(ctx);
        // Overwriting the host copy straight after the upload catches two errors: an upload that
        // read the memory later would send 0x55, and a read back that did nothing would leave 0x55
        // in place.
        std::memset(t->data, 0x55, n);
        ASSERT_TRUE(ggml_wgpu_get_tensor(ctx, t)) << ggml_wgpu_last_error(ctx);
        EXPECT_EQ(std::memcmp(t->data, bytes.data(), n), 0);
        // The smallest offset is 256, so there is a guard byte in front of the tensor in all four
        // cases.
        EXPECT_EQ(block[c.offset - 1], 0xEE);
        // The tensor at the end of the range has no byte after it: 65472 + 64 equals the block
        // size, and the index would be out of bounds.
        if (c.offset + n < block.size())
        {
            EXPECT_EQ(block[c.offset + n], 0xEE);
        }
    }
}

// Misuse by the caller fails the library's assertion before any GPU work is queued.
TEST_F(GpuTransferTests, MisuseFailsTheAssertionBeforeAnyWork)
{
    GPU_TRANSFER_SETUP();
    ggml_tensor* matrix = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 4, 4 }, block.data() + 512);
    ggml_tensor* transposed = ggml_transpose(records.ctx, matrix);
    std::vector<uint8_t> elsewhere(256);
    ggml_tensor* outside = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 16 }, elsewhere.data());
    // Starts inside the block but needs 64 bytes where 32 remain, so a check of the start address
    // alone would accept it.
    ggml_tensor* pastTheEnd = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 16 }, block.data() + block.size() - 32);
    const struct
    {
        const char* what;
        std::function<void()> call;
        // Text of the assertion that must fail. The same outside tensor gives id_dst when written
        // and id_src when read, so the text also shows which path stopped the call.
        const char* expression;
    } cases[] = {
        { "reading a transposed view", [&] { ggml_wgpu_get_tensor(ctx, transposed); }, "ggml_is_contiguous(t)" },
        { "writing a transposed view", [&] { ggml_wgpu_set_tensor(ctx, transposed); }, "ggml_is_contiguous(t)" },
        { "writing a tensor outside every range", [&] { ggml_wgpu_set_tensor(ctx, outside); }, "id_dst" },
        { "reading a tensor outside every range", [&] { ggml_wgpu_get_tensor(ctx, outside); }, "id_src" },
        { "writing a tensor past the range's end", [&] { ggml_wgpu_set_tensor(ctx, pastTheEnd); }, "id_dst" },
        { "reading back an unknown range", [&] { ggml_wgpu_read_back_buffer(ctx, "graph"); }, "buffer" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Taken anew in each case, so a rise in the count is reported under the case that caused
        // it.
        const uint32_t errors = ctx->n_errors;
        EXPECT_EQ(gpu_test::failedAssertion(c.call), c.expression);
        EXPECT_EQ(ctx->n_errors, errors) << ggml_wgpu_last_error(ctx);
    }
}

namespace
{

// loseThenMap stands in for a port function with a fixed signature and cannot capture anything, so
// the test passes it the real port and the device through these two variables.
const ggml_wgpu_port* forwarded = nullptr;
WGPUDevice losing = nullptr;

/** The device is lost while a read back waits for its mapping. */
WGPUFuture loseThenMap(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size, WGPUBufferMapCallbackInfo callback)
{
    forwarded->DeviceDestroy(losing);
    return forwarded->BufferMapAsync(buffer, mode, offset, size, callback);
}

} // namespace

// A lost device ends the wait of the transfer it interrupts and fails every later operation at
// once, each with the loss as its reason. (Kept last: the device is gone afterwards.)
TEST_F(GpuTransferTests, ALostDeviceFailsEveryOperationWithoutWaiting)
{
    GPU_TRANSFER_SETUP();
    ggml_tensor* t = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 64 }, block.data() + 256);
    // A copy of the real table with one entry exchanged; the remaining calls still reach the real
    // functions.
    ggml_wgpu_port losingPort = *realPort;
    losingPort.BufferMapAsync = loseThenMap;
    forwarded = realPort;
    losing = ctx->device;
    // Swapped in after forwarded and losing are set, because the next mapping request dereferences
    // both. losingPort is a local, so ctx must not keep this pointer beyond the test.
    ctx->port = &losingPort;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ggml_wgpu_get_tensor(ctx, t));
    // A false result alone could also come from a wait that ran into a long timeout; the bound on
    // elapsed time rules that out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ctx->port = realPort;
    EXPECT_TRUE(ctx->lost);
    EXPECT_NE(std::string(ggml_wgpu_last_error(ctx)).find("lost"), std::string::npos) << ggml_wgpu_last_error(ctx);

    std::vector<uint8_t> other(1024);
    WGPUShaderModule module = nullptr;
    WGPUComputePipeline pipeline = nullptr;
    const struct
    {
        const char* what;
        std::function<bool()> call;
    } operations[] = {
        { "writing a tensor", [&] { return ggml_wgpu_set_tensor(ctx, t); } },
        { "reading a tensor", [&] { return ggml_wgpu_get_tensor(ctx, t); } },
        { "reading back a range", [&] { return ggml_wgpu_read_back_buffer(ctx, "net"); } },
        { "registering a range", [&] { return ggml_wgpu_add_buffer(ctx, "other", other.data(), other.size(), 1024); } },
        { "compiling a kernel",
          [&] {
              return ggml_wgpu_compile_kernel(ctx, "late", "@compute @workgroup_size(1)\nfn kernel_late() {\n}\n", &module, &pipeline);
          } },
    };
    // The real port is back by now, so loseThenMap plays no part in these failures.
    for (const auto& operation : operations)
    {
        SCOPED_TRACE(operation.what);
        EXPECT_FALSE(operation.call());
        EXPECT_NE(std::string(ggml_wgpu_last_error(ctx)).find("lost"), std::string::npos) << ggml_wgpu_last_error(ctx);
    }
}
