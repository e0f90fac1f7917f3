/*
 * Gives the back end typed access to a GPU library it does not link against: opaque handles, plain
 * records that cross the library boundary, and one function list that generates the members of
 * ggml_wgpu_port. Control runs from instance to adapter to device to queue; the device then makes
 * buffers, layouts, shader modules and pipelines. Work is recorded in a command encoder, finished
 * into a command buffer and submitted to the queue. Asynchronous calls return a WGPUFuture and
 * report through a callback record, so their results exist only once that callback has run. Every
 * record's member order and width must match the library's, because the two sides share nothing
 * but memory layout.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/*
    The part of the standard WebGPU C interface that the tensor library's GPU back end uses,
    declared for the one WebGPU library build the project pins (its structure layouts are its
    ABI, so every record below is checked against the sizes and offsets measured on that build),
    and the port: a table of the interface's functions, filled at run time from the library
    with dlopen, so that the product starts and trains on the CPU where the library is missing.

    Names follow the standard interface. Records are zero-initialised by their declarations, as
    the interface expects of every member a caller does not set.
*/

// ---- handles --------------------------------------------------------------------------------

#define GGML_WGPU_HANDLE(name) typedef struct name##Impl* name
// Each handle points to its own struct type that is never defined here, so passing an adapter
// where a device is expected does not compile, and a handle cannot be dereferenced.
GGML_WGPU_HANDLE(WGPUInstance);
GGML_WGPU_HANDLE(WGPUAdapter);
GGML_WGPU_HANDLE(WGPUDevice);
GGML_WGPU_HANDLE(WGPUQueue);
GGML_WGPU_HANDLE(WGPUBuffer);
GGML_WGPU_HANDLE(WGPUBindGroupLayout);
GGML_WGPU_HANDLE(WGPUPipelineLayout);
GGML_WGPU_HANDLE(WGPUShaderModule);
GGML_WGPU_HANDLE(WGPUComputePipeline);
GGML_WGPU_HANDLE(WGPUCommandEncoder);
GGML_WGPU_HANDLE(WGPUCommandBuffer);
GGML_WGPU_HANDLE(WGPUBindGroup);
GGML_WGPU_HANDLE(WGPUComputePassEncoder);
// Samplers, texture views and surfaces have no functions in the port; their handle types exist so
// that the records holding them keep the right size.
GGML_WGPU_HANDLE(WGPUSampler);
GGML_WGPU_HANDLE(WGPUTextureView);
GGML_WGPU_HANDLE(WGPUSurface);
#undef GGML_WGPU_HANDLE

// Four bytes wide, unlike C++ bool; a one-byte type here would shift the members that follow it in
// the records.
typedef uint32_t WGPUBool;
typedef uint64_t WGPUFlags;

// ---- enumerations (the standard numbering: statuses start at 1) ------------------------------

enum WGPUSType : uint32_t
{
    // Goes into WGPUChainedStruct::sType to tell the library that the chained record is a
    // WGPUShaderSourceWGSL.
    WGPUSType_ShaderSourceWGSL = 2,
};

// Decides when a callback may run: only inside InstanceWaitAny, also inside InstanceProcessEvents,
// or at a moment of the library's choosing. Zero is none of these, so a callback record's mode
// must be set explicitly.
enum WGPUCallbackMode : uint32_t
{
    WGPUCallbackMode_WaitAnyOnly = 1,
    WGPUCallbackMode_AllowProcessEvents = 2,
    WGPUCallbackMode_AllowSpontaneous = 3,
};

// Success is 1 and Error is 2, so both are true as conditions; compare with the named value. The
// fixed uint32_t base, here and in the other enumerations, keeps the width at four bytes and lets
// a variable hold a number that has no name here.
enum WGPUStatus : uint32_t
{
    WGPUStatus_Success = 1,
    WGPUStatus_Error = 2,
};

