#include "framework/dsp/DelayEffect.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

using Delay = FilteredPingPongDelayEffect<double>;

constexpr int block = 256;

// A delay as the rig builds it: at 44100 Hz, then re-rated.
std::unique_ptr<Delay> makeDelay(float rate = 48000.0f)
{
    auto d = std::make_unique<Delay>(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    d->setSampleRate(rate);
    d->setBlockSize(block);
    return d;
}

// Plain echoes: wet 1, dry 0, the sections at their widest.
void plainEchoes(Delay& d, float feedback)
{
    d.setParameter(Delay::feedbackParameter, feedback);
    d.setParameter(Delay::wetLevelParameter, 1.0f);
    d.setParameter(Delay::dryLevelParameter, 0.0f);
    d.setParameter(Delay::hpfFrequencyParameter, 0.0f);
    d.setParameter(Delay::lpfFrequencyParameter, 1.0f);
}

// A quarter note at 120 BPM: 24000 samples at 48 kHz.
void quarterNote(Delay& d)
{
    d.setParameter(Delay::bpmSyncParameter, 1.0f);
    d.setParameter(Delay::delayTempoParameter, 0.5f);
}

struct Stereo
{
    std::vector<double> left, right;
};

// Runs the mono-to-stereo layout over x in blocks.
Stereo runMonoToStereo(Delay& d, const std::vector<double>& x)
{
    Stereo y{ std::vector<double>(x.size()), std::vector<double>(x.size()) };
    for (std::size_t pos = 0; pos < x.size(); pos += block)
    {
        const int n = static_cast<int>(std::min<std::size_t>(block, x.size() - pos));
        d.processMonoToStereo(x.data() + pos, y.left.data() + pos, y.right.data() + pos, n);
    }
    return y;
}

Stereo runStereo(Delay& d, const std::vector<double>& l, const std::vector<double>& r)
{
    Stereo y{ std::vector<double>(l.size()), std::vector<double>(l.size()) };
    for (std::size_t pos = 0; pos < l.size(); pos += block)
    {
        const int n = static_cast<int>(std::min<std::size_t>(block, l.size() - pos));
        d.processStereo(l.data() + pos, r.data() + pos, y.left.data() + pos, y.right.data() + pos, n);
    }
    return y;
}

std::vector<double> runMono(Delay& d, const std::vector<double>& x)
{
    std::vector<double> y(x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += block)
    {
        const int n = static_cast<int>(std::min<std::size_t>(block, x.size() - pos));
        d.processMono(x.data() + pos, y.data() + pos, n);
    }
    return y;
}

std::vector<double> impulse(std::size_t n)
{
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    return x;
}

// The largest magnitude of y within +-w samples of position, and where it is.
std::pair<double, long> peakNear(const std::vector<double>& y, long position, long w = 8)
{
    double best = 0.0;
    long at = -1;
    for (long i = std::max(0L, position - w); i <= std::min<long>(static_cast<long>(y.size()) - 1, position + w); ++i)
        if (std::abs(y[static_cast<std::size_t>(i)]) > best)
        {
            best = std::abs(y[static_cast<std::size_t>(i)]);
            at = i;
        }
    return { best, at };
}

double energy(const std::vector<double>& y, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to && i < y.size(); ++i)
        e += y[i] * y[i];
    return e;
}

} // namespace

