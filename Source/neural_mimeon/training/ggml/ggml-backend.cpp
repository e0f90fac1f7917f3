// Buffer records and the CPU back end: buffers are heap blocks with their base rounded up to 256
// bytes; graphs run on the library's executor with a work buffer that only grows.

#include "Source/neural_mimeon/training/ggml/ggml-backend.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"

#include <cstdlib>
#include <cstring>

// Stringised here, before NULL in a check expands.
#define GGML_BACKEND_ASSERT(x) GGML_ASSERT_TEXT(GGML_PATH_BACKEND, x, #x)

// The record only stores context; whether freeing the buffer also releases it depends on
// iface.free_buffer. The size is taken as given and is not compared with the memory behind
// context.
ggml_backend_buffer* ggml_backend_buffer_init(ggml_backend* backend, ggml_backend_buffer_i iface, void* context, size_t size)
{
    GGML_BACKEND_ASSERT(iface.get_base != NULL);
    return new ggml_backend_buffer{ iface, backend, context, size };
}

void ggml_backend_buffer_free(ggml_backend_buffer* buffer)
{
    if (buffer == nullptr)
        return;
    // free_buffer runs before the delete because it reads the record: cpuBufferFree takes the
    // block from buffer->context.
    if (buffer->iface.free_buffer != nullptr)
        buffer->iface.free_buffer(buffer);
    delete buffer;
}

void* ggml_backend_buffer_get_base(ggml_backend_buffer* buffer) { return buffer->iface.get_base(buffer); }

size_t ggml_backend_buffer_get_alloc_size(ggml_backend_buffer* buffer, ggml_tensor* tensor)
{
    return buffer->iface.get_alloc_size != nullptr ? buffer->iface.get_alloc_size(buffer, tensor) : ggml_nbytes(tensor);
}

void ggml_backend_buffer_init_tensor(ggml_backend_buffer* buffer, ggml_tensor* tensor)
{
    if (buffer->iface.init_tensor != nullptr)
        buffer->iface.init_tensor(buffer, tensor);
}

void ggml_backend_buffer_free_tensor(ggml_backend_buffer* buffer, ggml_tensor* tensor)
{
    if (buffer->iface.free_tensor != nullptr)
        buffer->iface.free_tensor(buffer, tensor);
}

