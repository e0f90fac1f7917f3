#pragma once

#include "tests/tensor_wgpu/GpuTestKit.h"

#include <functional>

namespace gpu_test
{

/** Builds a node of the given storage type (its sources as fresh tensors of ctx). */
using Build = std::function<ggml_tensor*(ggml_context* ctx, ggml_type type)>;

struct KernelComparison
{
    const char* name;
    Build build;
    /** Whether the node also runs in F16, and whether only in F16 (shapes the F32 kernels refuse). */
    bool half = true;
    bool halfOnly = false;
    /** The F32 tolerance where the processor kernel itself rounds through half precision. */
    double f32Tolerance = 1e-5;
};

/** A node made by hand: its op, sources and op_params slots. */
ggml_tensor* node(ggml_context* ctx, ggml_op op, ggml_tensor* t, std::initializer_list<ggml_tensor*> sources,
                  std::initializer_list<int32_t> params = {});

/** Builds the case in F32 on the processor and in type on the device from the same source
    values (rounded to half for F16; the device's source padding poisoned), computes both and
    expects every element of the node to agree: within the case's F32 tolerance, 1e-2 in F16. */
void expectMatchesProcessor(ggml_wgpu_context* ctx, const KernelComparison& c, ggml_type type);

} // namespace gpu_test
