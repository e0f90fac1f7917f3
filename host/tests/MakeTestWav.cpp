// Writes the test input of the end-to-end tests: a 16-bit PCM WAV file with a guitar-like test
// signal (decaying harmonic plucks), so that rendering it exercises gains, clipping and filtering.
//
//   rigvale_make_test_wav OUT.wav [sample rate] [channels] [seconds]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
void put16(std::FILE* f, uint16_t v)
{
    const unsigned char b[2] = { static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8) };
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xff), f);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: rigvale_make_test_wav OUT.wav [sample rate] [channels] [seconds]\n");
        return 2;
    }
    const uint32_t rate = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 48000u;
    const uint16_t channels = argc > 3 ? static_cast<uint16_t>(std::atoi(argv[3])) : 1;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 1.5;
    if (rate < 8000 || rate > 384000 || channels < 1 || channels > 8 || seconds <= 0.0 || seconds > 60.0)
    {
        std::fprintf(stderr, "rigvale_make_test_wav: arguments out of range\n");
        return 2;
    }

    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    const double pi = 3.14159265358979323846;
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double>(n) / rate;
        const int pluck = static_cast<int>(t / 0.25);
        const double since = t - pluck * 0.25;
        const double f = notes[pluck % 6];
        double x = 0.0;
        for (int h = 1; h <= 6; ++h)
            x += std::sin(2.0 * pi * f * h * since) / h;
        x *= 0.35 * std::exp(-since * 6.0);
        for (uint16_t c = 0; c < channels; ++c)
        {
            const double y = x * (c == 0 ? 1.0 : 0.8);
            samples[static_cast<size_t>(n) * channels + c] = static_cast<int16_t>(std::lround(std::clamp(y, -1.0, 1.0) * 32767.0));
        }
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "rigvale_make_test_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * 2);
    put16(f, static_cast<uint16_t>(channels * 2));
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (int16_t s : samples)
        put16(f, static_cast<uint16_t>(s));
    return std::fclose(f) == 0 ? 0 : 1;
}