// Tells how the wait ended, not how the awaited operation ended; the latter arrives as the status
// passed to the operation's callback.
enum WGPUWaitStatus : uint32_t
{
    WGPUWaitStatus_Success = 1,
    WGPUWaitStatus_TimedOut = 2,
};

// Only success is named; treat any other number as a failure, with the callback's message as the
// explanation. The device, map and work-done statuses below follow the same rule.
enum WGPURequestAdapterStatus : uint32_t
{
    WGPURequestAdapterStatus_Success = 1,
};

enum WGPURequestDeviceStatus : uint32_t
{
    WGPURequestDeviceStatus_Success = 1,
};

enum WGPUMapAsyncStatus : uint32_t
{
    WGPUMapAsyncStatus_Success = 1,
};

enum WGPUQueueWorkDoneStatus : uint32_t
{
    WGPUQueueWorkDoneStatus_Success = 1,
};

// NoError is 1, not 0, so testing the type for non-zero does not detect an error.
enum WGPUErrorType : uint32_t
{
    WGPUErrorType_NoError = 1,
    WGPUErrorType_Validation = 2,
    WGPUErrorType_OutOfMemory = 3,
    WGPUErrorType_Internal = 4,
    WGPUErrorType_Unknown = 5,
};

enum WGPUDeviceLostReason : uint32_t
{
    WGPUDeviceLostReason_Unknown = 1,
    WGPUDeviceLostReason_Destroyed = 2,
};

enum WGPULoggingType : uint32_t
{
    WGPULoggingType_Verbose = 1,
    WGPULoggingType_Info = 2,
    WGPULoggingType_Warning = 3,
    WGPULoggingType_Error = 4,
};

enum WGPUFeatureLevel : uint32_t
{
    WGPUFeatureLevel_Compatibility = 1,
    WGPUFeatureLevel_Core = 2,
};

// A zero-initialised preference is not HighPerformance: it states no preference, and the library
// picks the adapter by its own rules.
enum WGPUPowerPreference : uint32_t
{
    WGPUPowerPreference_HighPerformance = 2,
};

// Undefined is the zero default of WGPURequestAdapterOptions and leaves the choice of back end to
// the library. The values have gaps, so they cannot serve as a dense array index.
enum WGPUBackendType : uint32_t
{
    WGPUBackendType_Undefined = 0,
    WGPUBackendType_Null = 1,
    WGPUBackendType_Vulkan = 6,
    WGPUBackendType_OpenGLES = 8,
};

// CPU marks a software adapter, which can be found on a machine without a usable GPU.
enum WGPUAdapterType : uint32_t
{
    WGPUAdapterType_DiscreteGPU = 1,
    WGPUAdapterType_IntegratedGPU = 2,
    WGPUAdapterType_CPU = 3,
    WGPUAdapterType_Unknown = 4,
};

// BindingNotUsed is zero on purpose: an untouched WGPUBufferBindingLayout inside a layout entry
// says that the binding is not a buffer.
enum WGPUBufferBindingType : uint32_t
{
    WGPUBufferBindingType_BindingNotUsed = 0,
    WGPUBufferBindingType_Uniform = 2,
    WGPUBufferBindingType_Storage = 3,
    WGPUBufferBindingType_ReadOnlyStorage = 4,
};

// Flags are 64-bit in this build.
typedef WGPUFlags WGPUBufferUsage;
// Usage bits are combined with | and fixed at creation. A storage buffer copied in both directions
// needs 0x80 | 0x4 | 0x8 = 0x8C. The standard lets MapRead be joined only with CopyDst (0x1 | 0x8
// = 0x9), so storage contents reach the host through a second buffer.
constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
constexpr WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;

typedef WGPUFlags WGPUMapMode;
// Passed to BufferMapAsync; the buffer must have been created with WGPUBufferUsage_MapRead.
constexpr WGPUMapMode WGPUMapMode_Read = 0x1;

