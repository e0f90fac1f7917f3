// A delay switched on zeroes its lines over several blocks (only what reads can reach at once);
// what it plays must be exactly what a delay with freshly zeroed lines plays.
#include "framework/dsp/DelayEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace Ostrum;

namespace
{

using Delay = FilteredPingPongDelayEffect<double>;

// A low rate keeps the 18 s tempo lines short enough to fill with noise in a test.
constexpr float rate = 8000.0f;
constexpr int block = 64;

struct Case
{
    const char* name;
    float delayMs;     // "Delay Time"
    float rangeMs;     // modulation range
    float depth;       // modulation depth
    float waveform;    // "Modulation Type"
    bool stereo;       // the stereo layout (ping-pong), else mono
    int lengthenAfter; // blocks after switching on when the delay goes to 3 whole notes at 40 BPM; -1 never
};

std::unique_ptr<Delay> makeDelay(const Case& s)
{
    auto d = std::make_unique<Delay>(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, rate);
    d->setBlockSize(block);
    d->setParameter(Delay::feedbackParameter, 0.7f);
    d->setParameter(Delay::wetLevelParameter, 1.0f);
    d->setParameter(Delay::dryLevelParameter, 0.0f);
    d->setParameterReal(Delay::delayTimeParameter, s.delayMs);
    d->setModulationRangeMs(s.rangeMs);
    d->setParameter(Delay::modulationDepthParameter, s.depth);
    d->setParameter(Delay::modulationRateParameter, 0.6f);
    d->setParameter(Delay::modulationTypeParameter, s.waveform);
    return d;
}

void lengthen(Delay& d)
{
    d.setTempo(40.0f);
    d.setParameter(Delay::delayTempoParameter, 1.0f);
    d.setParameter(Delay::bpmSyncParameter, 1.0f);
}

// Deterministic noise in [-1, 1).
std::vector<double> noise(std::size_t n, std::uint32_t seed)
{
    std::vector<double> x(n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    }
    return x;
}

// Plays x from the moment the delay is (again) on, lengthening it where the setup says.
std::vector<double> play(Delay& d, const Case& s, const std::vector<double>& x)
{
    std::vector<double> y(2 * x.size());
    for (std::size_t pos = 0, b = 0; pos < x.size(); pos += block, ++b)
    {
        if (static_cast<int>(b) == s.lengthenAfter)
            lengthen(d);
        if (s.stereo)
            d.processStereo(x.data() + pos, x.data() + pos, y.data() + pos, y.data() + x.size() + pos, block);
        else
            d.processMono(x.data() + pos, y.data() + pos, block);
    }
    return y;
}

} // namespace

TEST(DelaySwitchOn, PlaysExactlyWhatFreshlyZeroedLinesPlay)
{
    const Case cases[] = {
        { "plain 100 ms", 100.0f, 0.0f, 0.0f, 0.0f, false, -1 },
        { "ping-pong 700 ms", 700.0f, 0.0f, 0.0f, 0.0f, true, -1 },
        { "modulated 300 ms", 300.0f, 200.0f, 1.0f, 0.0f, true, -1 },
        { "modulated within a sample of the write (a square holds the read 0.5 behind)", 0.2f, 0.15f, 0.75f, 0.2f, false, -1 },
        { "lengthened before the first block", 20.0f, 0.0f, 0.0f, 0.0f, true, 0 },
        { "lengthened after two blocks", 20.0f, 0.0f, 0.0f, 0.0f, false, 2 },
        { "modulated, lengthened after a block", 50.0f, 300.0f, 0.8f, 0.0f, true, 1 },
    };
    for (const auto& s : cases)
    {
        SCOPED_TRACE(s.name);
        auto used = makeDelay(s);
        // Every sample of the longest line holds old echoes (18 s at 8 kHz), then off and on.
        lengthen(*used);
        play(*used, { s.name, 0, 0, 0, 0, s.stereo, -1 }, noise(2313 * block, 7));
        used->setParameterReal(Delay::delayTimeParameter, s.delayMs);
        used->setParameter(Delay::bpmSyncParameter, 0.0f);
        used->setParameter(Delay::statusParameter, 0.0f);
        std::vector<double> silence(block), out(2 * block);
        used->processStereo(silence.data(), silence.data(), out.data(), out.data() + block, block);
        used->setParameter(Delay::statusParameter, 1.0f);

        auto fresh = makeDelay(s);
        const auto x = noise(375 * block, 11);
        EXPECT_EQ(play(*used, s, x), play(*fresh, s, x));
    }
}
