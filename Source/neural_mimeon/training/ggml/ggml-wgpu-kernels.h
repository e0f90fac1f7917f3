#pragma once

#include <string>

/*
    The GPU back end's compute kernels: the shared prelude every module starts with, and the
    table of kernels in their fixed order (the order of compilation and of the context's modules
    and pipelines). Module i is the prelude followed by kernel i's text; its entry point is
    "kernel_<name>".
*/

// (name, workgroup size): the kernels in table order.
#define GGML_WGPU_KERNELS(X)                                                                                                               \
    X(silu, 1)                                                                                                                             \
    X(conv_1d_small_kern, 256)                                                                                                             \
    X(conv_1d_small_kern_pf16, 256)                                                                                                        \
    X(conv_1d_small_kern_simpl, 256)                                                                                                       \
    X(conv_1d_small_kern_no_offsets, 256)                                                                                                  \
    X(conv_1d_small_kern_no_offset_small_dil, 256)                                                                                         \
    X(conv_1d_small_kern_div_no_offs_pf16, 256)                                                                                            \
    X(add_and_trim, 256)                                                                                                                   \
    X(add_and_trim_pf16, 256)                                                                                                              \
    X(scale, 256)                                                                                                                          \
    X(scale_pf16, 256)                                                                                                                     \
    X(scale_inplace, 256)                                                                                                                  \
    X(scale_inplace_pf16, 256)                                                                                                             \
    X(sub, 256)                                                                                                                            \
    X(sub_pf16, 256)                                                                                                                       \
    X(sqr, 256)                                                                                                                            \
    X(sqr_pf16, 256)                                                                                                                       \
    X(sum, 256)                                                                                                                            \
    X(sum_pf16, 256)                                                                                                                       \
    X(repeat, 256)                                                                                                                         \
    X(repeat_pf16, 256)                                                                                                                    \
    X(mul, 256)                                                                                                                            \
    X(mul_pf16, 256)                                                                                                                       \
    X(conv_1d_small_kern_back_filter, 256)                                                                                                 \
    X(conv_1d_small_kern_back_filter_pf16, 256)                                                                                            \
    X(conv_1d_small_kern_back_input, 256)                                                                                                  \
    X(conv_1d_small_kern_back_input_pf16, 256)                                                                                             \
    X(conv_1d_small_kern_back_input_large_dil, 256)                                                                                        \
    X(acc, 256)                                                                                                                            \
    X(acc_pf16, 256)                                                                                                                       \
    X(add_and_tanh_back, 256)                                                                                                              \
    X(add_and_tanh_back_pf16, 256)                                                                                                         \
    X(add, 256)                                                                                                                            \
    X(add_pf16, 256)                                                                                                                       \
    X(conv_1d_small_kern_back_bias, 256)                                                                                                   \
    X(conv_1d_small_kern_back_bias_pf16, 256)                                                                                              \
    X(special_adam_step, 256)                                                                                                              \
    X(special_adam_step_pf16, 256)                                                                                                         \
    X(special_adam_step_inplace, 256)                                                                                                      \
    X(conv_1d_small_kern_back_bias_stage1, 256)                                                                                            \
    X(conv_1d_small_kern_back_bias_stage2, 1)                                                                                              \
    X(conv_1d_small_kern_back_filter_stage1, 256)                                                                                          \
    X(conv_1d_small_kern_back_filter_stage2, 1)                                                                                            \
    X(conv_1d_small_kern_back_filter_nk1, 256)

enum ggml_wgpu_kernel : int
{
#define GGML_WGPU_KERNEL_ENUM(name, workgroup) GGML_WGPU_KERNEL_##name,
    GGML_WGPU_KERNELS(GGML_WGPU_KERNEL_ENUM)
#undef GGML_WGPU_KERNEL_ENUM
    GGML_WGPU_KERNEL_COUNT
};
static_assert(GGML_WGPU_KERNEL_COUNT == 44);

// Each kernel's WGSL (what follows the prelude): ggml_wgpu_wgsl_<name>().
#define GGML_WGPU_KERNEL_TEXT(name, workgroup) std::string ggml_wgpu_wgsl_##name();
GGML_WGPU_KERNELS(GGML_WGPU_KERNEL_TEXT)
#undef GGML_WGPU_KERNEL_TEXT

struct ggml_wgpu_kernel_source
{
    const char* name;      // without the "kernel_" of its entry point
    std::string (*text)(); // the WGSL that follows the prelude
};

/** The kernels in table order. */
extern const ggml_wgpu_kernel_source ggml_wgpu_kernel_sources[GGML_WGPU_KERNEL_COUNT];

/** The first lines of a kernel of 256 invocations on the global grid, entry point kernel_<name>:
    its invocation's place in the grid is gid. */
std::string ggml_wgpu_entry(const std::string& name);

/** A kernel of 256 invocations, entry point kernel_<name>, that ends by adding one value per
    invocation across its workgroup: body, the kernel after its opening (the workgroup's place in
    the grid is g, the invocation's in the workgroup lid) up to that point, leaves invocation l's
    value in s (of the WGSL type `type`); invocation 0 then adds the 256 values in invocation
    order, one rounding order for every launch, and runs store with the total in sum. */
std::string ggml_wgpu_workgroup_sum(const std::string& name, const std::string& type, const std::string& body, const std::string& store);

/** The prelude: the parameter record's types, the bindings (each storage binding declared as an
    f32 array and as a vec4f array; a kernel uses one of the two), and the index, accessor and
    packed-half functions. */
const std::string& ggml_wgpu_prelude();
