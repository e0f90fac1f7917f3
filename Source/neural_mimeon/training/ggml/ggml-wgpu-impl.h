#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-wgpu.h"

/*
    What the back end's own files share: the failure record and the bounded waits.
*/

/** Longest wait for one request or mapping; a device that does not answer by then is failed. */
constexpr uint64_t ggml_wgpu_wait_limit_ns = 60ull * 1000 * 1000 * 1000;

/** Records a failure of the device (or of an operation on it) as the context's latest error. */
void ggml_wgpu_record_failure(struct ggml_wgpu_context* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

/** The failure count at the start of an operation; false (the reason recorded) when the device
    is already lost, so no work is queued on it. */
bool ggml_wgpu_begin(struct ggml_wgpu_context* ctx, uint32_t* mark);
/** True when no failure was recorded since mark. */
bool ggml_wgpu_still_sound(const struct ggml_wgpu_context* ctx, uint32_t mark);

/** Waits for one future of the context's instance within ggml_wgpu_wait_limit_ns; a time-out
    is recorded as a failure of what. */
bool ggml_wgpu_wait(struct ggml_wgpu_context* ctx, WGPUFuture future, const char* what);

/** A buffer of the context's device, or null when the device refused it (the reason recorded). */
WGPUBuffer ggml_wgpu_create_buffer(struct ggml_wgpu_context* ctx, const char* label, WGPUBufferUsage usage, uint64_t size);

/** Text of a string view, for messages. */
inline std::string ggml_wgpu_text(WGPUStringView view)
{
    if (view.data == nullptr)
        return {};
    return view.length == WGPU_STRLEN ? std::string(view.data) : std::string(view.data, view.length);
}
