/*
 * Holds the device context that the GPU tests share, and the helpers for logs, tensor records and
 * test bytes. sharedContext makes the context on first use and remembers a failed attempt, and a
 * global test environment frees it after the last test. LogCapture swaps the back end's global log
 * callback for as long as it lives.
 */
#include "tests/tensor_wgpu/GpuTestKit.h"

#include <cstdlib>

namespace gpu_test
{

namespace
{

struct Shared
{
    ggml_wgpu_context* ctx = nullptr;
    std::string reason;
    // Kept apart from ctx, so a machine without a device makes one attempt and later calls return
    // null with the stored reason.
    bool tried = false;
};

Shared& shared()
{
    static Shared state;
    return state;
}

/** Frees the shared context when the tests end, while the port it runs on still exists. */
class SharedContextRelease : public ::testing::Environment
{
public:
    void TearDown() override
    {
        ggml_wgpu_free(shared().ctx);
        shared().ctx = nullptr;
    }
};

// Runs before main, so the environment is registered before the tests start; GoogleTest takes
// ownership of it.
[[maybe_unused]] const auto* const release = ::testing::AddGlobalTestEnvironment(new SharedContextRelease);

void collect(ggml_log_level, const char* text, void* userData)
{
    auto* lines = static_cast<std::vector<std::string>*>(userData);
    lines->emplace_back(text);
}

} // namespace

ggml_wgpu_context* sharedContext(std::string* reason)
{
    Shared& state = shared();
    if (state.ctx != nullptr && state.ctx->lost)
    {
        ggml_wgpu_free(state.ctx);
        state.ctx = nullptr;
        // Lets the block below make a new context. Pointers to the old one, kept from earlier
        // calls, must not be used after this.
        state.tried = false;
    }
    if (!state.tried)
    {
        state.tried = true;
        // Misuse fails the library's assertion as an exception the tests catch.
        ggml_set_assert_mode(ggml_assert_mode::throw_exception);
        state.ctx = ggml_wgpu_init_on(ggml_wgpu_default_port(), &state.reason);
    }
    if (reason != nullptr)
        *reason = state.reason;
    return state.ctx;
}

void clearRegistry(ggml_wgpu_context* ctx)
{
    for (int i = 0; i < ctx->n_buffers; ++i)
        ctx->port->BufferRelease(ctx->buffers[i].buffer);
    ctx->n_buffers = 0;
}

LogCapture::LogCapture() : previousCallback(ggml_wgpu_log_callback), previousUserData(ggml_wgpu_log_user_data)
{
    ggml_wgpu_log_callback = collect;
    // The callback writes into this object's own vector, so nested captures must end in the
    // reverse order of their start.
    ggml_wgpu_log_user_data = &captured;
}

LogCapture::~LogCapture()
{
    ggml_wgpu_log_callback = previousCallback;
    ggml_wgpu_log_user_data = previousUserData;
}

bool LogCapture::contains(const std::string& text) const
{
    for (const std::string& line : captured)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string LogCapture::joined() const
{
    std::string all;
    for (const std::string& line : captured)
        all += line;
    return all;
}

ggml_tensor* placedTensor(ggml_context* records, ggml_type type, std::initializer_list<int64_t> ne, void* data)
{
    const std::vector<int64_t> dims(ne);
    ggml_tensor* tensor = ggml_new_tensor_impl(records, type, int(dims.size()), dims.data(), nullptr, 0);
    tensor->data = data;
    return tensor;
}

std::vector<uint8_t> patternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    // Adding 1 gives seed 0 a non-zero start; the xorshift steps below would never leave zero.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

} // namespace gpu_test
