// Writes the capture recordings that the level check's tests, benchmarks and fuzzer read, all
// made from the product's reference test tone ("MimeonTone.wav", written by tools/testtones)
// and from that tone played through one fixed device: a first-order high-pass at 80 Hz, tanh(4 x)
// and a 6 kHz second-order low-pass, scaled to a chosen peak.
//
//   generate_capture_fixtures <MimeonTone.wav> <fixture folder> <fuzz seed folder>
//
// The fixture folder gets (48 kHz mono 32-bit float, so that peaks are exact, unless noted):
//   reference.wav         the tone's first 31.5 s
//   reference-44100.wav   the same at 44.1 kHz
//   good.wav              the device's recording, peak 0.5
//   quiet.wav, hot.wav    the same at peak 0.05 and 0.8
//   clipping.wav          driven to peak 1.25 and cut at +-0.99
//   long.wav              the device's recording of the tone's first 35.28 s (1.12 times longer)
//   delayed.wav           good.wav 1000 samples later (zeros before, the end cut)
//   early.wav             good.wav 300 samples earlier (its start cut, zeros after)
//   short-reference.wav   the tone's first 8 s, and short.wav its recording (peak 0.5)
//   truncated.wav         good.wav cut in the middle of its sample data
//   empty.wav             a WAV file of no frames
//   bench-reference-R.wav, bench-processed-R.wav (R = 48000, 44100): 32 s, 24-bit PCM
// The fuzz seed folder gets the fuzzer's inputs (see fuzz/fuzz_capture_levels.cpp): pairs of
// 10.5 s recordings at 8 kHz, 16-bit PCM, made from the same material.
//
// Every output depends on the tone and this file only; each file is written to a temporary
// name and renamed, so an interrupted run leaves no truncated fixture.

#include "framework/dsp/AudioFile.h"
#include "framework/dsp/Resampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Signal = std::vector<double>;
namespace fs = std::filesystem;

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

Signal crop(const Signal& x, double seconds)
{
    const auto n = std::min(x.size(), static_cast<std::size_t>(seconds * rate));
    return Signal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
}

// The fixed device, at 48 kHz.
Signal device(const Signal& x)
{
    Signal y(x.size());
    // First-order high-pass at 80 Hz (bilinear transform).
    const double k = std::tan(pi * 80.0 / rate);
    const double hb = 1.0 / (1.0 + k), ha = (1.0 - k) / (1.0 + k);
    // Second-order low-pass at 6 kHz, Q 0.7071 (bilinear transform of the analog prototype).
    const double w = 2.0 * pi * 6000.0 / rate, alpha = std::sin(w) / (2.0 * 0.7071), c = std::cos(w), a0 = 1.0 + alpha;
    const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double hx = 0.0, hy = 0.0, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        hy = hb * (x[i] - hx) + ha * hy;
        hx = x[i];
        const double v = std::tanh(4.0 * hy);
        const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = out;
        y[i] = out;
    }
    return y;
}

Signal scaledToPeak(Signal x, double peak)
{
    double largest = 0.0;
    for (double v : x)
        largest = std::max(largest, std::fabs(v));
    for (double& v : x)
        v *= peak / largest;
    return x;
}

Signal clipped(Signal x, double level)
{
    for (double& v : x)
        v = std::clamp(v, -level, level);
    return x;
}

// Moved by `samples` (later when positive), at the same length: zeros fill what opens up.
Signal shifted(const Signal& x, std::ptrdiff_t samples)
{
    Signal y(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const auto from = static_cast<std::ptrdiff_t>(i) - samples;
        if (from >= 0 && from < static_cast<std::ptrdiff_t>(x.size()))
            y[i] = x[static_cast<std::size_t>(from)];
    }
    return y;
}

Signal resampled(const Signal& x, double toRate)
{
    Signal y(static_cast<std::size_t>(toRate / rate * static_cast<double>(x.size())));
    if (!Ostrum::resampleBuffer(x.data(), static_cast<int64_t>(x.size()), y.data(), static_cast<int64_t>(y.size()), rate, toRate).ok)
        y.clear();
    return y;
}

enum class Encoding
{
    float32,
    pcm16,
    pcm24
};

