#include "framework/dsp/Dynamics.h"
#include "framework/application/units/Unit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

struct TimeCase
{
    double ms;
    float rate;
};

// Times and rates the units use: meters (200 ms), compressor pedal (1 - 20 ms attack,
// 50 - 500 ms release), gate, power-amp sag, at host and oversampled rates.
const TimeCase timeCases[] = {
    { 200.0, 44100.0f }, { 10.0, 48000.0f },  { 5.0, 96000.0f },   { 1.0, 192000.0f },
    { 20.0, 44100.0f },  { 500.0, 88200.0f }, { 44.0, 176400.0f }, { 0.01, 44100.0f },
};

TEST(EnvelopeDetector, CoefficientFollowsTimeAndRate)
{
    for (const auto& c : timeCases)
    {
        SCOPED_TRACE(testing::Message() << c.ms << " ms at " << c.rate);

        EnvelopeDetector<double> d(c.ms, c.rate);
        EXPECT_EQ(d.getCoefficient(), 1.0 - std::exp(-1000.0 / (c.ms * (double)c.rate)));

        // The float follower computes in single precision.
        EnvelopeDetector<float> f((float)c.ms, c.rate);
        EXPECT_EQ(f.getCoefficient(), 1.0f - std::exp(-1000.0f / ((float)c.ms * c.rate)));

        // Re-rating and re-timing recompute it.
        EnvelopeDetector<double> r(1.0, 8000.0f);
        r.setSampleRate(c.rate);
        r.setTime(c.ms);
        EXPECT_EQ(r.getCoefficient(), d.getCoefficient());
    }
}

// The envelope covers 1 - 1/e of a step in the given number of milliseconds.
TEST(EnvelopeDetector, StepReachesOneMinusInverseEAfterItsTime)
{
    const TimeCase cases[] = { { 10.0, 48000.0f }, { 5.0, 96000.0f }, { 1.0, 192000.0f }, { 20.0, 44100.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ms << " ms at " << c.rate);
        const int samples = (int)std::lround(c.ms * c.rate / 1000.0);

        EnvelopeDetector<double> d(c.ms, c.rate);
        std::vector<double> step((size_t)samples, 1.0), out((size_t)samples);
        d.process(step.data(), out.data(), samples);
        EXPECT_NEAR(out.back(), 1.0 - std::exp(-1.0), 1e-9);
        EXPECT_EQ(d.getEnvelope(), out.back());

        EnvelopeDetector<float> f((float)c.ms, c.rate);
        float last = 0.0f;
        for (int i = 0; i < samples; ++i)
            last = f.processMagnitude(-1.0f);
        EXPECT_NEAR(last, 1.0f - std::exp(-1.0f), 1e-4f);
    }
}

TEST(EnvelopeDetector, MagnitudeFormsFollowerHeldByCallerAndReset)
{
    EnvelopeDetector<double> d(1.0, 1000.0f); // coefficient 1 - 1/e
    const double c = d.getCoefficient();
    const double in[] = { -1.0, 0.5, -0.25 };
    double out[3];
    d.processMagnitudes(in, out, 3);
    EXPECT_DOUBLE_EQ(out[0], c);
    EXPECT_DOUBLE_EQ(out[1], out[0] + (0.5 - out[0]) * c);
    EXPECT_DOUBLE_EQ(out[2], out[1] + (0.25 - out[1]) * c);

    EnvelopeDetector<double> a(1.0, 1000.0f);
    a.analyse(in, 3);
    EXPECT_EQ(a.getEnvelope(), out[2]);

    // followInto moves the caller's value and leaves the own envelope alone.
    double held = 2.0;
    a.followInto(0.0, held);
    EXPECT_DOUBLE_EQ(held, 2.0 - 2.0 * c);
    EXPECT_EQ(a.getEnvelope(), out[2]);

    a.setEnvelope(0.75);
    EXPECT_EQ(a.getEnvelope(), 0.75);
    a.reset();
    EXPECT_EQ(a.getEnvelope(), 0.0);
}