namespace
{

ggml_backend_cpu_context* cpuContext(ggml_backend* backend) { return static_cast<ggml_backend_cpu_context*>(backend->context); }

void* cpuBufferBase(ggml_backend_buffer* buffer)
{
    // Adding 255 and clearing the low eight bits rounds up: a block at 0x1010 gives 0x110F, then
    // 0x1100, while one at 0x1100 stays there. The base is worked out on each call, and context
    // keeps the raw pointer because std::free needs the address malloc returned.
    const uintptr_t block = reinterpret_cast<uintptr_t>(buffer->context);
    return reinterpret_cast<void*>((block + GGML_BACKEND_CPU_ALIGNMENT - 1) & ~uintptr_t(GGML_BACKEND_CPU_ALIGNMENT - 1));
}

void cpuBufferFree(ggml_backend_buffer* buffer) { std::free(buffer->context); }

const char* cpuName(ggml_backend*) { return "CPU"; }

void cpuFree(ggml_backend* backend)
{
    // The context is fetched first because it is reached through backend, which is deleted last.
    // Buffers made by this back end are not tracked here and have to be freed separately.
    ggml_backend_cpu_context* const context = cpuContext(backend);
    std::free(context->work_data);
    delete context;
    delete backend;
}

ggml_backend_buffer* cpuAllocBuffer(ggml_backend* backend, size_t size)
{
    // The block has room to round its base up to the alignment.
    void* const block = std::malloc(size + GGML_BACKEND_CPU_ALIGNMENT);
    GGML_BACKEND_ASSERT(block != NULL);
    // Records the size asked for, not the larger block: rounding the base moves it by at most 255
    // bytes, so size bytes still fit after it.
    return ggml_backend_buffer_init(backend, { cpuBufferFree, cpuBufferBase, nullptr, nullptr, nullptr }, block, size);
}

size_t cpuAlignment(ggml_backend*) { return GGML_BACKEND_CPU_ALIGNMENT; }

void cpuSetTensor(ggml_backend*, ggml_tensor* tensor, const void* data, size_t offset, size_t size)
{
    // The range is in bytes of the tensor, not elements. The string after && is always true and
    // serves only to add its words to the failure message.
    GGML_BACKEND_ASSERT(offset + size <= ggml_nbytes(tensor) && "tensor write out of bounds");
    GGML_BACKEND_ASSERT(tensor->data != NULL && "tensor not allocated");
    std::memcpy(static_cast<char*>(tensor->data) + offset, data, size);
}

void cpuGetTensor(ggml_backend*, const ggml_tensor* tensor, void* data, size_t offset, size_t size)
{
    GGML_BACKEND_ASSERT(offset + size <= ggml_nbytes(tensor) && "tensor read out of bounds");
    GGML_BACKEND_ASSERT(tensor->data != NULL && "tensor not allocated");
    std::memcpy(data, static_cast<const char*>(tensor->data) + offset, size);
}

// The two copies above are complete when they return, so there is nothing to wait for.
void cpuSynchronize(ggml_backend*) {}

ggml_backend* backendOf(const ggml_tensor* tensor) { return tensor->buffer != nullptr ? tensor->buffer->backend : nullptr; }

void cpuCopyFrom(ggml_backend*, ggml_tensor* src, ggml_tensor* dst)
{
    // The back end that owns src does the transfer and writes straight into dst->data, so that
    // must be an address it can write as host memory. Synchronising it afterwards means the bytes
    // have arrived on return.
    ggml_backend* const source = backendOf(src);
    GGML_BACKEND_ASSERT(source != NULL);
    source->iface.get_tensor_async(source, src, dst->data, 0, ggml_nbytes(src));
    source->iface.synchronize(source);
}

void cpuCopyTo(ggml_backend*, ggml_tensor* src, ggml_tensor* dst)
{
    // The mirror of cpuCopyFrom, driven by dst's back end, but without a synchronize call: a
    // caller that needs the write finished synchronises the target itself.
    ggml_backend* const target = backendOf(dst);
    GGML_BACKEND_ASSERT(target != NULL);
    target->iface.set_tensor_async(target, dst, src->data, 0, ggml_nbytes(src));
}

// A prepared graph run with its own work buffer, separate from the one in the back end's context.
struct CpuPlan
{
    ggml_cplan cplan;
    ggml_cgraph cgraph;
};

void* cpuPlanCreate(ggml_backend* backend, ggml_cgraph* cgraph)
{
    CpuPlan* const plan = new CpuPlan;
    plan->cplan = ggml_graph_plan(cgraph, cpuContext(backend)->n_threads);
    // Copies the graph record byte by byte, so pointers inside it still lead to the same tensors;
    // these must outlive the plan.
    std::memcpy(&plan->cgraph, cgraph, sizeof(ggml_cgraph));
    if (plan->cplan.work_size > 0)
        plan->cplan.work_data = static_cast<uint8_t*>(std::malloc(plan->cplan.work_size));
    return plan;
}

void cpuPlanFree(ggml_backend*, void* plan)
{
    CpuPlan* const cpuPlan = static_cast<CpuPlan*>(plan);
    std::free(cpuPlan->cplan.work_data);
    delete cpuPlan;
}

void cpuPlanCompute(ggml_backend*, void* plan)
{
    CpuPlan* const cpuPlan = static_cast<CpuPlan*>(plan);
    ggml_graph_compute(&cpuPlan->cgraph, &cpuPlan->cplan);
}

void cpuGraphCompute(ggml_backend* backend, ggml_cgraph* cgraph)
{
    ggml_backend_cpu_context* const context = cpuContext(backend);
    ggml_cplan cplan = ggml_graph_plan(cgraph, context->n_threads);
    // The buffer is kept between runs: after a graph needing 1000 bytes, one needing 600 reuses it
    // and one needing 1500 replaces it. Since all runs of this back end share it, two graphs must
    // not be computed through the same back end at once.
    if (context->work_size < cplan.work_size)
    {
        // Its contents need not survive: reallocated, not resized.
        std::free(context->work_data);
        context->work_data = std::malloc(cplan.work_size);
        GGML_BACKEND_ASSERT(context->work_data != NULL);
        context->work_size = cplan.work_size;
    }
    cplan.work_data = static_cast<uint8_t*>(context->work_data);
    ggml_graph_compute(cgraph, &cplan);
}

bool cpuSupportsOp(ggml_backend*, const ggml_tensor*) { return true; }

void cpuDeviceNothing(ggml_backend*, ggml_tensor*) {}

bool cpuAddBuffer(ggml_backend*, const char*, void*, size_t, size_t) { return true; }

void cpuReadBackBuffer(ggml_backend*, const char*) {}

} // namespace

ggml_backend* ggml_backend_cpu_init(int n_threads)
{
    // Filled by position, so the order must follow the fields of ggml_backend_i. Neighbours with
    // the same signature, such as cpuCopyFrom and cpuCopyTo or cpuPlanFree and cpuPlanCompute,
    // could be swapped without the compiler noticing.
    const ggml_backend_i iface{ cpuName,         cpuFree,       cpuAllocBuffer,   cpuAlignment,     cpuSetTensor, cpuGetTensor,
                                cpuSynchronize,  cpuCopyFrom,   cpuCopyTo,        cpuPlanCreate,    cpuPlanFree,  cpuPlanCompute,
                                cpuGraphCompute, cpuSupportsOp, cpuDeviceNothing, cpuDeviceNothing, cpuAddBuffer, cpuReadBackBuffer };
    return new ggml_backend{ iface, new ggml_backend_cpu_context{ n_threads, nullptr, 0 } };
}

ggml_backend_buffer* ggml_backend_cpu_buffer_from_ptr(void* data, size_t size)
{
    // With no free_buffer, freeing this buffer deletes only the record and leaves data alone. With
    // no back end, backendOf gives null for tensors placed in it, and cpuCopyFrom and cpuCopyTo
    // fail their checks on such a source or target.
    return ggml_backend_buffer_init(nullptr, { nullptr, cpuBufferBase, nullptr, nullptr, nullptr }, data, size);
}
