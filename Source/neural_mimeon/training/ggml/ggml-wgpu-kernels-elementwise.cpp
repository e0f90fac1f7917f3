/*
 * Builds compute kernels as WGSL text that relies on the prelude's bindings and helper functions.
 * Some kernels walk the buffers by one linear index up to num_el_dst(), padding included, and so
 * need operands laid out alike; others take x, y and z from the grid and apply the tensors' own
 * strides. The pf16 variants pack two half floats into a dst word and write whole words, so that
 * parallel invocations do not share one. Shapes, strides and parameters come from the uniform
 * record.
 */
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-kernels.h"

/*
    The WGSL of the element-wise, broadcast, reduction and Adam kernels. Every text follows the
    prelude. Broadcasting tiles a source as the processor kernels do (index i of the destination
    reads i mod ne of the source), so every source extent gives the processor's result.
*/

// clang-format off

// The Adam parameters travel as the bit patterns of f32 values.
#define GGML_WGPU_ADAM_PARAMS                                                                                                              \
    "    let beta1 = bitcast<f32>(tensor_dimension_params.params[0].x);\n"                                                                 \
    "    let beta2 = bitcast<f32>(tensor_dimension_params.params[0].y);\n"                                                                 \
    "    let beta1h = bitcast<f32>(tensor_dimension_params.params[0].z);\n"                                                                \
    "    let beta2h = bitcast<f32>(tensor_dimension_params.params[0].w);\n"                                                                \
    "    let eps = bitcast<f32>(tensor_dimension_params.params[1].x);\n"                                                                   \
    "    let gradient_scale = bitcast<f32>(tensor_dimension_params.params[1].y);\n"

namespace
{

/** The scaling by src1's first value, four words per invocation, of the words of operand: src0_v4,
    or dst_v4 for the scaling in place. */
std::string scale(const std::string& name, const std::string& operand)
{
    return ggml_wgpu_entry(name) + R"(    let x = gid.x;
    if (4u * x >= num_el_dst()) { return; }
    dst_v4[x] = )" + operand + R"([x] * src1[0];
}
)";
}

/** The same on packed halves: eight halves per invocation. */
std::string scalePf16(const std::string& name, const std::string& operand)
{
    // The factor is the low half of src1's first word, so src1 must hold packed halves too. Each
    // component of v carries two halves, which are scaled as f32 and packed again.
    return ggml_wgpu_entry(name) + R"(    let x = gid.x;
    if (8u * x >= num_el_dst()) { return; }
    let s = unpack_word(src1[0]).x;
    let v = )" + operand + R"([x];
    dst_v4[x] = vec4f(pack_pair(unpack_word(v.x) * s), pack_pair(unpack_word(v.y) * s), pack_pair(unpack_word(v.z) * s),
                      pack_pair(unpack_word(v.w) * s));
}
)";
}

/** The F32 Adam step, one parameter per invocation, reading the parameter from parameter: src0,
    or dst for the step in place. */
std::string adamStep(const std::string& name, const std::string& parameter)
{
    // The moments in src2 and src3 are overwritten, so running the kernel twice advances them
    // twice. With g = 1, zero moments, beta1 = 0.9, beta2 = 0.999, beta1h = 10 and beta2h = 1000,
    // m is 0.1, v is 0.001 and the parameter drops by 1 / (1 + eps).
    return ggml_wgpu_entry(name) + R"(    let i = gid.x;
    if (i >= num_el_dst()) { return; }
)" GGML_WGPU_ADAM_PARAMS R"(
    let g = src1[i] * gradient_scale;
    let m = g * (1.0 - beta1) + src2[i] * beta1;
    let v = g * g * (1.0 - beta2) + src3[i] * beta2;
    src2[i] = m;
    src3[i] = v;
    dst[i] = )" + parameter + R"([i] - (m * beta1h) / (sqrt(v * beta2h) + eps);
}
)";
}

/** The sum of all of src0 by one workgroup: read is the WGSL of src0's element i, store puts the
    total sum into dst. The padding is skipped: nothing guarantees it is zero. */
