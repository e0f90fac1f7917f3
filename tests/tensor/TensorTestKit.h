#pragma once

#include "Source/neural_mimeon/training/ggml/ggml.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tensor_test
{

struct ContextDeleter
{
    void operator()(ggml_context* ctx) const { ggml_free(ctx); }
};

using ContextPtr = std::unique_ptr<ggml_context, ContextDeleter>;

inline ContextPtr makeContext(size_t memSize = size_t(1) << 20, bool noAlloc = false)
{
    return ContextPtr(ggml_init({ memSize, nullptr, noAlloc }));
}

inline ggml_tensor* newTensor(ggml_context* ctx, ggml_type type, std::initializer_list<int64_t> ne)
{
    const std::vector<int64_t> dims(ne);
    return ggml_new_tensor_impl(ctx, type, static_cast<int>(dims.size()), dims.data(), nullptr, 0);
}

/** The death-test pattern of a failed check: the library's message with its unit path, any line
    and the exact expression text. */
inline std::string assertionPattern(const std::string& expression, const std::string& unit = GGML_PATH_CORE)
{
    std::string escaped;
    for (char c : expression)
    {
        if (std::strchr("()[]{}*+?.|^$\\", c) != nullptr)
            escaped += '\\';
        escaped += c;
    }
    return "GGML_ASSERT: " + unit + ":[0-9]+: " + escaped;
}

inline uint32_t bitsOf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

inline float floatOf(uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof(x));
    return x;
}

/** Deterministic values spread over many magnitudes, so that summation orders show in the bits. */
std::vector<float> spreadValues(int n, uint32_t seed);

} // namespace tensor_test
