/*
 * Opens a WebGPU device, builds what the kernels need on it, and keeps the error record that the
 * other operations rely on. ggml_wgpu_init_on works in a fixed order: instance, adapter, device,
 * queue, parameter and placeholder buffers, layouts, then one pipeline per kernel; a failed step
 * releases everything made so far through ggml_wgpu_free. Device errors arrive through callbacks,
 * which store a message and raise a counter in the context. An operation takes a mark of that
 * counter with ggml_wgpu_begin and asks ggml_wgpu_still_sound afterwards whether it moved.
 */
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-impl.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// Shared by all contexts of the process. While it is null, ggml_wgpu_log drops its messages.
ggml_log_callback ggml_wgpu_log_callback = nullptr;
void* ggml_wgpu_log_user_data = nullptr;

// Formats into a stack buffer first and goes to the heap only for long messages. A message whose
// formatting fails is dropped.
void ggml_wgpu_log(enum ggml_log_level level, const char* format, ...)
{
    if (ggml_wgpu_log_callback == nullptr)
        return;
    va_list args;
    va_start(args, format);
    char text[128];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it works on a copy and args stays fresh
    // for a second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    // vsnprintf returns the length without the terminating zero: 127 characters still fit in text,
    // while 128 need the longer buffer of 129.
    if (length >= 0 && size_t(length) < sizeof text)
        ggml_wgpu_log_callback(level, text, ggml_wgpu_log_user_data);
    else if (length >= 0)
    {
        std::vector<char> longer(size_t(length) + 1);
        std::vsnprintf(longer.data(), longer.size(), format, args);
        ggml_wgpu_log_callback(level, longer.data(), ggml_wgpu_log_user_data);
    }
    va_end(args);
}

// Keeps only the latest message, cut to the size of ctx->error, while the counter keeps growing.
// That counter is what makes the failure visible to a caller holding a mark.
void ggml_wgpu_record_failure(struct ggml_wgpu_context* ctx, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(ctx->error, sizeof ctx->error, format, args);
    va_end(args);
    ++ctx->n_errors;
    ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s\n", ctx->error);
}

// Starts an operation whose errors are to be told apart from earlier ones. On a lost device it
// returns false and leaves mark unset, so the caller must stop there.
bool ggml_wgpu_begin(struct ggml_wgpu_context* ctx, uint32_t* mark)
{
    if (ctx->lost) // the loss stays the latest failure
        return false;
    *mark = ctx->n_errors;
    return true;
}

// Sees only errors recorded by the time of the call. It does not reset anything, so one mark can
// be tested after several steps.
bool ggml_wgpu_still_sound(const struct ggml_wgpu_context* ctx, uint32_t mark) { return ctx->n_errors == mark; }

// Blocks until the future completes or the time limit passes. Callbacks registered as WaitAnyOnly
// run inside this call, so what they store can be read once it returns true. When it returns false
// a failure has been recorded, with what as the start of its message.
bool ggml_wgpu_wait(struct ggml_wgpu_context* ctx, WGPUFuture future, const char* what)
{
    WGPUFutureWaitInfo wait{ future, 0 };
    const WGPUWaitStatus status = ctx->port->InstanceWaitAny(ctx->instance, 1, &wait, ggml_wgpu_wait_limit_ns);
    if (status == WGPUWaitStatus_Success && wait.completed)
        return true;
    if (status == WGPUWaitStatus_TimedOut)
        ggml_wgpu_record_failure(ctx, "%s: no answer from the WebGPU device within %llu s", what,
                                 (unsigned long long)(ggml_wgpu_wait_limit_ns / 1000000000ull));
    else
        ggml_wgpu_record_failure(ctx, "%s: waiting failed (status %u)", what, unsigned(status));
    return false;
}

const char* ggml_wgpu_last_error(const struct ggml_wgpu_context* ctx) { return ctx->error; }

