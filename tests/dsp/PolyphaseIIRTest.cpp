#include "framework/dsp/PolyphaseIIR.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double twoPi = 6.283185307179586;

// The stage written sample by sample, section by section, straight from its definition:
// y = c (x - y1) + x1 per section; the downsampler halves both path results and adds the path B
// result of the previous pair to the path A result of this one.
struct ReferenceStage
{
    std::vector<double> a, b;
    std::vector<double> xa, ya, xb, yb;
    double carriedB = 0.0;

    ReferenceStage(std::vector<double> ca, std::vector<double> cb)
        : a(std::move(ca)), b(std::move(cb)), xa(a.size()), ya(a.size()), xb(b.size()), yb(b.size())
    {
    }

    static double path(const std::vector<double>& c, std::vector<double>& x1, std::vector<double>& y1, double x)
    {
        for (size_t j = 0; j < c.size(); ++j)
        {
            const double y = c[j] * (x - y1[j]) + x1[j];
            x1[j] = x;
            y1[j] = y;
            x = y;
        }
        return x;
    }

    void upsample(const double* in, double* out, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = path(a, xa, ya, in[i]);
            out[2 * i + 1] = path(b, xb, yb, in[i]);
        }
    }

    void downsample(const double* in, double* out, int n)
    {
        for (int k = 0; k < n / 2; ++k)
        {
            const double pathA = 0.5 * path(a, xa, ya, in[2 * k]);
            out[k] = 0.5 * carriedB + pathA;
            carriedB = path(b, xb, yb, in[2 * k + 1]);
        }
    }
};

std::vector<double> stageCoefficients(int stage, bool pathB)
{
    std::vector<double> a, b;
    designHalfBand(makeDefaultPolyphasePrototypes()[stage], a, b);
    return pathB ? b : a;
}

//==============================================================================
TEST(PolyphaseIIRDesign, DefaultStageCoefficientsAndLatencies)
{
    const auto prototypes = makeDefaultPolyphasePrototypes();
    ASSERT_EQ(prototypes.getCount(), 3);
    EXPECT_EQ(prototypes[0], (PolyphaseIIRPrototype<double>{ 0.01, 0.0, 8 }));
    EXPECT_EQ(prototypes[1], (PolyphaseIIRPrototype<double>{ 0.025, 0.0, 4 }));
    EXPECT_EQ(prototypes[2], (PolyphaseIIRPrototype<double>{ 0.05, 0.0, 2 }));

    const auto a0 = stageCoefficients(0, false), b0 = stageCoefficients(0, true);
    ASSERT_EQ(a0.size(), 8u);
    EXPECT_NEAR(a0.front(), 0.0212748, 5e-8);
    EXPECT_NEAR(b0.back(), 0.9907808, 5e-8);

    const auto a2 = stageCoefficients(2, false), b2 = stageCoefficients(2, true);
    ASSERT_EQ(a2.size(), 2u);
    EXPECT_NEAR(a2[0], 0.1207321, 5e-8);
    EXPECT_NEAR(a2[1], 0.6632020, 5e-8);
    EXPECT_NEAR(b2[0], 0.3903622, 5e-8);
    EXPECT_NEAR(b2[1], 0.8907868, 5e-8);

    // Coefficients rise through the design: even-numbered to path A, odd-numbered to path B.
    for (size_t j = 0; j < a0.size(); ++j)
    {
        EXPECT_LT(a0[j], b0[j]);
        if (j + 1 < a0.size())
        {
            EXPECT_LT(b0[j], a0[j + 1]);
        }
    }

    PolyphaseIIRStageCascade cascade(prototypes);
    const double stageLatencies[] = { 5.2424, 3.2341, 1.9833 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(cascade.getUpsampler(i).getLatency(), stageLatencies[i], 5e-5);
        EXPECT_EQ(cascade.getDownsampler(i).getLatency(), cascade.getUpsampler(i).getLatency());
    }
}