TEST(PeakDetector, InstantAttackExponentialRelease)
{
    PeakDetector<float> p(200.0f, 44100.0f);
    const float c = p.getCoefficient();
    EXPECT_EQ(c, 1.0f - std::exp(-1000.0f / (200.0f * 44100.0f)));

    const float in[] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.5f };
    float out[5];
    p.process(in, out, 5);
    EXPECT_EQ(out[0], 1.0f);
    float expected = 1.0f;
    for (int i = 1; i < 4; ++i)
    {
        expected = expected + (0.0f - expected) * c;
        EXPECT_EQ(out[i], expected);
    }
    EXPECT_LT(out[4], out[3]); // 0.5 is below the level: still releasing

    // The caller-held form: a value above the level jumps, one below releases.
    float level = 0.25f;
    p.followInto(0.75f, level);
    EXPECT_EQ(level, 0.75f);
    p.followInto(0.0f, level);
    EXPECT_EQ(level, 0.75f - 0.75f * c);

    // Meters are built at 1 ms and set to 200 ms.
    PeakDetector<float> meter(1.0f, 44100.0f);
    meter.setTime(200.0f);
    EXPECT_EQ(meter.getCoefficient(), c);
    meter.setSampleRate(96000.0f);
    EXPECT_EQ(meter.getCoefficient(), 1.0f - std::exp(-1000.0f / (200.0f * 96000.0f)));
}

TEST(PeakHolder, HoldsLargestMagnitudeUntilCleared)
{
    PeakHolder<float> h;
    EXPECT_EQ(h.getValue(), 0.0f);
    const float in[] = { -0.7f, 0.3f, 0.5f };
    h.process(in, 3);
    EXPECT_EQ(h.getValue(), 0.7f);
    const float smaller[] = { 0.2f };
    h.process(smaller, 1);
    EXPECT_EQ(h.getValue(), 0.7f);
    h.clear();
    h.process(smaller, 1);
    EXPECT_EQ(h.getValue(), 0.2f);
}

TEST(BaseDynamicProcessor, AttackWhileRisingReleaseWhileFalling)
{
    Compressor<double> processor(0.0, 1.0, 1.0, 1000.0f); // any concrete processor; the base law is called directly
    BaseDynamicProcessor<double>& base = processor;
    base.setTimes(1.0, 4.0);
    EXPECT_EQ(base.getAttackTime(), 1.0);
    EXPECT_EQ(base.getReleaseTime(), 4.0);

    const double ca = base.getAttackFollower().getCoefficient();
    const double cr = base.getReleaseFollower().getCoefficient();
    EXPECT_EQ(ca, 1.0 - std::exp(-1000.0 / (1.0 * 1000.0)));
    EXPECT_EQ(cr, 1.0 - std::exp(-1000.0 / (4.0 * 1000.0)));

    const double up = base.BaseDynamicProcessor<double>::processSample(1.0);
    EXPECT_DOUBLE_EQ(up, ca);
    const double down = base.BaseDynamicProcessor<double>::processSample(0.0);
    EXPECT_DOUBLE_EQ(down, ca - ca * cr);
    // Equal to the state counts as falling.
    const double same = base.BaseDynamicProcessor<double>::processSample(down);
    EXPECT_DOUBLE_EQ(same, down);

    base.setSampleRate(2000.0f);
    EXPECT_EQ(base.getAttackFollower().getCoefficient(), 1.0 - std::exp(-1000.0 / (1.0 * 2000.0)));
    base.reset();
    EXPECT_EQ(base.getGainState(), 0.0);

    base.setThresholdDecibels(-40.0);
    EXPECT_EQ(base.getThresholdDecibels(), -40.0);
    EXPECT_EQ(base.getThresholdLinear(), std::pow(10.0, -40.0 / 20.0));
}

