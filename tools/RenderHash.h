#pragma once

// The fingerprint the render-hash tools print for a render (rigvale_amp_render_hashes,
// rigvale_preset_levels --hashes, rigvale_audio_thread_probe): FNV-1a over every sample's bits,
// lowest byte first, so that two renders hash alike only when they agree to the bit. A hash
// belongs to one build, compiler and processor.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace RenderHash
{

constexpr std::uint64_t seed = 14695981039346656037ull;

/** The hash h carried on over n samples. */
template <typename Sample>
std::uint64_t of(const Sample* samples, std::size_t n, std::uint64_t h = seed)
{
    static_assert(sizeof(Sample) == 4 || sizeof(Sample) == 8, "samples of float or double");
    using Bits = std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
    for (std::size_t i = 0; i < n; ++i)
    {
        Bits bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        for (std::size_t b = 0; b < sizeof bits; ++b)
            h = (h ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
    return h;
}

} // namespace RenderHash
