/*
 * Assembles WGSL source from raw-string pieces: helpers in the anonymous namespace supply shared
 * openings or endings, and the functions below add the parts that differ. The forward kernels
 * differ in how many samples an invocation handles and in whether the signal is read from an
 * offset. Input gradients gather the taps that touch one input position, while filter and bias
 * gradients sum over time and batch. Shapes, strides and operator parameters reach the shaders
 * through tensor_dimension_params, with strides counted in elements. The stage kernels work in
 * pairs through src5, so stage 2 has to run after stage 1 and use the same index formula.
 */
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-kernels.h"

/*
    The WGSL of the convolution kernels and of their input, filter and bias gradients. Every text
    follows the prelude. Shared names: K taps, C_in and C_out channels, OL output length, L_in
    input length, B batch items; the signal and the injected signal are aligned on their ends.
*/

// clang-format off

namespace
{

/** The two F32 convolutions of one output sample per invocation: body, the kernel up to the taps,
    leaves the prefill in acc and the index of the signal's first sample in base. */
std::string sampleConvolution(const std::string& body)
{
    // Output channel y is dimension 0 of the filter, input channel c dimension 1 and tap k
    // dimension 2. Clamping to 20 does not alter the result, as tanh(20) already rounds to 1 in
    // f32, but it keeps huge sums away from a tanh that may be computed through exponentials.
    return body + R"(    for (var k = 0u; k < K; k++) {
        for (var c = 0u; c < C_in; c++) {
            acc += src1[base + k * d0 + c * p.src[1].nb[1]] * src0[y + k * p.src[0].nb[2] + c * p.src[0].nb[1]];
        }
    }
    if (p.params[0].w != 0) { acc = tanh(clamp(acc, -20.0, 20.0)); }
    set_dst(x, y, z, acc);
}
)";
}

/** The two packed-half convolutions of two output samples per invocation: body, the kernel up to
    its activation, leaves the pair in acc and the first sample's index in m. */
std::string pairConvolution(const std::string& body)
{
    // Storing a whole word means no two invocations write halves of the same word. For 5 outputs
    // the pairs start at 0, 2 and 4, and the second half of the last one falls past the row's end.
    return body + R"(    if (p.params[0].w != 0) { acc = tanh(clamp(acc, vec2f(-20.0), vec2f(20.0))); }
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(acc);
}
)";
}

/** The opening of the input gradients: the invocation's first sample first (x or m) is at, and
    the gradient's length L_in bounds it. */
std::string inputGradient(const std::string& name, const std::string& first, const std::string& at)
{
    // The pieces join in the middle of statements: the second raw string stops right after the
    // opening bracket of the if, and first completes the condition. Source 0 is the filter and
    // source 1 the gradient of the output, whose length is OL.
    return ggml_wgpu_entry(name) + R"(    let p = tensor_dimension_params;
    let )" + first + " = " + at + R"(; let y = gid.y; let z = gid.z;
    let L_in = u32(p.dst.ne[0]);
    if ()" + first + R"( >= L_in) { return; }
    let d0 = u32(p.params[0].z);
    let C_out = u32(p.src[0].ne[0]); let K = u32(p.src[0].ne[2]); let OL = u32(p.src[1].ne[0]);
)";
}

/** The bias gradients of one channel c per workgroup: four samples t .. t + 3 of each row per step,
    whose add leaves them in s. Lanes past the row's end are padding, whose content nothing
    guarantees: the add skips them. */
std::string biasGradient(const std::string& name, const std::string& add, const std::string& store)
{
    // The step of 1024 is 256 invocations times four samples. In a row of 1500, invocation 0 adds
    // samples 0 to 3 and 1024 to 1027, while invocation 255 adds only 1020 to 1023. The wrapper
    // combines the s of all invocations into sum, which store then writes.
    return ggml_wgpu_workgroup_sum(name, "f32", R"(    let p = tensor_dimension_params;
    let c = g.x; let l = lid.x;
    let OL = u32(p.src[0].ne[0]); let B = u32(p.src[0].ne[2]);
    var s = 0.0;
    for (var r = 0u; r < B; r++) {
        for (var t = 4u * l; t < OL; t += 1024u) {
)" + add + R"(        }
    }
)", store);
}

} // namespace