TEST(Gate, ExactThresholdCountsAsClosed)
{
    struct Case
    {
        double sample;
        bool opens;
    };
    const Case cases[] = { { 0.01, false }, { -0.01, false }, { 0.0101, true }, { -0.0101, true }, { 0.0099, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sample);
        Gate<double> gate(-40.0, 10.0, 100.0, 44100.0f);
        EXPECT_EQ(gate.getThresholdLinear(), 0.01);
        const double y = gate.processSample(c.sample);
        const double ca = gate.getAttackFollower().getCoefficient();
        if (c.opens)
        {
            EXPECT_DOUBLE_EQ(gate.getLastGain(), ca);
            EXPECT_DOUBLE_EQ(y, ca * c.sample);
        }
        else
        {
            EXPECT_EQ(gate.getLastGain(), 0.0);
            EXPECT_EQ(y, 0.0);
        }
    }
}

TEST(Gate, OpensWithAttackAndClosesWithRelease)
{
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f, 192000.0f };
    for (float rate : rates)
    {
        SCOPED_TRACE(rate);
        Gate<double> gate(-54.0, 10.0, 50.0, 44100.0f);
        gate.setSampleRate(rate);
        const int attackSamples = (int)std::lround(10.0 * rate / 1000.0);
        const int releaseSamples = (int)std::lround(50.0 * rate / 1000.0);

        std::vector<double> loud((size_t)attackSamples, 0.5), out((size_t)attackSamples);
        gate.process(loud.data(), out.data(), attackSamples);
        EXPECT_NEAR(gate.getLastGain(), 1.0 - std::exp(-1.0), 1e-9);
        EXPECT_NEAR(out.back(), 0.5 * (1.0 - std::exp(-1.0)), 1e-9);

        const double open = gate.getLastGain();
        // 0.001 is below the threshold (about 0.002): the gate closes with the release time.
        std::vector<double> quiet((size_t)releaseSamples, 0.001), q((size_t)releaseSamples);
        gate.process(quiet.data(), q.data(), releaseSamples);
        EXPECT_NEAR(gate.getLastGain(), open * std::exp(-1.0), 1e-9);

        gate.reset();
        EXPECT_EQ(gate.getGainState(), 0.0);
    }
}

// Steady-state gain for a constant detector level: the state settles on the excess over the
// threshold and the gain on (slope - 1) times that excess.
TEST(Compressor, GainForLevelAndRatio)
{
    struct Case
    {
        double thresholdDb, ratio, levelDb, expectedGainDb;
    };
    const Case cases[] = {
        { -20.0, 4.0, 0.0, -15.0 },                              // the documented case: excess 20 dB, ratio 4
        { -20.0, 4.0, -10.0, -7.5 }, { -20.0, 2.0, -20.0, 0.0 }, // at the threshold: no excess
        { -20.0, 2.0, -30.0, 0.0 },                              // below it
        { -24.0, 1.0, 0.0, 0.0 },                                // ratio 1 never changes the gain
        { 6.0, 2.5, 0.0, 0.0 },                                  // the pedal's defaults leave a full-scale signal alone
        { 0.0, 10.0, 12.0, -10.8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "T " << c.thresholdDb << " ratio " << c.ratio << " level " << c.levelDb);
        Compressor<double> comp(c.thresholdDb, 10.0, 100.0, 44100.0f);
        comp.setSlope(1.0 / c.ratio);
        comp.reset();
        const double level = std::pow(10.0, c.levelDb / 20.0);
        std::vector<double> in(44100, level), out(44100);
        comp.process(in.data(), out.data(), (int)in.size());

        const double expectedState = std::max(0.0, 20.0 * std::log10(level) - c.thresholdDb);
        EXPECT_NEAR(comp.getGainState(), expectedState, 1e-9);
        const double expectedGain = std::pow(10.0, c.expectedGainDb / 20.0);
        EXPECT_NEAR(comp.getLastGain(), expectedGain, 1e-9);
        EXPECT_NEAR(out.back(), expectedGain * level, 1e-9);
    }

    Compressor<double> documented(-20.0, 10.0, 100.0, 44100.0f);
    documented.setSlope(0.25);
    double gain = 0.0;
    for (int i = 0; i < 441000; ++i)
        documented.processSampleWithGain(1.0, gain);
    EXPECT_NEAR(documented.getGainState(), 20.0, 1e-12);
    EXPECT_NEAR(gain, std::pow(10.0, -15.0 / 20.0), 1e-12);
}

