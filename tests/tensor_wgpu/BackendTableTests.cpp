/*
 * Checks the operation table that ggml_backend_wgpu_init builds, without a graphics device. The
 * fixture wraps a hand-made context in a back end and sets up 4096 zeroed host bytes as its
 * buffer. The tests then call through backend->iface and look at the returned values, the host
 * bytes or the text of the assertion that failed. Assertions are switched to exceptions while a
 * test runs, because failedAssertion can report a failed check only by catching it.
 */
#include "tests/tensor_wgpu/GpuTestKit.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-backend.h"

#include <cstring>
#include <memory>

// The GPU back end's table of operations, on a context without a device: the slots it fills,
// the ones it leaves empty, and the checks of the host transfers. The device slots run in the
// training-step tests.

namespace
{

// Frees through the back end's own table, so the fixture relies on the free slot being filled.
struct BackendDeleter
{
    void operator()(ggml_backend* backend) const { backend->iface.free(backend); }
};

class GpuBackendTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode outlives a test, so the old one is kept here and put back in TearDown.
        previousMode = ggml_get_assert_mode();
        ggml_set_assert_mode(ggml_assert_mode::throw_exception);
        // A context holding no device objects: the free slot releases nothing but the record.
        auto* ctx = new ggml_wgpu_context{};
        ctx->port = &port;
        // A count above zero from before the back end exists lets the first test tell old errors
        // from new ones.
        ctx->n_errors = 3;
        backend.reset(ggml_backend_wgpu_init(ctx));
        // The buffer's context is the host memory itself, which hostBase hands back as the base
        // address.
        buffer = ggml_backend_buffer_init(backend.get(), { nullptr, hostBase, nullptr, nullptr, nullptr }, host.data(), host.size());
    }
    void TearDown() override
    {
        // The buffer goes first: the back end it was made for is a member and is freed after
        // TearDown.
        ggml_backend_buffer_free(buffer);
        ggml_set_assert_mode(previousMode);
    }

    static void* hostBase(ggml_backend_buffer* b) { return b->context; }

    /** A tensor of the back end's buffer at offset (or of no buffer, or unplaced). */
    ggml_tensor* tensor(size_t offset, ggml_backend_buffer* in, bool placed = true)
    {
        // Six floats are padded to a row of 8, so a placed tensor takes 32 bytes from offset.
        ggml_tensor* t = gpu_test::placedTensor(records.ctx, GGML_TYPE_F32, { 6 }, placed ? host.data() + offset : nullptr);
        t->buffer = in;
        return t;
    }

    ggml_assert_mode previousMode = ggml_assert_mode::abort_process;
    // Declared before backend and so destroyed after it: the back end's context holds a pointer to
    // this port.
    ggml_wgpu_port port;
    std::unique_ptr<ggml_backend, BackendDeleter> backend;
    std::vector<uint8_t> host = std::vector<uint8_t>(4096, 0);
    ggml_backend_buffer* buffer = nullptr;
    gpu_test::RecordContext records;
};

} // namespace

TEST_F(GpuBackendTableTest, FillsTheSlotsOfAHostMirroringBackend)
{
    const ggml_backend_i& i = backend->iface;
    EXPECT_STREQ(i.get_name(backend.get()), "WebGPU");
    EXPECT_EQ(i.get_alignment(backend.get()), 32u);
    EXPECT_TRUE(i.supports_op(backend.get(), tensor(0, buffer)));
    EXPECT_EQ(i.cpy_tensor_from, nullptr);
    EXPECT_EQ(i.cpy_tensor_to, nullptr);
    EXPECT_EQ(i.graph_plan_create, nullptr);
    EXPECT_EQ(i.graph_plan_free, nullptr);
    EXPECT_EQ(i.graph_plan_compute, nullptr);
    // The slots have different function types, so they are cast to one pointer type to share a
    // list.
    for (auto slot : { (void*)i.free, (void*)i.set_tensor_async, (void*)i.get_tensor_async, (void*)i.synchronize, (void*)i.graph_compute,
                       (void*)i.set_tensor_device, (void*)i.get_tensor_device, (void*)i.add_buffer, (void*)i.read_back_buffer })
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(ggml_backend_wgpu_context(backend.get())->port, &port);
    // Failures recorded before the back end was made are not its own; later ones are reported once.
    EXPECT_FALSE(ggml_backend_wgpu_take_failure(backend.get()));
    // The count goes from 3 to 4. The first question sees the rise and takes it, so the second
    // finds nothing new.
    ++ggml_backend_wgpu_context(backend.get())->n_errors;
    EXPECT_TRUE(ggml_backend_wgpu_take_failure(backend.get()));
    EXPECT_FALSE(ggml_backend_wgpu_take_failure(backend.get()));
    // The tensors live in registered host buffers: the back end makes none.
    EXPECT_EQ(gpu_test::failedAssertion([&] { i.alloc_buffer(backend.get(), 256); }), std::string("false"));
}

