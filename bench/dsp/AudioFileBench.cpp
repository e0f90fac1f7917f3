// Reading a 60 s stereo 24-bit WAV at 48 kHz (17 MB, in the page cache after the first run):
//   AudioFile_LoadFromFile:       the framework's reader, planar floats;
//   AudioFile_LoadFromMemory:     the same file image already in memory;
//   Sndfile_ReadInterleaved:      libsndfile's sf_readf_float of the whole file, interleaved
//                                 floats (its own layout, the fastest it gives);
//   Sndfile_ReadPlanar:           the same into a scratch buffer, then split into a new planar
//                                 block, which is what the framework's reader hands over.
// Every variant makes one new 17-23 MB output block per run and frees it, so the allocator
// serves them all alike (fresh pages are expensive on some machines).
// The ratio of the framework's time to libsndfile's is the figure to compare.

#include "framework/dsp/AudioFile.h"
#include "tests/dsp/AudioFileFixtures.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t rate = 48000;
constexpr uint32_t frames = 60 * rate;

struct TestFile
{
    AudioFixtures::TemporaryFolder folder;
    AudioFixtures::Bytes bytes;
    std::string path;

    TestFile()
    {
        std::vector<int64_t> values(size_t(frames) * 2);
        for (size_t i = 0; i < frames; ++i)
        {
            values[2 * i] = int64_t(std::lround(std::sin(0.01 * double(i)) * 8000000.0));
            values[2 * i + 1] = int64_t(std::lround(std::cos(0.013 * double(i)) * 7000000.0));
        }
        using namespace AudioFixtures;
        bytes = riff({ { "fmt ", fmtPayload(1, 2, rate, 6, 24) }, { "data", encodeInts(values, 3, false) } });
        path = folder.write("sixty-seconds.wav", bytes);
    }
};

const TestFile& testFile()
{
    static const TestFile f;
    return f;
}

void AudioFile_LoadFromFile(benchmark::State& state)
{
    const auto& f = testFile();
    const Ostrum::String path = Ostrum::String::fromUTF8(f.path.c_str());
    for (auto _ : state)
    {
        Ostrum::AudioFile file;
        if (file.loadFromFile(path) != Ostrum::AudioFile::loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.getSamples());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void AudioFile_LoadFromMemory(benchmark::State& state)
{
    const auto& f = testFile();
    for (auto _ : state)
    {
        Ostrum::AudioFile file;
        if (file.loadFromMemory(f.bytes.data(), f.bytes.size()) != Ostrum::AudioFile::loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.getSamples());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void sndfileRead(benchmark::State& state, bool planar)
{
    const auto& f = testFile();
    // The planar form reads into one interleaved scratch buffer kept across runs and hands over
    // a new planar block each run, as the framework's reader does.
    std::vector<float> scratch(planar ? size_t(frames) * 2 : 0);
    for (auto _ : state)
    {
        SF_INFO info{};
        SNDFILE* sf = sf_open(f.path.c_str(), SFM_READ, &info);
        if (sf == nullptr)
        {
            state.SkipWithError("sf_open failed");
            break;
        }
        const size_t n = size_t(info.frames), channels = size_t(info.channels);
        if (!planar)
        {
            std::vector<float> interleaved(n * channels);
            sf_readf_float(sf, interleaved.data(), info.frames);
            benchmark::DoNotOptimize(interleaved.data());
        }
        else
        {
            scratch.resize(n * channels);
            sf_readf_float(sf, scratch.data(), info.frames);
            std::vector<float> split(n * channels);
            for (size_t c = 0; c < channels; ++c)
            {
                const float* from = scratch.data() + c;
                float* to = split.data() + c * n;
                for (size_t i = 0; i < n; ++i, from += channels)
                    to[i] = *from;
            }
            benchmark::DoNotOptimize(split.data());
        }
        sf_close(sf);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void Sndfile_ReadInterleaved(benchmark::State& state) { sndfileRead(state, false); }
void Sndfile_ReadPlanar(benchmark::State& state) { sndfileRead(state, true); }

BENCHMARK(AudioFile_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(AudioFile_LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(Sndfile_ReadInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(Sndfile_ReadPlanar)->Unit(benchmark::kMillisecond);
} // namespace
