#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-wgpu.h"
#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace gpu_test
{

/** The context every device test shares, made once per process on the process's port (a lost
    device is replaced by a fresh context); null when there is no device, with the reason. */
ggml_wgpu_context* sharedContext(std::string* reason = nullptr);

/** Gives back the shared context's registry: releases its GPU buffers and empties it. */
void clearRegistry(ggml_wgpu_context* ctx);

/** Collects the back end's log lines while it lives. */
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return captured; }
    bool contains(const std::string& text) const;
    std::string joined() const;

private:
    std::vector<std::string> captured;
    ggml_log_callback previousCallback;
    void* previousUserData;
};

/** The expression of the library assertion that call fails, or "" when it returns. */
template <typename Call>
std::string failedAssertion(Call&& call)
{
    try
    {
        call();
    }
    catch (const ggml_assertion_failure& failure)
    {
        return failure.expression();
    }
    return "";
}

/** A tensor record (in a context without data) whose data is placed at data. */
ggml_tensor* placedTensor(ggml_context* records, ggml_type type, std::initializer_list<int64_t> ne, void* data);

/** A context for tensor records only, freed with the fixture that owns it. */
struct RecordContext
{
    ggml_context* ctx = ggml_init({ size_t(1) << 16, nullptr, true });
    ~RecordContext() { ggml_free(ctx); }
};

/** Deterministic bytes of every pattern (not numbers included). */
std::vector<uint8_t> patternBytes(size_t n, uint32_t seed);

} // namespace gpu_test

/** Ends a test that needs the device when there is none: a failure under CI (a broken set-up
    must not pass), a skip with the reason elsewhere. */
#define GPU_TEST_REQUIRE_DEVICE(ctx)                                                                                                       \
    std::string gpuReason_;                                                                                                                \
    ggml_wgpu_context* ctx = gpu_test::sharedContext(&gpuReason_);                                                                         \
    if (ctx == nullptr)                                                                                                                    \
    {                                                                                                                                      \
        if (std::getenv("CI") != nullptr && *std::getenv("CI") != '\0')                                                                    \
            FAIL() << "no WebGPU device under CI: " << gpuReason_;                                                                         \
        GTEST_SKIP() << "no WebGPU device: " << gpuReason_;                                                                                \
    }