// The general F32 form: it accepts a signal and an injected signal longer than needed and skips
// their leading samples.
std::string ggml_wgpu_wgsl_conv_1d_small_kern()
{
    // With 120 input samples, 100 outputs, 3 taps and dilation 4, real_input_len is 99 + 8 + 1 =
    // 108, so base starts at sample 12. The last output, x = 99, then reads up to 12 + 99 + 8 =
    // 119, the signal's final sample. The bias in src2 has one value per channel, hence the fixed
    // 0 for position and batch.
    return sampleConvolution(ggml_wgpu_entry("conv_1d_small_kern") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]); let C_out = u32(p.dst.ne[1]); let B = u32(p.dst.ne[2]);
    if (x >= OL || y >= C_out || z >= B) { return; }
    let s0 = u32(p.params[0].x); let p0 = u32(p.params[0].y); let d0 = u32(p.params[0].z);
    let K = u32(p.src[0].ne[2]); let C_in = u32(p.src[0].ne[1]); let L_in = u32(p.src[1].ne[0]);
    let real_input_len = s0 * (OL - 1u) + d0 * (K - 1u) + 1u - 2u * p0;
    var acc = 0.0;
    if (p.params[1].x != 0) { acc += get_src2(0u, y, 0u); }
    if (p.params[1].y != 0) { acc += get_src3(u32(p.src[3].ne[0]) - OL + x, y, z); }
    let base = L_in - real_input_len + x + z * p.src[1].nb[2];
)");
}

// The general F16 form, for signals that start at an offset or have an odd dilation.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_pf16()
{
    // Halves are loaded one by one because a pair may straddle two words: with an alignment offset
    // of 3, the pair at m = 0 consists of samples 3 and 4, the upper half of word 1 and the lower
    // half of word 2.
    return pairConvolution(ggml_wgpu_entry("conv_1d_small_kern_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]); let C_out = u32(p.dst.ne[1]); let B = u32(p.dst.ne[2]);
    if (m >= OL || y >= C_out || z >= B) { return; }
    let s0 = u32(p.params[0].x); let p0 = u32(p.params[0].y); let d0 = u32(p.params[0].z);
    let K = u32(p.src[0].ne[2]); let C_in = u32(p.src[0].ne[1]); let L_in = u32(p.src[1].ne[0]);
    let real_input_len = s0 * (OL - 1u) + d0 * (K - 1u) + 1u - 2u * p0;
    var acc = vec2f(0.0);
    if (p.params[1].x != 0) { acc += vec2f(get_src2_pf16(0u, y, 0u)); }
    if (p.params[1].y != 0) {
        let at = u32(p.src[3].ne[0]) - OL + m;
        acc += vec2f(get_src3_pf16(at, y, z), get_src3_pf16(at + 1u, y, z));
    }
    let base = L_in - real_input_len + m + z * p.src[1].nb[2];
    for (var k = 0u; k < K; k++) {
        for (var c = 0u; c < C_in; c++) {
            let i = base + k * d0 + c * p.src[1].nb[1];
            acc += vec2f(get_src1_lin_pf16(i), get_src1_lin_pf16(i + 1u)) * get_src0_pf16(y, c, k);
        }
    }
)");
}

// The single-tap case: each output mixes the input channels at one position, so only tap 0 of the
// filter is read and the dilation plays no part.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_simpl()
{
    // With one tap the needed input length equals OL, so L_in - OL is the whole alignment offset:
    // 120 inputs for 100 outputs start at sample 20. The parameter for the activation is not
    // looked at.
    return ggml_wgpu_entry("conv_1d_small_kern_simpl") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]);
    if (x >= OL) { return; }
    let C_in = u32(p.src[0].ne[1]); let L_in = u32(p.src[1].ne[0]);
    var acc = 0.0;
    if (p.params[1].x != 0) { acc += get_src2(0u, y, 0u); }
    if (p.params[1].y != 0) { acc += get_src3(u32(p.src[3].ne[0]) - OL + x, y, z); }
    for (var c = 0u; c < C_in; c++) {
        acc += get_src1(L_in - OL + x, c, z) * get_src0(y, c, 0u);
    }
    set_dst(x, y, z, acc);
}
)";
}

