#include "tests/tensor_wgpu/GpuTestKit.h"

#include <cstring>

namespace
{

/** Every registry test starts from an empty registry and leaves one, with the device's own
    largest buffer size restored. */
class GpuRegistryTests : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (ctx == nullptr)
            return;
        gpu_test::clearRegistry(ctx);
        ctx->limits.maxBufferSize = deviceLargest;
        ctx->port = realPort;
    }

    /** The GPU bytes of [offset, offset + n) of a registered host block, read back through a
        tensor placed there (the host block keeps its own bytes). */
    std::vector<uint8_t> gpuBytes(uint8_t* block, size_t offset, size_t n)
    {
        std::vector<uint8_t> host(block + offset, block + offset + n);
        ggml_tensor* t = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { int64_t(n / 4) }, block + offset);
        EXPECT_TRUE(ggml_wgpu_get_tensor(ctx, t)) << ggml_wgpu_last_error(ctx);
        std::vector<uint8_t> gpu(block + offset, block + offset + n);
        std::memcpy(block + offset, host.data(), n);
        return gpu;
    }

    ggml_wgpu_context* ctx = nullptr;
    uint64_t deviceLargest = 0;
    const ggml_wgpu_port* realPort = nullptr;
    gpu_test::RecordContext records;
};

#define GPU_REGISTRY_SETUP()                                                                                                               \
    GPU_TEST_REQUIRE_DEVICE(device);                                                                                                       \
    ctx = device;                                                                                                                          \
    deviceLargest = ctx->limits.maxBufferSize;                                                                                             \
    realPort = ctx->port

} // namespace

// Two registered copies of one host byte would diverge silently: every range that shares a byte
// with a registered one is refused, whichever end lies inside.
TEST_F(GpuRegistryTests, RangesAreRegisteredUnlessTheyShareAByteWithOne)
{
    GPU_REGISTRY_SETUP();
    std::vector<uint8_t> block(4096);
    uint8_t* base = block.data();
    const struct
    {
        const char* what;
        size_t start;
        size_t size;
        bool accepted;
    } cases[] = {
        { "just before", 0, 1024, true },      { "just after", 2048, 1024, true },     { "starting inside", 1536, 1024, false },
        { "ending inside", 512, 1024, false }, { "covering", 512, 2048, false },       { "inside", 1280, 256, false },
        { "the same", 1024, 1024, false },     { "one shared byte", 2047, 16, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gpu_test::clearRegistry(ctx);
        ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "registered", base + 1024, 1024, 1024)) << ggml_wgpu_last_error(ctx);
        gpu_test::LogCapture log;
        EXPECT_EQ(ggml_wgpu_add_buffer(ctx, "new", base + c.start, c.size, c.size), c.accepted);
        EXPECT_EQ(ctx->n_buffers, c.accepted ? 2 : 1);
        EXPECT_EQ(log.contains("ggml_wgpu_add_buffer: error: buffer 'new' overlaps with 'registered'\n"), !c.accepted) << log.joined();
    }

    gpu_test::clearRegistry(ctx);
    EXPECT_TRUE(ggml_wgpu_add_buffer(ctx, "nothing", nullptr, 1024, 1024));
    EXPECT_EQ(ctx->n_buffers, 0);
}

// A range is uploaded exactly: its GPU buffer is rounded up to 256 bytes, its entry keeps the
// size, and a read back writes no byte past the range.
TEST_F(GpuRegistryTests, AWholeRangeIsMirroredExactly)
{
    GPU_REGISTRY_SETUP();
    std::vector<uint8_t> block = gpu_test::patternBytes(1024, 3);
    const std::vector<uint8_t> original = block;
    ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "fixed", block.data(), 1000, 1000)) << ggml_wgpu_last_error(ctx);
    ASSERT_EQ(ctx->n_buffers, 1);
    EXPECT_EQ(ctx->buffers[0].size, 1000u);
    EXPECT_EQ(ctx->buffers[0].data, block.data());
    EXPECT_EQ(ctx->port->BufferGetSize(ctx->buffers[0].buffer), 1024u);

    std::memset(block.data(), 0, block.size());
    ASSERT_TRUE(ggml_wgpu_read_back_buffer(ctx, "fixed")) << ggml_wgpu_last_error(ctx);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 1000, original.begin()));
    EXPECT_TRUE(std::all_of(block.begin() + 1000, block.end(), [](uint8_t b) { return b == 0; }));

    // A size that is no whole number of words.
    std::vector<uint8_t> odd = gpu_test::patternBytes(7, 4);
    const std::vector<uint8_t> oddOriginal = odd;
    ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "odd", odd.data(), 7, 7)) << ggml_wgpu_last_error(ctx);
    std::memset(odd.data(), 0, odd.size());
    ASSERT_TRUE(ggml_wgpu_read_back_buffer(ctx, "odd")) << ggml_wgpu_last_error(ctx);
    EXPECT_EQ(odd, oddOriginal);
}

TEST_F(GpuRegistryTests, TheSeventeenthEntryIsRefused)
{
    GPU_REGISTRY_SETUP();
    std::vector<uint8_t> block(17 * 256);
    for (int i = 0; i < GGML_WGPU_MAX_BUFFERS; ++i)
        ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "small", block.data() + 256 * i, 256, 256)) << i;
    gpu_test::LogCapture log;
    EXPECT_FALSE(ggml_wgpu_add_buffer(ctx, "small", block.data() + 256 * 16, 256, 256));
    EXPECT_TRUE(log.contains("ggml_wgpu_add_buffer: error: too many buffers\n"));
    EXPECT_EQ(ctx->n_buffers, GGML_WGPU_MAX_BUFFERS);
}

