// What every pedal must do whatever its knobs: stay stable at the rates where high-order direct
// forms tend to break (44.1, 176.4 and 192 kHz, at both ends of every knob), leave no DC on its
// output however lopsided the clipping, process without allocating, and behave after
// construction exactly as with its defaults set.
//
// Stability is shown twice: every circuit filter's digital denominator, as the direct form runs
// it, passes the Schur-Cohn test (all poles strictly inside the unit circle) at every corner of
// its knobs; and every pedal's response to a burst stays finite and dies away. Some circuits have
// coupling poles at a hertz or below (the OD808 input buffer near 0.3 Hz, the BB Preamp output
// buffer near 0.16 Hz, the Precision Drive tone network near 1.5 Hz, the HM-2 pre-clipping network
// near 0.06 Hz at full "Dist"), so their tails shrink over seconds rather than vanish within one:
// the burst test asks them for a tail that has at least halved after three seconds, and the other
// pedals for one below 1e-9 after one second.

#include "Source/effects/BossDS1Lite.h"
#include "Source/effects/BossHM2Lite.h"
#include "Source/effects/DunlopCryBabyGCB95.h"
#include "Source/effects/Fortin33.h"
#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"
#include "Source/effects/MXRM109.h"
#include "Source/effects/MaxonOD808Lite.h"
#include "Source/effects/NoiseGate.h"
#include "Source/effects/XoticBBPreampLite.h"
#include "Source/effects/generated/PedalCircuitPolynomials.h"

#include "UnitTestKit.h"
#include "dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

using Pedal = ProgrammableSpecializedAudioProcessor<double>;

struct PedalCase
{
    const char* name;
    std::function<std::unique_ptr<Pedal>()> make;
    // Parameters left alone at the extremes (the wah's auto bypass would switch it out).
    int keep = -1;
    // A circuit with a coupling pole far below 1 Hz.
    bool slowTail = false;
};

template <typename P>
PedalCase pedal(const char* name, int keep = -1, bool slowTail = false)
{
    return { name, [name] { return std::make_unique<P>(String::fromUTF8(name)); }, keep, slowTail };
}

const std::vector<PedalCase>& pedals()
{
    static const std::vector<PedalCase> all = {
        pedal<DunlopCryBabyGCB95>("Wah", DunlopCryBabyGCB95::autoBypassParameter),
        pedal<BossDS1Lite>("DS-1"),
        pedal<MaxonOD808Lite>("OD808", -1, true),
        pedal<XoticBBPreampLite>("BB Preamp", -1, true),
        pedal<Fortin33>("33"),
        pedal<MXRM109>("MXR6Bands"),
        pedal<HorizonDevicesPrecisionDriveLite>("Precision Drive", -1, true),
        pedal<BossHM2Lite>("HM2", -1, true),
        pedal<NoiseGate>("Noise Gate"),
    };
    return all;
}

void setEveryKnob(Pedal& p, float value, int keep)
{
    for (int i = 1; i < p.getParameterCount(); ++i)
        if (i != keep)
            p.setParameter(i, value);
}

/** The Schur-Cohn step-down of a[0..order] (a[0] = 1): every reflection coefficient strictly
    inside (-1, 1) exactly when every pole lies inside the unit circle. */
testing::AssertionResult polesInsideUnitCircle(const double* a, int order)
{
    long double c[16];
    for (int i = 0; i <= order; ++i)
        c[i] = a[i] / (long double)a[0];
    for (int m = order; m >= 1; --m)
    {
        const long double k = c[m];
        if (!(std::fabs(k) < 1.0L))
            return testing::AssertionFailure() << "reflection coefficient " << (double)k << " at step " << m;
        long double next[16];
        for (int i = 0; i < m; ++i)
            next[i] = (c[i] - k * c[m - i]) / (1.0L - k * k);
        std::copy(next, next + m, c);
    }
    return testing::AssertionSuccess();
}

/** Every corner of {0, 0.5, 1} for each knob of a filter built by make (rate). */
template <typename Make>
void checkEveryCorner(const char* name, int knobs, Make make)
{
    int corners = 1;
    for (int k = 0; k < knobs; ++k)
        corners *= 3;
    for (const float rate : UnitTestKit::stabilityRates)
        for (int corner = 0; corner < corners; ++corner)
        {
            auto filter = make(rate);
            for (int k = 0, code = corner; k < knobs; ++k, code /= 3)
                filter->setParameter(k, 0.5f * (float)(code % 3), true);
            using F = std::decay_t<decltype(*filter)>;
            EXPECT_TRUE(polesInsideUnitCircle(filter->digitalDenominator, F::order)) << name << " at " << rate << " Hz, corner " << corner;
        }
}

template <typename F>
void checkFixed(const char* name)
{
    for (const float rate : UnitTestKit::stabilityRates)
    {
        F filter(rate);
        EXPECT_TRUE(polesInsideUnitCircle(filter.digitalDenominator, F::order)) << name << " at " << rate << " Hz";
    }
}

