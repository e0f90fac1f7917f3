/*
 * Mirrors ranges of host memory in GPU storage buffers and moves bytes between the two sides.
 * ggml_wgpu_add_buffer enters ranges in the context's table; ggml_wgpu_get_buffer later turns a
 * tensor's host address into a buffer and an offset, which the set and get calls hand to upload or
 * download. A tensor's range therefore has to be registered before the tensor is transferred.
 * Uploads are only queued, while downloads block until the bytes have arrived or the wait fails.
 * Device errors are noticed by comparing the context's error count with a mark taken beforehand.
 */
#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-impl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

/*
    The registry of host ranges mirrored as GPU storage buffers, and the transfers between them.
*/

namespace
{

// Storage lets kernels bind the buffer, CopyDst is needed by upload and CopySrc by the device-side
// copy in download.
constexpr WGPUBufferUsage storageUsage = WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc;

// Rounds up to a multiple of 256: 1 gives 256, 256 stays 256, 257 gives 512.
uint64_t round256(uint64_t n) { return (n + 255) & ~uint64_t(255); }

double megabytes(uint64_t n) { return double(n) / 1024 / 1024; }

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/** Queues the upload of n bytes to (buffer, offset). Transfers move whole 32-bit words: a last
    partial word goes from a zero-padded copy, so no byte past the host range is read. */
void upload(ggml_wgpu_context* ctx, WGPUBuffer buffer, uint64_t offset, const void* data, uint64_t n)
{
    // For n = 10 the first write carries 8 bytes, and the second puts the last 2 bytes plus two
    // zeros at offset + 8.
    const uint64_t whole = n & ~uint64_t(3);
    if (whole > 0)
        ctx->port->QueueWriteBuffer(ctx->queue, buffer, offset, data, whole);
    if (n > whole)
    {
        uint8_t word[4] = {};
        std::memcpy(word, static_cast<const uint8_t*>(data) + whole, n - whole);
        ctx->port->QueueWriteBuffer(ctx->queue, buffer, offset + whole, word, sizeof word);
    }
}

// addEntry does not check the table's bound itself, so this has to run before each call of it.
bool tooManyBuffers(const ggml_wgpu_context* ctx)
{
    if (ctx->n_buffers < GGML_WGPU_MAX_BUFFERS)
        return false;
    ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s: error: too many buffers\n", "ggml_wgpu_add_buffer");
    return true;
}

/** Makes the GPU buffer of one entry (bufferSize bytes) and queues the upload of its first
    uploadSize host bytes; counts the entry when the device accepted both. */
bool addEntry(ggml_wgpu_context* ctx, const char* name, uint8_t* data, uint64_t covered, uint64_t bufferSize, uint64_t uploadSize)
{
    uint32_t mark = 0;
    if (!ggml_wgpu_begin(ctx, &mark))
        return false;
    WGPUBuffer buffer = ggml_wgpu_create_buffer(ctx, "storage_buffer", storageUsage, bufferSize);
    if (buffer != nullptr)
        upload(ctx, buffer, 0, data, uploadSize);
    // Both tests are needed: creation can yield null, and the queued upload can raise an error
    // although the buffer exists. On either the table stays as it was and the buffer is released
    // here, since ggml_wgpu_free only releases buffers that were entered.
    if (buffer == nullptr || !ggml_wgpu_still_sound(ctx, mark))
    {
        if (buffer != nullptr)
            ctx->port->BufferRelease(buffer);
        ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s: error: failed to allocate '%-16s' buffer, size = %8.2f MB\n", "ggml_wgpu_add_buffer", name,
                      megabytes(bufferSize));
        return false;
    }
    // The name and data pointers are stored, not what they point to, so both must stay valid as
    // long as the entry is used. From here on the table holds the buffer's reference.
    ctx->buffers[ctx->n_buffers++] = ggml_wgpu_buffer{ name, data, covered, buffer };
    return true;
}