// Works on four neighbouring outputs at once through the vec4 views of the buffers; one filter
// value scales all four lanes.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_no_offsets()
{
    // The bounds test looks at the first lane only. With 10 outputs the last invocation starts at
    // m = 8 and also writes positions 10 and 11, past the row's end, so readers of the result must
    // not rely on what is there.
    return ggml_wgpu_entry("conv_1d_small_kern_no_offsets") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let m = 4u * x;
    let OL = u32(p.dst.ne[0]); let C_out = u32(p.dst.ne[1]);
    if (m >= OL || y >= C_out) { return; }
    let d0 = u32(p.params[0].z);
    let K = u32(p.src[0].ne[2]); let C_in = u32(p.src[0].ne[1]);
    var acc = vec4f(0.0);
    if (p.params[1].x != 0) { acc += vec4f(get_src2(0u, y, 0u)); }
    if (p.params[1].y != 0) { acc += src3_v4[x + y * p.src[3].nb[1] / 4u + z * p.src[3].nb[2] / 4u]; }
    let base = m + z * p.src[1].nb[2];
    for (var k = 0u; k < K; k++) {
        for (var c = 0u; c < C_in; c++) {
            acc += src1_v4[(base + k * d0 + c * p.src[1].nb[1]) / 4u] * get_src0(y, c, k);
        }
    }
    if (p.params[0].w != 0) { acc = tanh(clamp(acc, vec4f(-20.0), vec4f(20.0))); }
    dst_v4[x + y * p.dst.nb[1] / 4u + z * p.dst.nb[2] / 4u] = acc;
}
)";
}

// Loads single samples, so a tap may start at any index and dilations 1 to 3 need no special
// handling.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_no_offset_small_dil()
{
    // base has no alignment term and the injected signal is read at x directly. This is right only
    // when the signal is exactly as long as needed and the injected signal as long as the output,
    // which the planner asserts before choosing it.
    return sampleConvolution(ggml_wgpu_entry("conv_1d_small_kern_no_offset_small_dil") + R"(    let p = tensor_dimension_params;
    let x = gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]);
    if (x >= OL) { return; }
    let d0 = u32(p.params[0].z);
    let K = u32(p.src[0].ne[2]); let C_in = u32(p.src[0].ne[1]);
    var acc = 0.0;
    if (p.params[1].x != 0) { acc += get_src2(0u, y, 0u); }
    if (p.params[1].y != 0) { acc += get_src3(x, y, z); }
    let base = x + z * p.src[1].nb[2];
)");
}

// Loads each signal pair with one word read, where the general F16 kernel needs two calls.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_div_no_offs_pf16()
{
    // Dividing i by 2 names the right word only when i is even; the planner's test for an even
    // dilation and matching lengths serves that. For m = 6, dilation 2 and tap 1, i is 8 and word
    // 4 holds samples 8 and 9.
    return pairConvolution(ggml_wgpu_entry("conv_1d_small_kern_div_no_offs_pf16") + R"(    let p = tensor_dimension_params;
    let m = 2u * gid.x; let y = gid.y; let z = gid.z;
    let OL = u32(p.dst.ne[0]);
    if (m >= OL) { return; }
    let d0 = u32(p.params[0].z);
    let K = u32(p.src[0].ne[2]); let C_in = u32(p.src[0].ne[1]);
    var acc = vec2f(0.0);
    if (p.params[1].x != 0) { acc += vec2f(get_src2_pf16(0u, y, 0u)); }
    if (p.params[1].y != 0) { acc += unpack_word(src3[calc_src_idx(m, y, z, 3u) / 2u]); }
    for (var k = 0u; k < K; k++) {
        for (var c = 0u; c < C_in; c++) {
            let i = m + z * p.src[1].nb[2] + k * d0 + c * p.src[1].nb[1];
            acc += unpack_word(src1[i / 2u]) * get_src0_pf16(y, c, k);
        }
    }
)");
}

// The convolution's output t reads input t + k * d0, so the gradient at input x gathers the output
// gradients at x - k * d0 over the taps for which that position exists.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_input()
{
    // Take 100 outputs, 3 taps and dilation 2, hence 104 inputs: x = 0 receives tap 0 alone, and x
    // = 103 receives tap 2 alone, from output 99. The test off <= x has to come before the
    // subtraction, since unsigned values would wrap. Here params[0].w means that src2 holds a
    // starting value to add to, not an activation as in the convolutions.
    return inputGradient("conv_1d_small_kern_back_input", "x", "gid.x") + R"(    var out = 0.0;
    if (p.params[0].w != 0) { out = get_src2(x, y, z); }
    for (var k = 0u; k < K; k++) {
        let off = k * d0;
        if (off <= x && x < off + OL) {
            for (var o = 0u; o < C_out; o++) {
                out += src0[y * p.src[0].nb[1] + k * p.src[0].nb[2] + o] * src1[z * p.src[1].nb[2] + (x - off) + o * p.src[1].nb[1]];
            }
        }
    }
    set_dst(x, y, z, out);
}
)";
}