typedef WGPUFlags WGPUShaderStage;
// Used as the visibility of a layout entry; a binding without this bit cannot be used by a compute
// shader.
constexpr WGPUShaderStage WGPUShaderStage_Compute = 0x4;

// ---- records --------------------------------------------------------------------------------

/** A text: {NULL, 0} is the empty text, a length of WGPU_STRLEN means "up to the NUL". */
struct WGPUStringView
{
    // Borrowed, not owned. Texts that arrive from the library must be read by their length, since
    // a terminating NUL is not promised, and copied if they are needed after the callback returns.
    const char* data = nullptr;
    size_t length = 0;
};
// The largest size_t serves as a marker, so code that reads a text must test for it before using
// length as a byte count.
constexpr size_t WGPU_STRLEN = SIZE_MAX;

// Wraps a NUL-terminated text without copying it, so the text must outlive the call that receives
// the view. A null pointer gives {null, WGPU_STRLEN}, which is not the same value as the default
// {null, 0}.
inline WGPUStringView wgpu_text(const char* text) { return WGPUStringView{ text, WGPU_STRLEN }; }

// Head of an extension record. The library follows next from a descriptor's nextInChain and uses
// sType to learn which larger record it is looking at, so a wrong sType makes it misread the
// memory.
struct WGPUChainedStruct
{
    const WGPUChainedStruct* next = nullptr;
    WGPUSType sType{};
};

// Names one pending asynchronous operation. It owns nothing and needs no release; it is copied
// into a WGPUFutureWaitInfo to wait for it.
struct WGPUFuture
{
    uint64_t id = 0;
};

struct WGPUFutureWaitInfo
{
    WGPUFuture future;
    // Written by InstanceWaitAny. When several futures are waited for together, this tells which
    // of them finished.
    WGPUBool completed = 0;
};

/** The older form of the instance descriptor: a nested capabilities record. A timed
    wgpuInstanceWaitAny is refused unless timedWaitAnyEnable is set. */
struct WGPUInstanceCapabilities
{
    // Points to non-const, unlike the chains of descriptors that are input only; the records the
    // library fills, WGPUAdapterInfo and WGPULimits, have the same form.
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUBool timedWaitAnyEnable = 0;
    size_t timedWaitAnyMaxCount = 0;
};

// The capabilities are embedded rather than pointed to: 8 bytes of chain plus 24 (8 + 4 + 4
// padding + 8) make the 32 asserted below.
struct WGPUInstanceDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUInstanceCapabilities capabilities;
};

struct WGPURequestAdapterOptions
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUFeatureLevel featureLevel{};
    WGPUPowerPreference powerPreference{};
    WGPUBool forceFallbackAdapter = 0;
    WGPUBackendType backendType{};
    // Null means that the adapter need not be able to present to a window, which is enough for
    // compute work.
    WGPUSurface compatibleSurface = nullptr;
};

// Filled by AdapterGetInfo. The four texts belong to the library's allocation and are given back
// with AdapterInfoFreeMembers, which takes the record by value; the caller's copy then still holds
// the old pointers, so copy any text to be kept beforehand.
struct WGPUAdapterInfo
{
    WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView vendor;
    WGPUStringView architecture;
    WGPUStringView device;
    WGPUStringView description;
    WGPUBackendType backendType{};
    WGPUAdapterType adapterType{};
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint32_t subgroupMinSize = 0;
    uint32_t subgroupMaxSize = 0;
};