// Returns a buffer the caller must release, or null. A refusal raises the error counter, so it
// also shows against a mark the caller took earlier.
WGPUBuffer ggml_wgpu_create_buffer(struct ggml_wgpu_context* ctx, const char* label, WGPUBufferUsage usage, uint64_t size)
{
    WGPUBufferDescriptor descriptor;
    descriptor.label = wgpu_text(label);
    descriptor.usage = usage;
    descriptor.size = size;
    // Read directly instead of through ggml_wgpu_begin, as only errors raised by this one creation
    // matter here.
    const uint32_t mark = ctx->n_errors;
    WGPUBuffer buffer = ctx->port->DeviceCreateBuffer(ctx->device, &descriptor);
    // A buffer the device refused is an error object: as good as none.
    if (buffer != nullptr && !ggml_wgpu_still_sound(ctx, mark))
    {
        ctx->port->BufferRelease(buffer);
        buffer = nullptr;
    }
    return buffer;
}

namespace
{

/** Stores the requested handle (null on failure) and the implementation's message. */
template <typename Status, typename Handle>
void ggml_wgpu_request_callback(Status, Handle handle, WGPUStringView message, void* userdata1, void* userdata2)
{
    *static_cast<Handle*>(userdata1) = handle;
    *static_cast<std::string*>(userdata2) = ggml_wgpu_text(message);
}

/** The implementation's own messages, printed at warning level and above (level numbers 1
    error, 2 warn, 3 info, 4 debug, 5 trace). */
void ggml_wgpu_webgpu_log_callback(int level, const char* message, void*)
{
    static const char* const names[] = { "error", "warn", "info", "debug", "trace" };
    std::fprintf(stderr, "[wgpu] [%s] %s\n", level >= 1 && level <= 5 ? names[level - 1] : "unknown_level", message);
}

void onImplementationLog(WGPULoggingType type, WGPUStringView message, void*, void*)
{
    // Types other than error, warning and info are treated as 4; with the test below, only levels
    // 1 and 2 are printed.
    const int level = type == WGPULoggingType_Error ? 1 : type == WGPULoggingType_Warning ? 2 : type == WGPULoggingType_Info ? 3 : 4;
    if (level <= 2)
        ggml_wgpu_webgpu_log_callback(level, ggml_wgpu_text(message).c_str(), nullptr);
}

/** The device's uncaptured errors: validation, out of memory and internal errors, recorded for
    the operation that caused them instead of ending the process. */
void new_er_log(const WGPUDevice*, WGPUErrorType type, WGPUStringView message, void* userdata1, void*)
{
    const std::string text = ggml_wgpu_text(message);
    std::printf("[new_er_log] Error type %u: %s\n", unsigned(type), text.c_str());
    ggml_wgpu_record_failure(static_cast<ggml_wgpu_context*>(userdata1), "WebGPU error (type %u): %s", unsigned(type), text.c_str());
}

// Marks the context as lost, after which ggml_wgpu_begin turns down new operations.
void onDeviceLost(const WGPUDevice*, WGPUDeviceLostReason reason, WGPUStringView message, void* userdata1, void*)
{
    auto* ctx = static_cast<ggml_wgpu_context*>(userdata1);
    // Releasing the device in ggml_wgpu_free can itself report a loss, which is expected and must
    // not be recorded as a failure.
    if (ctx->releasing)
        return;
    ctx->lost = true;
    ggml_wgpu_record_failure(ctx, "the WebGPU device was lost (reason %u): %s", unsigned(reason), ggml_wgpu_text(message).c_str());
}

/** The adapters tried, best first: a Vulkan graphics card, then OpenGL ES (which serves on
    Mesa's software rasteriser, whose Vulkan form the kernels must not use). */
struct AdapterChoice
{
    WGPUBackendType backend;
    WGPUFeatureLevel level;
    // Whether an adapter that reports itself as a CPU is acceptable, as a software rasteriser may.
    bool acceptProcessor;
};
// The order is the order of preference, since openDevice stops at the first entry that yields an
// adapter.
constexpr AdapterChoice adapterChoices[] = {
    { WGPUBackendType_Vulkan, WGPUFeatureLevel_Core, false },
    { WGPUBackendType_OpenGLES, WGPUFeatureLevel_Compatibility, true },
};

/** An adapter of the requested back end (an undefined request would give the implementation's
    Null adapter, which computes nothing), or null with the reason. */
WGPUAdapter requestAdapter(ggml_wgpu_context* ctx, const AdapterChoice& choice, std::string* reason)
{
    const ggml_wgpu_port& port = *ctx->port;
    WGPURequestAdapterOptions options;
    options.featureLevel = choice.level;
    options.powerPreference = WGPUPowerPreference_HighPerformance;
    options.backendType = choice.backend;
    WGPUAdapter adapter = nullptr;
    WGPURequestAdapterCallbackInfo callback;
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = ggml_wgpu_request_callback<WGPURequestAdapterStatus, WGPUAdapter>;
    callback.userdata1 = &adapter;
    callback.userdata2 = reason;
    // The callback writes adapter and reason during this wait. A request can complete without an
    // adapter, so the handle is tested as well as the wait.
    if (!ggml_wgpu_wait(ctx, port.InstanceRequestAdapter(ctx->instance, &options, callback), "the adapter request") || adapter == nullptr)
        return nullptr;

    WGPUAdapterInfo info;
    const bool known = port.AdapterGetInfo(adapter, &info) == WGPUStatus_Success;
    // An adapter whose information cannot be read is rejected, because neither its back end nor
    // its type can be confirmed.
    const bool suits = known && info.backendType == choice.backend && (choice.acceptProcessor || info.adapterType != WGPUAdapterType_CPU);
    // The strings inside info belong to the implementation's allocation and are given back whether
    // or not the adapter suits; suits was worked out beforehand.
    if (known)
        port.AdapterInfoFreeMembers(info);
    if (suits)
        return adapter;
    port.AdapterRelease(adapter);
    *reason = "the adapter found is not of the requested kind";
    return nullptr;
}

// Fills ctx->adapter, ctx->backend and ctx->device. Only a missing adapter leads on to the next
// choice; if the chosen adapter then gives no device, the whole call fails. On failure the adapter
// stays in the context, and ggml_wgpu_free releases it.
bool openDevice(ggml_wgpu_context* ctx, std::string* reason)
{
    const ggml_wgpu_port& port = *ctx->port;
    for (const AdapterChoice& choice : adapterChoices)
    {
        ctx->adapter = requestAdapter(ctx, choice, reason);
        if (ctx->adapter != nullptr)
        {
            ctx->backend = choice.backend;
            break;
        }
    }
    if (ctx->adapter == nullptr)
        return false;

    // The adapter's own limits: the default ones allow only 128 invocations per workgroup on
    // OpenGL ES, and the kernels run 256.
    WGPULimits adapterLimits;
    const bool limitsKnown = port.AdapterGetLimits(ctx->adapter, &adapterLimits) == WGPUStatus_Success;
    WGPUDeviceDescriptor descriptor;
    // A null pointer asks for the default limits. adapterLimits is only pointed to, so it has to
    // live until the request below is made.
    descriptor.requiredLimits = limitsKnown ? &adapterLimits : nullptr;
    // A loss can happen at any moment, not just during a wait, so this callback may run
    // spontaneously. It receives ctx, which therefore has to outlive the device.
    descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowSpontaneous;
    descriptor.deviceLostCallbackInfo.callback = onDeviceLost;
    descriptor.deviceLostCallbackInfo.userdata1 = ctx;
    descriptor.uncapturedErrorCallbackInfo.callback = new_er_log;
    descriptor.uncapturedErrorCallbackInfo.userdata1 = ctx;
    WGPURequestDeviceCallbackInfo callback;
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = ggml_wgpu_request_callback<WGPURequestDeviceStatus, WGPUDevice>;
    callback.userdata1 = &ctx->device;
    callback.userdata2 = reason;
    ggml_wgpu_wait(ctx, port.AdapterRequestDevice(ctx->adapter, &descriptor, callback), "the device request");
    // The callback stores the device straight into the context, so the handle itself tells whether
    // the request worked.
    return ctx->device != nullptr;
}

// Builds the one bind group layout and the pipeline layout used by every kernel, so all of them
// see the same bindings: a uniform parameter record at GGML_WGPU_PARAMS_BINDING_INDEX and storage
// buffers at the rest.
bool createLayouts(ggml_wgpu_context* ctx)
{
    WGPUBindGroupLayoutEntry entries[GGML_WGPU_BINDINGS];
    for (uint32_t i = 0; i < GGML_WGPU_BINDINGS; ++i)
    {
        entries[i].binding = i;
        entries[i].visibility = WGPUShaderStage_Compute;
        const bool record = i == GGML_WGPU_PARAMS_BINDING_INDEX;
        entries[i].buffer.type = record ? WGPUBufferBindingType_Uniform : WGPUBufferBindingType_Storage;
        // A zero minimum leaves the size check of storage buffers to the dispatch, as their sizes
        // vary with the tensors; the record has a fixed size.
        entries[i].buffer.minBindingSize = record ? GGML_WGPU_PARAM_RECORD_SIZE : 0;
    }
    // One mark covers both layouts, since the function returns at the first error.
    const uint32_t mark = ctx->n_errors;
    WGPUBindGroupLayoutDescriptor groupLayout;
    groupLayout.label = wgpu_text("ggml-wgpu-bind-group-layout");
    groupLayout.entryCount = GGML_WGPU_BINDINGS;
    groupLayout.entries = entries;
    ctx->bind_group_layout = ctx->port->DeviceCreateBindGroupLayout(ctx->device, &groupLayout);
    if (ctx->bind_group_layout == nullptr || !ggml_wgpu_still_sound(ctx, mark))
        return false;
    WGPUPipelineLayoutDescriptor pipelineLayout;
    pipelineLayout.label = wgpu_text("ggml-wgpu-pipeline-layout");
    pipelineLayout.bindGroupLayoutCount = 1;
    pipelineLayout.bindGroupLayouts = &ctx->bind_group_layout;
    ctx->pipeline_layout = ctx->port->DeviceCreatePipelineLayout(ctx->device, &pipelineLayout);
    return ctx->pipeline_layout != nullptr && ggml_wgpu_still_sound(ctx, mark);
}

// Tells ggml_wgpu_init_on which of the two steps failed, so that its message can name the module
// or the pipeline.
enum class KernelStage
{
    compiled,
    module_failed,
    pipeline_failed,
};

// Compiles one WGSL text into a module and a pipeline. Both outputs are cleared first and set only
// together at the end, so on failure they are null and nothing is left for the caller to release.
// Needs ctx->pipeline_layout to exist already.
KernelStage compileKernel(ggml_wgpu_context* ctx, const char* name, const std::string& text, WGPUShaderModule* module,
                          WGPUComputePipeline* pipeline)
{
    const ggml_wgpu_port& port = *ctx->port;
    *module = nullptr;
    *pipeline = nullptr;
    uint32_t mark = 0;
    if (!ggml_wgpu_begin(ctx, &mark))
        return KernelStage::module_failed;
    WGPUShaderSourceWGSL source;
    source.chain.sType = WGPUSType_ShaderSourceWGSL;
    source.code = WGPUStringView{ text.data(), text.size() };
    // The labels and the entry point are named strings so that their characters stay alive until
    // the create calls that use them.
    const std::string moduleLabel = std::string("ggml_shader_module_") + name;
    WGPUShaderModuleDescriptor moduleDescriptor;
    moduleDescriptor.nextInChain = &source.chain;
    moduleDescriptor.label = wgpu_text(moduleLabel.c_str());
    WGPUShaderModule made = port.DeviceCreateShaderModule(ctx->device, &moduleDescriptor);
    // A module with errors can still come back as a non-null handle, so the error count is checked
    // too.
    if (made == nullptr || !ggml_wgpu_still_sound(ctx, mark))
    {
        if (made != nullptr)
            port.ShaderModuleRelease(made);
        return KernelStage::module_failed;
    }

    const std::string pipelineLabel = std::string("compute_pipeline_") + name;
    // The kernel's name must match the function in its WGSL text: a kernel called "abc" needs an
    // entry point kernel_abc.
    const std::string entryPoint = std::string("kernel_") + name;
    WGPUComputePipelineDescriptor pipelineDescriptor;
    pipelineDescriptor.label = wgpu_text(pipelineLabel.c_str());
    pipelineDescriptor.layout = ctx->pipeline_layout;
    pipelineDescriptor.compute.module = made;
    pipelineDescriptor.compute.entryPoint = wgpu_text(entryPoint.c_str());
    WGPUComputePipeline compiled = port.DeviceCreateComputePipeline(ctx->device, &pipelineDescriptor);
    if (compiled == nullptr || !ggml_wgpu_still_sound(ctx, mark))
    {
        if (compiled != nullptr)
            port.ComputePipelineRelease(compiled);
        // The module was sound, but without its pipeline it is of no use and has not been handed
        // out yet.
        port.ShaderModuleRelease(made);
        return KernelStage::pipeline_failed;
    }
    *module = made;
    *pipeline = compiled;
    return KernelStage::compiled;
}

/** Logs a failed start-up step as the assertion it stands for, with the reason, and releases
    what was made. */
ggml_wgpu_context* failInit(ggml_wgpu_context* ctx, const std::string& expression, const std::string& detail, std::string* failure)
{
    ggml_wgpu_log(GGML_LOG_LEVEL_ERROR, "%s: error: assertion failed: %s\n", "ggml_wgpu_init", expression.c_str());
    // Copied before ggml_wgpu_free, because ctx->error goes away with the context. An empty detail
    // falls back to the last recorded failure; if that is empty too, failure receives the
    // expression alone, otherwise "expression: reason".
    const std::string reason = detail.empty() ? std::string(ctx->error) : detail;
    if (failure != nullptr)
        *failure = reason.empty() ? expression : expression + ": " + reason;
    ggml_wgpu_free(ctx);
    return nullptr;
}

} // namespace

