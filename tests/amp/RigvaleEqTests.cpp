/*
 * Checks one equaliser against references computed separately: closed-form section responses, a
 * plain cascade of six filters, and a second equaliser brought to the same settings by another
 * route. Most tests build through makeEq, set normalised parameters, run a signal and compare
 * either frequency responses in decibels or raw samples. Where two equalisers must agree they are
 * compared exactly; the plain cascade is allowed a rounding error. The last tests leave accuracy
 * aside and look at decay, finite output, heap use and parameter writes from a second thread.
 */
#include "Source/amp/RigvaleEq.h"

#include "dsp/AllocationCounter.h"
#include "effects/UnitTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Ostrum;

namespace
{

using Filter = VicanekFilter<double>;

// 1/sqrt(2) in single precision, the Q of every reference section until SectionChain::follow
// replaces it on the two peaks.
constexpr float butterworthQ = 0.70710677f;

// Builds at 44.1 kHz and then moves to the wanted rate, so every test that uses it also depends on
// the rate change redesigning the sections. The direct processMono calls in the tests pass 512 or
// 128 samples, within the block size set here.
std::unique_ptr<RigvaleEq> makeEq(float rate)
{
    auto eq = std::make_unique<RigvaleEq>(String::fromUTF8("Rigvale Eq"), 44100.0f);
    eq->setSampleRate(rate);
    eq->setBlockSize(512);
    return eq;
}

// The response at f of an impulse response one second long (every section has decayed by then).
std::complex<double> responseAt(RigvaleEq& eq, double f)
{
    const std::vector<double> h = UnitTestKit::impulseResponse(eq, static_cast<int>(eq.getSampleRate()));
    return UnitTestKit::responseOf(h, f, eq.getSampleRate());
}

// Each point is the previous one times a constant ratio: 40 to 16000 in 24 points spans a factor
// of 400 over 23 steps, about 1.30 per step. The count must be at least 2, since the exponent
// divides by count - 1.
std::vector<double> logSpaced(double from, double to, int count)
{
    std::vector<double> f(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        f[static_cast<std::size_t>(i)] = from * std::pow(to / from, i / (count - 1.0));
    return f;
}

} // namespace

TEST(RigvaleEqTest, LevelScalesTheFilteredSignal)
{
    const std::vector<double> in = SignalKit::randomSignal<double>(2048, 11);
    auto reference = makeEq(48000.0f);
    const std::vector<double> flat = UnitTestKit::processMono(*reference, in);

    // The factors are decibels turned into linear gain over a range of -18 to +18 dB: 1.0 gives
    // 10^(18/20) = 7.943, 0.0 gives its inverse 0.1259, and 0.75 gives +9 dB, 2.818.
    const struct
    {
        float normalised;
        double factor;
    } cases[] = { { 1.0f, 7.943 }, { 0.0f, 0.1259 }, { 0.75f, 2.818 } };
    for (const auto& c : cases)
    {
        auto eq = makeEq(48000.0f);
        eq->setParameter(RigvaleEq::levelParameter, c.normalised);
        const std::vector<double> out = UnitTestKit::processMono(*eq, in);
        // The factor is measured at one sample, and the loop below then holds every other sample
        // to it within a few units in the last place. The looser 5e-4 only absorbs the rounding of
        // the table's four-digit values.
        const double factor = out[100] / flat[100];
        EXPECT_NEAR(factor, c.factor, 5e-4) << "level " << c.normalised;
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_DOUBLE_EQ(out[i], flat[i] * factor) << "sample " << i;
    }
}

TEST(RigvaleEqTest, AtItsDefaultsOnlyTheHighPassAndLowPassShapeTheSignal)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        auto eq = makeEq(rate);
        // At 44.1 kHz the low-pass corner of 22000 Hz lies just under half the rate, 22050 Hz, so
        // both corners stay valid at every rate tried.
        const Filter highPass(Filter::highPass, 10.0f, butterworthQ, 0.0f, 0.0f, rate);
        const Filter lowPass(Filter::lowPass, 22000.0f, butterworthQ, 0.0f, 0.0f, rate);
        const std::vector<double> h = UnitTestKit::impulseResponse(*eq, static_cast<int>(rate));
        for (double f : logSpaced(40.0, 16000.0, 24))
        {
            const std::complex<double> expected = UnitTestKit::sectionResponse(highPass, f) * UnitTestKit::sectionResponse(lowPass, f);
            const std::complex<double> measured = UnitTestKit::responseOf(h, f, rate);
            EXPECT_NEAR(FilterTestKit::decibels(std::abs(measured)), FilterTestKit::decibels(std::abs(expected)), 0.01)
                << f << " Hz at " << rate << " Hz";
        }