// Serves both ways: AdapterGetLimits and DeviceGetLimits write it, and
// WGPUDeviceDescriptor::requiredLimits reads it. The texture and vertex limits are needed even for
// compute work, because leaving one out would move all the members after it.
struct WGPULimits
{
    WGPUChainedStruct* nextInChain = nullptr;
    uint32_t maxTextureDimension1D = 0;
    uint32_t maxTextureDimension2D = 0;
    uint32_t maxTextureDimension3D = 0;
    uint32_t maxTextureArrayLayers = 0;
    uint32_t maxBindGroups = 0;
    uint32_t maxBindGroupsPlusVertexBuffers = 0;
    uint32_t maxBindingsPerBindGroup = 0;
    uint32_t maxDynamicUniformBuffersPerPipelineLayout = 0;
    uint32_t maxDynamicStorageBuffersPerPipelineLayout = 0;
    uint32_t maxSampledTexturesPerShaderStage = 0;
    uint32_t maxSamplersPerShaderStage = 0;
    uint32_t maxStorageBuffersPerShaderStage = 0;
    uint32_t maxStorageTexturesPerShaderStage = 0;
    uint32_t maxUniformBuffersPerShaderStage = 0;
    // The 8-byte chain pointer and fourteen 4-byte limits put this member at 8 + 56 = 64, already
    // aligned for 64 bits.
    uint64_t maxUniformBufferBindingSize = 0;
    uint64_t maxStorageBufferBindingSize = 0;
    uint32_t minUniformBufferOffsetAlignment = 0;
    uint32_t minStorageBufferOffsetAlignment = 0;
    uint32_t maxVertexBuffers = 0;
    // Three 4-byte members from offset 80 end at 92, so the compiler inserts 4 bytes of padding
    // and this one starts at 96.
    uint64_t maxBufferSize = 0;
    uint32_t maxVertexAttributes = 0;
    uint32_t maxVertexBufferArrayStride = 0;
    uint32_t maxInterStageShaderVariables = 0;
    uint32_t maxColorAttachments = 0;
    uint32_t maxColorAttachmentBytesPerSample = 0;
    uint32_t maxComputeWorkgroupStorageSize = 0;
    uint32_t maxComputeInvocationsPerWorkgroup = 0;
    uint32_t maxComputeWorkgroupSizeX = 0;
    uint32_t maxComputeWorkgroupSizeY = 0;
    uint32_t maxComputeWorkgroupSizeZ = 0;
    uint32_t maxComputeWorkgroupsPerDimension = 0;
    uint32_t maxImmediateSize = 0;
};

// On success the adapter reference passes to the receiver, who must release it with
// AdapterRelease. The two userdata pointers come back unchanged from the callback record.
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message, void* userdata1,
                                           void* userdata2);
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message, void* userdata1,
                                          void* userdata2);
// The device comes as a pointer to the handle, unlike in WGPURequestDeviceCallback. Destroyed as
// the reason tells a deliberate end from an unexpected loss.
typedef void (*WGPUDeviceLostCallback)(const WGPUDevice* device, WGPUDeviceLostReason reason, WGPUStringView message, void* userdata1,
                                       void* userdata2);
// Receives errors of calls that have no failure result of their own, so a call that returned
// normally can still have failed.
typedef void (*WGPUUncapturedErrorCallback)(const WGPUDevice* device, WGPUErrorType type, WGPUStringView message, void* userdata1,
                                            void* userdata2);
// The buffer is not among the arguments; whatever must be known about it has to travel through
// userdata1 or userdata2.
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1, void* userdata2);
/** This build's work-done callback carries no message. */
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, void* userdata1, void* userdata2);
typedef void (*WGPULoggingCallback)(WGPULoggingType type, WGPUStringView message, void* userdata1, void* userdata2);

// Callback records are passed by value.
struct WGPURequestAdapterCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    WGPURequestAdapterCallback callback = nullptr;
    // What userdata points to must stay alive until the callback has run, also when the caller
    // stops waiting early.
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

struct WGPURequestDeviceCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    WGPURequestDeviceCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

// Given once, at device creation, so its userdata must remain valid for as long as the device can
// report a loss.
struct WGPUDeviceLostCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    WGPUDeviceLostCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

// Has no mode member, unlike the records for one-time operations, and is therefore 8 bytes
// smaller: 32 instead of 40. It may be called many times during the device's life.
struct WGPUUncapturedErrorCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUUncapturedErrorCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