TEST_F(GpuBackendTableTest, HostTransfersMoveTheTensorsHostBytes)
{
    ggml_tensor* t = tensor(512, buffer);
    const float values[6] = { 1, -2, 3.5f, 0, 1e-3f, 7 };
    backend->iface.set_tensor_async(backend.get(), t, values, 0, sizeof(values));
    EXPECT_EQ(std::memcmp(host.data() + 512, values, sizeof(values)), 0);
    float part[2] = {};
    // Byte offset 8 skips two floats, so the read starts at values[2].
    backend->iface.get_tensor_async(backend.get(), t, part, 8, sizeof(part));
    EXPECT_EQ(part[0], 3.5f);
    EXPECT_EQ(part[1], 0.0f);
}

TEST_F(GpuBackendTableTest, HostTransfersCheckBoundsPlacementAndOwnerInThatOrder)
{
    ggml_backend* cpu = ggml_backend_cpu_init(1);
    // Lies over the same host bytes as the GPU buffer, so a tensor in it differs by its owner and
    // not by its address.
    ggml_backend_buffer* cpuBuffer = ggml_backend_buffer_init(cpu, { nullptr, hostBase, nullptr, nullptr, nullptr }, host.data(), 64);
    float scratch[16] = {};
    const size_t all = ggml_nbytes(tensor(0, buffer)); // the padded row: 8 values
    // A row names the assertion expected from a write and from a read; an empty text means the
    // call returns. With all = 32, the first row asks for 29 bytes from offset 4, and 4 + 29 = 33
    // exceeds 32. Its tensor has neither data nor buffer, so getting the bounds message shows that
    // this check runs before the other two.
    const struct
    {
        const char* what;
        ggml_tensor* t;
        size_t offset, size;
        const char* write;
        const char* read;
    } cases[] = {
        { "one byte past the end, unplaced too", tensor(0, nullptr, false), 4, all - 3,
          "offset + size <= ggml_nbytes(tensor) && \"tensor write out of bounds\"",
          "offset + size <= ggml_nbytes(tensor) && \"tensor read out of bounds\"" },
        { "unplaced", tensor(0, buffer, false), 0, all, "tensor->data != NULL && \"tensor not allocated\"",
          "tensor->data != NULL && \"tensor not allocated\"" },
        { "in the processor's buffer", tensor(0, cpuBuffer), 0, all,
          "ggml_get_backend(tensor) == backend && \"tensor not allocated on this backend\"",
          "ggml_get_backend(tensor) == backend && \"tensor not allocated on this backend\"" },
        { "in no buffer", tensor(0, nullptr), 0, all, "ggml_get_backend(tensor) == backend && \"tensor not allocated on this backend\"",
          "ggml_get_backend(tensor) == backend && \"tensor not allocated on this backend\"" },
        { "the whole padded tensor", tensor(0, buffer), 0, all, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gpu_test::failedAssertion([&] { backend->iface.set_tensor_async(backend.get(), c.t, scratch, c.offset, c.size); }),
                  std::string(c.write));
        EXPECT_EQ(gpu_test::failedAssertion([&] { backend->iface.get_tensor_async(backend.get(), c.t, scratch, c.offset, c.size); }),
                  std::string(c.read));
    }
    ggml_backend_buffer_free(cpuBuffer);
    cpu->iface.free(cpu);
}
