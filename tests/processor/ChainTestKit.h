#pragma once

// What the chain's tests share: a chain prepared as the processor prepares it, blocks through
// its entries, preview recordings written as WAV files, and matching-response texts.

#include "dsp/AudioFileFixtures.h"

#include "Source/processor/chain/RigvaleMimeon.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ChainTestKit
{

using Ostrum::RigvaleMimeon;

/** A chain built as the processor builds it, then given its rate and block size. */
inline std::unique_ptr<RigvaleMimeon> makeChain(float rate = 44100.0f, int block = 128)
{
    auto chain = std::make_unique<RigvaleMimeon>(Ostrum::String::fromUTF8("Rigvale Mimeon"), rate);
    chain->setSampleRate(rate);
    chain->setBlockSize(block);
    return chain;
}

inline void setText(RigvaleMimeon& chain, const char* key, const std::string& value)
{
    chain.setMetadata(Ostrum::String::fromUTF8(key), Ostrum::Variant::fromUTF8(value.c_str()));
}

/** Blocks of `block` samples through the stereo entry; returns both outputs. */
struct Stereo
{
    std::vector<double> left, right;
};

inline Stereo processStereo(RigvaleMimeon& chain, const std::vector<double>& inL, const std::vector<double>& inR, int block)
{
    Stereo out{ std::vector<double>(inL.size()), std::vector<double>(inL.size()) };
    for (std::size_t at = 0; at < inL.size(); at += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), inL.size() - at));
        chain.processStereo(inL.data() + at, inR.data() + at, out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}

inline std::vector<double> processMono(RigvaleMimeon& chain, const std::vector<double>& in, int block)
{
    std::vector<double> out(in.size());
    for (std::size_t at = 0; at < in.size(); at += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - at));
        chain.processMono(in.data() + at, out.data() + at, n);
    }
    return out;
}

/** A mono 32-bit float WAV image of the samples. */
inline AudioFixtures::Bytes monoWav(const std::vector<float>& samples, uint32_t rate)
{
    using namespace AudioFixtures;
    return riff({ Chunk{ "fmt ", fmtPayload(3, 1, rate, 4, 32) }, Chunk{ "data", encodeFloats(samples, false) } });
}

inline std::vector<float> constant(int n, float value) { return std::vector<float>(static_cast<std::size_t>(n), value); }

inline std::vector<float> ramp(int n, float step)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = step * static_cast<float>(i);
    return v;
}

/** Standard base64 of the floats' little-endian bytes (a matching-response text). */
inline std::string floatsText(const std::vector<float>& floats)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes(floats.size() * 4);
    if (!floats.empty())
        std::memcpy(bytes.data(), floats.data(), bytes.size());
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const uint32_t b0 = bytes[i], b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0, b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

} // namespace ChainTestKit