std::string wholeSum(const std::string& name, const std::string& read, const std::string& store)
{
    // Invocation l takes every 256th element: of 1000, invocation 0 adds 0, 256, 512 and 768. With
    // ne[0] = 5 and P = 8, indices whose remainder is 5, 6 or 7 are left out. The workgroup's grid
    // position is not used, so a second workgroup would repeat the whole sum.
    return ggml_wgpu_workgroup_sum(name, "f32", R"(    let s0 = tensor_dimension_params.src[0];
    let P = s0.nb[1] / s0.nb[0];
    let n = P * u32(s0.ne[1]) * u32(s0.ne[2]) * u32(s0.ne[3]);
    let l = lid.x;
    var s = 0.0;
    for (var i = l; i < n; i += 256u) {
        if ((i % P) < u32(s0.ne[0])) { s += )" + read + R"(; }
    }
)", store);
}

} // namespace

std::string ggml_wgpu_wgsl_silu()
{
    // There is no bounds check, so the dispatch must launch exactly one invocation per unpadded
    // element. With ne0 = 5 and a dst stride of 8, invocation 7 is column 2 of row 1 and writes
    // element 10. Planes count as further rows and must follow without a gap.
    return R"(
@compute @workgroup_size(1)
fn kernel_silu(@builtin(global_invocation_id) gid: vec3u) {
    // One invocation per element of the unpadded count: element x lies in row x / ne0.
    let ne0 = u32(tensor_dimension_params.dst.ne[0]);
    let i = (gid.x % ne0) + (gid.x / ne0) * tensor_dimension_params.dst.nb[1];
    let j = (gid.x % ne0) + (gid.x / ne0) * tensor_dimension_params.src[0].nb[1];
    let v = src0[j];
    dst[i] = v / (1.0 + exp(-v));
}
)";
}

// Adds the right-hand ends of both sources' rows: with 6 columns in dst, 10 in src0 and 8 in src1,
// column 0 is src0[4] + src1[2]. A source row shorter than dst's would make the unsigned offset
// wrap.
std::string ggml_wgpu_wgsl_add_and_trim()
{
    return ggml_wgpu_entry("add_and_trim") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]);
    if (x >= OL) { return; }
    set_dst(x, y, z, get_src0(x + u32(p.src[0].ne[0]) - OL, y, z) + get_src1(x + u32(p.src[1].ne[0]) - OL, y, z));
}
)";
}

std::string ggml_wgpu_wgsl_add_and_trim_pf16()
{
    // The trimmed start may be odd, so a source pair can straddle two words and its halves are
    // fetched singly. The destination pair starts on a word boundary as long as dst's row stride
    // is even.
    return ggml_wgpu_entry("add_and_trim_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]);
    if (m >= OL) { return; }
    let a = m + u32(p.src[0].ne[0]) - OL;
    let b = m + u32(p.src[1].ne[0]) - OL;
    let v = vec2f(get_src0_pf16(a, y, z), get_src0_pf16(a + 1u, y, z)) + vec2f(get_src1_pf16(b, y, z), get_src1_pf16(b + 1u, y, z));
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(v);
}
)";
}

std::string ggml_wgpu_wgsl_scale() { return scale("scale", "src0_v4"); }

std::string ggml_wgpu_wgsl_scale_pf16() { return scalePf16("scale_pf16", "src0_v4"); }

// The operand is read through dst because WebGPU does not let one buffer range be bound to two
// writable bindings in a dispatch.
std::string ggml_wgpu_wgsl_scale_inplace() { return scale("scale_inplace", "dst_v4"); }

std::string ggml_wgpu_wgsl_scale_inplace_pf16() { return scalePf16("scale_inplace_pf16", "dst_v4"); }

std::string ggml_wgpu_wgsl_sub()
{
    return ggml_wgpu_entry("sub") + R"(    let x = gid.x;
    if (x >= num_el_dst()) { return; }
    let d = tensor_dimension_params.dst;
    dst[x] = select(0.0, src0[x] - src1[x], (x % d.nb[1]) < u32(d.ne[0]));
}
)";
}

std::string ggml_wgpu_wgsl_sub_pf16()
{
    // Padding is set to zero, and each lane is masked by its own column because an odd row length
    // ends inside a word: with 5 columns, word 2 keeps element 4 and zeroes element 5.
    return ggml_wgpu_entry("sub_pf16") + R"(    let x = gid.x;
    if (2u * x >= num_el_dst()) { return; }
    let d = tensor_dimension_params.dst;
    let lanes = (vec2u(2u * x) + vec2u(0u, 1u)) % vec2u(d.nb[1]);
    dst[x] = pack_pair(select(vec2f(0.0), unpack_word(src0[x]) - unpack_word(src1[x]), lanes < vec2u(u32(d.ne[0]))));
}
)";
}

std::string ggml_wgpu_wgsl_sqr()
{
    return ggml_wgpu_entry("sqr") + R"(    let x = gid.x;
    if (x >= num_el_dst()) { return; }
    dst[x] = src0[x] * src0[x];
}
)";
}