struct WGPUBufferMapCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    WGPUBufferMapCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

struct WGPUQueueWorkDoneCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUCallbackMode mode{};
    WGPUQueueWorkDoneCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

// Also without a mode. It is installed by DeviceSetLoggingCallback on an existing device rather
// than through the device descriptor.
struct WGPULoggingCallbackInfo
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPULoggingCallback callback = nullptr;
    void* userdata1 = nullptr;
    void* userdata2 = nullptr;
};

struct WGPUQueueDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};

// The loss and error callbacks are part of the request, so they are in place before the device's
// first use.
struct WGPUDeviceDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    size_t requiredFeatureCount = 0;
    // Plain numbers, because no feature enumeration is declared here; null goes with a count of
    // zero.
    const uint32_t* requiredFeatures = nullptr;
    // Null asks for the standard's default limits, not the adapter's best. To use larger buffers
    // or bindings the caller has to request them here, within what AdapterGetLimits reports.
    const WGPULimits* requiredLimits = nullptr;
    WGPUQueueDescriptor defaultQueue;
    WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
    WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};

struct WGPUBufferDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUBufferUsage usage = 0;
    uint64_t size = 0;
    // When set, the buffer starts out mapped and cannot be used by submitted work until it is
    // unmapped.
    WGPUBool mappedAtCreation = 0;
};

struct WGPUBufferBindingLayout
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUBufferBindingType type{};
    // When set, ComputePassEncoderSetBindGroup must receive one uint32_t offset for this binding,
    // a multiple of the device's minimum offset alignment. One bind group can then address many
    // records of one buffer.
    WGPUBool hasDynamicOffset = 0;
    uint64_t minBindingSize = 0;
};

// This and the two texture layouts below stay zero for buffer bindings, meaning "not this kind".
// Their enumerations are reduced to uint32_t, which has the same width.
struct WGPUSamplerBindingLayout
{
    const WGPUChainedStruct* nextInChain = nullptr;
    uint32_t type = 0;
};

struct WGPUTextureBindingLayout
{
    const WGPUChainedStruct* nextInChain = nullptr;
    uint32_t sampleType = 0;
    uint32_t viewDimension = 0;
    WGPUBool multisampled = 0;
};

struct WGPUStorageTextureBindingLayout
{
    const WGPUChainedStruct* nextInChain = nullptr;
    uint32_t access = 0;
    uint32_t format = 0;
    uint32_t viewDimension = 0;
};

/** This build has bindingArraySize (0: not an array) before the layouts. */
struct WGPUBindGroupLayoutEntry
{
    const WGPUChainedStruct* nextInChain = nullptr;
    // The number in the shader's @binding attribute; WGPUBindGroupEntry::binding must use the same
    // number. Entries are matched by it, not by their position in the array.
    uint32_t binding = 0;
    WGPUShaderStage visibility = 0;
    uint32_t bindingArraySize = 0;
    WGPUBufferBindingLayout buffer;
    WGPUSamplerBindingLayout sampler;
    WGPUTextureBindingLayout texture;
    WGPUStorageTextureBindingLayout storageTexture;
};

struct WGPUBindGroupLayoutDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    size_t entryCount = 0;
    const WGPUBindGroupLayoutEntry* entries = nullptr;
};

struct WGPUPipelineLayoutDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    size_t bindGroupLayoutCount = 0;
    // The position in this array is the group index used by @group in the shader and by
    // ComputePassEncoderSetBindGroup.
    const WGPUBindGroupLayout* bindGroupLayouts = nullptr;
    uint32_t immediateSize = 0;
};

