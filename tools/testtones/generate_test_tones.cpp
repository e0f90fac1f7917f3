// Writes the two capture recordings the product installs:
//   MimeonTone.wav  the reference test tone a capture plays through the device: sweeps, bursts,
//                   level staircases, noise and plucked notes that drive an amplifier over its
//                   whole range of level and frequency;
//   WhiteNoise.wav  seeded white noise, for measuring the player's own tone colouring.
// Both 48 kHz, mono, 24-bit PCM. The output depends on nothing but this file: the noise comes
// from a fixed-seed integer generator, so every build writes the same bytes (traces record the
// tone's digest).
//
//   generate_test_tones <output folder> [tone seconds]
//
// The tone's sections are placed as fractions of its length, so that the section that cabinet
// matching analyses by default (0.088 to 0.335 of the file) always holds the broadband material.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int rate = 48000;
constexpr double pi = 3.14159265358979323846;

// splitmix64: a fixed sequence on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [-1, 1).
    double bipolar() { return static_cast<double>(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

private:
    std::uint64_t state;
};

double dbToGain(double dB) { return std::pow(10.0, dB / 20.0); }

// Raised-cosine edges of `fade` samples at both ends of [begin, end).
double edge(std::size_t i, std::size_t begin, std::size_t end, std::size_t fade)
{
    if (i < begin + fade)
        return 0.5 - 0.5 * std::cos(pi * static_cast<double>(i - begin) / static_cast<double>(fade));
    if (i + fade > end)
        return 0.5 - 0.5 * std::cos(pi * static_cast<double>(end - i) / static_cast<double>(fade));
    return 1.0;
}

class Tone
{
public:
    explicit Tone(double seconds) : samples(static_cast<std::size_t>(seconds * rate), 0.0) {}

    std::size_t at(double fraction) const { return static_cast<std::size_t>(fraction * static_cast<double>(samples.size())); }
    std::size_t seconds(double s) const { return static_cast<std::size_t>(s * rate); }
    std::size_t size() const { return samples.size(); }

    // A logarithmic sine sweep from f0 to f1 over [begin, end).
    void sweep(std::size_t begin, std::size_t end, double f0, double f1, double dB)
    {
        const double length = static_cast<double>(end - begin) / rate;
        const double k = std::log(f1 / f0);
        const double gain = dbToGain(dB);
        for (std::size_t i = begin; i < end; ++i)
        {
            const double t = static_cast<double>(i - begin) / rate;
            const double phase = 2.0 * pi * f0 * length / k * (std::exp(t / length * k) - 1.0);
            samples[i] += gain * edge(i, begin, end, seconds(0.01)) * std::sin(phase);
        }
    }

    // A steady sine over [begin, end).
    void sine(std::size_t begin, std::size_t end, double f, double dB)
    {
        const double gain = dbToGain(dB);
        for (std::size_t i = begin; i < end; ++i)
            samples[i] += gain * edge(i, begin, end, seconds(0.005)) * std::sin(2.0 * pi * f * static_cast<double>(i - begin) / rate);
    }

    // Pink noise (white noise through a fixed set of first-order sections) over [begin, end),
    // `dB` the level of its rough peak.
    void pinkNoise(std::size_t begin, std::size_t end, double dB, Random& random)
    {
        double b[7] = {};
        const double gain = dbToGain(dB) * 0.11;
        for (std::size_t i = begin; i < end; ++i)
        {
            const double w = random.bipolar();
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            samples[i] += gain * edge(i, begin, end, seconds(0.01)) * pink;
        }
    }

    // A plucked string (a delay line with an averaging loop filter) starting at `begin`.
    void pluck(std::size_t begin, double f, double dB, double decaySeconds, Random& random)
    {
        const int period = std::max(2, static_cast<int>(std::lround(rate / f)));
        std::vector<double> line(static_cast<std::size_t>(period));
        for (double& v : line)
            v = random.bipolar();
        const std::size_t length = std::min(samples.size() - begin, seconds(decaySeconds));
        const double gain = dbToGain(dB) * 0.7;
        // The loop gain that lets the note fall by 60 dB over its length.
        const double loss = std::pow(10.0, -3.0 / (f * decaySeconds));
        std::size_t p = 0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const std::size_t q = (p + 1) % line.size();
            const double out = line[p];
            line[p] = loss * 0.5 * (line[p] + line[q]);
            p = q;
            samples[begin + i] += gain * edge(begin + i, begin, begin + length, seconds(0.002)) * out;
        }
    }

    std::vector<double> samples;
};

// E2 to E5 over a guitar's range; chords as sets of these.
const double noteFrequencies[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 587.33, 783.99, 1046.5, 1318.5 };

