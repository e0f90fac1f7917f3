/*
 * Assembles the WGSL that the kernels share and the table that lists them. Private builders return
 * the parts of the prelude, expanding per-source templates through forEachSource, and
 * ggml_wgpu_prelude() joins them once. Kernel texts are built on the openings from
 * ggml_wgpu_entry() and ggml_wgpu_workgroup_sum(), and the table pairs each name with the function
 * returning its text. Only strings are made here; nothing touches the GPU.
 */
#include "Source/neural_mimeon/training/ggml/ggml-wgpu-kernels.h"

namespace
{

/** The template once per source binding: "{b}" becomes src0 .. src5 and "{i}" 0 .. 5. */
std::string forEachSource(const std::string& pattern)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
    {
        std::string piece = pattern;
        // The search resumes behind the inserted value, so replaced text is not scanned again for
        // the same key. For i = 2, "get_{b}" becomes "get_src2"; WGSL's own braces stay, as only
        // the exact keys match.
        for (const auto& [key, value] : { std::pair<std::string, std::string>{ "{b}", "src" + std::to_string(i) },
                                          std::pair<std::string, std::string>{ "{i}", std::to_string(i) } })
            for (size_t at = piece.find(key); at != std::string::npos; at = piece.find(key, at + value.size()))
                piece.replace(at, key.size(), value);
        text += piece;
    }
    return text;
}

// The record of binding 7, byte for byte the host's ggml_wgpu_tensor_dimension_params; the seven
// storage bindings in their two views; element indices of rows y and planes z (dimension 3 is
// never addressed); element access.
std::string declarations()
{
    // One tensor record takes 48 bytes, so dst starts at byte 288, params at 336, and the block
    // ends at 384. The index functions add multiples of nb[1] and nb[2] unscaled, so these strides
    // count elements, not bytes.
    return "struct TensorDimensionParam {\n"
           "    ne: vec4i,\n"
           "    nb: vec4u,\n"
           "    @size(16) offset: u32,\n"
           "};\n"
           "struct TensorDimensionParams {\n"
           "    src: array<TensorDimensionParam, 6>,\n"
           "    dst: TensorDimensionParam,\n"
           "    params: array<vec4i, 3>,\n"
           "};\n"
           + forEachSource("@group(0) @binding({i}) var<storage, read_write> {b}: array<f32>;\n")
           + "@group(0) @binding(6) var<storage, read_write> dst: array<f32>;\n"
           + forEachSource("@group(0) @binding({i}) var<storage, read_write> {b}_v4: array<vec4f>;\n")
           + "@group(0) @binding(6) var<storage, read_write> dst_v4: array<vec4f>;\n"
             "@group(0) @binding(7) var<uniform> tensor_dimension_params: TensorDimensionParams;\n"
             "fn calc_src_idx(x: u32, y: u32, z: u32, idx: u32) -> u32 {\n"
             "    let nb = tensor_dimension_params.src[idx].nb;\n"
             "    return x + y * nb[1] + z * nb[2];\n"
             "}\n"
             "fn calc_dst_idx(x: u32, y: u32, z: u32) -> u32 {\n"
             "    let nb = tensor_dimension_params.dst.nb;\n"
             "    return x + y * nb[1] + z * nb[2];\n"
             "}\n"
           + forEachSource("fn get_{b}(x: u32, y: u32, z: u32) -> f32 { return {b}[calc_src_idx(x, y, z, {i}u)]; }\n")
           + "fn get_dst(x: u32, y: u32, z: u32) -> f32 { return dst[calc_dst_idx(x, y, z)]; }\n"
             "fn set_dst(x: u32, y: u32, z: u32, v: f32) { dst[calc_dst_idx(x, y, z)] = v; }\n";
}

// The i-th 32-bit item of a binding.
std::string linearAccessors()
{
    return forEachSource("fn get_{b}_lin(i: u32) -> f32 { return {b}[i]; }\n") + "fn get_dst_lin(i: u32) -> f32 { return dst[i]; }\n"
           + "fn set_dst_lin(i: u32, v: f32) { dst[i] = v; }\n" + forEachSource("fn set_{b}_lin(i: u32, v: f32) { {b}[i] = v; }\n");
}