// A range above the largest buffer becomes views of that size, each starting where the one before
// still holds a whole tensor of max_size bytes; each view mirrors its own host bytes.
TEST_F(GpuRegistryTests, ARangeAboveTheLargestBufferIsSplitIntoOverlappingViews)
{
    GPU_REGISTRY_SETUP();
    const uint64_t largest = 65536;
    ctx->limits.maxBufferSize = largest;
    const uint64_t size = largest * 5 / 2;
    std::vector<uint8_t> block = gpu_test::patternBytes(size, 5);
    const std::vector<uint8_t> original = block;
    ASSERT_TRUE(ggml_wgpu_add_buffer(ctx, "graph", block.data(), size, 1000)) << ggml_wgpu_last_error(ctx);

    const uint64_t step = largest - 1024 - 256;
    const uint64_t starts[] = { 0, step, 2 * step };
    ASSERT_EQ(ctx->n_buffers, 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const ggml_wgpu_buffer& view = ctx->buffers[i];
        EXPECT_STREQ(view.name, "graph");
        EXPECT_EQ(view.data, block.data() + starts[i]);
        EXPECT_EQ(view.size, i < 2 ? largest : size - starts[i]);
        EXPECT_EQ(ctx->port->BufferGetSize(view.buffer), view.size);
        EXPECT_TRUE(gpuBytes(block.data(), starts[i], view.size)
                    == std::vector<uint8_t>(original.begin() + starts[i], original.begin() + starts[i] + view.size));
    }

    // A tensor across the end of the first view lies whole in the second.
    const size_t across = largest - 496;
    ggml_tensor* t = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 248 }, block.data() + across);
    uint64_t offs = 0;
    EXPECT_EQ(ggml_wgpu_get_buffer(ctx, t, &offs), ctx->buffers[1].buffer);
    EXPECT_EQ(offs, across - step);
    EXPECT_TRUE(gpuBytes(block.data(), across, 992) == std::vector<uint8_t>(original.begin() + across, original.begin() + across + 992));

    // A name held by several views has no one buffer to read back.
    EXPECT_EQ(gpu_test::failedAssertion([&] { ggml_wgpu_read_back_buffer(ctx, "graph"); }), "buffer == NULL");
}

// The split step is the largest size less the kept overlap: where that leaves nothing (or would
// wrap), the range is refused instead of looping or registering one view.
TEST_F(GpuRegistryTests, ASplitWhoseViewsWouldNotAdvanceIsRefused)
{
    GPU_REGISTRY_SETUP();
    const uint64_t largest = 65536;
    ctx->limits.maxBufferSize = largest;
    std::vector<uint8_t> block(largest + 1024);
    const struct
    {
        uint64_t maxSize;
        bool accepted;
        int views;
    } cases[] = {
        { largest - 1280, true, 2 },                                                            // a step of 1024 bytes
        { largest - 512, true, 5 },                                                             // a step of 256 bytes
        { largest - 256, false, 0 },                                                            // round(max) + 256 == largest: a step of 0
        { largest - 100, false, 0 },                                                            // the step would wrap
        { largest, false, 0 },       { largest * 4, false, 0 }, { UINT64_MAX - 100, false, 0 }, // rounding would wrap
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxSize);
        gpu_test::clearRegistry(ctx);
        gpu_test::LogCapture log;
        EXPECT_EQ(ggml_wgpu_add_buffer(ctx, "graph", block.data(), block.size(), c.maxSize), c.accepted);
        EXPECT_EQ(ctx->n_buffers, c.views);
        EXPECT_EQ(log.contains("leave no room to split it"), !c.accepted) << log.joined();
    }
}

namespace
{

int createsLeft = 0;
int liveStorage = 0;
const ggml_wgpu_port* forwarded = nullptr;

WGPUBuffer createOrRefuse(WGPUDevice device, const WGPUBufferDescriptor* descriptor)
{
    if (createsLeft-- <= 0)
        return nullptr;
    ++liveStorage;
    return forwarded->DeviceCreateBuffer(device, descriptor);
}

void countedRelease(WGPUBuffer buffer)
{
    --liveStorage;
    forwarded->BufferRelease(buffer);
}

} // namespace

// A view the device refuses ends the registration: the views counted before it stay, and the
// refused one leaves nothing behind.
TEST_F(GpuRegistryTests, ARefusedViewKeepsTheViewsBeforeIt)
{
    GPU_REGISTRY_SETUP();
    ctx->limits.maxBufferSize = 65536;
    std::vector<uint8_t> block(65536 * 3);
    ggml_wgpu_port failing = *realPort;
    failing.DeviceCreateBuffer = createOrRefuse;
    failing.BufferRelease = countedRelease;
    forwarded = realPort;
    createsLeft = 2;
    liveStorage = 0;
    ctx->port = &failing;
    gpu_test::LogCapture log;
    EXPECT_FALSE(ggml_wgpu_add_buffer(ctx, "graph", block.data(), block.size(), 1000));
    EXPECT_EQ(ctx->n_buffers, 2);
    EXPECT_EQ(liveStorage, 2);
    EXPECT_TRUE(log.contains("ggml_wgpu_add_buffer: error: failed to allocate 'graph           ' buffer, size =     0.06 MB\n"))
        << log.joined();
    gpu_test::clearRegistry(ctx);
    EXPECT_EQ(liveStorage, 0);
}