TEST(PolyphaseIIRDesign, CountFromAttenuation)
{
    struct Case
    {
        double transition, attenuation;
        int count;
    };
    // A given count is kept; a count of 0 is derived and always even.
    const Case cases[] = {
        { 0.01, 0.0, 8 },  { 0.01, 60.0, 4 }, { 0.01, 90.0, 6 },  { 0.01, 120.0, 8 },
        { 0.05, 60.0, 2 }, { 0.05, 90.0, 4 }, { 0.05, 120.0, 6 }, { 0.1, 120.0, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.transition << " " << c.attenuation);
        const int given = c.attenuation == 0.0 ? c.count : 0;
        EXPECT_EQ(computeHalfBandCoefficientCount({ c.transition, c.attenuation, given }), c.count);
    }
    // A record with no usable attenuation still yields a small design, not a failure.
    EXPECT_EQ(computeHalfBandCoefficientCount({ 0.05, 0.0, 0 }), 2);
}

TEST(PolyphaseIIRDesign, DirectFormMatchesTheTwoPathsAndGivesTheLatency)
{
    const auto a = stageCoefficients(1, false), b = stageCoefficients(1, true);
    const int n = (int)a.size();
    std::vector<double> numerator((size_t)(4 * n + 2)), denominator((size_t)(4 * n + 2));
    PolyphaseIIR2XResampler<double, 1>::expandToDirectForm(n, a.data(), b.data(), denominator.data(), numerator.data());

    // H = A(z^2) + z^-1 B(z^2) evaluated directly from the sections.
    for (double f : { 0.0001, 0.05, 0.2, 0.3, 0.45 })
    {
        const std::complex<double> z1 = std::polar(1.0, -twoPi * f), z2 = z1 * z1;
        std::complex<double> pa(1.0), pb(1.0);
        for (int j = 0; j < n; ++j)
        {
            pa *= (a[(size_t)j] + z2) / (1.0 + a[(size_t)j] * z2);
            pb *= (b[(size_t)j] + z2) / (1.0 + b[(size_t)j] * z2);
        }
        const auto expected = pa + z1 * pb;
        const auto h = evaluateTransferFunction(numerator.data(), denominator.data(), 4 * n + 1, f, 1.0);
        EXPECT_NEAR(std::abs(h - expected), 0.0, 1e-9) << f;
    }

    const auto h = evaluateTransferFunction(numerator.data(), denominator.data(), 4 * n + 1, 0.0001, 1.0);
    EXPECT_NEAR(std::abs(h), 2.0, 1e-9); // zero-stuffing gain of the interpolator
    const double latency = std::atan2(h.imag(), h.real()) / (-twoPi * 0.0001);
    PolyphaseIIR2XUpsampler<double, 1> stage(a.data(), b.data(), n);
    EXPECT_NEAR(stage.getLatency(), latency, 1e-5);

    const auto p = Polynomial<double>::multiply(Polynomial<double>{ 1.0, 2.0 }, Polynomial<double>{ -1.0, 0.0, 3.0 });
    ASSERT_EQ(p.getDegree(), 3);
    EXPECT_EQ(p[0], -1.0);
    EXPECT_EQ(p[1], -2.0);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_EQ(p[3], 6.0);
    EXPECT_EQ(Polynomial<double>::one().getDegree(), 0);
    EXPECT_EQ(Polynomial<double>::one()[0], 1.0);
}