        // The same seen with a sine, magnitude and phase.
        auto sineEq = makeEq(rate);
        // The decibel comparison above cannot see a phase error, such as an inverted output; this
        // one can.
        const UnitTestKit::Response r = UnitTestKit::measureWithSine(*sineEq, 1000.0, rate);
        const std::complex<double> expected =
            UnitTestKit::sectionResponse(highPass, 1000.0) * UnitTestKit::sectionResponse(lowPass, 1000.0);
        EXPECT_NEAR(r.decibels(), FilterTestKit::decibels(std::abs(expected)), 1e-4) << rate;
        EXPECT_NEAR(FilterTestKit::phaseDistance(r.phase, std::arg(expected)), 0.0, 1e-4) << rate;
    }
}

TEST(RigvaleEqTest, EachBandReachesItsGainAtItsFrequency)
{
    struct Case
    {
        const char* band;
        int frequencyIndex;
        float frequency; // normalised
        int gainIndex;
        float gain; // normalised: 0 is -18 dB, 1 is +18 dB
        // Index 0 doubles as "no Q", so no row can set the parameter at index 0. A peak's gain at
        // its centre does not depend on its Q, which is why such rows can leave the default.
        int qIndex; // 0: none
        float q;
        double measureAt;    // Hz; 0: at the band's frequency
        double gainFraction; // of the setting in dB, there
    };
    // For example, a gain of 5/6 is -18 + 36 * 5/6 = +12 dB, so "peak 1, boost" must measure 12 dB
    // at its centre while "low shelf, centre" must measure half of that, 6 dB.
    const Case cases[] = {
        { "peak 1, boost", RigvaleEq::peak1FrequencyParameter, 0.2f, RigvaleEq::peak1GainParameter, 5.0f / 6.0f, 0, 0.0f, 0.0, 1.0 },
        { "peak 1, cut, wide", RigvaleEq::peak1FrequencyParameter, 0.05f, RigvaleEq::peak1GainParameter, 0.0f, RigvaleEq::peak1QParameter,
          0.0f, 0.0, 1.0 },
        { "peak 2, boost, narrow", RigvaleEq::peak2FrequencyParameter, 0.2f, RigvaleEq::peak2GainParameter, 1.0f,
          RigvaleEq::peak2QParameter, 1.0f, 0.0, 1.0 },
        { "peak 2, cut", RigvaleEq::peak2FrequencyParameter, 0.5f, RigvaleEq::peak2GainParameter, 1.0f / 6.0f, 0, 0.0f, 0.0, 1.0 },
        // A first-order shelf is half way (in dB) at its frequency and reaches its gain deep in
        // the shelf.
        { "low shelf, centre", RigvaleEq::lowShelfFrequencyParameter, 0.5f, RigvaleEq::lowShelfGainParameter, 5.0f / 6.0f, 0, 0.0f, 0.0,
          0.5 },
        { "low shelf, deep", RigvaleEq::lowShelfFrequencyParameter, 1.0f, RigvaleEq::lowShelfGainParameter, 1.0f, 0, 0.0f, 40.0, 1.0 },
        { "high shelf, centre", RigvaleEq::highShelfFrequencyParameter, 0.1f, RigvaleEq::highShelfGainParameter, 1.0f / 6.0f, 0, 0.0f, 0.0,
          0.5 },
        { "high shelf, deep", RigvaleEq::highShelfFrequencyParameter, 0.0f, RigvaleEq::highShelfGainParameter, 5.0f / 6.0f, 0, 0.0f,
          16000.0, 1.0 },
    };
    for (float rate : { 44100.0f, 96000.0f })
    {
        auto flat = makeEq(rate);
        for (const Case& c : cases)
        {
            auto eq = makeEq(rate);
            eq->setParameter(c.frequencyIndex, c.frequency);
            eq->setParameter(c.gainIndex, c.gain);
            if (c.qIndex != 0)
                eq->setParameter(c.qIndex, c.q);
            // Frequency and gain are read back in hertz and decibels, so the curve is judged
            // against the values the equaliser itself reports.
            const double f = c.measureAt > 0.0 ? c.measureAt : eq->getParameterRealValue(c.frequencyIndex);
            const double settingDb = eq->getParameterRealValue(c.gainIndex);
            // Against the flat equaliser, so that the high-pass and low-pass drop out.
            const double measuredDb = FilterTestKit::decibels(std::abs(responseAt(*eq, f) / responseAt(*flat, f)));
            EXPECT_NEAR(measuredDb, c.gainFraction * settingDb, 0.1) << c.band << " at " << f << " Hz, rate " << rate;
        }
    }
}

