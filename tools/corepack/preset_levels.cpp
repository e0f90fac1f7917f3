// rigvale_preset_levels [--hashes] --input LUFS [--input LUFS]... PACK PRESET...: renders a plucked
// guitar phrase through a fresh rig (the processor rigvale-host runs, at its start-up output
// level) with each named preset of the installed pack, once at each input loudness given (the
// phrase scaled so that its integrated K-weighted loudness, the gated programme loudness of the
// broadcast loudness recommendation, is LUFS), and prints one line per preset and input,
// tab-separated: the preset's name, the input's loudness and sample peak in dBFS, the render's
// sample peak in dBFS and its integrated loudness in LUFS. tools/corepack/generate.py levels the
// factory presets from these figures and checks them; packs are read from RIGVALE_DATA_DIR. With
// --hashes each line holds the name, the input's loudness and a 64-bit hash of the render's sample
// bits instead, to compare renders before and after a change that must keep them to the bit.
//
// The phrase is made here, deterministically: plucked strings (a delay line with a two-point
// average in its loop, excited by a burst of fixed pseudo-random noise) playing a strummed open
// chord, palm-muted low notes and a few single notes, at 44.1 kHz. It peaks 20 dB above its
// loudness: at -20 LUFS, the middle of what guitar recordings give, at 0 dBFS, and at -14 LUFS
// 6 dB over full scale, which the rig's floating-point input takes as it is.

#include "host/ProcessorFactory.h"
#include "tools/RenderHash.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double leadInSeconds = 0.5; // the preset's fade-in settles before the first note
constexpr double phraseSeconds = 4.5;

struct Note
{
    double start, hz, level, decaySeconds;
};

// One plucked string added into out: a delay line of the note's period with a loss in its loop
// that gives the decay time.
void pluck(std::vector<double>& out, const Note& note, std::uint32_t& seed)
{
    const int period = std::max(2, static_cast<int>(std::lround(rate / note.hz)));
    std::vector<double> line(static_cast<std::size_t>(period));
    for (double& v : line)
    {
        seed = seed * 1664525u + 1013904223u;
        v = note.level * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }
    // Per period the loop keeps loss^(1 period); the level falls 60 dB in decaySeconds.
    const double loss = std::pow(10.0, -3.0 / (note.decaySeconds * note.hz));
    const auto from = static_cast<std::size_t>(note.start * rate);
    std::size_t at = 0;
    double previous = 0.0;
    for (std::size_t n = from; n < out.size(); ++n, at = (at + 1) % line.size())
    {
        const double x = line[at];
        line[at] = loss * 0.5 * (x + previous);
        previous = x;
        out[n] += x;
    }
}

// The phrase at the level the strings give.
std::vector<double> phrase()
{
    std::vector<double> x(static_cast<std::size_t>((leadInSeconds + phraseSeconds) * rate), 0.0);
    std::vector<Note> notes;
    const double open[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    const auto at = [](double t) { return leadInSeconds + t; };
    for (int s = 0; s < 6; ++s) // a strummed open chord
        notes.push_back({ at(0.0 + 0.012 * s), open[s], 1.0, 3.0 });
    for (int k = 0; k < 8; ++k) // palm-muted low notes
        notes.push_back({ at(1.6 + 0.16 * k), k % 4 == 3 ? 98.0 : 82.41, 0.8, 0.25 });
    const double line[] = { 329.63, 392.0, 440.0, 493.88, 440.0, 392.0 };
    for (int k = 0; k < 6; ++k) // single notes
        notes.push_back({ at(3.0 + 0.25 * k), line[k], 0.7, 1.5 });
    std::uint32_t seed = 12345u;
    for (const Note& note : notes)
        pluck(x, note, seed);
    return x;
}

std::vector<float> scaled(const std::vector<double>& x, double gain)
{
    std::vector<float> samples(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        samples[n] = static_cast<float>(x[n] * gain);
    return samples;
}

// A second-order section in direct form I, double precision.
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process(double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting at the rate: the head's high shelf, then the high-pass (the recommendation's
// analog prototypes through the bilinear transform with prewarping).
std::vector<Biquad> kWeighting()
{
    const double pi = 3.14159265358979323846;
    const double shelfHz = 1681.974450955533, shelfDb = 3.999843853973347, shelfQ = 0.7071752369554196;
    double K = std::tan(pi * shelfHz / rate);
    const double Vh = std::pow(10.0, shelfDb / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
    double a0 = 1.0 + K / shelfQ + K * K;
    const Biquad shelf{ (Vh + Vb * K / shelfQ + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / shelfQ + K * K) / a0,
                        2.0 * (K * K - 1.0) / a0, (1.0 - K / shelfQ + K * K) / a0 };
    const double highPassHz = 38.13547087602444, highPassQ = 0.5003270373238773;
    K = std::tan(pi * highPassHz / rate);
    a0 = 1.0 + K / highPassQ + K * K;
    const Biquad highPass{ 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / highPassQ + K * K) / a0 };
    return { shelf, highPass };
}

// Integrated loudness of the channels: 400 ms blocks every 100 ms, the mean square of every
// K-weighted channel summed, gated at -70 LUFS and then 10 LU under the mean of what passed.
double integratedLoudness(const std::vector<std::vector<float>>& channels)
{
    std::vector<std::vector<double>> squares;
    for (const auto& channel : channels)
    {
        std::vector<Biquad> filters = kWeighting();
        std::vector<double> sq(channel.size());
        for (std::size_t n = 0; n < channel.size(); ++n)
        {
            double v = channel[n];
            for (Biquad& f : filters)
                v = f.process(v);
            sq[n] = v * v;
        }
        squares.push_back(std::move(sq));
    }
    const auto blockLength = static_cast<std::size_t>(0.4 * rate), hop = static_cast<std::size_t>(0.1 * rate);
    std::vector<double> powers;
    for (std::size_t start = 0; start + blockLength <= squares[0].size(); start += hop)
    {
        double power = 0.0;
        for (const auto& sq : squares)
        {
            double sum = 0.0;
            for (std::size_t n = start; n < start + blockLength; ++n)
                sum += sq[n];
            power += sum / static_cast<double>(blockLength);
        }
        powers.push_back(power);
    }
    const auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-300)); };
    const auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (double p : powers)
            if (loudness(p) > gate)
                sum += p, ++count;
        return count > 0 ? sum / count : 0.0;
    };
    const double relativeGate = loudness(gatedMean(-70.0)) - 10.0;
    return loudness(gatedMean(std::max(-70.0, relativeGate)));
}