// For kernels outside the built-in table. On success the caller owns the module and the pipeline,
// as neither is stored in the context.
bool ggml_wgpu_compile_kernel(struct ggml_wgpu_context* ctx, const char* name, const std::string& text, WGPUShaderModule* module,
                              WGPUComputePipeline* pipeline)
{
    return compileKernel(ctx, name, text, module, pipeline) == KernelStage::compiled;
}

struct ggml_wgpu_context* ggml_wgpu_init() { return ggml_wgpu_init_on(ggml_wgpu_default_port(), nullptr); }

// Builds a ready context on the given port, or returns null with the reason in failure when that
// is not null. The port is kept by pointer and used until ggml_wgpu_free, so it must outlive the
// context.
struct ggml_wgpu_context* ggml_wgpu_init_on(const ggml_wgpu_port* port, std::string* failure)
{
    ggml_wgpu_log(GGML_LOG_LEVEL_INFO, "%s: allocating\n", "ggml_wgpu_init");
    // Value-initialised, so handles not yet made are null and ggml_wgpu_free can be called after
    // any step that fails.
    auto* ctx = new (std::nothrow) ggml_wgpu_context{};
    if (ctx == nullptr)
    {
        if (failure != nullptr)
            *failure = "ctx: out of memory";
        return nullptr;
    }
    ctx->port = port;
    // Checked before the first WebGPU call, since every later step goes through the port's
    // functions.
    if (!port->available())
        return failInit(ctx, "ctx->adapter", port->unavailable, failure);