/** Ends the wait of a mapping on success and on failure alike. */
void ggml_wgpu_buffer_map_callback(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1, void*)
{
    auto* ctx = static_cast<ggml_wgpu_context*>(userdata1);
    if (status != WGPUMapAsyncStatus_Success)
    {
        std::printf("[compute] buffer_map status=%#.8x\n", unsigned(status));
        // Set beside mapped because mapped only says that an answer came, not that it was a good
        // one.
        ctx->map_failed = true;
        ggml_wgpu_record_failure(ctx, "reading back from the WebGPU device failed (status %u): %s", unsigned(status),
                                 ggml_wgpu_text(message).c_str());
    }
    ctx->mapped = true;
}

// Needs mapped and map_failed cleared before the mapping is requested. The callback is registered
// as WaitAnyOnly, so it runs inside the wait here and both flags can be read straight afterwards.
bool ggml_wgpu_wait_for_map(ggml_wgpu_context* ctx, WGPUFuture future)
{
    const bool answered = ggml_wgpu_wait(ctx, future, "reading back from the WebGPU device") && ctx->mapped;
    ctx->mapped = false;
    return answered && !ctx->map_failed;
}

/** Copies n bytes at (source, offset) into host memory through a staging buffer, waiting for
    them; whole words are copied on the device and exactly n bytes land in dst. */
bool download(ggml_wgpu_context* ctx, WGPUBuffer source, uint64_t offset, void* dst, uint64_t n, const char* encoderLabel,
              const char* commandLabel)
{
    const ggml_wgpu_port& port = *ctx->port;
    uint32_t mark = 0;
    if (!ggml_wgpu_begin(ctx, &mark))
        return false;
    // For n = 10 the device copies 12 bytes into a 256-byte staging buffer, and the memcpy below
    // takes only 10, so host bytes after the range keep their values.
    const uint64_t copied = (n + 3) & ~uint64_t(3);
    // WebGPU lets MapRead be combined only with CopyDst, so a storage buffer cannot be mapped
    // itself and its bytes take this detour.
    WGPUBuffer staging = ggml_wgpu_create_buffer(ctx, "ph", WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, round256(n));
    WGPUCommandEncoder encoder = nullptr;
    WGPUCommandBuffer commands = nullptr;
    if (staging != nullptr)
    {
        WGPUCommandEncoderDescriptor encoderDescriptor;
        encoderDescriptor.label = wgpu_text(encoderLabel);
        encoder = port.DeviceCreateCommandEncoder(ctx->device, &encoderDescriptor);
    }
    if (encoder != nullptr)
    {
        port.CommandEncoderCopyBufferToBuffer(encoder, source, offset, staging, 0, copied);
        WGPUCommandBufferDescriptor commandDescriptor;
        commandDescriptor.label = wgpu_text(commandLabel);
        commands = port.CommandEncoderFinish(encoder, &commandDescriptor);
    }
    // Nothing is submitted once an error was counted. The other branch records a failure only if a
    // step gave null without the device reporting an error; otherwise the device's own message
    // would be overwritten.
    if (commands != nullptr && ggml_wgpu_still_sound(ctx, mark))
    {
        port.QueueSubmit(ctx->queue, 1, &commands);
        // Cleared before BufferMapAsync so that the outcome of an earlier read-back cannot pass
        // for this one's.
        ctx->mapped = false;
        ctx->map_failed = false;
        WGPUBufferMapCallbackInfo callback;
        callback.mode = WGPUCallbackMode_WaitAnyOnly;
        callback.callback = ggml_wgpu_buffer_map_callback;
        callback.userdata1 = ctx;
        if (ggml_wgpu_wait_for_map(ctx, port.BufferMapAsync(staging, WGPUMapMode_Read, 0, copied, callback)))
        {
            // The mapped range is valid only until BufferUnmap, so the bytes are copied out first.
            // This is the one place where dst is written, and a mapping that failed leaves it
            // untouched.
            const void* buf = port.BufferGetConstMappedRange(staging, 0, copied);
            if (buf != nullptr)
                std::memcpy(dst, buf, n);
            else
                ggml_wgpu_record_failure(ctx, "the WebGPU device gave no mapped range to read back");
            port.BufferUnmap(staging);
        }
    }
    else if (ggml_wgpu_still_sound(ctx, mark))
        ggml_wgpu_record_failure(ctx, "the WebGPU device refused the %s",
                                 staging == nullptr   ? "staging buffer"
                                 : encoder == nullptr ? "command encoder"
                                                      : "command buffer");
    if (commands != nullptr)
        port.CommandBufferRelease(commands);
    if (encoder != nullptr)
        port.CommandEncoderRelease(encoder);
    if (staging != nullptr)
    {
        // Destroying frees the GPU memory at once; the release then gives up the handle.
        port.BufferDestroy(staging);
        port.BufferRelease(staging);
    }
    return ggml_wgpu_still_sound(ctx, mark);
}

} // namespace