void put(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void putTag(std::vector<unsigned char>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

std::vector<unsigned char> wavImage(const Signal& x, double fileRate, Encoding encoding)
{
    const int bytes = encoding == Encoding::float32 ? 4 : encoding == Encoding::pcm24 ? 3 : 2;
    const auto dataBytes = static_cast<std::uint32_t>(x.size() * static_cast<std::size_t>(bytes));
    std::vector<unsigned char> image;
    image.reserve(44 + dataBytes);
    putTag(image, "RIFF");
    put(image, 36 + dataBytes, 4);
    putTag(image, "WAVE");
    putTag(image, "fmt ");
    put(image, 16, 4);
    put(image, encoding == Encoding::float32 ? 3 : 1, 2);
    put(image, 1, 2);
    put(image, static_cast<std::uint32_t>(fileRate), 4);
    put(image, static_cast<std::uint32_t>(fileRate) * static_cast<std::uint32_t>(bytes), 4);
    put(image, static_cast<std::uint32_t>(bytes), 2);
    put(image, static_cast<std::uint32_t>(8 * bytes), 2);
    putTag(image, "data");
    put(image, dataBytes, 4);
    for (double v : x)
    {
        if (encoding == Encoding::float32)
        {
            const float f = static_cast<float>(v);
            std::uint32_t word;
            std::memcpy(&word, &f, 4);
            put(image, word, 4);
        }
        else
        {
            const double full = encoding == Encoding::pcm24 ? 8388607.0 : 32767.0;
            put(image, static_cast<std::uint32_t>(std::lround(std::clamp(v, -1.0, 1.0) * full)), bytes);
        }
    }
    return image;
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    const fs::path temporary = path.string() + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written)
        return false;
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

bool writeWav(const fs::path& path, const Signal& x, double fileRate = rate, Encoding encoding = Encoding::float32)
{
    return !x.empty() && writeFile(path, wavImage(x, fileRate, encoding));
}

// A fuzz input: the index of the rate to check at (0 is 8 kHz), the reference image's size in
// four little-endian bytes, the reference image, then the processed image.
bool writeSeed(const fs::path& path, const Signal& reference, double referenceRate, const Signal& processed)
{
    const auto a = wavImage(reference, referenceRate, Encoding::pcm16);
    const auto b = wavImage(processed, 8000.0, Encoding::pcm16);
    std::vector<unsigned char> seed{ 0 };
    put(seed, static_cast<std::uint32_t>(a.size()), 4);
    seed.insert(seed.end(), a.begin(), a.end());
    seed.insert(seed.end(), b.begin(), b.end());
    return !reference.empty() && !processed.empty() && writeFile(path, seed);
}

bool readTone(const char* path, Signal& tone)
{
    Ostrum::AudioFile file;
    if (file.loadFromFile(Ostrum::String::fromUTF8(path)) != Ostrum::AudioFile::loaded || file.getSampleRate() != rate
        || file.getSamples() == nullptr)
        return false;
    // The first channel: the block is planar.
    tone.assign(file.getSamples(), file.getSamples() + file.getFrameCount());
    return tone.size() >= static_cast<std::size_t>(36.0 * rate);
}

bool writeFixtures(const fs::path& folder, const Signal& tone)
{
    const Signal reference = crop(tone, 31.5);
    const Signal recording = device(reference);
    const Signal good = scaledToPeak(recording, 0.5);
    const Signal shortReference = crop(tone, 8.0);

    const auto goodImage = wavImage(good, rate, Encoding::float32);
    const std::vector<unsigned char> truncated(goodImage.begin(), goodImage.begin() + static_cast<std::ptrdiff_t>(goodImage.size() / 2));

    bool ok = writeWav(folder / "reference.wav", reference)
              && writeWav(folder / "reference-44100.wav", resampled(reference, 44100.0), 44100.0)
              && writeFile(folder / "good.wav", goodImage) && writeWav(folder / "quiet.wav", scaledToPeak(recording, 0.05))
              && writeWav(folder / "hot.wav", scaledToPeak(recording, 0.8))
              && writeWav(folder / "clipping.wav", clipped(scaledToPeak(recording, 1.25), 0.99))
              && writeWav(folder / "long.wav", scaledToPeak(device(crop(tone, 35.28)), 0.5))
              && writeWav(folder / "delayed.wav", shifted(good, 1000)) && writeWav(folder / "early.wav", shifted(good, -300))
              && writeWav(folder / "short-reference.wav", shortReference)
              && writeWav(folder / "short.wav", scaledToPeak(device(shortReference), 0.5)) && writeFile(folder / "truncated.wav", truncated)
              && writeFile(folder / "empty.wav", wavImage({}, rate, Encoding::float32));

    const Signal benchReference = crop(tone, 32.0);
    const Signal benchProcessed = scaledToPeak(device(benchReference), 0.5);
    for (const double benchRate : { 48000.0, 44100.0 })
    {
        const std::string suffix = std::to_string(static_cast<int>(benchRate)) + ".wav";
        const Signal r = benchRate == rate ? benchReference : resampled(benchReference, benchRate);
        const Signal p = benchRate == rate ? benchProcessed : resampled(benchProcessed, benchRate);
        ok = ok && writeWav(folder / ("bench-reference-" + suffix), r, benchRate, Encoding::pcm24)
             && writeWav(folder / ("bench-processed-" + suffix), p, benchRate, Encoding::pcm24);
    }
    return ok;
}

bool writeFuzzSeeds(const fs::path& folder, const Signal& tone)
{
    const Signal reference = crop(tone, 10.5);
    const Signal recording = device(reference);
    const Signal good = scaledToPeak(recording, 0.5);
    const auto low = [](const Signal& x) { return resampled(x, 8000.0); };
    return writeSeed(folder / "good", low(reference), 8000.0, low(good))
           && writeSeed(folder / "clipping", low(reference), 8000.0, low(clipped(scaledToPeak(recording, 1.25), 0.99)))
           && writeSeed(folder / "quiet", low(reference), 8000.0, low(scaledToPeak(recording, 0.05)))
           && writeSeed(folder / "delayed", low(reference), 8000.0, low(shifted(good, 1200)))
           && writeSeed(folder / "long", low(reference), 8000.0, low(scaledToPeak(device(crop(tone, 10.5 * 1.12)), 0.5)))
           && writeSeed(folder / "short", low(crop(tone, 8.0)), 8000.0, low(scaledToPeak(device(crop(tone, 8.0)), 0.5)))
           && writeSeed(folder / "reference-11025", resampled(reference, 11025.0), 11025.0, low(good));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <MimeonTone.wav> <fixture folder> <fuzz seed folder>\n", argv[0]);
        return 2;
    }
    Signal tone;
    if (!readTone(argv[1], tone))
    {
        std::fprintf(stderr, "cannot read %s as a 48 kHz test tone of at least 36 seconds\n", argv[1]);
        return 1;
    }
    std::error_code error;
    fs::create_directories(argv[2], error);
    fs::create_directories(argv[3], error);
    if (!writeFixtures(argv[2], tone) || !writeFuzzSeeds(argv[3], tone))
    {
        std::fprintf(stderr, "cannot write the capture fixtures into %s and %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
