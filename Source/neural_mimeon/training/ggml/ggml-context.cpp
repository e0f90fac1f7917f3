#include "Source/neural_mimeon/training/ggml/ggml-context.h"

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{

struct ggml_context_container
{
    bool used;
    ggml_context context;
};

ggml_context_container contexts[GGML_MAX_CONTEXTS];

std::atomic_flag ggml_context_lock;

/** Holds the table's spin lock, released on every way out (an assertion may throw). */
class ContextTableLock
{
public:
    ContextTableLock()
    {
        while (ggml_context_lock.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~ContextTableLock() { ggml_context_lock.clear(std::memory_order_release); }
    ContextTableLock(const ContextTableLock&) = delete;
    ContextTableLock& operator=(const ContextTableLock&) = delete;
};

size_t roundUp16(size_t size) { return (size + GGML_MEM_ALIGN - 1) & ~static_cast<size_t>(GGML_MEM_ALIGN - 1); }

} // namespace

ggml_context* ggml_init(ggml_init_params params)
{
    const ContextTableLock lock;
    // The half-precision tables are built on the first call of the process (or earlier, by a
    // conversion that needs them).
    ggml_f16_tables();

    ggml_context_container* slot = nullptr;
    for (ggml_context_container& container : contexts)
        if (!container.used)
        {
            slot = &container;
            break;
        }
    if (slot == nullptr)
        return nullptr;

    size_t mem_size = params.mem_size != 0 ? params.mem_size : 16;
    void* mem_buffer = params.mem_buffer;
    const bool owned = mem_buffer == nullptr;
    if (owned)
    {
        mem_size = roundUp16(mem_size);
        mem_buffer = std::aligned_alloc(GGML_MEM_ALIGN, mem_size);
    }

    ggml_context* ctx = &slot->context;
    *ctx = ggml_context{};
    ctx->mem_size = mem_size;
    ctx->mem_buffer = mem_buffer;
    ctx->mem_buffer_owned = owned;
    ctx->no_alloc = params.no_alloc;
    ctx->no_alloc_save = params.no_alloc;
    // The slot is taken only once the pool is sound, so a failed check (which may throw) leaves
    // the table as it was.
    GGML_ASSERT(ctx->mem_buffer != NULL);
    // The checked texts are the library's messages: keep their spelling.
    // clang-format off
    GGML_ASSERT(((uintptr_t) (ctx->mem_buffer))%GGML_MEM_ALIGN == 0);
    // clang-format on
    slot->used = true;
    return ctx;
}

void ggml_free(ggml_context* ctx)
{
    const ContextTableLock lock;
    for (ggml_context_container& container : contexts)
        if (container.used && &container.context == ctx)
        {
            container.used = false;
            if (ctx->mem_buffer_owned)
                std::free(ctx->mem_buffer);
            return;
        }
}

ggml_object* ggml_new_object(ggml_context* ctx, size_t size)
{
    ggml_object* const last = ctx->objects_end;
    const size_t cur_end = last != nullptr ? last->offs + last->size : 0;
    const size_t size_needed = roundUp16(size);
    char* const mem_buffer = static_cast<char*>(ctx->mem_buffer);
    if (cur_end + size_needed + GGML_OBJECT_SIZE > ctx->mem_size)
    {
        std::printf("%s: not enough space in the context's memory pool (needed %zu, available %zu)\n", "ggml_new_object",
                    cur_end + size_needed, ctx->mem_size);
        return nullptr;
    }
    auto* obj_new = reinterpret_cast<ggml_object*>(mem_buffer + cur_end);
    *obj_new = ggml_object{ cur_end + GGML_OBJECT_SIZE, size_needed, nullptr, 0 };
    // clang-format off
    GGML_ASSERT(((uintptr_t) (mem_buffer + obj_new->offs))%GGML_MEM_ALIGN == 0);
    // clang-format on
    if (last != nullptr)
        last->next = obj_new;
    else
        ctx->objects_begin = obj_new;
    ctx->objects_end = obj_new;
    return obj_new;
}