// The six sections designed as the equaliser's settings say, run one after another over each
// block: the plain cascade that the equaliser's shortcuts must match.
struct SectionChain
{
    // Fixes the type and rate of each section, and the Q of all but the peaks. The frequencies and
    // gains given here are placeholders that follow overwrites, so follow must run before the
    // first process.
    explicit SectionChain(float rate)
        : sections{ Filter(Filter::highPass, 10.0f, butterworthQ, 0.0f, 0.0f, rate),
                    Filter(Filter::lowShelf, 40.0f, butterworthQ, 0.0f, 0.0f, rate),
                    Filter(Filter::peak, 200.0f, butterworthQ, 0.0f, 0.0f, rate),
                    Filter(Filter::peak, 1000.0f, butterworthQ, 0.0f, 0.0f, rate),
                    Filter(Filter::highShelf, 4000.0f, butterworthQ, 0.0f, 0.0f, rate),
                    Filter(Filter::lowPass, 22000.0f, butterworthQ, 0.0f, 0.0f, rate) }
    {
    }

    // The frequencies and gains the equaliser holds now.
    void follow(const RigvaleEq& eq)
    {
        const auto& s = eq.getWrittenSettings();
        // Both arrays are in the order of the sections, which is the order of the signal path. The
        // high-pass and low-pass have no gain setting and get a constant 1.
        const float frequencies[6] = { s.highPassFrequency, s.lowShelfFrequency,  s.peak1Frequency,
                                       s.peak2Frequency,    s.highShelfFrequency, s.lowPassFrequency };
        const float gains[6] = { 1.0f, s.lowShelfGain, s.peak1Gain, s.peak2Gain, s.highShelfGain, 1.0f };
        for (int i = 0; i < 6; ++i)
        {
            // The fields change in place instead of the section being built anew, so its memory
            // survives the change, as it must in the equaliser being compared.
            sections[i].frequency = frequencies[i];
            sections[i].gain = gains[i];
            sections[i].updateCoefficients();
        }
        // The loop has designed the peaks with their previous Q. They are designed again here
        // before any sample runs, so that interim design is never heard.
        sections[2].Q = s.peak1Q;
        sections[3].Q = s.peak2Q;
        sections[2].updateCoefficients();
        sections[3].updateCoefficients();
        level = s.levelGain;
    }

    // Takes its input by value, so the caller can hand the same untouched block to the equaliser
    // afterwards. The memory of the sections carries over from call to call, so blocks must arrive
    // in the same order as there.
    std::vector<double> process(std::vector<double> x)
    {
        for (Filter& section : sections)
            section.process(x.data(), x.data(), static_cast<int>(x.size()));
        for (double& v : x)
            v *= level;
        return x;
    }

    Filter sections[6];
    double level = 1.0;
};

TEST(RigvaleEqTest, BandsAtZeroDecibelsLeaveTheCascadeUnchanged)
{
    // A band at 0 dB passes its input; it must still ring out what it held at its old gain, and
    // join in again without a step when its gain moves: the output stays that of running every
    // section, to rounding, through a row of changes.
    struct Step
    {
        const char* what;
        int index;
        float value;
    };
    // The rows build on one another and nothing is undone between rounds. Index 0 means "change
    // nothing", so in the second round the first row runs with what the first round left: low
    // shelf 0.1, peak 1 0.2, high shelf 0.8, level 0.7.
    const Step steps[] = {
        { "defaults", 0, 0.0f },
        { "low shelf up", RigvaleEq::lowShelfGainParameter, 0.9f },
        { "low shelf back to 0 dB while it rings", RigvaleEq::lowShelfGainParameter, 0.5f },
        { "peak 1 cut", RigvaleEq::peak1GainParameter, 0.2f },
        { "peak 2 and high shelf up", RigvaleEq::peak2GainParameter, 0.7f },
        { "high shelf up", RigvaleEq::highShelfGainParameter, 0.8f },
        { "peak 2 back to 0 dB", RigvaleEq::peak2GainParameter, 0.5f },
        { "low shelf up again, from its passed-through memory", RigvaleEq::lowShelfGainParameter, 0.1f },
        { "level", RigvaleEq::levelParameter, 0.7f },
    };
    for (float rate : { 48000.0f, 192000.0f })
    {
        auto eq = makeEq(rate);
        SectionChain chain(rate);
        for (int round = 0; round < 2; ++round)
            for (const Step& step : steps)
            {
                if (step.index != 0)
                    eq->setParameter(step.index, step.value);
                // Has to come after setParameter and before the blocks, so that both sides change
                // at the same sample.
                chain.follow(*eq);
                // Several blocks per step: a ringing band is left out only once it has settled.
                for (int block = 0; block < 6; ++block)
                {
                    // The seeds are 40 to 45 in the first round and 47 to 52 in the second. Every
                    // step of a round hears the same six blocks, so only the settings and the
                    // memory differ between steps.
                    const std::vector<double> in = SignalKit::randomSignal<double>(512, 40 + block + round * 7);
                    const std::vector<double> expected = chain.process(in);
                    const std::vector<double> out = UnitTestKit::processMono(*eq, in);
                    double worst = 0.0;
                    for (std::size_t i = 0; i < in.size(); ++i)
                        worst = std::max(worst, std::abs(out[i] - expected[i]));
                    // Exact equality is not asked for, because the chain also computes the 0 dB
                    // sections that the equaliser leaves out, and each of those rounds. A failure
                    // ends the test, as a wrong memory would spoil the later blocks too.
                    ASSERT_LT(worst, 1e-12) << step.what << ", round " << round << ", block " << block << ", rate " << rate;
                }
            }
    }
}