TEST(Compressor, AttackAndReleaseTimesAtSeveralRates)
{
    const float rates[] = { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f };
    for (float rate : rates)
    {
        SCOPED_TRACE(rate);
        Compressor<double> comp(-20.0, 20.0, 500.0, 44100.0f);
        comp.setSampleRate(rate);
        comp.setSlope(0.25);
        comp.reset();

        // A step to 0 dBFS: the excess (20 dB) is reached to 1 - 1/e after the attack time.
        const int attackSamples = (int)std::lround(20.0 * rate / 1000.0);
        for (int i = 0; i < attackSamples; ++i)
            comp.processSample(1.0);
        EXPECT_NEAR(comp.getGainState(), 20.0 * (1.0 - std::exp(-1.0)), 1e-8);

        // Silence: the state falls by 1/e per release time.
        const double held = comp.getGainState();
        const int releaseSamples = (int)std::lround(500.0 * rate / 1000.0);
        for (int i = 0; i < releaseSamples; ++i)
            comp.processSample(0.0);
        EXPECT_NEAR(comp.getGainState(), held * std::exp(-1.0), 1e-8);
    }
}

TEST(Compressor, ResetThenSilenceGivesUnityGain)
{
    Compressor<double> comp(-20.0, 10.0, 100.0, 48000.0f);
    comp.setSlope(0.25);
    std::vector<double> loud(4800, 1.0), out(4800), gains(4800);
    comp.process(loud.data(), out.data(), 4800);
    EXPECT_LT(comp.getLastGain(), 1.0);

    comp.reset();
    EXPECT_EQ(comp.getLastGain(), 1.0);
    std::vector<double> silence(64, 0.0);
    comp.processWithGains(silence.data(), out.data(), gains.data(), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(gains[(size_t)i], 1.0);
        EXPECT_EQ(out[(size_t)i], 0.0);
    }
    EXPECT_EQ(comp.getLastGain(), 1.0);
}