    WGPUInstanceDescriptor instance;
    // ggml_wgpu_wait passes a time limit to InstanceWaitAny, which an instance accepts only with
    // this feature on. One future is waited for at a time, hence a count of 1.
    instance.capabilities.timedWaitAnyEnable = 1;
    instance.capabilities.timedWaitAnyMaxCount = 1;
    ctx->instance = port->CreateInstance(&instance);
    if (ctx->instance == nullptr)
        return failInit(ctx, "ctx->instance", "", failure);

    std::string reason;
    if (!openDevice(ctx, &reason))
        return failInit(ctx, ctx->adapter == nullptr ? "ctx->adapter" : "ctx->device", reason, failure);
    WGPULoggingCallbackInfo logging;
    logging.callback = onImplementationLog;
    port->DeviceSetLoggingCallback(ctx->device, logging);

    // The limits the device really granted; ggml_wgpu_add_buffer reads maxBufferSize from them to
    // decide whether a range must be split.
    if (port->DeviceGetLimits(ctx->device, &ctx->limits) != WGPUStatus_Success)
        return failInit(ctx, "wgpuDeviceGetLimits(ctx->device, &(ctx->limits))", "", failure);
    ctx->queue = port->DeviceGetQueue(ctx->device);
    if (ctx->queue == nullptr)
        return failInit(ctx, "ctx->queue", "", failure);