// Stores into sources, and the element count of dst with its padded rows.
std::string storesAndCounts()
{
    // Rows count at full stride: ne = 5, 3, 1, 1 with nb[0] = 1 and nb[1] = 8 gives 24, not 15.
    return forEachSource("fn set_{b}(x: u32, y: u32, z: u32, v: f32) { {b}[calc_src_idx(x, y, z, {i}u)] = v; }\n")
           + "fn num_el_dst() -> u32 {\n"
             "    let d = tensor_dimension_params.dst;\n"
             "    return (d.nb[1] / d.nb[0]) * u32(d.ne[1]) * u32(d.ne[2]) * u32(d.ne[3]);\n"
             "}\n";
}

// Packed halves: element 2k is the low half of word k, 2k + 1 the high half.
std::string packedHalves()
{
    // Element 5 is the high half of word 2. set_dst_lin_pf16 reads a word, changes one half and
    // writes it back, so two invocations storing the two halves of one word at once could lose a
    // value.
    return forEachSource("fn get_{b}_lin_pf16(i: u32) -> f32 {\n"
                         "    return unpack2x16float(bitcast<u32>({b}[i / 2u]))[i % 2u];\n"
                         "}\n")
           + "fn get_dst_lin_pf16(i: u32) -> f32 {\n"
             "    return unpack2x16float(bitcast<u32>(dst[i / 2u]))[i % 2u];\n"
             "}\n"
             "fn set_dst_lin_pf16(i: u32, v: f32) {\n"
             "    var pair = unpack2x16float(bitcast<u32>(dst[i / 2u]));\n"
             "    pair[i % 2u] = v;\n"
             "    dst[i / 2u] = bitcast<f32>(pack2x16float(pair));\n"
             "}\n"
           + forEachSource("fn get_{b}_pf16(x: u32, y: u32, z: u32) -> f32 { return get_{b}_lin_pf16(calc_src_idx(x, y, z, {i}u)); }\n")
           + "fn set_dst_pf16(x: u32, y: u32, z: u32, v: f32) { set_dst_lin_pf16(calc_dst_idx(x, y, z), v); }\n";
}

// Whole words of packed halves: element 2k is the low half.
std::string packedWords()
{
    return "fn unpack_word(w: f32) -> vec2f { return unpack2x16float(bitcast<u32>(w)); }\n"
           "fn pack_pair(v: vec2f) -> f32 { return bitcast<f32>(pack2x16float(v)); }\n";
}

// The workgroup size is dropped here: the WGSL texts state their own, so a change in the list
// needs the same change there.
#define GGML_WGPU_KERNEL_SOURCE(name, workgroup) { #name, ggml_wgpu_wgsl_##name },

} // namespace

const ggml_wgpu_kernel_source ggml_wgpu_kernel_sources[GGML_WGPU_KERNEL_COUNT] = { GGML_WGPU_KERNELS(GGML_WGPU_KERNEL_SOURCE) };

std::string ggml_wgpu_entry(const std::string& name)
{
    // The function body is left open; the caller's text has to close it.
    return "\n@compute @workgroup_size(256)\nfn kernel_" + name + "(@builtin(global_invocation_id) gid: vec3u) {\n";
}

std::string ggml_wgpu_workgroup_sum(const std::string& name, const std::string& type, const std::string& body, const std::string& store)
{
    // A vector type needs a vector zero, such as vec2f(0.0), for sum to match the type of
    // partials.
    const std::string zero = type == "f32" ? "0.0" : type + "(0.0)";
    // body must declare l and s. The barrier makes the 256 partials visible before invocation 0
    // reads them, and WGSL demands that all invocations reach it, so body may not return early for
    // some of them.
    return "\nvar<workgroup> partials: array<" + type + ", 256>;\n@compute @workgroup_size(256)\nfn kernel_" + name
           + "(@builtin(workgroup_id) g: vec3u, @builtin(local_invocation_id) lid: vec3u) {\n" + body
           + "    partials[l] = s;\n"
             "    workgroupBarrier();\n"
             "    if (l == 0u) {\n"
             "        var sum = "
           + zero
           + ";\n"
             "        for (var i = 0u; i < 256u; i++) { sum += partials[i]; }\n"
             "        "
           + store
           + "\n"
             "    }\n"
             "}\n";
}

const std::string& ggml_wgpu_prelude()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this initialisation thread-safe.
    static const std::string prelude = declarations() + linearAccessors() + storesAndCounts() + packedHalves() + packedWords();
    return prelude;
}