TEST(RigvaleEqTest, BypassKeepsTheSectionsAndResetRestartsThem)
{
    const std::vector<double> first = SignalKit::randomSignal<double>(512, 1);
    const std::vector<double> second = SignalKit::randomSignal<double>(512, 2);
    const std::vector<double> third = SignalKit::randomSignal<double>(512, 3);
    const auto shaped = [](RigvaleEq& eq) {
        eq.setParameter(RigvaleEq::peak1GainParameter, 0.9f);
        eq.setParameter(RigvaleEq::highPassFrequencyParameter, 0.5f);
    };

    auto interrupted = makeEq(44100.0f);
    auto unbroken = makeEq(44100.0f);
    shaped(*interrupted);
    shaped(*unbroken);
    // The outputs are dropped; these runs only fill the memory of both equalisers alike.
    UnitTestKit::processMono(*interrupted, first);
    UnitTestKit::processMono(*unbroken, first);
    // The status switches between 0.4 and 0.5: 0.4 bypasses, 0.5 already runs.
    interrupted->setParameter(RigvaleEq::statusParameter, 0.4f);
    EXPECT_EQ(UnitTestKit::processMono(*interrupted, second), second) << "bypassed: a copy";
    interrupted->setParameter(RigvaleEq::statusParameter, 0.5f);
    // One equaliser has had first, second and third, the other only first and third. They agree
    // only if the bypassed block left the memory untouched.
    EXPECT_EQ(UnitTestKit::processMono(*interrupted, third), UnitTestKit::processMono(*unbroken, third))
        << "the sections resume from the states they had before the bypass";

    // A reset between two blocks of a constant input starts every section from zero.
    const std::vector<double> constant(512, 0.25);
    auto fresh = makeEq(44100.0f);
    shaped(*fresh);
    // The shaping is not applied again after the reset, so equality with the fresh equaliser also
    // requires that a reset keeps the settings.
    interrupted->reset();
    EXPECT_EQ(UnitTestKit::processMono(*interrupted, constant), UnitTestKit::processMono(*fresh, constant));
}

TEST(RigvaleEqTest, ConstructionAppliesTheDefaultsAndARateChangeKeepsTheSettings)
{
    auto built = makeEq(48000.0f);
    auto setByHand = makeEq(48000.0f);
    // Everything is moved away first, so that writing the defaults is a real change and not a
    // repeat of the value already held.
    for (int i = 0; i < RigvaleEq::parameterCount; ++i)
        setByHand->setParameter(i, 0.3f);
    for (int i = 0; i < RigvaleEq::parameterCount; ++i)
        setByHand->setParameter(i, setByHand->getParameterDefault(i));
    EXPECT_EQ(UnitTestKit::impulseResponse(*built, 4096), UnitTestKit::impulseResponse(*setByHand, 4096));
    EXPECT_FLOAT_EQ(built->getParameterRealValue(RigvaleEq::peak1FrequencyParameter), 2020.0f);
    EXPECT_FLOAT_EQ(built->getParameterRealValue(RigvaleEq::peak2QParameter), 2.55f);

    // Settings made at the build rate hold in hertz at the running rate.
    const auto configure = [](RigvaleEq& eq) {
        eq.setParameter(RigvaleEq::peak1FrequencyParameter, 0.3f);
        eq.setParameter(RigvaleEq::peak1GainParameter, 0.8f);
        eq.setParameter(RigvaleEq::lowShelfGainParameter, 0.1f);
        eq.setParameter(RigvaleEq::lowPassFrequencyParameter, 0.4f);
    };
    RigvaleEq moved(String::fromUTF8("Rigvale Eq"), 44100.0f);
    configure(moved);
    moved.setBlockSize(512);
    // Puts the settings to use at the old rate before the move. Silence leaves the memory at zero,
    // so nothing from this run can show up in the impulse response compared below.
    UnitTestKit::processMono(moved, std::vector<double>(64, 0.0));
    moved.setSampleRate(96000.0f);
    RigvaleEq native(String::fromUTF8("Rigvale Eq"), 96000.0f);
    native.setBlockSize(512);
    configure(native);
    // Bit-for-bit equality requires the sections to be designed afresh from the settings in hertz,
    // with no trace of the first rate.
    EXPECT_EQ(UnitTestKit::impulseResponse(moved, 4096), UnitTestKit::impulseResponse(native, 4096));
}