std::string ggml_wgpu_wgsl_sqr_pf16()
{
    return ggml_wgpu_entry("sqr_pf16") + R"(    let x = gid.x;
    if (2u * x >= num_el_dst()) { return; }
    let v = unpack_word(src0[x]);
    dst[x] = pack_pair(v * v);
}
)";
}

std::string ggml_wgpu_wgsl_sum() { return wholeSum("sum", "src0[i]", "dst[0] = sum;"); }

// Adding is done in f32 and only the total is narrowed, so it must fit a half, whose largest
// finite value is 65504.
std::string ggml_wgpu_wgsl_sum_pf16() { return wholeSum("sum_pf16", "get_src0_lin_pf16(i)", "set_dst_lin_pf16(0u, sum);"); }

// Runs to the full row stride so that the padding is set to zero. Inside the row the source
// coordinate wraps: with 3 source columns, x = 7 reads column 1.
std::string ggml_wgpu_wgsl_repeat()
{
    return ggml_wgpu_entry("repeat") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    if (x >= p.dst.nb[1]) { return; }
    var out = 0.0;
    if (x < u32(p.dst.ne[0])) { out = get_src0(x % u32(p.src[0].ne[0]), y % u32(p.src[0].ne[1]), z % u32(p.src[0].ne[2])); }
    set_dst(x, y, z, out);
}
)";
}

std::string ggml_wgpu_wgsl_repeat_pf16()
{
    // Each lane wraps by itself: with 3 source columns, m = 2 reads columns 2 and 0.
    return ggml_wgpu_entry("repeat_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    if (m >= u32(p.dst.ne[0])) { return; }
    let n = vec3u(u32(p.src[0].ne[0]), u32(p.src[0].ne[1]), u32(p.src[0].ne[2]));
    let v = vec2f(get_src0_pf16(m % n.x, y % n.y, z % n.z), get_src0_pf16((m + 1u) % n.x, y % n.y, z % n.z));
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(v);
}
)";
}

// Only src1 is tiled; src0 is read at dst's own coordinates and must have its shape. The bound is
// the row stride, so padding receives products too, whereas add stops at the row length.
std::string ggml_wgpu_wgsl_mul()
{
    return ggml_wgpu_entry("mul") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    if (x >= p.dst.nb[1]) { return; }
    set_dst(x, y, z, get_src0(x, y, z) * get_src1(x % u32(p.src[1].ne[0]), y % u32(p.src[1].ne[1]), z % u32(p.src[1].ne[2])));
}
)";
}

std::string ggml_wgpu_wgsl_mul_pf16()
{
    return ggml_wgpu_entry("mul_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    if (m >= u32(p.dst.ne[0])) { return; }
    let n = vec3u(u32(p.src[1].ne[0]), u32(p.src[1].ne[1]), u32(p.src[1].ne[2]));
    let a = vec2f(get_src0_pf16(m, y, z), get_src0_pf16(m + 1u, y, z));
    let b = vec2f(get_src1_pf16(m % n.x, y % n.y, z % n.z), get_src1_pf16((m + 1u) % n.x, y % n.y, z % n.z));
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(a * b);
}
)";
}

std::string ggml_wgpu_wgsl_add()
{
    return ggml_wgpu_entry("add") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    if (x >= u32(p.dst.ne[0])) { return; }
    set_dst(x, y, z, get_src0(x, y, z) + get_src1(x % u32(p.src[1].ne[0]), y % u32(p.src[1].ne[1]), z % u32(p.src[1].ne[2])));
}
)";
}

std::string ggml_wgpu_wgsl_add_pf16()
{
    return ggml_wgpu_entry("add_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    if (m >= u32(p.dst.ne[0])) { return; }
    let n = vec3u(u32(p.src[1].ne[0]), u32(p.src[1].ne[1]), u32(p.src[1].ne[2]));
    let a = vec2f(get_src0_pf16(m, y, z), get_src0_pf16(m + 1u, y, z));
    let b = vec2f(get_src1_pf16(m % n.x, y % n.y, z % n.z), get_src1_pf16((m + 1u) % n.x, y % n.y, z % n.z));
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(a + b);
}
)";
}

