#include "Source/amp/RigvaleCore.h"
#include "Source/amp/RigvaleCoreParameters.h"
#include "framework/dsp/PolyphaseIIROversamplerWrapper.h"
#include "tests/amp/AliasingKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Ostrum;

namespace
{

// One channel of the rig as it runs: a core inside the oversampler at the rig's factor for the
// host rate, the stomps off, every knob at the amp chain's default.
struct Channel
{
    PolyphaseIIROversamplerWrapper<double, 1> wrapper{ makeDefaultPolyphasePrototypes(), 44100.0f };
    RigvaleCore* core = new RigvaleCore(44100.0f, RigvaleCore::standardModels());

    Channel(float hostRate, int blockSize)
    {
        wrapper.addProcessor(core);
        wrapper.setSampleRate(hostRate);
        wrapper.setOversamplingFactor(std::min(8, (int)std::ceil(176400.0f / hostRate)));
        wrapper.setBlockSize(blockSize);
        namespace C = RigvaleCoreParameters;
        const std::pair<int, float> defaults[] = {
            { C::stompsStatus, 0.0f },     { C::preampGain, 1.0f },      { C::tonestackBass, 0.5f },  { C::tonestackMiddle, 0.5f },
            { C::tonestackTreble, 0.5f },  { C::tonestackVolume, 0.5f }, { C::tonestackLevel, 0.5f }, { C::powerAmpResonance, 0.5f },
            { C::powerAmpPresence, 0.5f }, { C::powerAmpBias, 0.5f },    { C::powerAmpSag, 0.0f },    { C::powerAmpLevel, 0.5f },
            { C::directDryLevel, 0.0f }
        };
        for (const auto& [index, value] : defaults)
            core->setParameter(index, value);
    }

    // Another preamplifier, every state cleared.
    void select(int preamp)
    {
        core->setPreampIndex(preamp);
        wrapper.reset();
    }

    std::vector<double> process(const std::vector<double>& in, int blockSize)
    {
        std::vector<double> out(in.size());
        for (size_t k = 0; k < in.size(); k += (size_t)blockSize)
            wrapper.processMono(in.data() + k, out.data() + k, (int)std::min<size_t>((size_t)blockSize, in.size() - k));
        return out;
    }
};

struct Measurement
{
    double nonHarmonicDecibels; // relative to the whole output
    double frequency;
};

Measurement measure(Channel& channel, int preamp, float hostRate, double frequency)
{
    constexpr int n = 8192, settle = 8192, block = 256;
    const double f0 = AliasingKit::binFrequency(frequency, hostRate, n);
    channel.select(preamp);
    const auto out = channel.process(AliasingKit::sine(1.0, f0, hostRate, settle + n), block);
    return { AliasingKit::inharmonicDecibels(out, settle, n, f0, hostRate), f0 };
}

} // namespace

// At full gain and a full-scale input the preamplifier models swing between cut-off and
// saturation within a fraction of a sample at 176.4 kHz (a stage output moves by some 150 V).
// Every valve curve is taken as its mean over the last step or two of its input, which
// band-limits the edges; sampled plainly the curves left -24 dB at worst. The tones run every
// 100 Hz from 1 to 5 kHz: an alias can land near a harmonic for one tone and clear of it for the
// next, and the top-boost model, whose gain valve now takes the mean over two steps, passed the
// whole kilohertz tones with the one-step mean (-50.4 dB) but not 4.9 kHz (-49.2 dB at 44.1 kHz).
// Worst figures per model (0 dBFS, 44.1 and 48 kHz): 0 -67.6, 1 -56.8, 2 -81.3, 3 -55.4,
// 4 -67.3, 5 -55.4, 6 -57.4, 7 -52.8, 8 -55.6, 9 -51.4, 10 -53.6 dB, printed per model with the
// figure at 10 kHz.
TEST(RigvaleCoreAliasing, EveryPreampAtFullGainAndFullScaleKeepsAliasesBelowFiftyDecibels)
{
    Measurement worst{ -1000.0, 0.0 };
    int worstPreamp = -1;
    float worstRate = 0.0f;
    std::vector<double> worstOfModel(RigvaleCore::preampCount, -1000.0);
    for (float hostRate : { 44100.0f, 48000.0f })
    {
        Channel channel(hostRate, 256);
        for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
            for (double hz = 1000.0; hz <= 5000.0; hz += 100.0)
            {
                const Measurement m = measure(channel, preamp, hostRate, hz);
                EXPECT_LT(m.nonHarmonicDecibels, -50.0) << "preamp " << preamp << " at " << m.frequency << " Hz, host rate " << hostRate;
                worstOfModel[(size_t)preamp] = std::max(worstOfModel[(size_t)preamp], m.nonHarmonicDecibels);
                if (m.nonHarmonicDecibels > worst.nonHarmonicDecibels)
                {
                    worst = m;
                    worstPreamp = preamp;
                    worstRate = hostRate;
                }
            }
    }
    std::printf("worst non-harmonic level %.1f dB: preamp %d, %.1f Hz at %.0f Hz\n", worst.nonHarmonicDecibels, worstPreamp,
                worst.frequency, (double)worstRate);
    // A 10 kHz tone: every harmonic lies above 20 kHz, so whatever is below is aliased.
    Channel channel(48000.0f, 256);
    for (int preamp = 0; preamp < RigvaleCore::preampCount; ++preamp)
    {
        const Measurement m = measure(channel, preamp, 48000.0f, 10000.0);
        std::printf("preamp %d: worst %.1f dB, 10 kHz at 48 kHz %.1f dB\n", preamp, worstOfModel[(size_t)preamp], m.nonHarmonicDecibels);
    }
}