template <typename F>
auto maker()
{
    return [](float rate) { return std::make_unique<F>(rate); };
}

/** A burst of noise, then silence: finite throughout; the tail below 1e-9 after one second, or
    (slowTail) its peak over the last 0.2 s at most half its peak over the first 0.2 s after the
    burst. */
testing::AssertionResult burstDiesAway(Pedal& unit, float rate, bool slowTail)
{
    if (!slowTail)
        return UnitTestKit::decaysAndStaysFinite(unit, rate);
    unit.setSampleRate(rate);
    unit.reset();
    const auto burst = static_cast<std::size_t>(0.05 * rate);
    const auto window = static_cast<std::size_t>(0.2 * rate);
    std::vector<double> in = SignalKit::randomSignal<double>(burst, 7);
    in.resize(burst + static_cast<std::size_t>(3.0 * rate), 0.0);
    const std::vector<double> out = UnitTestKit::processMono(unit, in);
    for (std::size_t n = 0; n < out.size(); ++n)
        if (!std::isfinite(out[n]))
            return testing::AssertionFailure() << "sample " << n << " is " << out[n];
    const auto peak = [&](std::size_t from) {
        double p = 0.0;
        for (std::size_t n = from; n < from + window; ++n)
            p = std::max(p, std::abs(out[n]));
        return p;
    };
    const double first = peak(burst), last = peak(out.size() - window);
    if (!(last <= 0.5 * first))
        return testing::AssertionFailure() << "the tail went from " << first << " to " << last;
    return testing::AssertionSuccess();
}

} // namespace

TEST(PedalStabilityTest, EveryCircuitFilterHasItsPolesInsideTheUnitCircle)
{
    checkEveryCorner("wah", 1, maker<DunlopCryBabyGCB95CompleteCircuitFilter>());
    checkEveryCorner("DS-1 input boost", 1, maker<BossDS1InputBoostFilter>());
    checkEveryCorner("DS-1 op-amp", 1, maker<BossDS1OpampStageFilter>());
    checkEveryCorner("DS-1 tone", 2, maker<BossDS1ToneLevelFilter>());
    checkEveryCorner("OD808 tone", 2, maker<MaxonOD808ToneLevelOutputBuffer>());
    checkEveryCorner("OD808 tone (neural)", 2,
                     [](float rate) { return std::make_unique<MaxonOD808ToneLevelOutputBufferNeuralMimeon>(0.0, rate); });
    checkEveryCorner("BB post-clipping", 1, maker<XoticBBPreampPostClippingStage>());
    checkEveryCorner("BB equalisation", 3, maker<XoticBBPreampEqualizationStage>());
    checkEveryCorner("33", 1, maker<Fortin33CompleteCircuitFilter>());
    for (int b = 0; b < generated::m109BandCount; ++b)
        checkEveryCorner("M109 band", 1, [b](float rate) {
            const double* c = generated::m109BandComponents[b];
            return std::make_unique<MXRM109SingleBandFilter>(c[0], c[1], c[2], c[3], rate);
        });
    checkEveryCorner("Precision Drive tone", 2, maker<HorizonDevicesPrecisionDriveToneLevelCircuit>());
    checkEveryCorner("Precision Drive tone (neural)", 2,
                     [](float rate) { return std::make_unique<HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon>(0.0, rate); });
    checkEveryCorner("HM-2 pre-clipping", 1, maker<BossHM2PreClippingFilter>());
    checkEveryCorner("HM-2 EQ", 2, maker<BossHM2EqFilter>());
    checkFixed<MaxonOD808InputBuffer>("OD808 input buffer");
    checkFixed<XoticBBPreampLinearizedInputBuffer>("BB input buffer");
    checkFixed<XoticBBPreampLinearizedOutputBuffer>("BB output buffer");
    checkFixed<MXRM109InputFilter>("M109 input");
    checkFixed<MXRM109OutputFilter>("M109 output");
}

TEST(PedalStabilityTest, EveryPedalsBurstResponseDiesAwayAtTheEndsOfItsKnobs)
{
    for (const PedalCase& c : pedals())
        for (const float value : { 0.0f, 1.0f })
            for (const float rate : UnitTestKit::stabilityRates)
            {
                std::unique_ptr<Pedal> p = c.make();
                setEveryKnob(*p, value, c.keep);
                EXPECT_TRUE(burstDiesAway(*p, rate, c.slowTail)) << c.name << " with every knob at " << value << ", " << rate << " Hz";
            }
}