//==============================================================================
// The vector kernels give the sample-by-sample definition exactly, for the register kernels
// (1 to 12 coefficients) and the general one, across blocks of any length.
TEST(PolyphaseIIRStage, KernelsEqualTheDefinitionAcrossBlocks)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coefficient(0.0, 0.99);
    for (int n : { 1, 2, 3, 4, 5, 8, 12, 13, 16 })
    {
        SCOPED_TRACE(n);
        std::vector<double> a((size_t)n), b((size_t)n);
        for (int j = 0; j < n; ++j)
        {
            a[(size_t)j] = coefficient(rng);
            b[(size_t)j] = coefficient(rng);
        }
        PolyphaseIIR2XUpsampler<double, 1> up(a.data(), b.data(), n);
        PolyphaseIIR2XDownsampler<double, 1> down(a.data(), b.data(), n);
        ReferenceStage refUp(a, b), refDown(a, b);

        const auto x = SignalKit::randomSignal<double>(600, (unsigned)n);
        std::vector<double> got(1200), expected(1200), gotDown(300), expectedDown(300);
        // Blocks of 1, 7, 64, ... samples; the downsampler gets odd pair counts too.
        int at = 0;
        for (int s : { 1, 7, 64, 3, 125, 400 })
        {
            up.upsample(x.data() + at, got.data() + 2 * at, s);
            refUp.upsample(x.data() + at, expected.data() + 2 * at, s);
            at += s;
        }
        ASSERT_EQ(at, 600);
        int pair = 0;
        for (int pairs : { 1, 3, 32, 2, 62, 200 })
        {
            down.downsample(x.data() + 2 * pair, gotDown.data() + pair, 2 * pairs);
            refDown.downsample(x.data() + 2 * pair, expectedDown.data() + pair, 2 * pairs);
            pair += pairs;
        }
        ASSERT_EQ(pair, 300);

        // The two-channel forms: each channel as the definition, with its own state.
        PolyphaseIIR2XUpsampler<double, 1> upStereo(a.data(), b.data(), n);
        PolyphaseIIR2XDownsampler<double, 1> downStereo(a.data(), b.data(), n);
        ReferenceStage refLeftUp(a, b), refRightUp(a, b), refLeftDown(a, b), refRightDown(a, b);
        const auto r = SignalKit::randomSignal<double>(600, 100u + (unsigned)n);
        std::vector<double> l2(1200), r2(1200), el(1200), er(1200);
        std::vector<double> dl(300), dr(300), edl(300), edr(300);
        for (int half = 0; half < 2; ++half)
        {
            const int at0 = 300 * half;
            upStereo.upsampleStereo(x.data() + at0, r.data() + at0, l2.data() + 2 * at0, r2.data() + 2 * at0, 300);
            refLeftUp.upsample(x.data() + at0, el.data() + 2 * at0, 300);
            refRightUp.upsample(r.data() + at0, er.data() + 2 * at0, 300);
            downStereo.downsampleStereo(x.data() + at0, r.data() + at0, dl.data() + at0 / 2, dr.data() + at0 / 2, 300);
            refLeftDown.downsample(x.data() + at0, edl.data() + at0 / 2, 300);
            refRightDown.downsample(r.data() + at0, edr.data() + at0 / 2, 300);
        }
        EXPECT_EQ(l2, el);
        EXPECT_EQ(r2, er);
        EXPECT_EQ(dl, edl);
        EXPECT_EQ(dr, edr);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << i;
        for (size_t i = 0; i < gotDown.size(); ++i)
            ASSERT_EQ(gotDown[i], expectedDown[i]) << i;
    }
}

// The path B result of a block's last pair is the first output's partner in the next block.
TEST(PolyphaseIIRStage, DownsamplerCarriesPathBAcrossBlocks)
{
    const auto a = stageCoefficients(0, false), b = stageCoefficients(0, true);
    PolyphaseIIR2XDownsampler<double, 1> whole(a.data(), b.data(), 8), split(a.data(), b.data(), 8);
    ReferenceStage pathsOnly(a, b);

    const auto x = SignalKit::randomSignal<double>(64, 3);
    std::vector<double> expected(32), got(32);
    whole.downsample(x.data(), expected.data(), 64);
    split.downsample(x.data(), got.data(), 2);          // one pair
    split.downsample(x.data() + 2, got.data() + 1, 62); // the rest
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;

    // A fresh downsampler's first output is half the path A result of pair 0.
    const double pathA0 = ReferenceStage::path(pathsOnly.a, pathsOnly.xa, pathsOnly.ya, x[0]);
    const double pathB0 = ReferenceStage::path(pathsOnly.b, pathsOnly.xb, pathsOnly.yb, x[1]);
    EXPECT_EQ(expected[0], 0.5 * pathA0);
    // The second output adds half the carried path B result of pair 0.
    const double pathA1 = ReferenceStage::path(pathsOnly.a, pathsOnly.xa, pathsOnly.ya, x[2]);
    EXPECT_DOUBLE_EQ(expected[1], 0.5 * pathB0 + 0.5 * pathA1);

    // reset forgets the carried value.
    whole.reset();
    std::vector<double> again(32);
    whole.downsample(x.data(), again.data(), 64);
    EXPECT_EQ(again, expected);
}

