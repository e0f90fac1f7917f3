// The cookbook filter family, the doubler's quadrature network and the doubler: no cross-feed at
// Spread 0.5, a fixed wobble delay at Stability 1, mirrored tilts, the Tightness range, a stereo
// input taken as mono.

#include "Source/effects/Doubler.h"
#include "Source/effects/RBJFilter.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace Ostrum;

namespace
{

using Biquad = RBJFilter<double, TDFII>;

double gainDbAt(const Biquad& f, double hz)
{
    const double w = 2.0 * UnitTestKit::pi * hz / static_cast<double>(f.getSampleRate());
    return FilterTestKit::decibels(std::abs(FilterTestKit::digitalResponse(f.getDenominator(), f.getNumerator(), 2, w)));
}

double phaseAt(const Biquad& f, double hz)
{
    const double w = 2.0 * UnitTestKit::pi * hz / static_cast<double>(f.getSampleRate());
    return std::arg(FilterTestKit::digitalResponse(f.getDenominator(), f.getNumerator(), 2, w));
}

} // namespace

TEST(RBJFilter, EachTypeHasItsCookbookGainsAtTheKeyFrequencies)
{
    const double f0 = 1000.0, q = 0.70710678118654752;
    const struct
    {
        int type;
        double gain;
        double hz;
        double expectedDb;
    } cases[] = {
        { Biquad::lowPass, 0.0, 10.0, 0.0 },     { Biquad::lowPass, 0.0, f0, -3.0103 },
        { Biquad::highPass, 0.0, 20000.0, 0.0 }, { Biquad::highPass, 0.0, f0, -3.0103 },
        { Biquad::bandPass, 0.0, f0, 0.0 },      { Biquad::notch, 0.0, 20.0, 0.0 },
        { Biquad::lowShelf, 6.0, 5.0, 6.0 },     { Biquad::lowShelf, 6.0, 21000.0, 0.0 },
        { Biquad::highShelf, -4.0, 5.0, 0.0 },   { Biquad::highShelf, -4.0, 22049.0, -4.0 },
        { Biquad::highShelf, 6.0, f0, 3.0 },     { Biquad::peaking, 9.0, f0, 9.0 },
        { Biquad::peaking, 9.0, 20.0, 0.0 },     { Biquad::peakingScaledBandwidth, 0.0, f0, 0.0 },
        { Biquad::allPass, 0.0, 300.0, 0.0 },    { Biquad::allPass, 0.0, 15000.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const Biquad f(c.type, f0, q, c.gain, 0.0, 44100.0f);
        EXPECT_NEAR(gainDbAt(f, c.hz), c.expectedDb, 0.02) << "type " << c.type << " at " << c.hz;
    }
    // The scaled kind divides the numerator's alpha by min(A, 1 / A): at f0 its gain is
    // A^2 / min(A, 1 / A) instead of A^2: 1.5 times the gain in dB for a boost, half of it for a
    // cut.
    for (double g : { 9.0, -6.0 })
    {
        const Biquad scaled(Biquad::peakingScaledBandwidth, f0, q, g, 0.0, 44100.0f);
        EXPECT_NEAR(gainDbAt(scaled, f0), g > 0.0 ? 1.5 * g : 0.5 * g, 1e-9) << g;
    }

    const Biquad notch(Biquad::notch, f0, q, 0.0, 0.0, 44100.0f);
    EXPECT_LT(gainDbAt(notch, f0), -100.0);
    const Biquad allPass(Biquad::allPass, f0, q, 0.0, 0.0, 44100.0f);
    EXPECT_NEAR(std::abs(phaseAt(allPass, f0)), UnitTestKit::pi, 1e-9);
}

TEST(RBJFilter, OutputGainDisabledAndUnknownTypes)
{
    Biquad f(Biquad::peaking, 500.0, 2.0, 6.0, -6.0, 48000.0f);
    EXPECT_NEAR(gainDbAt(f, 500.0), 0.0, 1e-3);
    EXPECT_NEAR(gainDbAt(f, 10.0), -6.0, 0.01);

    const double a1 = f.getDenominator()[1];
    f.setType(9); // leaves the set as it was
    EXPECT_EQ(f.getDenominator()[1], a1);

    f.setEnabled(false);
    const double identity[3] = { 1.0, 0.0, 0.0 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.getDenominator()[i], identity[i]);
        EXPECT_EQ(f.getNumerator()[i], identity[i]);
    }
}

TEST(QuadratureNetwork, FirstOutputLagsTheSecondByNinetyDegreesFrom10HzTo21kHz)
{
    const int n = 1 << 17;
    std::vector<double> a(n), b(n);
    QuadratureNetwork network;
    for (int i = 0; i < n; ++i)
        network.process(i == 0 ? 1.0 : 0.0, a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]);
    for (double f = 10.0; f <= 21000.0; f *= 1.25)
    {
        const std::complex<double> A = UnitTestKit::responseOf(a, f, 44100.0);
        const std::complex<double> B = UnitTestKit::responseOf(b, f, 44100.0);
        EXPECT_NEAR(std::abs(A), 1.0, 1e-9) << f;
        EXPECT_NEAR(std::abs(B), 1.0, 1e-9) << f;
        const double lagDegrees = -std::arg(A / B) * 180.0 / UnitTestKit::pi;
        EXPECT_NEAR(lagDegrees, 90.0, 0.02) << f;
    }
}