// Computes two neighbouring input positions per invocation and stores them as one word.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_input_pf16()
{
    // Each lane has its own range test, because a pair can lie half outside: with 5 outputs and
    // offset 0, the pair at m = 4 takes output 4 but not 5. The gradient is loaded by halves,
    // since an odd tap offset turns an even position into an odd one.
    return inputGradient("conv_1d_small_kern_back_input_pf16", "m", "2u * gid.x") + R"(    var out = vec2f(0.0);
    if (p.params[0].w != 0) { out = unpack_word(src2[calc_src_idx(m, y, z, 2u) / 2u]); }
    for (var k = 0u; k < K; k++) {
        let off = k * d0;
        for (var lane = 0u; lane < 2u; lane++) {
            let t = m + lane;
            if (off <= t && t < off + OL) {
                for (var o = 0u; o < C_out; o++) {
                    out[lane] += get_src0_lin_pf16(y * p.src[0].nb[1] + k * p.src[0].nb[2] + o)
                               * get_src1_lin_pf16(z * p.src[1].nb[2] + (t - off) + o * p.src[1].nb[1]);
                }
            }
        }
    }
    dst[calc_dst_idx(m, y, z) / 2u] = pack_pair(out);
}
)";
}

// Computes four input positions per invocation, reading the output gradient as one vector per tap
// and output channel.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_input_large_dil()
{
    // The mask removes lanes past the end of the output row, whose content is padding. With 10
    // outputs and m - off = 8 the lanes are 8 to 11, and the mask is 1, 1, 0, 0.
    return inputGradient("conv_1d_small_kern_back_input_large_dil", "m", "4u * gid.x") + R"(    var out = vec4f(0.0);
    if (p.params[0].w != 0) { out = src2_v4[(z * p.src[2].nb[2] + y * p.src[2].nb[1] + m) / 4u]; }
    for (var k = 0u; k < K; k++) {
        let off = k * d0;
        if (off <= m && m < off + OL) {
            let lanes = vec4u(m - off) + vec4u(0u, 1u, 2u, 3u);
            let mask = select(vec4f(0.0), vec4f(1.0), lanes < vec4u(OL));
            for (var o = 0u; o < C_out; o++) {
                let g = src1_v4[(z * p.src[1].nb[2] + (m - off) + o * p.src[1].nb[1]) / 4u];
                out += src0[y * p.src[0].nb[1] + k * p.src[0].nb[2] + o] * (g * mask);
            }
        }
    }
    dst_v4[(z * p.dst.nb[2] + y * p.dst.nb[1] + m) / 4u] = out;
}
)";
}

// A coefficient's gradient is the product of the output gradient with the input shifted by that
// tap, summed over time and batch. One workgroup computes one coefficient.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_filter()
{
    // Invocation l takes samples l, l + 256, l + 512 and so on, so the row is split without
    // overlap. The shift L_in - real_input_len is the same end alignment as in the forward kernel;
    // if one of them changes, the other must follow. The indices o, c, k are stored in the
    // filter's own dimension order.
    return ggml_wgpu_workgroup_sum("conv_1d_small_kern_back_filter", "f32", R"(    let p = tensor_dimension_params;
    let k = g.x; let o = g.y; let c = g.z; let l = lid.x;
    let s0 = u32(p.params[0].x); let p0 = u32(p.params[0].y); let d0 = u32(p.params[0].z);
    let K = u32(p.dst.ne[2]); let OL = u32(p.src[1].ne[0]); let B = u32(p.src[0].ne[2]); let L_in = u32(p.src[0].ne[0]);
    let real_input_len = s0 * (OL - 1u) + d0 * (K - 1u) + 1u - 2u * p0;
    var s = 0.0;
    for (var r = 0u; r < B; r++) {
        for (var t = l; t < OL; t += 256u) {
            s += src0[k * d0 + L_in - real_input_len + r * p.src[0].nb[2] + c * p.src[0].nb[1] + t]
               * src1[r * p.src[1].nb[2] + o * p.src[1].nb[1] + t];
        }
    }
)", "set_dst(o, c, k, sum);");
}