TEST(PolyphaseIIRStage, ClearedCoefficientsDelayAndAverage)
{
    const auto a = stageCoefficients(1, false), b = stageCoefficients(1, true); // 4 pairs
    PolyphaseIIR2XUpsampler<double, 1> up(a.data(), b.data(), 4);
    PolyphaseIIR2XDownsampler<double, 1> down(a.data(), b.data(), 4);
    up.clearCoefficients();
    down.clearCoefficients();

    const auto x = SignalKit::randomSignal<double>(40, 11);
    std::vector<double> u(80), d(20);
    up.upsample(x.data(), u.data(), 40);
    down.downsample(x.data(), d.data(), 40);
    for (int i = 0; i < 40; ++i)
    {
        const double delayed = i >= 4 ? x[(size_t)(i - 4)] : 0.0;
        EXPECT_EQ(u[(size_t)(2 * i)], delayed);
        EXPECT_EQ(u[(size_t)(2 * i + 1)], delayed);
    }
    for (int k = 0; k < 20; ++k)
    {
        const int m = k - 4; // pairs delayed by the four sections
        const double even = m >= 0 ? x[(size_t)(2 * m)] : 0.0;
        const double oddBefore = m >= 1 ? x[(size_t)(2 * m - 1)] : 0.0;
        EXPECT_DOUBLE_EQ(d[(size_t)k], 0.5 * (even + oddBefore));
    }
}

TEST(PolyphaseIIRStage, ConstantPassesUnchanged)
{
    for (int stage = 0; stage < 3; ++stage)
    {
        SCOPED_TRACE(stage);
        const auto a = stageCoefficients(stage, false), b = stageCoefficients(stage, true);
        PolyphaseIIR2XUpsampler<double, 1> up(a.data(), b.data(), (int)a.size());
        PolyphaseIIR2XDownsampler<double, 1> down(a.data(), b.data(), (int)a.size());
        std::vector<double> ones(20000, 1.0), u(40000), d(10000);
        up.upsample(ones.data(), u.data(), 20000);
        down.downsample(ones.data(), d.data(), 20000);
        for (size_t i = 39000; i < 40000; ++i)
            ASSERT_NEAR(u[i], 1.0, 1e-12);
        for (size_t i = 9500; i < 10000; ++i)
            ASSERT_NEAR(d[i], 1.0, 1e-12);
    }
}