TEST(Compressor, SidechainDetectorSetsTheGainOfTheSignal)
{
    Compressor<double> keyed(-20.0, 1.0, 100.0, 44100.0f), plain(-20.0, 1.0, 100.0, 44100.0f);
    keyed.setSlope(0.5);
    plain.setSlope(0.5);
    std::vector<double> detector(256), signal(256), out(256), gains(256), reference(256);
    for (int i = 0; i < 256; ++i)
    {
        detector[(size_t)i] = 0.8 * std::sin(0.05 * i);
        signal[(size_t)i] = 0.1 * std::cos(0.3 * i);
    }
    keyed.processSidechainWithGains(detector.data(), signal.data(), out.data(), gains.data(), 256);
    // The same gains come from the detector alone; the signal is only scaled by them.
    plain.processWithGains(detector.data(), reference.data(), gains.data(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_DOUBLE_EQ(out[(size_t)i], gains[(size_t)i] * signal[(size_t)i]);
    EXPECT_EQ(keyed.getLastGain(), gains.back());
    EXPECT_LT(gains.back(), 1.0);

    // A detector of 0 or NaN counts as no excess; the gain stays finite.
    Compressor<double> edge(-20.0, 1.0, 100.0, 44100.0f);
    double g = 0.0;
    EXPECT_EQ(edge.processSidechainSampleWithGain(0.0, 0.5, g), 0.5);
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(edge.processSidechainSampleWithGain(std::nan(""), 0.5, g), 0.5);
    EXPECT_EQ(g, 1.0);
}

} // namespace

namespace
{

struct DynamicsSettings
{
    double gateThresholdDb = -40.0;
    double gateAttackMs = 5.0;
    double gateReleaseMs = 50.0;
    double compressorThresholdDb = -20.0;
    double slope = 1.0;
};

/** The laws as their owning unit holds them: the parameter side writes the settings record, the
    audio thread applies it to the laws before its block; a meter publishes its envelope once per
    block for the editor. */
class DynamicsUnit : public StageUnit<double, DynamicsUnit, DynamicsSettings>
{
public:
    DynamicsUnit() : StageUnit(1, 1, 48000.0f) {}

    void setGate(double thresholdDb, double attackMs, double releaseMs)
    {
        writeTogether([&](auto& w) {
            w.set(&DynamicsSettings::gateThresholdDb, thresholdDb);
            w.set(&DynamicsSettings::gateAttackMs, attackMs);
            w.set(&DynamicsSettings::gateReleaseMs, releaseMs);
        });
    }

    void setCompressor(double thresholdDb, double slope)
    {
        writeTogether([&](auto& w) {
            w.set(&DynamicsSettings::compressorThresholdDb, thresholdDb);
            w.set(&DynamicsSettings::slope, slope);
        });
    }

    Gate<double> gate{ -40.0, 5.0, 50.0, 48000.0f };
    Compressor<double> compressor{ -20.0, 10.0, 100.0, 48000.0f };
    PeakDetector<float> meter{ 200.0f, 48000.0f };
    PeakHolder<float> holder;
    std::atomic<float> meterLevel{ 0.0f };

private:
    friend Kit;

    void applySettings(const DynamicsSettings& s) noexcept
    {
        gate.setThresholdDecibels(s.gateThresholdDb);
        gate.setTimes(s.gateAttackMs, s.gateReleaseMs);
        compressor.setThresholdDecibels(s.compressorThresholdDb);
        compressor.setSlope(s.slope);
    }

    void monoKernel(const double* in, double* out, int n) noexcept
    {
        float level[128];
        gate.process(in, out, n);
        compressor.process(out, out, n);
        for (int i = 0; i < n; ++i)
            level[i] = static_cast<float>(in[i]);
        meter.analyse(level, n);
        holder.process(level, n);
        meterLevel.store(meter.getEnvelope(), std::memory_order_relaxed);
    }
};

// Thresholds, times and slopes change on the parameter thread while the audio thread processes;
// they reach the laws through the owner's settings, so the laws themselves stay plain data. The
// editor reads the published meter and clears the peak hold meanwhile.
TEST(DynamicsConcurrency, SettingsReachTheLawsBetweenBlocksWhileTheEditorReadsMeters)
{
    DynamicsUnit unit;
    unit.setBlockSize(128);
    std::atomic<bool> stop{ false };

    std::thread audio([&] {
        std::vector<double> in(128), out(128);
        for (int block = 0; !stop.load(); ++block)
        {
            for (int i = 0; i < 128; ++i)
                in[(size_t)i] = 0.9 * std::sin(0.01 * (block * 128 + i));
            unit.processMono(in.data(), out.data(), 128);
        }
    });

    float lastMeter = 0.0f;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
    {
        unit.setGate(-40.0 - (i % 20), 1.0 + (i % 5), 20.0 + (i % 7));
        unit.setCompressor(-30.0 + (i % 10), 1.0 / (1.0 + (i % 4)));
        lastMeter = unit.meterLevel.load(std::memory_order_relaxed);
        if (i % 50 == 0)
            unit.holder.clear();
    }
    unit.setGate(-45.0, 2.0, 30.0);
    unit.setCompressor(-25.0, 0.25);
    stop.store(true);
    audio.join();

    std::vector<double> in(128, 0.5), out(128);
    unit.processMono(in.data(), out.data(), 128);
    EXPECT_EQ(unit.gate.getThresholdDecibels(), -45.0);
    EXPECT_EQ(unit.gate.getReleaseTime(), 30.0);
    EXPECT_EQ(unit.compressor.getSlope(), 0.25);
    EXPECT_GE(lastMeter, 0.0f);
    EXPECT_LE(unit.holder.getValue(), 0.9f + 1e-6f);
    EXPECT_TRUE(std::isfinite(unit.compressor.getLastGain()));
    EXPECT_TRUE(std::isfinite(unit.gate.getLastGain()));
}

} // namespace