// One workgroup handles output channels o and o + 1, neighbours along dimension 0 of the result,
// so both sums leave as one packed word.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_filter_pf16()
{
    // The step of 512 is 256 invocations times two samples. The gradient is read by whole words
    // because t is even, while the signal is read by halves since base may be odd. The sums are
    // kept in 32-bit floats and packed to halves only at the end.
    return ggml_wgpu_workgroup_sum("conv_1d_small_kern_back_filter_pf16", "vec2f", R"(    let p = tensor_dimension_params;
    let k = g.x; let o = 2u * g.y; let c = g.z; let l = lid.x;
    let s0 = u32(p.params[0].x); let p0 = u32(p.params[0].y); let d0 = u32(p.params[0].z);
    let K = u32(p.dst.ne[2]); let OL = u32(p.src[1].ne[0]); let B = u32(p.src[0].ne[2]); let L_in = u32(p.src[0].ne[0]);
    let real_input_len = s0 * (OL - 1u) + d0 * (K - 1u) + 1u - 2u * p0;
    var s = vec2f(0.0);
    for (var r = 0u; r < B; r++) {
        let base = k * d0 + L_in - real_input_len + r * p.src[0].nb[2] + c * p.src[0].nb[1];
        for (var t = 2u * l; t < OL; t += 512u) {
            // The second sample of the last pair of an odd row is padding: it takes no part.
            let second = select(0.0, get_src0_lin_pf16(base + t + 1u), t + 1u < OL);
            let signal = vec2f(get_src0_lin_pf16(base + t), second);
            for (var lane = 0u; lane < 2u; lane++) {
                let grad = unpack_word(src1[(r * p.src[1].nb[2] + (o + lane) * p.src[1].nb[1] + t) / 2u]);
                s[lane] += dot(signal, grad);
            }
        }
    }
)", "dst[calc_dst_idx(o, c, k) / 2u] = pack_pair(sum);");
}

// The single-tap form: the workgroup's x and y are the output and input channel, in place of tap
// and output channel, and the tap index of the result is fixed at 0.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_filter_nk1()
{
    return ggml_wgpu_workgroup_sum("conv_1d_small_kern_back_filter_nk1", "f32", R"(    let p = tensor_dimension_params;
    let o = g.x; let c = g.y; let l = lid.x;
    let OL = u32(p.src[1].ne[0]); let B = u32(p.src[0].ne[2]); let L_in = u32(p.src[0].ne[0]);
    var s = 0.0;
    for (var r = 0u; r < B; r++) {
        for (var t = l; t < OL; t += 256u) {
            s += src0[L_in - OL + c * p.src[0].nb[1] + r * p.src[0].nb[2] + t] * src1[r * p.src[1].nb[2] + o * p.src[1].nb[1] + t];
        }
    }
)", "set_dst(o, c, 0u, sum);");
}

// Spreads the batch over workgroups too: each one sums a single coefficient for a single batch
// item, which gives small filters more parallel work.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_filter_stage1()
{
    // The z count packs input channel and batch item: with 4 items, g.z = 6 means c = 1 and r = 2.
    // The batch index runs fastest in src5, so the partial sums of one coefficient lie side by
    // side for stage 2.
    return ggml_wgpu_workgroup_sum("conv_1d_small_kern_back_filter_stage1", "f32", R"(    let p = tensor_dimension_params;
    let B = u32(p.src[0].ne[2]);
    let k = g.x; let o = g.y; let c = g.z / B; let r = g.z % B; let l = lid.x;
    let s0 = u32(p.params[0].x); let p0 = u32(p.params[0].y); let d0 = u32(p.params[0].z);
    let K = u32(p.dst.ne[2]); let C_out = u32(p.dst.ne[0]); let C_in = u32(p.dst.ne[1]);
    let OL = u32(p.src[1].ne[0]); let L_in = u32(p.src[0].ne[0]);
    let real_input_len = s0 * (OL - 1u) + d0 * (K - 1u) + 1u - 2u * p0;
    var s = 0.0;
    for (var t = l; t < OL; t += 256u) {
        s += src0[k * d0 + L_in - real_input_len + r * p.src[0].nb[2] + c * p.src[0].nb[1] + t]
           * src1[r * p.src[1].nb[2] + o * p.src[1].nb[1] + t];
    }
)", "src5[r + B * o + B * C_out * c + B * C_out * C_in * k] = sum;");
}