//==============================================================================
TEST(PolyphaseIIRCascade, RunsOnlyPowersOfTwoUpToItsMaximum)
{
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    EXPECT_EQ(cascade.getMaxFactor(), 8);
    EXPECT_EQ(cascade.getFactor(), 8);
    EXPECT_EQ(cascade.getDepth(), 3);

    // Requests that are not powers of two run at the largest power of two below them: the amp
    // chain asks for 6 at 32 kHz and 3 at 64 kHz.
    struct Case
    {
        int requested, factor, depth;
    };
    const Case cases[] = { { 4, 4, 2 }, { 6, 4, 2 },  { 3, 2, 1 }, { 8, 8, 3 }, { 16, 8, 3 }, { 1, 1, 0 },
                           { 0, 1, 0 }, { -2, 1, 0 }, { 5, 4, 2 }, { 7, 4, 2 }, { 2, 2, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        cascade.setFactor(c.requested);
        EXPECT_EQ(cascade.getFactor(), c.factor);
        EXPECT_EQ(cascade.getDepth(), c.depth);
    }

    // No records: factor 1, the callable runs directly.
    PolyphaseIIRStageCascade none(Array<PolyphaseIIRPrototype<double>>{});
    EXPECT_EQ(none.getMaxFactor(), 1);
    none.setFactor(4);
    EXPECT_EQ(none.getFactor(), 1);
    EXPECT_EQ(none.getLatency(), 0.0f);
}

TEST(PolyphaseIIRCascade, ReportedLatencyPerFactor)
{
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    const std::pair<int, double> cases[] = { { 1, 0.0 }, { 2, 5.2424 }, { 4, 6.8594 }, { 8, 7.3552 } };
    for (const auto& [factor, latency] : cases)
    {
        cascade.setFactor(factor);
        EXPECT_NEAR(cascade.getLatency(), latency, 1e-4) << factor;
    }
}

// Impulse response of the whole up - pass-through - down chain at the host rate.
std::vector<double> chainImpulseResponse(PolyphaseIIRStageCascade& cascade, int length)
{
    std::vector<double> x((size_t)length, 0.0), y((size_t)length);
    x[0] = 1.0;
    cascade.reset();
    cascade.processMono(x.data(), y.data(), length, [](const double* in, double* out, int m) { std::copy(in, in + m, out); });
    return y;
}

TEST(PolyphaseIIRCascade, ImpulseHasUnityDcGainAndDelayEqualToTheLatency)
{
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    cascade.setBlockSize(512);
    for (int factor : { 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        cascade.setFactor(factor);
        const auto h = chainImpulseResponse(cascade, 1 << 15);
        double sum = 0.0;
        for (double v : h)
            sum += v;
        EXPECT_NEAR(sum, 1.0, 1e-9);

        // Group delay at low frequencies: Re (sum n h[n] e^-jwn / sum h[n] e^-jwn).
        for (double f : { 0.0, 0.001, 0.005 })
        {
            std::complex<double> weighted(0.0), plain(0.0);
            for (size_t n = 0; n < h.size(); ++n)
            {
                const auto e = std::polar(1.0, -twoPi * f * (double)n);
                weighted += (double)n * h[n] * e;
                plain += h[n] * e;
            }
            const double groupDelay = (weighted / plain).real();
            EXPECT_NEAR(groupDelay, cascade.getLatency(), f == 0.0 ? 1e-4 : 2e-3) << f;
        }
    }
}

// The output does not depend on how the input is split into blocks, including blocks longer
// than the sized one, in mono and stereo, with a wrapped process that has state of its own.
TEST(PolyphaseIIRCascade, OutputIndependentOfBlockSplitting)
{
    const auto left = SignalKit::randomSignal<double>(3000, 1), right = SignalKit::randomSignal<double>(3000, 2);
    const int splits[] = { 1, 2, 3, 7, 64, 100, 411, 512, 700, 13, 1, 1000, 187 };

    for (int factor : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        auto runSplit = [&](bool stereo, bool useSplits, std::vector<double>& outL, std::vector<double>& outR) {
            PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
            cascade.setFactor(factor);
            cascade.setBlockSize(512);
            double stateL = 0.0, stateR = 0.0; // one-pole filters at the full rate
            outL.assign(3000, 0.0);
            outR.assign(3000, 0.0);
            int at = 0, s = 0;
            while (at < 3000)
            {
                int n = useSplits ? splits[s++ % (int)std::size(splits)] : 512;
                n = std::min(n, 3000 - at);
                if (stereo)
                    cascade.processStereo(left.data() + at, right.data() + at, outL.data() + at, outR.data() + at, n,
                                          [&](const double* inL, const double* inR, double* oL, double* oR, int m) {
                                              for (int i = 0; i < m; ++i)
                                              {
                                                  oL[i] = stateL += 0.3 * (inL[i] - stateL);
                                                  oR[i] = stateR += 0.3 * (inR[i] - stateR);
                                              }
                                          });
                else
                    cascade.processMono(left.data() + at, outL.data() + at, n, [&](const double* in, double* o, int m) {
                        for (int i = 0; i < m; ++i)
                            o[i] = stateL += 0.3 * (in[i] - stateL);
                    });
                at += n;
            }
        };

        std::vector<double> monoRef, unused, mono, stereoRefL, stereoRefR, stereoL, stereoR;
        runSplit(false, false, monoRef, unused);
        runSplit(false, true, mono, unused);
        runSplit(true, false, stereoRefL, stereoRefR);
        runSplit(true, true, stereoL, stereoR);
        EXPECT_EQ(mono, monoRef);
        EXPECT_EQ(stereoL, stereoRefL);
        EXPECT_EQ(stereoR, stereoRefR);
        // The stereo form runs each channel as the mono form does.
        EXPECT_EQ(stereoL, monoRef);
    }
}

TEST(PolyphaseIIRCascade, WrappedProcessSeesTheFullRateBlock)
{
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    cascade.setBlockSize(64);
    std::vector<double> in(64, 0.25), out(64);
    for (int factor : { 1, 2, 4, 8 })
    {
        cascade.setFactor(factor);
        int seen = 0;
        const double* seenIn = nullptr;
        cascade.processMono(in.data(), out.data(), 64, [&](const double* a, double* b, int m) {
            seen = m;
            seenIn = a;
            std::copy(a, a + m, b);
        });
        EXPECT_EQ(seen, 64 * factor);
        if (factor == 1)
        {
            EXPECT_EQ(seenIn, in.data()); // the host block itself
        }
    }

    // Buffers only grow.
    cascade.setBlockSize(32);
    EXPECT_EQ(cascade.getAllocatedBlockSize(), 64);
    cascade.setBlockSize(256);
    EXPECT_EQ(cascade.getAllocatedBlockSize(), 256);

    // Before any block size the stages have no buffers: silence, not a fault.
    PolyphaseIIRStageCascade unsized(makeDefaultPolyphasePrototypes());
    unsized.setFactor(4);
    bool ran = false;
    unsized.processMono(in.data(), out.data(), 64, [&](const double*, double*, int) { ran = true; });
    EXPECT_FALSE(ran);
    for (double v : out)
        EXPECT_EQ(v, 0.0);
}

TEST(PolyphaseIIRCascade, SameFactorAgainResetsNothing)
{
    const auto x = SignalKit::randomSignal<double>(1024, 5);
    PolyphaseIIRStageCascade reference(makeDefaultPolyphasePrototypes()), probe(makeDefaultPolyphasePrototypes());
    for (auto* c : { &reference, &probe })
    {
        c->setFactor(4);
        c->setBlockSize(512);
    }
    auto pass = [](const double* a, double* b, int m) { std::copy(a, a + m, b); };
    std::vector<double> expected(1024), got(1024);
    reference.processMono(x.data(), expected.data(), 512, pass);
    probe.processMono(x.data(), got.data(), 512, pass);
    EXPECT_FALSE(probe.setFactor(4));
    EXPECT_FALSE(probe.setFactor(6)); // also runs at 4
    reference.processMono(x.data() + 512, expected.data() + 512, 512, pass);
    probe.processMono(x.data() + 512, got.data() + 512, 512, pass);
    EXPECT_EQ(got, expected);

    // A real change resets every stage: the output is that of a fresh cascade.
    EXPECT_TRUE(probe.setFactor(2));
    PolyphaseIIRStageCascade fresh(makeDefaultPolyphasePrototypes());
    fresh.setFactor(2);
    fresh.setBlockSize(512);
    std::vector<double> a(512), b(512);
    probe.processMono(x.data(), a.data(), 512, pass);
    fresh.processMono(x.data(), b.data(), 512, pass);
    EXPECT_EQ(a, b);
}

//==============================================================================
// Stop band, measured with sine sweeps above the host Nyquist frequency (host rate 1). The
// sharpest stage sits next to the host rate (stop band from 0.51), the later ones are cheaper,
// so the rejection at factor 4 and 8 is set by stages 1 and 2, whose stop bands fold straight
// back into the host band.
struct StopBandCase
{
    int factor;
    double worstDb;
};

double sineLevelAfterDownsampling(PolyphaseIIRStageCascade& cascade, double f)
{
    const int factor = cascade.getFactor();
    const int settle = 1 << 12, measure = 1 << 12, block = 256;
    cascade.reset();
    std::vector<double> zeros((size_t)block, 0.0), out((size_t)(settle + measure));
    size_t phase = 0;
    for (int at = 0; at < settle + measure; at += block)
        cascade.processMono(zeros.data(), out.data() + at, block, [&](const double*, double* high, int m) {
            for (int i = 0; i < m; ++i)
                high[i] = std::sin(twoPi * f / factor * (double)phase++);
        });
    double energy = 0.0;
    for (int i = settle; i < settle + measure; ++i)
        energy += out[(size_t)i] * out[(size_t)i];
    return 20.0 * std::log10(std::sqrt(2.0 * energy / measure) + 1e-30);
}

TEST(PolyphaseIIRCascade, StopBandRejectionAboveHostNyquist)
{
    const StopBandCase cases[] = { { 2, -135.0 }, { 4, -85.0 }, { 8, -52.0 } };
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    cascade.setBlockSize(256);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        cascade.setFactor(c.factor);
        const double top = c.factor / 2.0;
        double worst = -1e9;
        for (int s = 0; s <= 160; ++s)
            worst = std::max(worst, sineLevelAfterDownsampling(cascade, 0.51 + (top - 0.51 - 1e-3) * s / 160.0));
        EXPECT_LT(worst, c.worstDb);
    }
}

// Upsampling images: a sine in the host band leaves components above the host Nyquist
// frequency; the tone itself keeps unity gain.
TEST(PolyphaseIIRCascade, ImageRejectionAndFlatPassBand)
{
    const StopBandCase cases[] = { { 2, -135.0 }, { 4, -85.0 }, { 8, -52.0 } };
    PolyphaseIIRStageCascade cascade(makeDefaultPolyphasePrototypes());
    cascade.setBlockSize(256);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        cascade.setFactor(c.factor);
        double worstImage = -1e9, worstRipple = 0.0;
        for (int s = 1; s <= 60; ++s)
        {
            const double f = 0.49 * s / 60.0;
            const int settle = 1 << 12, measure = 1 << 12, block = 256;
            cascade.reset();
            std::vector<double> x((size_t)block), out((size_t)block), high;
            size_t phase = 0;
            for (int at = 0; at < settle + measure; at += block)
            {
                for (auto& v : x)
                    v = std::sin(twoPi * f * (double)phase++);
                cascade.processMono(x.data(), out.data(), block, [&](const double* a, double* b, int m) {
                    if (at >= settle)
                        high.insert(high.end(), a, a + m);
                    std::copy(a, a + m, b);
                });
            }
            // Fit the tone at f; what is left are the images.
            const double w = twoPi * f / c.factor;
            const size_t offset = (size_t)settle * (size_t)c.factor;
            double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
            for (size_t i = 0; i < high.size(); ++i)
            {
                const double sn = std::sin(w * (double)(i + offset)), cs = std::cos(w * (double)(i + offset));
                ss += sn * sn;
                cc += cs * cs;
                sc += sn * cs;
                ys += high[i] * sn;
                yc += high[i] * cs;
            }
            const double det = ss * cc - sc * sc;
            const double ka = (ys * cc - yc * sc) / det, kb = (yc * ss - ys * sc) / det;
            double residual = 0.0;
            for (size_t i = 0; i < high.size(); ++i)
            {
                const double r = high[i] - ka * std::sin(w * (double)(i + offset)) - kb * std::cos(w * (double)(i + offset));
                residual += r * r;
            }
            worstImage = std::max(worstImage, 20.0 * std::log10(std::sqrt(2.0 * residual / (double)high.size()) + 1e-30));
            worstRipple = std::max(worstRipple, std::abs(20.0 * std::log10(std::hypot(ka, kb))));
        }
        EXPECT_LT(worstImage, c.worstDb);
        EXPECT_LT(worstRipple, 1e-4);
    }
}

} // namespace
