// The GPU back end's table of back-end operations over its context.

#include "Source/neural_mimeon/training/ggml/ggml-wgpu-backend.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-tensor.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-graph.h"

#include <cstring>

// Stringised here, before NULL in a check expands; the texts are those of the CPU back end.
#define GGML_WGPU_BACKEND_ASSERT(x) GGML_ASSERT_TEXT(GGML_PATH_WGPU, x, #x)

namespace
{

// The cast holds only for back ends made by ggml_backend_wgpu_init, which stores this context
// type.
ggml_wgpu_context* contextOf(ggml_backend* backend) { return static_cast<ggml_wgpu_context*>(backend->context); }

// A tensor without a buffer gives null, which then fails the ownership checks in the set and get
// operations below.
const ggml_backend* ggml_get_backend(const ggml_tensor* tensor) { return tensor->buffer != nullptr ? tensor->buffer->backend : nullptr; }

const char* wgpuName(ggml_backend*) { return "WebGPU"; }

// The back end owns its context: both go here, the context first because its pointer is read from
// the back end. Neither may be used afterwards.
void wgpuFree(ggml_backend* backend)
{
    ggml_wgpu_free(contextOf(backend));
    delete backend;
}

// This back end hands out no memory, so a call always fails the check.
ggml_backend_buffer* wgpuAllocBuffer(ggml_backend*, size_t)
{
    // The tensors live in host buffers registered with add_buffer.
    GGML_WGPU_BACKEND_ASSERT(false);
}

size_t wgpuAlignment(ggml_backend*) { return 32; }

// Writes the tensor's host memory only; handing the tensor to the GPU context is the separate step
// of wgpuSetTensorDevice.
void wgpuSetTensor(ggml_backend* backend, ggml_tensor* tensor, const void* data, size_t offset, size_t size)
{
    // The range may end exactly at the tensor's end: offset 16 with size 48 fits 64 bytes. The
    // string literal is always true and only adds its words to the check's text.
    GGML_WGPU_BACKEND_ASSERT(offset + size <= ggml_nbytes(tensor) && "tensor write out of bounds");
    GGML_WGPU_BACKEND_ASSERT(tensor->data != NULL && "tensor not allocated");
    GGML_WGPU_BACKEND_ASSERT(ggml_get_backend(tensor) == backend && "tensor not allocated on this backend");
    std::memcpy(static_cast<char*>(tensor->data) + offset, data, size);
}

// Reads host memory as it stands, without first asking the GPU context for newer contents;
// wgpuGetTensorDevice makes that request.
void wgpuGetTensor(ggml_backend* backend, const ggml_tensor* tensor, void* data, size_t offset, size_t size)
{
    GGML_WGPU_BACKEND_ASSERT(offset + size <= ggml_nbytes(tensor) && "tensor read out of bounds");
    GGML_WGPU_BACKEND_ASSERT(tensor->data != NULL && "tensor not allocated");
    GGML_WGPU_BACKEND_ASSERT(ggml_get_backend(tensor) == backend && "tensor not allocated on this backend");
    std::memcpy(data, static_cast<const char*>(tensor->data) + offset, size);
}

// The set and get operations above are plain memory copies, complete when they return, so they
// leave nothing to wait for.
void wgpuSynchronize(ggml_backend*) {}

void wgpuGraphCompute(ggml_backend* backend, ggml_cgraph* cgraph) { ggml_wgpu_graph_compute(contextOf(backend), cgraph); }

// Accepts every operation without looking at the tensor, so this answer cannot be used to filter a
// graph before wgpuGraphCompute.
bool wgpuSupportsOp(ggml_backend*, const ggml_tensor*) { return true; }

void wgpuSetTensorDevice(ggml_backend* backend, ggml_tensor* tensor) { ggml_wgpu_set_tensor(contextOf(backend), tensor); }

void wgpuGetTensorDevice(ggml_backend* backend, ggml_tensor* tensor) { ggml_wgpu_get_tensor(contextOf(backend), tensor); }

// Registers caller-provided host memory under a name; wgpuReadBackBuffer later refers to it by
// name. The context's result is passed on, so callers should test it.
bool wgpuAddBuffer(ggml_backend* backend, const char* name, void* data, size_t size, size_t largest)
{
    return ggml_wgpu_add_buffer(contextOf(backend), name, data, size, largest);
}

void wgpuReadBackBuffer(ggml_backend* backend, const char* name) { ggml_wgpu_read_back_buffer(contextOf(backend), name); }

} // namespace

ggml_backend* ggml_backend_wgpu_init(ggml_wgpu_context* ctx)
{
    // Filled by position, so the entries must follow the field order of ggml_backend_i. The five
    // null entries are operations this back end does not provide.
    const ggml_backend_i iface{ wgpuName,
                                wgpuFree,
                                wgpuAllocBuffer,
                                wgpuAlignment,
                                wgpuSetTensor,
                                wgpuGetTensor,
                                wgpuSynchronize,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                wgpuGraphCompute,
                                wgpuSupportsOp,
                                wgpuSetTensorDevice,
                                wgpuGetTensorDevice,
                                wgpuAddBuffer,
                                wgpuReadBackBuffer };
    // Errors counted before this point are treated as already reported, so the first
    // ggml_backend_wgpu_take_failure reflects only later ones, or a lost context.
    ctx->n_errors_reported = ctx->n_errors;
    // From here the context is released through the back end's free operation, so the caller must
    // not free it as well.
    return new ggml_backend{ iface, ctx };
}

ggml_wgpu_context* ggml_backend_wgpu_context(ggml_backend* backend) { return contextOf(backend); }

// Reports new errors once, but a lost context on every call. If the count goes from 2 to 4, the
// next call returns true and the one after it false, unless the context is lost.
bool ggml_backend_wgpu_take_failure(ggml_backend* backend)
{
    ggml_wgpu_context* const ctx = contextOf(backend);
    const bool failed = ctx->n_errors != ctx->n_errors_reported || ctx->lost;
    // Must follow the comparison above; updating the count first would hide the new errors.
    ctx->n_errors_reported = ctx->n_errors;
    return failed;
}