Tone makeTestTone(double totalSeconds)
{
    Tone tone(totalSeconds);
    Random random(0x5EEDC0DEull);

    // Silence, then one short burst that marks the start for alignment.
    const std::size_t marker = tone.seconds(0.5);
    tone.sine(marker, marker + tone.seconds(0.02), 1000.0, -6.0);

    // Level staircase of four sines, -42 dB to -3 dB, up to the matching section.
    {
        const std::size_t begin = tone.seconds(1.0), end = tone.at(0.088);
        const double frequencies[] = { 110.0, 440.0, 1760.0, 5000.0 };
        const int steps = 14;
        const std::size_t step = (end - begin) / (4 * steps);
        for (int f = 0; f < 4; ++f)
            for (int s = 0; s < steps; ++s)
            {
                const std::size_t b = begin + static_cast<std::size_t>(f * steps + s) * step;
                tone.sine(b, b + step - tone.seconds(0.01), frequencies[f], -42.0 + 3.0 * s);
            }
    }

    // The broadband section that cabinet matching analyses: sweeps over the whole audio band
    // alternating with pink noise, each at four levels.
    {
        const std::size_t begin = tone.at(0.088), end = tone.at(0.335);
        const double levels[] = { -24.0, -18.0, -12.0, -6.0 };
        const std::size_t piece = (end - begin) / 8;
        for (int k = 0; k < 8; ++k)
        {
            const std::size_t b = begin + static_cast<std::size_t>(k) * piece;
            if (k % 2 == 0)
                tone.sweep(b, b + piece, 20.0, 20000.0, levels[k / 2]);
            else
                tone.pinkNoise(b, b + piece, levels[k / 2], random);
        }
    }

    // Playing material: single notes and chords at changing dynamics, noise bursts and slow
    // level ramps, up to the last nine seconds.
    const std::size_t playingEnd = tone.size() - tone.seconds(9.0);
    {
        std::size_t t = tone.at(0.335) + tone.seconds(0.25);
        int n = 0;
        while (t + tone.seconds(2.0) < playingEnd)
        {
            const int kind = n % 5;
            const double dB = -30.0 + static_cast<double>((n * 7) % 28);
            if (kind <= 1)
            {
                tone.pluck(t, noteFrequencies[(n * 3) % 11], dB, 1.2, random);
                t += tone.seconds(0.4 + 0.1 * (n % 4));
            }
            else if (kind == 2)
            {
                for (int v = 0; v < 4; ++v)
                    tone.pluck(t + tone.seconds(0.012 * v), noteFrequencies[(n + 2 * v) % 11], dB - 6.0, 2.0, random);
                t += tone.seconds(1.0);
            }
            else if (kind == 3)
            {
                tone.pinkNoise(t, t + tone.seconds(0.15), dB, random);
                t += tone.seconds(0.3);
            }
            else
            {
                // A slow level ramp of a low note, for the dynamics of sag and compression.
                const std::size_t length = tone.seconds(1.5);
                for (std::size_t i = 0; i < length; ++i)
                {
                    const double ramp = dbToGain(-40.0 + 37.0 * static_cast<double>(i) / static_cast<double>(length));
                    tone.samples[t + i] += ramp * edge(t + i, t, t + length, tone.seconds(0.01))
                                           * std::sin(2.0 * pi * noteFrequencies[n % 3] * static_cast<double>(i) / rate);
                }
                t += tone.seconds(1.6);
            }
            ++n;
        }
    }

    // The last nine seconds (what a capture keeps for validation): a little of everything.
    {
        const std::size_t begin = playingEnd;
        tone.sweep(begin, begin + tone.seconds(2.0), 30.0, 16000.0, -12.0);
        for (int k = 0; k < 8; ++k)
            tone.pluck(begin + tone.seconds(2.2 + 0.45 * k), noteFrequencies[(k * 5) % 11], -24.0 + 3.0 * k, 1.0, random);
        tone.pinkNoise(begin + tone.seconds(6.0), begin + tone.seconds(7.0), -10.0, random);
        tone.sine(begin + tone.seconds(7.2), begin + tone.seconds(8.6), 220.0, -6.0);
    }
    return tone;
}

std::vector<double> makeWhiteNoise(double seconds)
{
    std::vector<double> noise(static_cast<std::size_t>(seconds * rate));
    Random random(0x0DDBA11ull);
    for (double& v : noise)
        v = 0.5 * random.bipolar();
    return noise;
}

void putLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// Peak-limited to -1 dBFS, then rounded to 24 bits. Written to a temporary file first, so that
// an interrupted run never leaves a truncated file behind.
bool writeWav(const std::filesystem::path& path, std::vector<double> samples)
{
    double peak = 0.0;
    for (double v : samples)
        peak = std::max(peak, std::fabs(v));
    const double limit = dbToGain(-1.0);
    const double scale = peak > limit ? limit / peak : 1.0;

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 3);
    std::vector<unsigned char> file;
    file.reserve(44 + dataBytes);
    for (char c : std::string("RIFF"))
        file.push_back(static_cast<unsigned char>(c));
    putLittleEndian(file, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt "))
        file.push_back(static_cast<unsigned char>(c));
    putLittleEndian(file, 16, 4);
    putLittleEndian(file, 1, 2); // integer PCM
    putLittleEndian(file, 1, 2); // mono
    putLittleEndian(file, rate, 4);
    putLittleEndian(file, rate * 3, 4);
    putLittleEndian(file, 3, 2);
    putLittleEndian(file, 24, 2);
    for (char c : std::string("data"))
        file.push_back(static_cast<unsigned char>(c));
    putLittleEndian(file, dataBytes, 4);
    for (double v : samples)
    {
        const long q = std::lround(std::clamp(v * scale, -1.0, 1.0) * 8388607.0);
        putLittleEndian(file, static_cast<std::uint32_t>(q), 3);
    }

    const std::filesystem::path temporary = path.string() + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !written)
        return false;
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output folder> [tone seconds]\n", argv[0]);
        return 2;
    }
    const double toneSeconds = argc > 2 ? std::atof(argv[2]) : 120.0;
    if (!(toneSeconds >= 20.0 && toneSeconds <= 600.0))
    {
        std::fprintf(stderr, "the tone lasts 20 to 600 seconds\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!writeWav(folder / "MimeonTone.wav", makeTestTone(toneSeconds).samples)
        || !writeWav(folder / "WhiteNoise.wav", makeWhiteNoise(10.0)))
    {
        std::fprintf(stderr, "cannot write the test tones into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