TEST(GuitarDoubler, SpreadHalfKeepsTheSidesApartAndStabilityOneFixesTheWobble)
{
    GuitarDoubler doubler(String::fromUTF8("Doubler"));
    doubler.setBlockSize(512);
    doubler.setParameter(GuitarDoubler::spreadParameter, 0.0f);    // 0.5
    doubler.setParameter(GuitarDoubler::stabilityParameter, 1.0f); // 1
    doubler.applySettingsNow();
    EXPECT_EQ(doubler.getEffect().getWobble().depth, 0.0);

    const int delay = doubler.getEffect().getCopyDelay().getDelay();
    const int wobble = doubler.getEffect().getWobbleDelay().getDelay() - 1;
    EXPECT_EQ(delay, 1279); // 29 ms
    EXPECT_EQ(wobble, 45);  // E' - 1 = ceil(44.1)

    const int n = 4096;
    std::vector<double> in(n, 0.0), left(n), right(n);
    in[0] = 1.0;
    for (int k = 0; k < n; k += 512)
        doubler.processMonoToStereo(in.data() + k, left.data() + k, right.data() + k, 512);

    QuadratureNetwork network;
    std::vector<double> a(n), b(n);
    for (int i = 0; i < n; ++i)
        network.process(in[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR(left[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)], 1e-12) << i;
        const int j = i - delay - wobble;
        ASSERT_NEAR(right[static_cast<std::size_t>(i)], j < 0 ? 0.0 : b[static_cast<std::size_t>(j)], 1e-12) << i;
    }
}

TEST(GuitarDoubler, FocusTiltsTheSidesInMirrorImage)
{
    for (float focus : { 0.0f, 1.0f })
    {
        GuitarDoubler doubler(String::fromUTF8("Doubler"));
        doubler.setParameter(GuitarDoubler::focusParameter, focus);
        doubler.applySettingsNow();
        const Biquad& l = doubler.getEffect().getLeftTilt();
        const Biquad& r = doubler.getEffect().getRightTilt();
        const double c = focus == 0.0f ? -1.0 : 1.0;
        EXPECT_EQ(l.getGain(), c);
        EXPECT_EQ(l.getOutputGain(), -c / 2.0);
        EXPECT_EQ(r.getGain(), -c);
        EXPECT_EQ(r.getOutputGain(), c / 2.0);
        EXPECT_NEAR(gainDbAt(l, 20.0), -c / 2.0, 1e-3);
        EXPECT_NEAR(gainDbAt(r, 20.0), c / 2.0, 1e-3);
        EXPECT_NEAR(gainDbAt(l, 20000.0), c / 2.0, 0.02);
        EXPECT_NEAR(gainDbAt(r, 20000.0), -c / 2.0, 0.02);
    }
}

TEST(GuitarDoubler, TightnessSpansThirtySixToTwentyTwoMilliseconds)
{
    const struct
    {
        float value;
        float rate;
        int samples;
    } cases[] = { { 0.0f, 44100.0f, 1588 }, { 1.0f, 44100.0f, 971 }, { 0.0f, 192000.0f, 6912 }, { 1.0f, 192000.0f, 4224 } };
    for (const auto& c : cases)
    {
        GuitarDoubler doubler(String::fromUTF8("Doubler"));
        doubler.setSampleRate(c.rate);
        const double* buffer = doubler.getEffect().getCopyDelay().getBuffer();
        doubler.setParameter(GuitarDoubler::tightnessParameter, c.value);
        doubler.applySettingsNow();
        EXPECT_EQ(doubler.getEffect().getCopyDelay().getDelay(), c.samples) << c.value << " at " << c.rate;
        EXPECT_EQ(doubler.getEffect().getCopyDelay().getBuffer(), buffer) << "a Tightness change reallocated";
    }
}

TEST(GuitarDoubler, StereoInputIsTakenAsMonoAndMonoOutputIsTheInput)
{
    GuitarDoubler a(String::fromUTF8("Doubler")), b(String::fromUTF8("Doubler"));
    const std::vector<double> x = SignalKit::randomSignal<double>(3000, 8), other = SignalKit::randomSignal<double>(3000, 9);
    std::vector<double> la(x.size()), ra(x.size()), lb(x.size()), rb(x.size());
    a.setBlockSize(3000);
    b.setBlockSize(3000);
    a.processMonoToStereo(x.data(), la.data(), ra.data(), 3000);
    b.processStereo(x.data(), other.data(), lb.data(), rb.data(), 3000);
    EXPECT_EQ(la, lb);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(UnitTestKit::processMono(a, x), x);
}