std::string ggml_wgpu_wgsl_acc()
{
    // params[0].w is a byte offset within the row: 12 gives e0 = 3, and with nc = 4 columns 3 to 6
    // receive src1's columns 0 to 3. A nonzero params[1].y starts from zero in place of src0.
    return ggml_wgpu_entry("acc") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let nc = u32(p.src[1].ne[0]); let e0 = u32(p.params[0].w) / 4u;
    if (x >= u32(p.dst.ne[0])) { return; }
    var out = select(get_src0(x, y, z), 0.0, p.params[1].y != 0);
    if (e0 <= x && x < e0 + nc) { out += get_src1(x - e0, y, z); }
    set_dst(x, y, z, out);
}
)";
}

std::string ggml_wgpu_wgsl_acc_pf16()
{
    // The lanes are tested separately because the window can begin or end inside a word: a byte
    // offset of 6 gives e0 = 3, so in word 1 only the high half receives a src1 value.
    return ggml_wgpu_entry("acc_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    let nc = u32(p.src[1].ne[0]); let e0 = u32(p.params[0].w) / 2u;
    if (m >= u32(p.dst.ne[0])) { return; }
    var out = vec2f(0.0);
    for (var lane = 0u; lane < 2u; lane++) {
        let x = m + lane;
        var v = select(get_src0_pf16(x, y, z), 0.0, p.params[1].y != 0);
        if (e0 <= x && x < e0 + nc) { v += get_src1_pf16(x - e0, y, z); }
        out[lane] = v;
    }
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(out);
}
)";
}

std::string ggml_wgpu_wgsl_add_and_tanh_back()
{
    // src0 holds the tanh result, not its argument, as the derivative is 1 - a * a: a = 0.5 and an
    // incoming gradient of 2 give 1.5.
    return ggml_wgpu_entry("add_and_tanh_back") + R"(    let x = gid.x;
    if (4u * x >= num_el_dst()) { return; }
    let a = src0_v4[x];
    dst_v4[x] = (vec4f(1.0) - a * a) * src1_v4[x];
}
)";
}

std::string ggml_wgpu_wgsl_add_and_tanh_back_pf16()
{
    // The opening is written out because ggml_wgpu_entry starts the function body at once, and
    // WGSL does not allow one function inside another.
    return R"(
fn tanh_back_word(a: f32, b: f32) -> f32 {
    let t = unpack_word(a);
    return pack_pair((vec2f(1.0) - t * t) * unpack_word(b));
}
@compute @workgroup_size(256)
fn kernel_add_and_tanh_back_pf16(@builtin(global_invocation_id) gid: vec3u) {
    let x = gid.x;
    if (8u * x >= num_el_dst()) { return; }
    let a = src0_v4[x];
    let b = src1_v4[x];
    dst_v4[x] = vec4f(tanh_back_word(a.x, b.x), tanh_back_word(a.y, b.y), tanh_back_word(a.z, b.z), tanh_back_word(a.w, b.w));
}
)";
}

std::string ggml_wgpu_wgsl_special_adam_step() { return adamStep("special_adam_step", "src0"); }

std::string ggml_wgpu_wgsl_special_adam_step_inplace() { return adamStep("special_adam_step_inplace", "dst"); }

std::string ggml_wgpu_wgsl_special_adam_step_pf16()
{
    // The parameters in src4 and the moments in src2 and src3 are F32 and share src4's strides;
    // the gradient shares dst's packed layout. Steps gather in src4 and dst gets a rounded copy:
    // just above 1.0 halves lie about 0.001 apart, so a step of 0.0001 applied to them would be
    // lost.
    return ggml_wgpu_entry("special_adam_step_pf16") + R"(    let m0 = 2u * gid.x; let y = gid.y; let z = gid.z;
    if (m0 >= u32(tensor_dimension_params.dst.ne[0])) { return; }
)" GGML_WGPU_ADAM_PARAMS R"(
    let j = calc_src_idx(m0, y, z, 4u);
    let h = calc_dst_idx(m0, y, z);
    let g = unpack_word(src1[h / 2u]) * gradient_scale;
    let m = g * (1.0 - beta1) + vec2f(src2[j], src2[j + 1u]) * beta1;
    let v = g * g * (1.0 - beta2) + vec2f(src3[j], src3[j + 1u]) * beta2;
    let x = vec2f(src4[j], src4[j + 1u]) - (m * beta1h) / (sqrt(v * beta2h) + eps);
    src2[j] = m.x; src2[j + 1u] = m.y;
    src3[j] = v.x; src3[j + 1u] = v.y;
    src4[j] = x.x; src4[j + 1u] = x.y;
    dst[h / 2u] = pack_pair(x);
}
)";
}

// clang-format on