// Adds up the batch items of one coefficient; a single invocation is enough for this short loop.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_filter_stage2()
{
    // With 4 items, 2 output channels, 3 input channels and one tap, the coefficient o = 1, c = 2
    // starts at 4 * 1 + 8 * 2 = 20 and covers entries 20 to 23.
    return R"(
@compute @workgroup_size(1)
fn kernel_conv_1d_small_kern_back_filter_stage2(@builtin(workgroup_id) g: vec3u) {
    let p = tensor_dimension_params;
    let k = g.x; let o = g.y; let c = g.z;
    let B = u32(p.src[0].ne[2]); let C_out = u32(p.dst.ne[0]); let C_in = u32(p.dst.ne[1]);
    var sum = 0.0;
    for (var r = 0u; r < B; r++) { sum += src5[B * o + B * C_out * c + B * C_out * C_in * k + r]; }
    set_dst(o, c, k, sum);
}
)";
}

// Sums one channel's output gradient over time and batch, testing each of the four lanes against
// the row length before it is added.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_bias()
{
    return biasGradient("conv_1d_small_kern_back_bias", R"(            let i = c * p.src[0].nb[1] + r * p.src[0].nb[2] + t;
            for (var lane = 0u; lane < 4u; lane++) { s += select(0.0, src0[i + lane], t + lane < OL); }
)", "set_dst(0u, c, 0u, sum);");
}

// Takes four halves from two neighbouring words and adds them as 32-bit floats.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_bias_pf16()
{
    // t is a multiple of 4, so it does not itself split a word. In a row of 6, the step at t = 4
    // keeps lanes 4 and 5 and replaces 6 and 7 by zero; the dot product with ones then adds the
    // lanes.
    return biasGradient("conv_1d_small_kern_back_bias_pf16", R"(            let w = (c * p.src[0].nb[1] + r * p.src[0].nb[2] + t) / 2u;
            let h = vec4f(unpack_word(src0[w]), unpack_word(src0[w + 1u]));
            let lanes = vec4u(t) + vec4u(0u, 1u, 2u, 3u);
            s += dot(select(vec4f(0.0), h, lanes < vec4u(OL)), vec4f(1.0));
)", "set_dst_pf16(0u, c, 0u, sum);");
}

// Sums one row, that is one channel of one batch item, four samples at a time, with the
// workgroup's x and y as channel and item.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_bias_stage1()
{
    // Here i counts vectors, rounded up so that a partial last one is included: 10 samples make 3
    // vectors, and the select drops lanes 10 and 11 of the third. The four lane totals are joined
    // only when the workgroup's sum is stored.
    return ggml_wgpu_workgroup_sum("conv_1d_small_kern_back_bias_stage1", "vec4f", R"(    let p = tensor_dimension_params;
    let c = g.x; let r = g.y; let l = lid.x;
    let OL = u32(p.src[0].ne[0]); let B = u32(p.src[0].ne[2]);
    let base = (c * p.src[0].nb[1] + r * p.src[0].nb[2]) / 4u;
    var s = vec4f(0.0);
    for (var i = l; i < (OL + 3u) / 4u; i += 256u) {
        let lanes = vec4u(4u * i) + vec4u(0u, 1u, 2u, 3u);
        s += select(vec4f(0.0), src0_v4[base + i], lanes < vec4u(OL));
    }
)", "src5[r + c * B] = sum.x + sum.y + sum.z + sum.w;");
}

// Adds the B consecutive partial sums that stage 1 left for channel c, starting at c * B: with 4
// items, channel 2 covers entries 8 to 11.
std::string ggml_wgpu_wgsl_conv_1d_small_kern_back_bias_stage2()
{
    return R"(
@compute @workgroup_size(1)
fn kernel_conv_1d_small_kern_back_bias_stage2(@builtin(workgroup_id) g: vec3u) {
    let p = tensor_dimension_params;
    let c = g.x;
    let B = u32(p.src[0].ne[2]);
    var sum = 0.0;
    for (var r = 0u; r < B; r++) { sum += src5[c * B + r]; }
    set_dst(0u, c, 0u, sum);
}
)";
}

// clang-format on