// Describes one resource: for a buffer binding, buffer, offset and size are set while sampler and
// textureView stay null.
struct WGPUBindGroupEntry
{
    const WGPUChainedStruct* nextInChain = nullptr;
    uint32_t binding = 0;
    WGPUBuffer buffer = nullptr;
    uint64_t offset = 0;
    // Zero does not mean "the rest of the buffer"; the standard marks that with all bits set, so
    // the caller must give the size.
    uint64_t size = 0;
    WGPUSampler sampler = nullptr;
    WGPUTextureView textureView = nullptr;
};

struct WGPUShaderSourceWGSL
{
    // Has to be the first member: the address of chain goes into
    // WGPUShaderModuleDescriptor::nextInChain, and the library converts it back to the whole
    // record. Set chain.sType to WGPUSType_ShaderSourceWGSL.
    WGPUChainedStruct chain;
    WGPUStringView code;
};

// Holds no shader text itself; without a chained source record there is nothing to compile.
struct WGPUShaderModuleDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};

struct WGPUComputeState
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUShaderModule module = nullptr;
    WGPUStringView entryPoint; // never left empty: an empty entry point is refused
    size_t constantCount = 0;
    // The constant record's type is not declared here, so this stays null with constantCount zero.
    const void* constants = nullptr;
};

struct WGPUComputePipelineDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUPipelineLayout layout = nullptr;
    WGPUComputeState compute;
};

struct WGPUCommandEncoderDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};

struct WGPUCommandBufferDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
};

// The entries must agree with the layout given here in binding numbers and kinds, and the pipeline
// must have been made with a compatible layout.
struct WGPUBindGroupDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    WGPUBindGroupLayout layout = nullptr;
    size_t entryCount = 0;
    const WGPUBindGroupEntry* entries = nullptr;
};

struct WGPUComputePassDescriptor
{
    const WGPUChainedStruct* nextInChain = nullptr;
    WGPUStringView label;
    const void* timestampWrites = nullptr; // never used
};

// The layouts measured on the pinned build.
static_assert(sizeof(WGPUInstanceDescriptor) == 32);
static_assert(sizeof(WGPURequestAdapterOptions) == 32);
// The chain and four 16-byte texts give 8 + 64 = 72; six 4-byte members then end at 96.
static_assert(offsetof(WGPUAdapterInfo, backendType) == 72 && sizeof(WGPUAdapterInfo) == 96);
// Offsets are checked beside sizes because two swapped or missing 4-byte members can vanish into
// padding and leave the total size unchanged.
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64 && offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupsPerDimension) == 144 && sizeof(WGPULimits) == 152);
// Up to defaultQueue there are 48 bytes; the queue descriptor adds 24 and the loss callback 40,
// giving 112, and the 32 bytes of the error callback end at 144.
static_assert(sizeof(WGPUDeviceDescriptor) == 144 && offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);
static_assert(sizeof(WGPUBufferDescriptor) == 48);
// Each 4-byte member before a 64-bit one is padded: binding at 8, visibility at 16,
// bindingArraySize at 24, buffer at 32. The four layouts take 24 + 16 + 24 + 24 = 88 bytes, which
// makes 120.
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == 32 && sizeof(WGPUBindGroupLayoutEntry) == 120);
static_assert(sizeof(WGPUBindGroupEntry) == 56);
// The compute state is embedded: 32 bytes up to and including layout, then 48 for the state.
static_assert(sizeof(WGPUComputePipelineDescriptor) == 80);
static_assert(sizeof(WGPUBindGroupDescriptor) == 48 && sizeof(WGPUComputePassDescriptor) == 32);
// A 4-byte mode is padded to 8 so that the callback pointer is aligned: 8 + 8 + 3 * 8 = 40.
static_assert(sizeof(WGPUQueueWorkDoneCallbackInfo) == 40);
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40 && sizeof(WGPUUncapturedErrorCallbackInfo) == 32);

// ---- the port -------------------------------------------------------------------------------

