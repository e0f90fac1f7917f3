#pragma once

// Cabinet packages made in memory for the package tests and the fuzz seeds: a zip writer
// (stored entries) and a mono 32-bit float WAV writer, plus a small valid package to vary.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace CabinetFixtures
{

using Bytes = std::string;

inline void put16(Bytes& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

inline void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

inline uint32_t crc32(const Bytes& data)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/** A zip archive of stored entries, in the given order. */
inline Bytes zip(const std::vector<std::pair<std::string, Bytes>>& entries)
{
    Bytes out, directory;
    for (const auto& [name, data] : entries)
    {
        const uint32_t crc = crc32(data);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        for (uint32_t v : { 20u, 0u, 0u, 0u, 0x5821u })
            put16(out, v);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(data.size()));
        put16(out, static_cast<uint32_t>(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(directory, 0x02014b50);
        for (uint32_t v : { (3u << 8) | 20u, 20u, 0u, 0u, 0u, 0x5821u })
            put16(directory, v);
        put32(directory, crc);
        put32(directory, static_cast<uint32_t>(data.size()));
        put32(directory, static_cast<uint32_t>(data.size()));
        put16(directory, static_cast<uint32_t>(name.size()));
        for (int i = 0; i < 4; ++i)
            put16(directory, 0);
        put32(directory, 0x81a40000u);
        put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

/** A mono 32-bit float WAV image. */
inline Bytes wav(const std::vector<float>& samples, uint32_t rate = 44100)
{
    Bytes data(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    Bytes fmt;
    put16(fmt, 3);
    put16(fmt, 1);
    put32(fmt, rate);
    put32(fmt, rate * 4);
    put16(fmt, 4);
    put16(fmt, 32);
    Bytes body = "WAVE";
    body += "fmt ";
    put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "data";
    put32(body, static_cast<uint32_t>(data.size()));
    body += data;
    Bytes out = "RIFF";
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

/** A response of n samples that tells where it came from: value at sample 0, then zeros. */
inline std::vector<float> marked(float value, int n)
{
    std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
    x[0] = value;
    return x;
}

/** The name of the response for (z, angle letter, ring, w) in the package naming. */
inline std::string responseName(int z, char letter, int ring, int w)
{
    char name[32];
    std::snprintf(name, sizeof name, "PZ_%02d_A%c%02dW_%02d.wav", z, letter, ring, w);
    return name;
}

inline const char* smallConfig =
    R"({ "IRs": { "nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": 64, "sr": 44100 }, "Load": { },
        "Render": { "sdd": true, "zmin": 0.1, "zmax": 1.0, "rgl": 6, "zgl": 2, "wgl": 1, "ggv": -3 } })";

/** The entries of a complete 2 x 2 x 2 x 2 package of 64-sample responses: the centre of (z, w)
    carries 1 + z + 10 w, the edge at angle a carries 100 + 10 a + z + 10 w... (marked values). */
inline std::vector<std::pair<std::string, Bytes>> smallPackage(const std::string& config = smallConfig)
{
    std::vector<std::pair<std::string, Bytes>> entries{ { "Config.json", config } };
    for (int z = 0; z < 2; ++z)
        for (int w = 0; w < 2; ++w)
        {
            entries.emplace_back(responseName(z, 'C', 0, w), wav(marked(1.0f + static_cast<float>(z + 10 * w), 64)));
            entries.emplace_back(responseName(z, 'R', 1, w), wav(marked(100.0f + static_cast<float>(z + 10 * w), 64)));
            entries.emplace_back(responseName(z, 'L', 1, w), wav(marked(200.0f + static_cast<float>(z + 10 * w), 64)));
        }
    return entries;
}

} // namespace CabinetFixtures
