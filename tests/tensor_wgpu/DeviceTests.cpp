/*
 * Runs on the shared device context. One test checks what start-up left in it: limits, kernels,
 * the parameter buffer and the placeholders. The other compiles small WGSL sources to see how
 * failure and success are reported. Both begin with GPU_TEST_REQUIRE_DEVICE, which declares ctx
 * and ends the test when there is no device.
 */
#include "tests/tensor_wgpu/GpuTestKit.h"

#include <regex>

TEST(GpuDeviceTests, StartUpCompilesEveryKernelOnARealAdapter)
{
    GPU_TEST_REQUIRE_DEVICE(ctx);
    // An undefined back-end request would give a Null adapter that computes nothing.
    EXPECT_TRUE(ctx->backend == WGPUBackendType_OpenGLES || ctx->backend == WGPUBackendType_Vulkan) << ctx->backend;
    EXPECT_EQ(ctx->n_errors, 0u) << ggml_wgpu_last_error(ctx);
    // The kernels run 256 invocations per workgroup, and the trainer places tensors on 256 bytes.
    EXPECT_GE(ctx->limits.maxComputeInvocationsPerWorkgroup, 256u);
    EXPECT_LE(ctx->limits.minStorageBufferOffsetAlignment, 256u);
    EXPECT_GE(ctx->limits.maxStorageBuffersPerShaderStage, 7u);
    EXPECT_GT(ctx->limits.maxBufferSize, uint64_t(PLACEHOLDER_BUFFER_SIZE));
    for (int k = 0; k < GGML_WGPU_KERNEL_COUNT; ++k)
    {
        EXPECT_NE(ctx->shader_modules[k], nullptr) << ggml_wgpu_kernel_sources[k].name;
        EXPECT_NE(ctx->pipelines[k], nullptr) << ggml_wgpu_kernel_sources[k].name;
    }
    // Room for 4095 parameter records of 512 bytes; a graph uses one per node.
    EXPECT_EQ(ctx->port->BufferGetSize(ctx->tensor_dimension_operation_params), 4095u * 512u);
    for (WGPUBuffer placeholder : ctx->placeholder_buffer)
        EXPECT_EQ(ctx->port->BufferGetSize(placeholder), uint64_t(PLACEHOLDER_BUFFER_SIZE));
    const WGPUBindGroupEntry& record = ctx->bind_group_entries[GGML_WGPU_PARAMS_BINDING_INDEX];
    EXPECT_EQ(record.binding, 7u);
    EXPECT_EQ(record.buffer, ctx->tensor_dimension_operation_params);
    // The entry spans one record and not the whole buffer, so its offset selects the node's
    // record.
    EXPECT_EQ(record.size, 512u);
    // The context is shared, so this holds as long as a test that registers buffers empties the
    // registry again, as clearRegistry does.
    EXPECT_EQ(ctx->n_buffers, 0);
}

// A kernel the device refuses is a failure with the implementation's diagnosis (a WGSL error
// with its line and column), and the context stays usable.
TEST(GpuDeviceTests, AKernelTheDeviceRefusesIsAFailureWithItsPlace)
{
    GPU_TEST_REQUIRE_DEVICE(ctx);
    const struct
    {
        const char* what;
        const char* text;
        // A regular expression, hence the escaped brackets. The WGSL case accepts any line and
        // column, since the prelude put before the text shifts the line numbers.
        const char* diagnosis;
    } cases[] = {
        { "invalid WGSL", "@compute @workgroup_size(256)\nfn kernel_broken() {\n    let v: f32 = no_such_function();\n}\n",
          ":[0-9]+:[0-9]+ error" },
        { "no entry point of the kernel's name", "@compute @workgroup_size(256)\nfn kernel_other() {\n}\n", "kernel_broken" },
        { "a binding outside the layout",
          "@group(0) @binding(9) var<storage, read_write> extra: array<f32>;\n"
          "@compute @workgroup_size(1)\nfn kernel_broken() {\n    extra[0] = 1.0;\n}\n",
          "@binding\\(9\\)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Non-null at the start, so the checks below show that a failed compile writes null to
        // both outputs.
        WGPUShaderModule module = reinterpret_cast<WGPUShaderModule>(1);
        WGPUComputePipeline pipeline = reinterpret_cast<WGPUComputePipeline>(1);
        EXPECT_FALSE(ggml_wgpu_compile_kernel(ctx, "broken", ggml_wgpu_prelude() + c.text, &module, &pipeline));
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(pipeline, nullptr);
        EXPECT_TRUE(std::regex_search(ggml_wgpu_last_error(ctx), std::regex(c.diagnosis))) << ggml_wgpu_last_error(ctx);
    }

    WGPUShaderModule module = nullptr;
    WGPUComputePipeline pipeline = nullptr;
    // Taken after the refused kernels, so the successful compile must leave this count as it is.
    const uint32_t errors = ctx->n_errors;
    ASSERT_TRUE(ggml_wgpu_compile_kernel(ctx, "whole", ggml_wgpu_prelude() + "@compute @workgroup_size(256)\nfn kernel_whole() {\n}\n",
                                         &module, &pipeline))
        << ggml_wgpu_last_error(ctx);
    EXPECT_EQ(ctx->n_errors, errors);
    // After a successful compile the caller owns both objects and has to release them.
    ctx->port->ComputePipelineRelease(pipeline);
    ctx->port->ShaderModuleRelease(module);
}