// Every function of the interface the back end calls: (name, result, parameters).
#define GGML_WGPU_PORT_FUNCTIONS(X)                                                                                                        \
    X(CreateInstance, WGPUInstance, const WGPUInstanceDescriptor*)                                                                         \
    X(InstanceRequestAdapter, WGPUFuture, WGPUInstance, const WGPURequestAdapterOptions*, WGPURequestAdapterCallbackInfo)                  \
    X(InstanceWaitAny, WGPUWaitStatus, WGPUInstance, size_t, WGPUFutureWaitInfo*, uint64_t)                                                \
    X(InstanceProcessEvents, void, WGPUInstance)                                                                                           \
    X(InstanceRelease, void, WGPUInstance)                                                                                                 \
    X(AdapterGetInfo, WGPUStatus, WGPUAdapter, WGPUAdapterInfo*)                                                                           \
    X(AdapterInfoFreeMembers, void, WGPUAdapterInfo)                                                                                       \
    X(AdapterGetLimits, WGPUStatus, WGPUAdapter, WGPULimits*)                                                                              \
    X(AdapterRequestDevice, WGPUFuture, WGPUAdapter, const WGPUDeviceDescriptor*, WGPURequestDeviceCallbackInfo)                           \
    X(AdapterRelease, void, WGPUAdapter)                                                                                                   \
    X(DeviceGetLimits, WGPUStatus, WGPUDevice, WGPULimits*)                                                                                \
    X(DeviceGetQueue, WGPUQueue, WGPUDevice)                                                                                               \
    X(DeviceSetLoggingCallback, void, WGPUDevice, WGPULoggingCallbackInfo)                                                                 \
    X(DeviceCreateBuffer, WGPUBuffer, WGPUDevice, const WGPUBufferDescriptor*)                                                             \
    X(DeviceCreateBindGroupLayout, WGPUBindGroupLayout, WGPUDevice, const WGPUBindGroupLayoutDescriptor*)                                  \
    X(DeviceCreatePipelineLayout, WGPUPipelineLayout, WGPUDevice, const WGPUPipelineLayoutDescriptor*)                                     \
    X(DeviceCreateShaderModule, WGPUShaderModule, WGPUDevice, const WGPUShaderModuleDescriptor*)                                           \
    X(DeviceCreateComputePipeline, WGPUComputePipeline, WGPUDevice, const WGPUComputePipelineDescriptor*)                                  \
    X(DeviceCreateCommandEncoder, WGPUCommandEncoder, WGPUDevice, const WGPUCommandEncoderDescriptor*)                                     \
    X(DeviceDestroy, void, WGPUDevice)                                                                                                     \
    X(DeviceRelease, void, WGPUDevice)                                                                                                     \
    X(QueueWriteBuffer, void, WGPUQueue, WGPUBuffer, uint64_t, const void*, size_t)                                                        \
    X(QueueSubmit, void, WGPUQueue, size_t, const WGPUCommandBuffer*)                                                                      \
    X(QueueOnSubmittedWorkDone, WGPUFuture, WGPUQueue, WGPUQueueWorkDoneCallbackInfo)                                                      \
    X(QueueRelease, void, WGPUQueue)                                                                                                       \
    X(BufferMapAsync, WGPUFuture, WGPUBuffer, WGPUMapMode, size_t, size_t, WGPUBufferMapCallbackInfo)                                      \
    X(BufferGetConstMappedRange, const void*, WGPUBuffer, size_t, size_t)                                                                  \
    X(BufferGetSize, uint64_t, WGPUBuffer)                                                                                                 \
    X(BufferUnmap, void, WGPUBuffer)                                                                                                       \
    X(BufferDestroy, void, WGPUBuffer)                                                                                                     \
    X(BufferRelease, void, WGPUBuffer)                                                                                                     \
    X(BindGroupLayoutRelease, void, WGPUBindGroupLayout)                                                                                   \
    X(PipelineLayoutRelease, void, WGPUPipelineLayout)                                                                                     \
    X(ShaderModuleRelease, void, WGPUShaderModule)                                                                                         \
    X(ComputePipelineRelease, void, WGPUComputePipeline)                                                                                   \
    X(CommandEncoderCopyBufferToBuffer, void, WGPUCommandEncoder, WGPUBuffer, uint64_t, WGPUBuffer, uint64_t, uint64_t)                    \
    X(DeviceCreateBindGroup, WGPUBindGroup, WGPUDevice, const WGPUBindGroupDescriptor*)                                                    \
    X(BindGroupRelease, void, WGPUBindGroup)                                                                                               \
    X(CommandEncoderBeginComputePass, WGPUComputePassEncoder, WGPUCommandEncoder, const WGPUComputePassDescriptor*)                        \
    X(ComputePassEncoderSetPipeline, void, WGPUComputePassEncoder, WGPUComputePipeline)                                                    \
    X(ComputePassEncoderSetBindGroup, void, WGPUComputePassEncoder, uint32_t, WGPUBindGroup, size_t, const uint32_t*)                      \
    X(ComputePassEncoderDispatchWorkgroups, void, WGPUComputePassEncoder, uint32_t, uint32_t, uint32_t)                                    \
    X(ComputePassEncoderEnd, void, WGPUComputePassEncoder)                                                                                 \
    X(ComputePassEncoderRelease, void, WGPUComputePassEncoder)                                                                             \
    X(CommandEncoderFinish, WGPUCommandBuffer, WGPUCommandEncoder, const WGPUCommandBufferDescriptor*)                                     \
    X(CommandEncoderRelease, void, WGPUCommandEncoder)                                                                                     \
    X(CommandBufferRelease, void, WGPUCommandBuffer)