    // One buffer holds GGML_WGPU_PARAM_RECORDS records. The product is formed in 64 bits.
    ctx->tensor_dimension_operation_params =
        ggml_wgpu_create_buffer(ctx, "tensor_dimension_operation_params", WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
                                uint64_t(GGML_WGPU_PARAM_RECORDS) * GGML_WGPU_PARAM_RECORD_SIZE);
    if (ctx->tensor_dimension_operation_params == nullptr)
        return failInit(ctx, "ctx->tensor_dimension_operation_params", "", failure);
    for (int i = 0; i < GGML_WGPU_PLACEHOLDER_BUFFERS; ++i)
    {
        char label[32];
        std::snprintf(label, sizeof label, "placeholder_buffer_%d", i);
        ctx->placeholder_buffer[i] =
            ggml_wgpu_create_buffer(ctx, label, WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst, PLACEHOLDER_BUFFER_SIZE);
        if (ctx->placeholder_buffer[i] == nullptr)
            return failInit(ctx, "ctx->placeholder_buffer[i]", "", failure);
    }

    // This entry's buffer, offset and size must agree with the uniform binding that createLayouts
    // declares at the same index.
    WGPUBindGroupEntry& record = ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX];
    record.binding = GGML_WGPU_PARAMS_BINDING_INDEX;
    record.buffer = ctx->tensor_dimension_operation_params;
    record.offset = 0;
    record.size = GGML_WGPU_PARAM_RECORD_SIZE;
    ctx->n_buffers = 0;

    // Has to come before the kernels, whose pipelines are created with this layout.
    if (!createLayouts(ctx))
        return failInit(ctx, ctx->bind_group_layout == nullptr ? "ctx->bind_group_layout" : "ctx->pipeline_layout", "", failure);

    // Every kernel is compiled up front, so a faulty one stops start-up instead of a later graph
    // run. Slot k in shader_modules and pipelines belongs to entry k of ggml_wgpu_kernel_sources,
    // and the prelude goes in front of each text.
    for (int k = 0; k < GGML_WGPU_KERNEL_COUNT; ++k)
    {
        const ggml_wgpu_kernel_source& kernel = ggml_wgpu_kernel_sources[k];
        const KernelStage stage =
            compileKernel(ctx, kernel.name, ggml_wgpu_prelude() + kernel.text(), &ctx->shader_modules[k], &ctx->pipelines[k]);
        if (stage != KernelStage::compiled)
            return failInit(ctx, std::string(stage == KernelStage::module_failed ? "ctx->shader_module_" : "ctx->pipeline_") + kernel.name,
                            "", failure);
    }
    return ctx;
}

