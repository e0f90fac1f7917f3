#pragma once

#include "Source/neural_mimeon/training/ggml/ggml-wgpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-port.h"

#include <string>

/*
    The tensor library's GPU back end: its context (instance, adapter, device, queue, the
    parameter buffer and its host copy, the placeholder buffers, the one bind-group and pipeline
    layout, the compiled kernels), the registry of host ranges mirrored as GPU storage buffers,
    and the transfers between them.

    The back end runs on a port (ggml-wgpu-port.h). With no implementation, no adapter or any
    other failure during start-up, ggml_wgpu_init returns null and the caller trains on the CPU.
    Conditions of the user's hardware never end the process: device errors (validation, out of
    memory, internal), a lost device and a failed mapping are recorded in the context and make
    the operation that meets them return false; ggml_wgpu_last_error says what happened. Only
    misuse by the caller (a tensor outside every registered range, a non-contiguous tensor, an
    ambiguous or unknown range name) fails the library's assertion.

    One thread at a time per context; nothing is locked.
*/

struct ggml_tensor;

#define GGML_WGPU_MAX_BUFFERS 16
/** One parameter record per graph node: the graphs' node capacity. */
#define GGML_WGPU_PARAM_RECORDS 4095
#define GGML_WGPU_PARAM_RECORD_SIZE 512
#define GGML_WGPU_PLACEHOLDER_BUFFERS 6
#define PLACEHOLDER_BUFFER_SIZE 8388608
/** Bindings 0-5 carry the sources, 6 the node's own data, 7 its parameter record. */
#define GGML_WGPU_DST_BINDING_INDEX 6
#define GGML_WGPU_PARAMS_BINDING_INDEX 7
#define GGML_WGPU_BINDINGS 8

/** The tensor library's log levels. */
enum ggml_log_level
{
    GGML_LOG_LEVEL_ERROR = 2,
    GGML_LOG_LEVEL_WARN = 3,
    GGML_LOG_LEVEL_INFO = 4,
};

typedef void (*ggml_log_callback)(enum ggml_log_level level, const char* text, void* user_data);

/** The back end's log hook; messages are discarded while it is null (the default). */
extern ggml_log_callback ggml_wgpu_log_callback;
extern void* ggml_wgpu_log_user_data;