// A lopsided, guitar-like tone (a fundamental and a second harmonic whose peaks meet below zero,
// 0.5 at its peak, no DC of its own, faded in over 50 ms): clippers make DC of it, which the output
// coupling of a real pedal takes away. Its mean over the last half second, against its RMS.
TEST(PedalStabilityTest, NoPedalLeavesDCOnItsOutput)
{
    constexpr float rate = 44100.0f;
    std::vector<double> tone(static_cast<std::size_t>(1.5 * rate));
    double peak = 0.0;
    for (std::size_t n = 0; n < tone.size(); ++n)
    {
        const double w = 2.0 * UnitTestKit::pi * 110.0 * (double)n / rate;
        tone[n] = std::min(1.0, (double)n / (0.05 * rate)) * (std::sin(w) + 0.6 * std::cos(2.0 * w));
        peak = std::max(peak, std::abs(tone[n]));
    }
    for (double& x : tone)
        x *= 0.5 / peak;
    for (const PedalCase& c : pedals())
        for (const float value : { 0.0f, 0.5f, 1.0f })
        {
            // The knobs' glides end in silence first, so that only the tone is measured.
            std::unique_ptr<Pedal> p = c.make();
            setEveryKnob(*p, value, c.keep);
            p->setSampleRate(rate);
            UnitTestKit::processMono(*p, std::vector<double>(static_cast<std::size_t>(rate / 10), 0.0));
            p->reset();
            const std::vector<double> out = UnitTestKit::processMono(*p, tone);
            const std::size_t from = out.size() - static_cast<std::size_t>(rate / 2);
            double sum = 0.0, squares = 0.0;
            for (std::size_t n = from; n < out.size(); ++n)
            {
                sum += out[n];
                squares += out[n] * out[n];
            }
            const double count = (double)(out.size() - from), mean = sum / count, rms = std::sqrt(squares / count);
            EXPECT_LE(std::abs(mean), 1e-3 * rms + 1e-12)
                << c.name << " with every knob at " << value << ": DC " << mean << ", RMS " << rms;
        }
}

// The HM-2 with every knob up, played hard for half a second and then left alone: at the
// amplifier core's rates its tail dies as at 44.1 kHz, under -80 dB a second after the note, and
// keeps falling (the pre-clipping network's pole at 0.06 Hz once left a DC tail at -49 dB there).
TEST(PedalStabilityTest, TheHM2sTailDiesAtEveryRate)
{
    double at44k = 0.0;
    for (const float rate : UnitTestKit::stabilityRates)
    {
        BossHM2Lite pedal(String::fromUTF8("HM2"));
        for (const int knob :
             { BossHM2Lite::levelParameter, BossHM2Lite::lowParameter, BossHM2Lite::highParameter, BossHM2Lite::distParameter })
            pedal.setParameter(knob, 1.0f);
        pedal.setSampleRate(rate);
        std::vector<double> in(static_cast<std::size_t>(2.0 * rate), 0.0);
        for (std::size_t n = 0; n < static_cast<std::size_t>(rate / 2); ++n)
            in[n] = 0.5 * std::sin(2.0 * UnitTestKit::pi * 110.0 * (double)n / rate) * std::exp(-3.0 * (double)n / rate);
        const std::vector<double> out = UnitTestKit::processMono(pedal, in);
        const auto decibelsAt = [&](double seconds) {
            double peak = 1e-300;
            for (std::size_t n = static_cast<std::size_t>(seconds * rate); n < static_cast<std::size_t>((seconds + 0.1) * rate); ++n)
                peak = std::max(peak, std::abs(out[n]));
            return 20.0 * std::log10(peak);
        };
        const double early = decibelsAt(1.5), late = decibelsAt(1.9);
        EXPECT_LT(early, -80.0) << rate << " Hz";
        EXPECT_LT(late, early) << rate << " Hz";
        if (rate == 44100.0f)
            at44k = early;
        EXPECT_NEAR(early, at44k, 2.0) << rate << " Hz";
    }
}

TEST(PedalStabilityTest, ProcessingAllocatesNothingWhileKnobsMove)
{
    if (!AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";
    const std::vector<double> in = SignalKit::randomSignal<double>(256, 5);
    std::vector<double> out(in.size());
    for (const PedalCase& c : pedals())
    {
        std::unique_ptr<Pedal> p = c.make();
        p->setSampleRate(48000.0f);
        p->setBlockSize(256);
        for (const float value : { 0.1f, 0.9f, 0.3f, 1.0f, 0.0f })
        {
            setEveryKnob(*p, value, c.keep);
            AllocationCounter::Scope scope;
            for (int block = 0; block < 8; ++block)
                p->processMono(in.data(), out.data(), (int)in.size());
            EXPECT_EQ(scope.count(), 0) << c.name << " after every knob went to " << value;
        }
    }
}

TEST(PedalStabilityTest, AFreshPedalBehavesAsOneWithItsDefaultsSet)
{
    const std::vector<double> in = SignalKit::randomSignal<double>(3000, 11);
    for (const PedalCase& c : pedals())
    {
        // The gate is the one unit that does not apply its defaults when built.
        if (std::string(c.name) == "Noise Gate")
            continue;
        std::unique_ptr<Pedal> fresh = c.make();
        std::unique_ptr<Pedal> set = c.make();
        for (int i = 0; i < set->getParameterCount(); ++i)
            set->setParameter(i, set->getParameterDefault(i));
        EXPECT_EQ(UnitTestKit::processMono(*fresh, in), UnitTestKit::processMono(*set, in)) << c.name;
        EXPECT_EQ(fresh->getStatus(), UnitStatus::On) << c.name;
    }
}