// Releases a complete or a half-built context; null is accepted. Objects made from the device go
// first, then queue, device, adapter and instance. The host ranges behind the registered buffers
// are not touched.
void ggml_wgpu_free(struct ggml_wgpu_context* ctx)
{
    if (ctx == nullptr)
        return;
    ggml_wgpu_log(GGML_LOG_LEVEL_INFO, "%s: deallocating\n", "ggml_wgpu_free");
    // Must be set before the first release so that onDeviceLost sees it.
    ctx->releasing = true; // the loss of a device being released is no failure
    const ggml_wgpu_port& port = *ctx->port;
    for (int i = 0; i < ctx->n_buffers; ++i)
        if (ctx->buffers[i].buffer != nullptr)
            port.BufferRelease(ctx->buffers[i].buffer);
    // Walks every slot, not just the filled ones: after a failed start-up the slots from the
    // failing kernel onwards are null and are skipped.
    for (int k = 0; k < GGML_WGPU_KERNEL_COUNT; ++k)
    {
        if (ctx->pipelines[k] != nullptr)
            port.ComputePipelineRelease(ctx->pipelines[k]);
        if (ctx->shader_modules[k] != nullptr)
            port.ShaderModuleRelease(ctx->shader_modules[k]);
    }
    if (ctx->pipeline_layout != nullptr)
        port.PipelineLayoutRelease(ctx->pipeline_layout);
    if (ctx->bind_group_layout != nullptr)
        port.BindGroupLayoutRelease(ctx->bind_group_layout);
    for (WGPUBuffer placeholder : ctx->placeholder_buffer)
        if (placeholder != nullptr)
            port.BufferRelease(placeholder);
    if (ctx->tensor_dimension_operation_params != nullptr)
        port.BufferRelease(ctx->tensor_dimension_operation_params);
    if (ctx->queue != nullptr)
        port.QueueRelease(ctx->queue);
    if (ctx->device != nullptr)
        port.DeviceRelease(ctx->device);
    if (ctx->adapter != nullptr)
        port.AdapterRelease(ctx->adapter);
    // The device's callbacks may still run here (cancelled work): the record outlives them.
    if (ctx->instance != nullptr)
        port.InstanceRelease(ctx->instance);
    // Comes last because the device's callbacks hold ctx as their user data and read or write it.
    delete ctx;
}