/** Formats printf-style and hands the text to the hook; returns at once without a hook. */
void ggml_wgpu_log(enum ggml_log_level level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- the parameter record: the wire format of binding 7, read by every kernel -----------------

/** One tensor as a kernel sees it: extents, strides in elements (nb[0] = 1), offset 0. */
struct ggml_wgpu_tensor_dimension_param
{
    int32_t ne[4];
    uint32_t nb[4];
    uint32_t offset;
    uint32_t padding[3];
};

struct ggml_wgpu_tensor_dimension_params
{
    /** Sources 0-5, then the node itself at GGML_WGPU_DST_BINDING_INDEX. */
    ggml_wgpu_tensor_dimension_param tensor_dimension_params[GGML_WGPU_DST_BINDING_INDEX + 1];
    /** op_params slots 0-3, 4-7, then zero. */
    int32_t params[3][4];
    uint8_t padding[128];
};

static_assert(sizeof(ggml_wgpu_tensor_dimension_param) == 48);
static_assert(offsetof(ggml_wgpu_tensor_dimension_params, tensor_dimension_params) + 48 * GGML_WGPU_DST_BINDING_INDEX == 288);
static_assert(offsetof(ggml_wgpu_tensor_dimension_params, params) == 336);
static_assert(sizeof(ggml_wgpu_tensor_dimension_params) == GGML_WGPU_PARAM_RECORD_SIZE);

// ---- the context ----------------------------------------------------------------------------

/** A registered host range, or one view of a range split to fit the largest GPU buffer. */
struct ggml_wgpu_buffer
{
    const char* name; // the caller's text, not copied: the caller keeps it alive
    void* data;       // the host address of the first byte covered
    uint64_t size;    // bytes covered: the whole range unrounded, or the view's size
    WGPUBuffer buffer;
};

struct ggml_wgpu_context
{
    WGPUInstance instance;
    WGPUAdapter adapter;
    WGPUDevice device;
    WGPULimits limits; // maxBufferSize decides when a registered range is split
    WGPUQueue queue;
    WGPUBindGroupLayout bind_group_layout;
    WGPUPipelineLayout pipeline_layout;
    WGPUBuffer tensor_dimension_operation_params;
    WGPUBuffer placeholder_buffer[GGML_WGPU_PLACEHOLDER_BUFFERS];
    ggml_wgpu_tensor_dimension_params tensor_dimension_operation_params_host[GGML_WGPU_PARAM_RECORDS];
    WGPUBindGroupEntry bind_group_entries[GGML_WGPU_BINDINGS]; // entry 7: the parameter record
    int32_t n_buffers;
    ggml_wgpu_buffer buffers[GGML_WGPU_MAX_BUFFERS];
    bool mapped;                                             // set by the map callback, cleared by the waiter
    WGPUShaderModule shader_modules[GGML_WGPU_KERNEL_COUNT]; // in the kernel table's order
    WGPUComputePipeline pipelines[GGML_WGPU_KERNEL_COUNT];   // in the kernel table's order

    /** The implementation the context runs on. */
    const ggml_wgpu_port* port;
    /** The adapter's back end (OpenGLES or Vulkan). */
    WGPUBackendType backend;
    /** Device failures recorded by the callbacks since init; an operation fails when the count
        moved while it ran. */
    uint32_t n_errors;
    /** n_errors when the back-end object last reported (ggml_backend_wgpu_take_failure). */
    uint32_t n_errors_reported;
    bool lost;
    bool releasing;
    bool map_failed;
    char error[1024]; // the latest failure's text
};

/** A context on the process's port (ggml_wgpu_default_port), or null. */
struct ggml_wgpu_context* ggml_wgpu_init();
/** A context on port, or null; failure, when given, receives the reason. */
struct ggml_wgpu_context* ggml_wgpu_init_on(const ggml_wgpu_port* port, std::string* failure);
/** Releases everything the context holds (null is ignored). */
void ggml_wgpu_free(struct ggml_wgpu_context* ctx);

/** The latest failure ("" when none). */
const char* ggml_wgpu_last_error(const struct ggml_wgpu_context* ctx);

/** Compiles one kernel module (text: the whole WGSL module) and its pipeline with entry point
    "kernel_<name>"; on failure (the implementation's message, with line and column, is in
    ggml_wgpu_last_error) releases what it made and leaves both results null. */
bool ggml_wgpu_compile_kernel(struct ggml_wgpu_context* ctx, const char* name, const std::string& text, WGPUShaderModule* module,
                              WGPUComputePipeline* pipeline);

/** Registers the host range [data, data + size) and uploads it; max_size is the largest tensor
    that will be placed in it. A range above the largest GPU buffer becomes overlapping views,
    each tensor of at most max_size bytes wholly inside one. Refused (false, with a log message):
    a 17th entry, a range that intersects a registered one, a split whose views would not
    advance, a GPU buffer that cannot be made. A null data address registers nothing. */
bool ggml_wgpu_add_buffer(struct ggml_wgpu_context* ctx, const char* name, void* data, uint64_t size, uint64_t max_size);

/** The GPU buffer of the first entry that holds the tensor's bytes whole, with the tensor's byte
    offset in it; null (with a log message) when none does. */
WGPUBuffer ggml_wgpu_get_buffer(struct ggml_wgpu_context* ctx, const struct ggml_tensor* tensor, uint64_t* offs);

/** Queues the upload of the tensor's bytes; the host data may change as soon as it returns. */
bool ggml_wgpu_set_tensor(struct ggml_wgpu_context* ctx, const struct ggml_tensor* tensor);
/** Copies the tensor's GPU bytes back to its host data, waiting for them. */
bool ggml_wgpu_get_tensor(struct ggml_wgpu_context* ctx, struct ggml_tensor* tensor);
/** Copies the whole range registered once under name back from the GPU, waiting for it. */
bool ggml_wgpu_read_back_buffer(struct ggml_wgpu_context* ctx, const char* name);