// Registers size bytes at data, as one buffer if the device allows that size, otherwise as several
// overlapping views under the same name. max_size is the size of the largest tensor in the range
// and only matters when the range is split.
bool ggml_wgpu_add_buffer(struct ggml_wgpu_context* ctx, const char* name, void* data, uint64_t size, uint64_t max_size)
{
    if (tooManyBuffers(ctx))
        return false;
    // A null range has nothing to mirror and counts as success without taking an entry.
    if (data == nullptr)
        return true;
    const uintptr_t start = address(data);
    for (int i = 0; i < ctx->n_buffers; ++i)
    {
        // Any shared byte would give two GPU copies of one host byte.
        const ggml_wgpu_buffer& entry = ctx->buffers[i];
        // Both ranges are half-open, so ranges that merely touch, such as [100, 200) and [200,
        // 300), are accepted. The check runs before any view is added, which is why the views of
        // one split may overlap each other.
        if (start < address(entry.data) + entry.size && address(entry.data) < start + size)
        {
            ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s: error: buffer '%s' overlaps with '%s'\n", "ggml_wgpu_add_buffer", name, entry.name);
            return false;
        }
    }

    auto* bytes = static_cast<uint8_t*>(data);
    const uint64_t aligned = round256(size);
    const uint64_t largest = ctx->limits.maxBufferSize;
    if (aligned <= largest)
    {
        if (!addEntry(ctx, name, bytes, size, aligned, size))
            return false;
        ggml_wgpu_log(GGML_LOG_LEVEL_INFO, "%s: allocated '%-16s' buffer, size = %8.2f MB\n", "ggml_wgpu_add_buffer", name,
                      megabytes(aligned));
        return true;
    }

    // Views of the largest size, each starting where the one before still holds a whole tensor
    // of max_size bytes; views that would not advance (or whose step would wrap) are refused.
    const uint64_t overlap = round256(max_size) + 256;
    // max_size is compared on its own because rounding a huge value could wrap to a small overlap.
    // With a largest buffer of 1024 and max_size 800 the overlap is 1024 + 256 = 1280, so the
    // split is refused.
    if (max_size >= largest || overlap >= largest)
    {
        ggml_wgpu_log(GGML_LOG_LEVEL_ERROR,
                      "%s: error: buffer '%s' is larger than the largest GPU buffer (%llu bytes) and its tensors of up to %llu bytes "
                      "leave no room to split it\n",
                      "ggml_wgpu_add_buffer", name, (unsigned long long)largest, (unsigned long long)max_size);
        return false;
    }
    const uint64_t step = largest - overlap;
    // With a largest buffer of 1024, max_size 100 and size 2000, the overlap is 512 and the step
    // 512. The views start at 0, 512 and 1024, and the third ends at 2048 and finishes the loop. A
    // tensor starting before 512 ends by 612, inside the first view.
    for (uint64_t offs = 0;; offs += step)
    {
        if (tooManyBuffers(ctx))
            return false;
        const uint64_t view = std::min(largest, aligned - offs);
        // The last view is cut from the rounded size, so its upload is limited to the host bytes
        // left: 2000 - 1024 = 976 in the example above.
        if (!addEntry(ctx, name, bytes + offs, view, view, std::min(view, size - offs)))
            return false;
        ggml_wgpu_log(GGML_LOG_LEVEL_INFO, "%s: allocated '%-16s' buffer, size = %8.2f MB, offs = %12ld\n", "ggml_wgpu_add_buffer", name,
                      megabytes(view), long(offs));
        // A view that reaches the end holds every tensor after it: further views would only
        // repeat it and use up entries.
        if (offs + view >= size)
            return true;
        ggml_wgpu_log(GGML_LOG_LEVEL_INFO, "\n");
    }
}