/**
    A WebGPU implementation as the back end sees it: the interface's functions (each named as
    in the interface without its "wgpu" prefix), or, for a port without an implementation, no
    functions and the reason. A port is plain data: tests copy a loaded port and replace single
    functions to inject failures.
*/
struct ggml_wgpu_port
{
// Turns one list entry into one function pointer: X(DeviceGetQueue, WGPUQueue, WGPUDevice) becomes
// WGPUQueue (*DeviceGetQueue)(WGPUDevice) = nullptr. The variadic part carries the parameter
// types, commas included.
#define GGML_WGPU_PORT_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
    // The members come from the list alone, so a function added there appears here with its exact
    // signature. That signature must match the library's, since a symbol found at run time carries
    // no type to check against.
    GGML_WGPU_PORT_FUNCTIONS(GGML_WGPU_PORT_MEMBER)
#undef GGML_WGPU_PORT_MEMBER

    /** Empty for a usable port; otherwise why there is no implementation. */
    std::string unavailable;

    // Looks only at the reason text, not at the function pointers. Code that builds a port by hand
    // must therefore either fill in the functions or set unavailable: a default-constructed port
    // has null functions and still answers true.
    bool available() const { return unavailable.empty(); }
};

/** The file name of the pinned library, found through the loader's search path. */
#define GGML_WGPU_LIBRARY_NAME "libwebgpu_wrapper.so"
/** The environment variable that names the library's path instead. */
#define GGML_WGPU_LIBRARY_VARIABLE "RIGVALE_WEBGPU_LIBRARY"

/** Loads the library at path (a file name alone is searched for as dlopen does). Never null:
    a library that cannot be loaded, or lacks one of the functions, gives a port without an
    implementation that says why. A loaded library stays loaded for the rest of the process. */
std::unique_ptr<ggml_wgpu_port> ggml_wgpu_port_open(const char* path);

/** The process's port, opened on first use from the path in RIGVALE_WEBGPU_LIBRARY, or from
    GGML_WGPU_LIBRARY_NAME when that is unset. */
const ggml_wgpu_port* ggml_wgpu_default_port();

/** The port without an implementation: every context on it fails as on a machine without an
    adapter. */
const ggml_wgpu_port* ggml_wgpu_null_port();