TEST(DelayEffect, DeclaresItsFourteenParameters)
{
    auto d = makeDelay();
    const char* names[] = { "Status",    "Delay Time",      "Delay Tempo",      "BPM Sync",       "Feedback",
                            "Dry Level", "Wet Level",       "Tail Spillover",   "HPF Frequency",  "LPF Frequency",
                            "Ping Pong", "Modulation Rate", "Modulation Depth", "Modulation Type" };
    const float defaults[] = { 1, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 1, 1, 0, 0, 0 };
    ASSERT_EQ(d->getParameterCount(), 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ(d->getParameter(i).name, String::fromUTF8(names[i])) << i;
        EXPECT_EQ(d->getParameterDefault(i), defaults[i]) << i;
    }
    EXPECT_EQ(d->getName(), String::fromUTF8("Filtered Ping Pong Delay"));
    EXPECT_EQ(d->getInputCount(), 2);
    EXPECT_EQ(d->getOutputCount(), 2);
    // "HPF Frequency" with curve 1, shape 9: 10 Hz, 1009 Hz, 10000 Hz.
    const auto& hpf = d->getParameterInfo(Delay::hpfFrequencyParameter);
    EXPECT_FLOAT_EQ(hpf.mapThroughResponseCurve(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(hpf.mapThroughResponseCurve(0.5f), 1009.0f);
    EXPECT_FLOAT_EQ(hpf.mapThroughResponseCurve(1.0f), 10000.0f);
    EXPECT_EQ(d->getHighPass(0).type, VicanekFilter<double>::highPass);
    EXPECT_EQ(d->getLowPass(1).type, VicanekFilter<double>::lowPass);
    EXPECT_FLOAT_EQ(d->getHighPass(1).frequency, 10.0f);
    EXPECT_FLOAT_EQ(d->getLowPass(0).frequency, 22000.0f);
    EXPECT_TRUE(d->isPingPong());
}

TEST(DelayEffect, DelayTimesInSamples)
{
    struct Case
    {
        bool sync;
        float value; // normalised "Delay Time" or "Delay Tempo"
        float bpm;
        int expected; // samples at 48 kHz
    };
    const Case cases[] = {
        { false, 0.5f, 120.0f, 24001 },                                   // ceil(500.005 * 48)
        { false, 1.0f, 120.0f, 48000 },   { false, 0.0f, 120.0f, 1 },     // 0.01 ms
        { true, 0.5f, 120.0f, 24000 },                                    // index 10, a quarter note: 500 ms
        { true, 0.999f, 120.0f, 288000 },                                 // index 20, three whole notes: 6000 ms
        { true, 1.0f, 120.0f, 288000 },   { true, 0.35f, 120.0f, 12000 }, // index 7, an eighth
        { true, 0.4f, 120.0f, 18000 },                                    // index 8, a dotted eighth
        { true, 0.62f, 120.0f, 48000 },                                   // index 13, a half note
        { true, 0.77f, 120.0f, 96000 },                                   // index 16, a whole note
        { true, 0.5f, 60.0f, 48000 },     { true, 0.0f, 960.0f, 250 },    // index 0, 1/32 triplet at 960 BPM: 5.2083 ms
    };
    for (const auto& c : cases)
    {
        auto d = makeDelay();
        d->setTempo(c.bpm);
        d->setParameter(c.sync ? Delay::delayTempoParameter : Delay::delayTimeParameter, c.value);
        d->setParameter(Delay::bpmSyncParameter, c.sync ? 1.0f : 0.0f);
        std::vector<double> x(block, 0.0), y(block);
        d->processMono(x.data(), y.data(), block);
        EXPECT_EQ(d->getDelaySamples(0), c.expected) << (c.sync ? "tempo " : "time ") << c.value << " at " << c.bpm;
        EXPECT_EQ(d->getDelaySamples(1), c.expected);
    }
}

TEST(DelayEffect, EchoesOfAQuarterNoteAt120BpmComeEvery500Ms)
{
    auto d = makeDelay();
    plainEchoes(*d, 0.5f);
    quarterNote(*d);
    d->setParameter(Delay::pingPongParameter, 0.0f);
    d->setParameter(Delay::hpfFrequencyParameter, 0.0f);
    const auto y = runMono(*d, impulse(80000));
    // The line is 24000 samples (500 ms); the echo read after the line advanced is heard one
    // sample before the line's length, and every further echo 24000 samples after the last.
    for (int k = 0; k < 3; ++k)
    {
        const auto [value, at] = peakNear(y, 23999 + 24000L * k);
        EXPECT_EQ(at, 23999 + 24000L * k) << k;
        EXPECT_NEAR(value / peakNear(y, 23999).first, std::pow(0.5, k), 1e-3) << k;
    }
    EXPECT_LT(energy(y, 0, 23990), 1e-20);
}

TEST(DelayEffect, TempoOfZeroOrLessOrNotANumberLeavesTheLastValidTempo)
{
    auto d = makeDelay();
    quarterNote(*d);
    d->setTempo(90.0f);
    for (float bad : { 0.0f, -30.0f, std::nanf(""), INFINITY })
    {
        d->setTempo(bad);
        std::vector<double> x(block, 0.0), y(block);
        d->processMono(x.data(), y.data(), block);
        EXPECT_EQ(d->getEffectiveTempo(), 90.0f) << bad;
        EXPECT_EQ(d->getDelaySamples(0), 32000) << bad; // 666.67 ms at 48 kHz
    }
}

TEST(DelayEffect, TempoDelaysBeyondTheLinesAreClampedAndNeverReallocate)
{
    auto d = makeDelay();
    const int longest = d->getLongestDelaySamples();
    EXPECT_EQ(longest, 864000); // three whole notes at 40 BPM: 18 s at 48 kHz
    d->setParameter(Delay::bpmSyncParameter, 1.0f);
    d->setParameter(Delay::delayTempoParameter, 1.0f);
    const double* buffer = d->getLine(0).getBuffer();
    std::vector<double> x(block, 0.0), y(block);
    {
        AllocationCounter::Scope scope;
        for (float bpm : { 40.0f, 20.0f, 2.0f, 120.0f, 960.0f })
        {
            d->setTempo(bpm);
            d->processMono(x.data(), y.data(), block);
            EXPECT_EQ(d->getDelaySamples(0), bpm >= 40.0f ? std::min(longest, Delay::tempoDelaySamples(1.0f, bpm, 48000.0f)) : longest)
                << bpm;
        }
        EXPECT_EQ(scope.count(), 0);
    }
    EXPECT_EQ(d->getLine(0).getBuffer(), buffer);

    // Rate changes size the lines for the same 18 s.
    d->setSampleRate(96000.0f);
    EXPECT_EQ(d->getLongestDelaySamples(), 1728000);

    // A pre-delay that never syncs keeps only its "Delay Time" range.
    d->setTempoSyncAvailable(false);
    EXPECT_EQ(d->getLongestDelaySamples(), 96000);
    d->setTempo(120.0f);
    d->processMono(x.data(), y.data(), block);
    EXPECT_EQ(d->getDelaySamples(0), 96000);
}

TEST(DelayEffect, TailLengths)
{
    struct Case
    {
        float feedback, wet;
        float tailMs;
    };
    const Case cases[] = {
        { 0.5f, 0.5f, 40000.0f }, // n = 20
        { 0.0f, 0.5f, 4000.0f },  // a single echo: twice four times the delay
        { 0.3f, 0.0f, 2000.0f },  // wet 0: four times the delay
        { 1.0f, 1.0f, 120000.0f },
    };
    for (const auto& c : cases)
    {
        auto d = makeDelay();
        quarterNote(*d);
        d->setParameter(Delay::feedbackParameter, c.feedback);
        d->setParameter(Delay::wetLevelParameter, c.wet);
        std::vector<double> x(block, 0.0), y(block);
        d->processMono(x.data(), y.data(), block);
        EXPECT_FLOAT_EQ(d->getTailMs(), c.tailMs) << c.feedback << " " << c.wet;
        EXPECT_EQ(d->settleLength.load(), static_cast<int>(std::ceil(c.tailMs * 48.0f)));
        EXPECT_EQ(d->targetStatus.load(), UnitStatus::Bypassed);
    }
}

TEST(DelayEffect, PingPongAlternatesTheEchoesBetweenTheChannels)
{
    const long D = 24000;
    {
        // One input: ping-pong feeds the left line, whose echo crosses to the right.
        auto d = makeDelay();
        plainEchoes(*d, 0.5f);
        quarterNote(*d);
        const auto y = runMonoToStereo(*d, impulse(4 * D + 100));
        const double first = peakNear(y.left, D - 1).first;
        ASSERT_GT(first, 0.5);
        EXPECT_LT(peakNear(y.right, D - 1).first, 1e-9);
        EXPECT_NEAR(peakNear(y.right, 2 * D - 1).first / first, 0.5, 1e-3);
        EXPECT_LT(peakNear(y.left, 2 * D - 1).first, 1e-9);
        EXPECT_NEAR(peakNear(y.left, 3 * D - 1).first / first, 0.25, 1e-3);
        EXPECT_LT(peakNear(y.right, 3 * D - 1).first, 1e-9);
        EXPECT_NEAR(peakNear(y.right, 4 * D - 1).first / first, 0.125, 1e-3);
    }
    {
        // Without ping-pong both lines take the input and echo it on both sides.
        auto d = makeDelay();
        plainEchoes(*d, 0.5f);
        quarterNote(*d);
        d->setParameter(Delay::pingPongParameter, 0.0f);
        const auto y = runMonoToStereo(*d, impulse(2 * D + 100));
        EXPECT_NEAR(peakNear(y.right, D - 1).first, peakNear(y.left, D - 1).first, 1e-12);
        EXPECT_NEAR(peakNear(y.right, 2 * D - 1).first / peakNear(y.right, D - 1).first, 0.5, 1e-3);
    }
    {
        // Two inputs: each channel's echo crosses to the other side.
        auto d = makeDelay();
        plainEchoes(*d, 0.5f);
        quarterNote(*d);
        const auto silent = std::vector<double>(3 * D, 0.0);
        const auto y = runStereo(*d, silent, impulse(3 * D));
        const double first = peakNear(y.right, D - 1).first;
        ASSERT_GT(first, 0.5);
        EXPECT_LT(peakNear(y.left, D - 1).first, 1e-9);
        EXPECT_NEAR(peakNear(y.left, 2 * D - 1).first / first, 0.5, 1e-3);
        EXPECT_LT(peakNear(y.right, 2 * D - 1).first, 1e-9);
    }
}

TEST(DelayEffect, FiltersActOnlyOnWhatIsHeard)
{
    const long D = 4800; // 100 ms
    auto tone = [](double f, std::size_t n, std::size_t length) {
        std::vector<double> x(n, 0.0);
        for (std::size_t i = 0; i < length; ++i)
            x[i] = std::sin(2.0 * 3.141592653589793 * f * static_cast<double>(i) / 48000.0);
        return x;
    };
    {
        // The dry signal passes untouched whatever the sections do.
        auto d = makeDelay();
        d->setParameterReal(Delay::delayTimeParameter, 100.0f);
        d->setParameter(Delay::hpfFrequencyParameter, 1.0f);
        d->setParameter(Delay::lpfFrequencyParameter, 0.0f);
        d->setParameter(Delay::dryLevelParameter, 1.0f);
        d->setParameter(Delay::wetLevelParameter, 0.0f);
        const auto x = tone(3000.0, 20000, 20000);
        EXPECT_EQ(runMono(*d, x), x);
    }
    {
        // A 5 kHz burst through a 500 Hz low-pass: every echo is filtered once, while the
        // feedback carries the unfiltered signal, so echo 2 is half of echo 1 (not half of the
        // filtered echo filtered again).
        auto d = makeDelay();
        plainEchoes(*d, 0.5f);
        d->setParameter(Delay::pingPongParameter, 0.0f);
        d->setParameterReal(Delay::delayTimeParameter, 100.0f);
        d->setParameter(Delay::lpfFrequencyParameter, 0.0f);
        const auto x = tone(5000.0, 4 * D, 2400);
        const auto y = runMono(*d, x);
        const long heard = d->getDelaySamples(0) - 1;
        const double e1 = energy(y, static_cast<std::size_t>(heard + 200), static_cast<std::size_t>(heard + 2200));
        const double e2 = energy(y, static_cast<std::size_t>(2 * heard + 201), static_cast<std::size_t>(2 * heard + 2201));
        const double dryEnergy = energy(x, 200, 2200);
        EXPECT_LT(e1, dryEnergy * 1e-2);            // the heard echo is filtered ...
        EXPECT_NEAR(std::sqrt(e2 / e1), 0.5, 0.01); // ... but only once
    }
}

TEST(DelayEffect, EchoSpillsOverAfterTheUnitSwitchesOff)
{
    const std::size_t n = 48000;
    for (bool spillover : { true, false })
    {
        auto d = makeDelay();
        plainEchoes(*d, 0.0f);
        d->setParameter(Delay::dryLevelParameter, 1.0f);
        d->setParameterReal(Delay::delayTimeParameter, 100.0f); // 4800 samples: tail 800 ms
        d->setParameter(Delay::tailSpilloverParameter, spillover ? 1.0f : 0.0f);
        std::vector<double> x(n, 0.0), y(n, 0.0);
        x[0] = 1.0;
        x[20000] = 0.25; // a dry sample after the switch
        d->processMono(x.data(), y.data(), block);
        d->setParameter(Delay::statusParameter, 0.0f); // off before the echo is heard
        for (std::size_t pos = block; pos < n; pos += block)
            d->processMono(x.data() + pos, y.data() + pos, static_cast<int>(std::min<std::size_t>(block, n - pos)));

        EXPECT_NEAR(y[20000], 0.25, 1e-6) << spillover; // the input passes
        const auto echo = peakNear(y, d->getDelaySamples(0) - 1);
        if (spillover)
        {
            EXPECT_GT(echo.first, 0.5);
            // The tail ran for its length (800 ms), then the unit is off.
            EXPECT_EQ(d->getStatus(), UnitStatus::Bypassed);
        }
        else
        {
            EXPECT_EQ(echo.first, 0.0);
            EXPECT_EQ(d->getStatus(), UnitStatus::Bypassed);
        }
    }
    {
        // Switching on again after an off without spill-over brings back nothing old.
        auto d = makeDelay();
        plainEchoes(*d, 0.5f);
        d->setParameterReal(Delay::delayTimeParameter, 100.0f);
        std::vector<double> x = impulse(block), y(block);
        d->processMono(x.data(), y.data(), block);
        d->setParameter(Delay::statusParameter, 0.0f);
        d->processMono(y.data(), y.data(), block);
        d->setParameter(Delay::statusParameter, 1.0f);
        const auto later = runMono(*d, std::vector<double>(20000, 0.0));
        EXPECT_EQ(energy(later, 0, later.size()), 0.0);
    }
}

// Off, a delay zeroes its lines a share per block, and a reset of lines that have not run since
// the last one keeps what was zeroed; a delay reset while its old echoes fill the line zeroes only
// a band around its reads and widens it block by block. Whenever it is switched on again (a reset,
// as the rig switches on an effect that starts from silence), what it plays is exactly what a
// delay that never played plays: at once, after some of the zeroing, after all of it, with the
// delay lengthened while off, lengthened or shortened while the band is widening, modulated, in
// one and in two channels.
TEST(DelayEffect, SwitchedOnAgainAfterAnyShareOfItsZeroingItPlaysAsANewDelay)
{
    struct Case
    {
        int blocksOff;
        float timeMsWhileOff, timeMsLater;
        bool stereo;
    };
    // A 700 ms delay holds 33600 samples of echoes; off, a block of 256 zeroes 131072.
    const Case cases[] = { { 0, 700.0f, 700.0f, false }, { 1, 700.0f, 700.0f, true },  { 3, 700.0f, 700.0f, false },
                           { 40, 700.0f, 700.0f, true }, { 1, 950.0f, 950.0f, false }, { 8, 950.0f, 950.0f, true },
                           { 0, 700.0f, 990.0f, true },  { 0, 700.0f, 300.0f, false }, { 0, 950.0f, 20.0f, true } };
    // Echoes in all of the lines (18 s: sized for the longest tempo delay), so that whatever a read
    // meets that is not zeroed shows.
    const std::vector<double> burst = [] {
        std::vector<double> x(static_cast<std::size_t>(makeDelay()->getLine(0).getCapacity()) + 1000);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(0.05 * static_cast<double>(i)) * (i % 997 < 300 ? 1.0 : 0.1);
        return x;
    }();
    // The delay time changes after the first block, while the band around the reads is widening.
    const std::vector<double> head(burst.begin(), burst.begin() + block), rest(burst.begin() + block, burst.begin() + 48000);
    for (const Case& c : cases)
    {
        auto used = makeDelay(), fresh = makeDelay();
        for (Delay* d : { used.get(), fresh.get() })
        {
            plainEchoes(*d, 0.6f);
            d->setParameter(Delay::dryLevelParameter, 0.5f);
            d->setParameter(Delay::modulationRateParameter, 0.3f);
            d->setParameter(Delay::modulationDepthParameter, 0.5f);
        }
        used->setParameterReal(Delay::delayTimeParameter, 700.0f);
        c.stereo ? runStereo(*used, burst, burst) : runMonoToStereo(*used, burst);
        used->setParameter(Delay::statusParameter, 0.0f);
        used->setParameterReal(Delay::delayTimeParameter, c.timeMsWhileOff);
        const std::vector<double> offBlock(block, 0.0);
        for (int b = 0; b < c.blocksOff; ++b)
            c.stereo ? runStereo(*used, offBlock, offBlock) : runMonoToStereo(*used, offBlock);
        used->reset();
        used->setParameter(Delay::statusParameter, 1.0f);
        fresh->setParameterReal(Delay::delayTimeParameter, c.timeMsWhileOff);
        Stereo heard[2];
        for (int k = 0; k < 2; ++k)
        {
            Delay& d = k == 0 ? *used : *fresh;
            heard[k] = c.stereo ? runStereo(d, head, head) : runMonoToStereo(d, head);
            d.setParameterReal(Delay::delayTimeParameter, c.timeMsLater);
            const Stereo later = c.stereo ? runStereo(d, rest, rest) : runMonoToStereo(d, rest);
            heard[k].left.insert(heard[k].left.end(), later.left.begin(), later.left.end());
            heard[k].right.insert(heard[k].right.end(), later.right.begin(), later.right.end());
        }
        const auto name = [&] {
            return std::to_string(c.blocksOff) + " blocks off, " + std::to_string(c.timeMsWhileOff) + " then "
                   + std::to_string(c.timeMsLater) + " ms";
        };
        EXPECT_EQ(heard[0].left, heard[1].left) << name();
        EXPECT_EQ(heard[0].right, heard[1].right) << name();
    }
}

TEST(DelayEffect, GroupSwitchLetsTheTailRingUnlessImmediate)
{
    for (bool immediate : { false, true })
    {
        auto d = makeDelay();
        plainEchoes(*d, 0.0f);
        d->setParameter(Delay::dryLevelParameter, 1.0f);
        d->setParameterReal(Delay::delayTimeParameter, 50.0f);
        d->setParameter(Delay::tailSpilloverParameter, 1.0f);
        std::vector<double> x = impulse(94 * block), y(x.size());
        d->processMono(x.data(), y.data(), block);
        d->setGroupStatusAfterTransition(UnitStatus::Bypassed, immediate);
        for (std::size_t pos = block; pos < x.size(); pos += block)
            d->processMono(x.data() + pos, y.data() + pos, block);
        const double echo = peakNear(y, d->getDelaySamples(0) - 1).first;
        if (immediate)
            EXPECT_EQ(echo, 0.0);
        else
            EXPECT_GT(echo, 0.5);
        EXPECT_EQ(d->getEffectiveStatus(), UnitStatus::Bypassed) << immediate;
    }
}

TEST(DelayEffect, ModulationSettings)
{
    auto d = std::make_unique<Delay>(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, 44100.0f);
    EXPECT_EQ(d->getModulationRange(), 9); // ceil(0.2 ms at 44.1 kHz)
    d->setSampleRate(88200.0f);
    EXPECT_EQ(d->getModulationRange(), 18);
    d->setModulationRangeMs(0.2f);
    EXPECT_EQ(d->getModulationRange(), 18);
    d->setModulationRangeMs(-1.0f);
    EXPECT_EQ(d->getModulationRange(), 0);

    d->setBlockSize(block);
    std::vector<double> x(block, 0.0), y(block);
    for (auto [value, waveform] : { std::pair{ 0.0f, 0 }, { 0.2f, 1 }, { 0.5f, 2 }, { 0.99f, 4 }, { 1.0f, 4 } })
    {
        d->setParameter(Delay::modulationTypeParameter, value);
        d->processMono(x.data(), y.data(), block);
        EXPECT_EQ(d->getOscillator(0).waveform, waveform) << value;
        EXPECT_EQ(d->getOscillator(1).waveform, waveform);
    }
    d->setParameter(Delay::modulationRateParameter, 1.0f);
    d->processMono(x.data(), y.data(), block);
    EXPECT_EQ(d->getOscillator(0).frequency, 10.0);
    EXPECT_EQ(d->getOscillator(0).period, 8820);
}

TEST(DelayEffect, ModulationMovesTheReadPointByUpToItsRange)
{
    // With depth 1 and a square wave the read point jumps between the line's delay and the
    // delay minus the range; an impulse is heard at one of the two.
    auto d = makeDelay();
    plainEchoes(*d, 0.0f);
    d->setParameterReal(Delay::delayTimeParameter, 10.0f); // 480 samples
    d->setModulationRangeMs(1.0f);                         // 48 samples
    d->setParameter(Delay::modulationDepthParameter, 1.0f);
    d->setParameter(Delay::modulationTypeParameter, 0.2f); // square
    d->setParameter(Delay::pingPongParameter, 0.0f);
    const auto y = runMono(*d, impulse(2000));
    const long line = d->getDelaySamples(0);
    // The square is 1 for the first half period (5 s at 0.1 Hz): the read point is 48 samples
    // nearer, so the echo comes 48 samples earlier.
    EXPECT_EQ(peakNear(y, line - 1 - 48, 4).second, line - 1 - 48);
    EXPECT_LT(peakNear(y, line - 1, 4).first, 0.01); // only the sections' decay of the early echo
}

TEST(DelayEffect, ModulatedLayoutsAgree)
{
    // Without ping-pong, one input gives both outputs the mono result, modulation included; after
    // a mono block (only the left oscillator moved) the two sides still follow their own
    // oscillators.
    auto mono = makeDelay(), stereo = makeDelay();
    for (auto* d : { mono.get(), stereo.get() })
    {
        d->setParameterReal(Delay::delayTimeParameter, 20.0f);
        d->setParameter(Delay::pingPongParameter, 0.0f);
        d->setParameter(Delay::modulationDepthParameter, 0.8f);
        d->setParameter(Delay::modulationRateParameter, 1.0f);
        d->setModulationRangeMs(2.0f);
    }
    std::vector<double> x(8 * block);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.01 * static_cast<double>(i)) + 0.3 * std::sin(0.37 * static_cast<double>(i));
    const auto y = runMono(*mono, x);
    const auto s = runMonoToStereo(*stereo, x);
    EXPECT_EQ(s.left, y);
    EXPECT_EQ(s.right, y);

    std::vector<double> one(block), left(block), right(block);
    stereo->processMono(x.data(), one.data(), block);
    stereo->processMonoToStereo(x.data(), left.data(), right.data(), block);
    EXPECT_NE(left, right);
}

TEST(DelayEffect, ProcessingAllocatesNothing)
{
    auto d = makeDelay();
    std::vector<double> l(block, 0.1), r(block, -0.1), ol(block), orr(block);
    AllocationCounter::Scope scope;
    for (int i = 0; i < 50; ++i)
    {
        d->setParameter(Delay::delayTimeParameter, static_cast<float>(i % 10) / 9.0f);
        d->setParameter(Delay::bpmSyncParameter, static_cast<float>(i % 2));
        d->setParameter(Delay::hpfFrequencyParameter, static_cast<float>(i % 7) / 6.0f);
        d->setParameter(Delay::modulationDepthParameter, 0.5f);
        d->setTempo(60.0f + static_cast<float>(i));
        d->processMono(l.data(), ol.data(), block);
        d->processMonoToStereo(l.data(), ol.data(), orr.data(), block);
        d->processStereo(l.data(), r.data(), ol.data(), orr.data(), block);
        float fl[block], fr[block];
        d->processMono(fl, fl, 0);
        std::fill(fl, fl + block, 0.25f);
        std::fill(fr, fr + block, 0.25f);
        d->processStereo(fl, fr, fl, fr, block); // the float entries convert through scratch
    }
    EXPECT_EQ(scope.count(), 0);
}