// Finds the entry holding the whole tensor and sets offs to the tensor's position in it; offs is
// left alone when null is returned. The first match wins, so a tensor lying in the overlap of two
// views resolves to the earlier one each time.
WGPUBuffer ggml_wgpu_get_buffer(struct ggml_wgpu_context* ctx, const struct ggml_tensor* tensor, uint64_t* offs)
{
    const uintptr_t start = address(tensor->data);
    const uint64_t n = ggml_nbytes(tensor);
    for (int i = 0; i < ctx->n_buffers; ++i)
    {
        const ggml_wgpu_buffer& entry = ctx->buffers[i];
        const uintptr_t base = address(entry.data);
        // The order of the tests keeps the unsigned subtractions from wrapping: start - base is
        // formed only when start >= base, and entry.size - (start - base) only when that offset is
        // within the entry.
        if (start >= base && start - base <= entry.size && n <= entry.size - (start - base))
        {
            *offs = start - base;
            return entry.buffer;
        }
    }
    ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s: error: buffer is null\n", "ggml_wgpu_get_buffer");
    return nullptr;
}

// Queues the tensor's host bytes for its GPU copy and does not wait for the device. An
// unregistered or non-contiguous tensor trips an assertion, as the transfer treats the data as one
// unbroken run of bytes.
bool ggml_wgpu_set_tensor(struct ggml_wgpu_context* ctx, const struct ggml_tensor* t)
{
    uint64_t offs = 0;
    WGPUBuffer id_dst = ggml_wgpu_get_buffer(ctx, t, &offs);
    GGML_ASSERT_IN(GGML_PATH_WGPU, id_dst);
    GGML_ASSERT_IN(GGML_PATH_WGPU, ggml_is_contiguous(t));
    uint32_t mark = 0;
    if (!ggml_wgpu_begin(ctx, &mark))
        return false;
    upload(ctx, id_dst, offs, t->data, ggml_nbytes(t));
    return ggml_wgpu_still_sound(ctx, mark);
}

// The reverse of ggml_wgpu_set_tensor: overwrites the tensor's host bytes with the GPU copy and
// returns only after the wait has ended.
bool ggml_wgpu_get_tensor(struct ggml_wgpu_context* ctx, struct ggml_tensor* t)
{
    GGML_ASSERT_IN(GGML_PATH_WGPU, ggml_is_contiguous(t));
    uint64_t offs = 0;
    WGPUBuffer id_src = ggml_wgpu_get_buffer(ctx, t, &offs);
    GGML_ASSERT_IN(GGML_PATH_WGPU, id_src);
    return download(ctx, id_src, offs, t->data, ggml_nbytes(t), "ggml_command_encoder_get_tensor", "command_buffer_get_tensor");
}

// Reads a whole registered range back to its host memory, found by the text of its name. The name
// must match exactly one entry; none or several trip an assertion.
bool ggml_wgpu_read_back_buffer(struct ggml_wgpu_context* ctx, const char* name)
{
    ggml_wgpu_buffer* buffer = nullptr;
    for (int i = 0; i < ctx->n_buffers; ++i)
        if (ctx->buffers[i].name != nullptr && std::strcmp(ctx->buffers[i].name, name) == 0)
        {
            // A range registered as several views has no one buffer to read back.
            GGML_ASSERT_IN(GGML_PATH_WGPU, buffer == NULL);
            buffer = &ctx->buffers[i];
        }
    GGML_ASSERT_IN(GGML_PATH_WGPU, buffer);
    WGPUBuffer id_src = buffer->buffer;
    GGML_ASSERT_IN(GGML_PATH_WGPU, id_src);
    return download(ctx, id_src, 0, buffer->data, buffer->size, "ggml_command_encoder_read_back_buffer", "command_buffer_read_back_buffer");
}