// The phrase scaled to an integrated loudness of lufs.
std::vector<float> phraseAt(const std::vector<double>& x, double lufs)
{
    const double loudness = integratedLoudness({ scaled(x, 1.0) });
    return scaled(x, std::pow(10.0, (lufs - loudness) / 20.0));
}

double peakDecibels(const std::vector<std::vector<float>>& channels)
{
    double peak = 0.0;
    for (const auto& channel : channels)
        for (float v : channel)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return 20.0 * std::log10(std::max(peak, 1e-30));
}

// The phrase through a fresh rig with the preset; false (and the reason on the error output) when
// the preset does not load.
bool render(const std::string& pack, const std::string& preset, const std::vector<float>& input, std::vector<std::vector<float>>& out)
{
    std::unique_ptr<juce::AudioProcessor> processor = createRigvaleProcessor();
    juce::AudioProcessor::BusesLayout layout = processor->getBusesLayout();
    if (!layout.inputBuses.isEmpty())
    {
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::mono();
        if (processor->checkBusesLayoutSupported(layout))
            processor->setBusesLayout(layout);
    }
    const std::string error = loadRigvalePackPreset(*processor, pack, preset);
    if (!error.empty())
    {
        std::fprintf(stderr, "rigvale_preset_levels: the preset '%s' does not load: %s\n", preset.c_str(), error.c_str());
        return false;
    }
    processor->setNonRealtime(true);
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    const int inputs = processor->getTotalNumInputChannels(), outputs = processor->getTotalNumOutputChannels();
    const int channels = std::max(inputs, outputs);
    out.assign(static_cast<std::size_t>(outputs), std::vector<float>(input.size()));
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    for (std::size_t position = 0; position < input.size(); position += blockSize)
    {
        const int n = static_cast<int>(std::min<std::size_t>(blockSize, input.size() - position));
        block.setSize(channels, n, false, false, true);
        block.clear();
        for (int c = 0; c < inputs; ++c)
            block.copyFrom(c, 0, input.data() + position, n);
        processor->processBlock(block, midi);
        for (int c = 0; c < outputs; ++c)
            std::copy(block.getReadPointer(c), block.getReadPointer(c) + n, out[(std::size_t)c].begin() + (std::ptrdiff_t)position);
    }
    processor->releaseResources();
    return true;
}

// The render's hash: every channel's samples in turn.
std::uint64_t hashOf(const std::vector<std::vector<float>>& channels)
{
    std::uint64_t h = RenderHash::seed;
    for (const auto& channel : channels)
        h = RenderHash::of(channel.data(), channel.size(), h);
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    const auto usage = [] {
        std::fprintf(stderr, "usage: rigvale_preset_levels [--hashes] --input LUFS [--input LUFS]... PACK PRESET...\n");
        return 2;
    };
    int i = 1;
    const bool hashes = i < argc && std::string(argv[i]) == "--hashes";
    i += hashes ? 1 : 0;
    std::vector<double> loudnesses;
    for (; i + 1 < argc && std::string(argv[i]) == "--input"; i += 2)
    {
        char* end = nullptr;
        loudnesses.push_back(std::strtod(argv[i + 1], &end));
        if (end == argv[i + 1] || *end != '\0' || !std::isfinite(loudnesses.back()))
            return usage();
    }
    if (loudnesses.empty() || argc < i + 2)
        return usage();
    const std::string pack = argv[i];
    const juce::ScopedJuceInitialiser_GUI juce;
    struct Input
    {
        std::vector<float> samples;
        double loudness, peak; // as measured, LUFS and dBFS
    };
    const std::vector<double> strings = phrase();
    std::vector<Input> inputs;
    for (double lufs : loudnesses)
    {
        std::vector<float> samples = phraseAt(strings, lufs);
        const double loudness = integratedLoudness({ samples }), peak = peakDecibels({ samples });
        inputs.push_back({ std::move(samples), loudness, peak });
    }
    int status = 0;
    for (++i; i < argc; ++i)
        for (const Input& input : inputs)
        {
            std::vector<std::vector<float>> out;
            if (!render(pack, argv[i], input.samples, out))
            {
                status = 1;
                break;
            }
            if (hashes)
                std::printf("%s\t%.2f\t%016llx\n", argv[i], input.loudness, static_cast<unsigned long long>(hashOf(out)));
            else
                std::printf("%s\t%.2f\t%.3f\t%.3f\t%.3f\n", argv[i], input.loudness, input.peak, peakDecibels(out),
                            integratedLoudness(out));
            std::fflush(stdout);
        }
    return status;
}
