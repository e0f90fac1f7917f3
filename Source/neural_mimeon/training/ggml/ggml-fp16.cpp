/*
 * Walks every half pattern once, derives the function values from its float value, and gives all
 * callers a reference to the one shared result.
 */
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"

#include <math.h>
#include <memory>

namespace
{

std::unique_ptr<ggml_f16_tables_t> buildTables()
{
    auto tables = std::make_unique<ggml_f16_tables_t>();
    for (uint32_t i = 0; i < 65536; ++i)
    {
        const auto h = static_cast<ggml_fp16_t>(i);
        // Uses the direct rule because ggml_f16_to_f32 would read the very tables being built.
        const float x = ggml_compute_f16_to_f32(h);
        tables->f16_to_f32[i] = x;
        tables->gelu_f16[i] = ggml_f32_to_f16(0.5f * x * (1.0f + tanhf(0.7978846f * x * (1.0f + 0.044715f * x * x))));
        tables->gelu_quick_f16[i] = ggml_f32_to_f16(x / (1.0f + expf(-1.702f * x)));
        tables->silu_f16[i] = ggml_f32_to_f16(x / (1.0f + expf(-x)));
        tables->exp_f16[i] = ggml_f32_to_f16(expf(x));
    }
    return tables;
}

} // namespace

const ggml_f16_tables_t& ggml_f16_tables()
{
    // Initialisation of a local static is thread-safe: concurrent first callers wait for one
    // build.
    static const std::unique_ptr<ggml_f16_tables_t> tables = buildTables();
    return *tables;
}
