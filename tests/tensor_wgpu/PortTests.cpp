#include "tests/tensor_wgpu/GpuTestKit.h"

#include <memory>

// Start-up without an implementation: the trainer must get a null context and a reason, never a
// crash, whatever is wrong with the library.
TEST(GpuPortTests, StartUpWithoutAnImplementationFailsAsWithoutAnAdapter)
{
    const std::unique_ptr<ggml_wgpu_port> missing = ggml_wgpu_port_open("/nonexistent/libwebgpu_wrapper.so");
    const std::unique_ptr<ggml_wgpu_port> foreign = ggml_wgpu_port_open("libm.so.6");
    const struct
    {
        const char* what;
        const ggml_wgpu_port* port;
        const char* reason;
    } cases[] = {
        { "the null port", ggml_wgpu_null_port(), "no WebGPU implementation" },
        { "a missing library", missing.get(), "could not be loaded: /nonexistent/libwebgpu_wrapper.so" },
        { "a library that is not WebGPU", foreign.get(), "lacks wgpuCreateInstance" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.port->available());
        gpu_test::LogCapture log;
        std::string failure;
        EXPECT_EQ(ggml_wgpu_init_on(c.port, &failure), nullptr);
        EXPECT_TRUE(log.contains("ggml_wgpu_init: error: assertion failed: ctx->adapter\n")) << log.joined();
        EXPECT_EQ(failure.rfind("ctx->adapter: ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    }
}

// Texts up to 127 characters are formatted on the stack, longer ones on the heap: both reach the
// hook whole, and nothing happens without a hook.
TEST(GpuLogTests, TextsOfEveryLengthReachTheHookWhole)
{
    for (size_t length : { size_t(0), size_t(1), size_t(127), size_t(128), size_t(129), size_t(5000) })
    {
        const std::string text(length, 'x');
        gpu_test::LogCapture log;
        ggml_wgpu_log(GGML_LOG_LEVEL_WARN, "%s|%d", text.c_str(), 7);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], text + "|7") << length;
    }
    ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s", "no hook");
}