TEST(RigvaleEqTest, ExtremeSettingsDecayAndStayFinite)
{
    // All bands and the level are cut by 18 dB together, then boosted together. With the peaks at
    // their narrowest, the boosted case is the one that rings longest.
    for (float gain : { 0.0f, 1.0f })
        for (float rate : UnitTestKit::stabilityRates)
        {
            RigvaleEq eq(String::fromUTF8("Rigvale Eq"), 44100.0f);
            eq.setBlockSize(256);
            for (int index : { RigvaleEq::lowShelfGainParameter, RigvaleEq::peak1GainParameter, RigvaleEq::peak2GainParameter,
                               RigvaleEq::highShelfGainParameter, RigvaleEq::levelParameter })
                eq.setParameter(index, gain);
            for (int index : { RigvaleEq::peak1QParameter, RigvaleEq::peak2QParameter, RigvaleEq::highPassFrequencyParameter,
                               RigvaleEq::peak2FrequencyParameter })
                eq.setParameter(index, 1.0f);
            eq.setParameter(RigvaleEq::lowPassFrequencyParameter, 0.0f);
            EXPECT_TRUE(UnitTestKit::decaysAndStaysFinite(eq, rate)) << "gains " << gain;
        }
}

TEST(RigvaleEqTest, MovingEveryBandAllocatesNothing)
{
    auto eq = makeEq(48000.0f);
    std::vector<double> buffer = SignalKit::randomSignal<double>(512, 5);
    // Runs before the counter starts, so any allocation belonging to the first block is not
    // counted.
    eq->processMono(buffer.data(), buffer.data(), 512);

    AllocationCounter::Scope scope;
    for (int block = 0; block < 32; ++block)
    {
        // The values run from 0.0 to 1.0 in tenths. From one block to the next each parameter
        // moves by +0.7 or -0.4, so none ever repeats its value: index 1 goes 0.1, 0.8, 0.4.
        for (int index = 1; index < RigvaleEq::parameterCount; ++index)
            eq->setParameter(index, static_cast<float>((block * 7 + index) % 11) / 10.0f);
        // Runs in place without refilling the buffer, so each block filters the output of the one
        // before and the final check covers the gain built up over all of them.
        eq->processMono(buffer.data(), buffer.data(), 512);
    }
    EXPECT_EQ(scope.count(), 0);
    for (double v : buffer)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(RigvaleEqConcurrencyTest, ParametersMoveOnAnotherThreadWhileItProcesses)
{
    auto eq = makeEq(48000.0f);
    std::atomic<bool> done{ false };
    std::thread writer([&] {
        // Relaxed order is enough, since the flag carries no other data and join does the
        // synchronising. The index cycles through all parameters but the one at 0, with values
        // from 0 to 1 in sixteenths.
        for (int turn = 0; !done.load(std::memory_order_relaxed); ++turn)
            eq->setParameter(1 + turn % (RigvaleEq::parameterCount - 1), static_cast<float>(turn % 17) / 16.0f);
    });
    std::vector<double> buffer(128);
    // Collected in a flag instead of asserted inside the loop: a failing ASSERT would return while
    // the writer is still joinable, and destroying a joinable std::thread terminates the program.
    bool finite = true;
    for (int block = 0; block < 400; ++block)
    {
        // The phase continues across blocks, block 1 starting at sin(0.05 * 128), so the input
        // itself has no steps.
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = std::sin(0.05 * static_cast<double>(block * 128 + static_cast<int>(i)));
        eq->processMono(buffer.data(), buffer.data(), 128);
        for (double v : buffer)
            finite = finite && std::isfinite(v);
    }
    // Must precede the join, because the writer loops until it sees the flag.
    done.store(true);
    writer.join();
    EXPECT_TRUE(finite);
}
