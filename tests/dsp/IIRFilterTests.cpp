#include "framework/dsp/IIRFilter.h"

#include "FilterTestKit.h"

#include "SignalKit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Ostrum;
using namespace FilterTestKit;

namespace
{

template <int N, template <typename> class S = TDFII>
struct AnalogFilter : IIRFilter<double, N, S, 0>
{
    explicit AnalogFilter(float rate) : IIRFilter<double, N, S, 0>(rate) {}

    void design(const std::vector<double>& A, const std::vector<double>& B)
    {
        for (int i = 0; i <= N; ++i)
        {
            this->analogDenominator[i] = i < (int)A.size() ? A[(size_t)i] : 0.0;
            this->analogNumerator[i] = i < (int)B.size() ? B[(size_t)i] : 0.0;
        }
        this->updateDigitalCoefficients();
    }
};

struct RecordingListener : BaseIIRFilter<double>::CoefficentsChangeListener
{
    explicit RecordingListener(std::vector<int>& calls, int id) : log(calls), identity(id) {}
    void coefficientsChanged(BaseIIRFilter<double>* f, const double* aDen, const double* aNum, const double* dDen, const double* dNum,
                             int ord) override
    {
        log.push_back(identity);
        filter = f;
        analogDenominator = aDen;
        analogNumerator = aNum;
        digitalDenominator = dDen;
        digitalNumerator = dNum;
        order = ord;
    }
    std::vector<int>& log;
    int identity;
    BaseIIRFilter<double>* filter = nullptr;
    const double *analogDenominator = nullptr, *analogNumerator = nullptr, *digitalDenominator = nullptr, *digitalNumerator = nullptr;
    int order = -1;
};

std::vector<double> noise(int n, unsigned seed = 1) { return SignalKit::randomSignal<double>(static_cast<std::size_t>(n), seed); }

// A Butterworth polynomial of the given order in s / wc, ascending powers.
std::vector<double> butterworthDenominator(int order, double wc)
{
    std::vector<std::complex<double>> poly{ 1.0 };
    for (int k = 0; k < order; ++k)
    {
        const double angle = pi * (2.0 * k + order + 1) / (2.0 * order);
        const std::complex<double> root = std::polar(1.0, angle); // normalised pole
        // multiply by (s/wc - root) = (-root) + (1/wc) s
        std::vector<std::complex<double>> next(poly.size() + 1, 0.0);
        for (size_t i = 0; i < poly.size(); ++i)
        {
            next[i] += poly[i] * (-root);
            next[i + 1] += poly[i] / wc;
        }
        poly = next;
    }
    std::vector<double> result;
    const double scale = poly[0].real();
    for (auto& c : poly)
        result.push_back(c.real() / scale);
    return result;
}

} // namespace

TEST(BilinearTransform, FirstOrderLowPassVectorAndUnwarpedCorner)
{
    AnalogFilter<1> filter(44100.0f);
    const double wc = 2.0 * pi * 10000.0;
    filter.design({ 1.0, 1.0 / wc }, { 1.0 });

    EXPECT_NEAR(filter.digitalNumerator[0], 0.41601722943786934, 1e-16);
    EXPECT_NEAR(filter.digitalNumerator[1], 0.41601722943786934, 1e-16);
    EXPECT_NEAR(filter.digitalDenominator[1], -0.1679655411242614, 1e-16);
    EXPECT_EQ(filter.digitalDenominator[0], 1.0);

    // Nothing is prewarped: the digital -3 dB point is near 8689 Hz, not 10000 Hz.
    const auto magnitudeAt = [&](double hz) {
        return std::abs(digitalResponse(filter.digitalDenominator, filter.digitalNumerator, 1, 2.0 * pi * hz / 44100.0));
    };
    double lo = 1000.0, hi = 20000.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (magnitudeAt(mid) > std::sqrt(0.5) ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo, 8689.0, 1.0);
}

// The digital response at omega equals the analog one at Omega = K tan(omega / 2), K = 2 fs.
// Tolerance: 1e-6 relative in magnitude (about 1e-5 dB), 1e-6 rad in phase; what is left of the
// error comes from evaluating high-order direct-form polynomials near z = 1.
TEST(BilinearTransform, MatchesAnalogPrototypesAtWarpedFrequencies)
{
    struct Case
    {
        const char* name;
        int order;
        std::vector<double> A, B;
    };
    const double w1k = 2.0 * pi * 1000.0;
    const std::vector<Case> cases = {
        { "first-order high-pass 200 Hz", 1, { 1.0, 1.0 / (2.0 * pi * 200.0) }, { 0.0, 1.0 / (2.0 * pi * 200.0) } },
        { "resonant low-pass 1 kHz Q 4", 2, { 1.0, 1.0 / (4.0 * w1k), 1.0 / (w1k * w1k) }, { 1.0 } },
        { "band-pass 1 kHz Q 2", 2, { 1.0, 1.0 / (2.0 * w1k), 1.0 / (w1k * w1k) }, { 0.0, 1.0 / (2.0 * w1k) } },
        { "Butterworth 3rd order 2 kHz", 3, butterworthDenominator(3, 2.0 * pi * 2000.0), { 1.0 } },
        { "tonestack-like 3rd order", 3, { 1.0, 2.3e-3, 1.1e-6, 1.7e-10 }, { 0.1, 1.4e-3, 6.0e-7, 2.0e-11 } },
        { "Butterworth 4th order 300 Hz", 4, butterworthDenominator(4, 2.0 * pi * 300.0), { 1.0 } },
        { "Butterworth 5th order 5 kHz", 5, butterworthDenominator(5, 2.0 * pi * 5000.0), { 1.0 } },
        { "Butterworth 7th order 3 kHz", 7, butterworthDenominator(7, 2.0 * pi * 3000.0), { 0.5 } },
    };

    for (const float rate : { 44100.0f, 96000.0f, 192000.0f })
    {
        for (const auto& c : cases)
        {
            double a[8] = {}, b[8] = {};
            std::vector<double> A = c.A, B = c.B;
            A.resize(8, 0.0);
            B.resize(8, 0.0);
            switch (c.order)
            {
                case 1: bilinearTransform<1>(rate, A.data(), B.data(), a, b); break;
                case 2: bilinearTransform<2>(rate, A.data(), B.data(), a, b); break;
                case 3: bilinearTransform<3>(rate, A.data(), B.data(), a, b); break;
                case 4: bilinearTransform<4>(rate, A.data(), B.data(), a, b); break;
                case 5: bilinearTransform<5>(rate, A.data(), B.data(), a, b); break;
                default: bilinearTransform(rate, A.data(), B.data(), a, b, c.order); break;
            }
            const double K = 2.0 * rate;
            for (const double hz : { 20.0, 100.0, 1000.0, 5000.0, 12000.0, 19000.0 })
            {
                const double omega = 2.0 * pi * hz / rate;
                const auto digital = digitalResponse(a, b, c.order, omega);
                const auto analog = analogResponse(A.data(), B.data(), c.order, K * std::tan(omega / 2.0));
                EXPECT_NEAR(std::abs(digital) / std::abs(analog), 1.0, 1e-6) << c.name << " at " << hz << " Hz, fs " << rate;
                EXPECT_NEAR(phaseDistance(std::arg(digital), std::arg(analog)), 0.0, 1e-6) << c.name << " at " << hz;
            }
        }
    }

    // Prewarping the prototype at its design point puts the digital corner exactly there.
    const float rate = 48000.0f;
    const double fc = 15000.0;
    const double warped = 2.0 * rate * std::tan(pi * fc / rate);
    AnalogFilter<1> lowPass(rate);
    lowPass.design({ 1.0, 1.0 / warped }, { 1.0 });
    const auto atCorner = digitalResponse(lowPass.digitalDenominator, lowPass.digitalNumerator, 1, 2.0 * pi * fc / rate);
    EXPECT_NEAR(decibels(std::abs(atCorner)), decibels(std::sqrt(0.5)), 1e-9);
    EXPECT_NEAR(std::arg(atCorner), -pi / 4.0, 1e-9);
}

TEST(BilinearTransform, ZeroTopCoefficientsDesignAsTheLowerOrder)
{
    const std::vector<double> A = { 1.0, 2.3e-3, 1.1e-6, 1.7e-10, 0.0 };
    const std::vector<double> B = { 0.1, 1.4e-3, 6.0e-7, 2.0e-11, 0.0 };
    AnalogFilter<4> fourth(48000.0f);
    AnalogFilter<3> third(48000.0f);
    fourth.design(A, B);
    third.design(A, B);
    for (int i = 0; i <= 3; ++i)
    {
        EXPECT_EQ(fourth.digitalDenominator[i], third.digitalDenominator[i]) << i;
        EXPECT_EQ(fourth.digitalNumerator[i], third.digitalNumerator[i]) << i;
    }
    EXPECT_EQ(fourth.digitalDenominator[4], 0.0);
    EXPECT_EQ(fourth.digitalNumerator[4], 0.0);

    // The general form agrees with the fixed forms.
    double a[5], b[5];
    bilinearTransform(48000.0f, A.data(), B.data(), a, b, 4);
    for (int i = 0; i <= 4; ++i)
    {
        EXPECT_EQ(a[i], fourth.digitalDenominator[i]);
        EXPECT_EQ(b[i], fourth.digitalNumerator[i]);
    }
}

TEST(IIRFilter, UndesignedOrAllZeroFilterOutputsSilence)
{
    AnalogFilter<3> fresh(44100.0f);
    AnalogFilter<3> zero(44100.0f);
    zero.design({}, {});
    const auto input = noise(64);
    std::vector<double> output(64, 1.0);
    for (auto* filter : { &fresh, &zero })
    {
        filter->process(input.data(), output.data(), 64);
        for (double v : output)
            EXPECT_EQ(v, 0.0);
        filter->setSampleRate(96000.0f);
        filter->process(input.data(), output.data(), 64);
        for (double v : output)
            EXPECT_EQ(v, 0.0);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(filter->digitalDenominator[i], 0.0);
    }
}

TEST(IIRFilter, SampleRateChangeRedesignsOnceAndTellsListenersInOrder)
{
    AnalogFilter<2> filter(44100.0f);
    std::vector<int> calls;
    RecordingListener first(calls, 1), second(calls, 2);
    filter.addCoefficientsChangeListener(&first);
    filter.addCoefficientsChangeListener(&second);
    filter.addCoefficientsChangeListener(&first);

    const double w = 2.0 * pi * 3000.0;
    filter.design({ 1.0, 1.0 / (0.7 * w), 1.0 / (w * w) }, { 1.0 });
    EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));
    EXPECT_EQ(first.filter, &filter);
    EXPECT_EQ(first.digitalNumerator, filter.digitalNumerator);
    EXPECT_EQ(first.analogDenominator, filter.analogDenominator);
    EXPECT_EQ(first.order, 2);

    const double a1At44 = filter.digitalDenominator[1];
    calls.clear();
    filter.setSampleRate(44100.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(filter.digitalDenominator[1], a1At44);

    filter.setSampleRate(96000.0f);
    EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));
    EXPECT_NE(filter.digitalDenominator[1], a1At44);
    EXPECT_EQ(filter.getSampleRate(), 96000.0f);

    filter.removeCoefficientsChangeListener(&first);
    calls.clear();
    filter.setSampleRate(48000.0f);
    EXPECT_EQ(calls, (std::vector<int>{ 2 }));
}

// A rate change keeps the running state; reset returns to the state of a fresh filter.
TEST(IIRFilter, StateSurvivesRedesignsAndResetRestoresFreshBehaviour)
{
    const double w = 2.0 * pi * 800.0;
    const std::vector<double> A = { 1.0, 1.0 / (3.0 * w), 1.0 / (w * w) }, B = { 1.0 };
    AnalogFilter<2> used(44100.0f), fresh(44100.0f);
    used.design(A, B);
    fresh.design(A, B);

    const auto input = noise(256, 3);
    std::vector<double> a(256), b(256);
    used.process(input.data(), a.data(), 256);
    used.setSampleRate(48000.0f);
    used.setSampleRate(44100.0f);
    const double afterRateChanges = used.processSample(0.0);
    EXPECT_NE(afterRateChanges, 0.0); // the ringing went on

    used.reset();
    used.process(input.data(), a.data(), 256);
    fresh.process(input.data(), b.data(), 256);
    EXPECT_EQ(a, b);
}

// Transposed direct form II and direct form I of the same coefficients give the same output up
// to rounding; each form gives identical samples block by block, sample by sample and in place.
TEST(IIRFilter, RealisationsAgreeAndBlocksEqualSamples)
{
    const auto input = noise(4096, 7);
    const double w = 2.0 * pi * 1500.0;
    const std::vector<double> A = { 1.0, 2.0 / w, 2.0 / (w * w), 1.0 / (w * w * w) };
    const std::vector<double> B = { 0.2, 0.1 / w, 1.0 / (w * w * 2.0), 0.0 };

    AnalogFilter<3, TDFII> tdf(44100.0f);
    AnalogFilter<3, DFI> dfi(44100.0f);
    tdf.design(A, B);
    dfi.design(A, B);
    std::vector<double> tdfOut(4096), dfiOut(4096);
    tdf.process(input.data(), tdfOut.data(), 4096);
    dfi.process(input.data(), dfiOut.data(), 4096);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(tdfOut[i], dfiOut[i], 1e-11 * std::max(1.0, std::abs(tdfOut[i]))) << i;

    const auto checkBlockForms = [&](auto& filter, const std::vector<double>& reference) {
        filter.reset();
        std::vector<double> bySample(4096);
        for (size_t i = 0; i < input.size(); ++i)
            bySample[i] = filter.processSample(input[i]);
        EXPECT_EQ(bySample, reference);

        filter.reset();
        std::vector<double> inPlace = input;
        int position = 0;
        for (const int blockSize : { 1, 7, 64, 3, 0, 512, 1000 })
        {
            filter.process(inPlace.data() + position, inPlace.data() + position, blockSize);
            position += blockSize;
        }
        filter.process(inPlace.data() + position, inPlace.data() + position, 4096 - position);
        EXPECT_EQ(inPlace, reference);
    };
    checkBlockForms(tdf, tdfOut);
    checkBlockForms(dfi, dfiOut);

    // Orders 1, 2 and 7 too.
    AnalogFilter<1, TDFII> tdf1(48000.0f);
    AnalogFilter<1, DFI> dfi1(48000.0f);
    AnalogFilter<2, TDFII> tdf2(48000.0f);
    AnalogFilter<2, DFI> dfi2(48000.0f);
    tdf1.design({ 1.0, 1e-4 }, { 0.5, 2e-5 });
    dfi1.design({ 1.0, 1e-4 }, { 0.5, 2e-5 });
    tdf2.design({ 1.0, 1.0 / (0.6 * w), 1.0 / (w * w) }, { 0.0, 0.0, 1.0 / (w * w) });
    dfi2.design({ 1.0, 1.0 / (0.6 * w), 1.0 / (w * w) }, { 0.0, 0.0, 1.0 / (w * w) });
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR(tdf1.processSample(input[i]), dfi1.processSample(input[i]), 1e-12);
        ASSERT_NEAR(tdf2.processSample(input[i]), dfi2.processSample(input[i]), 1e-12);
    }

    AnalogFilter<7, TDFII> seventh(44100.0f);
    seventh.design(butterworthDenominator(7, 2.0 * pi * 3000.0), { 1.0 });
    std::vector<double> block(4096), samples(4096);
    seventh.process(input.data(), block.data(), 4096);
    seventh.reset();
    for (size_t i = 0; i < input.size(); ++i)
        samples[i] = seventh.processSample(input[i]);
    EXPECT_EQ(block, samples);
}

TEST(IIRFilter, EmptyBlockLeavesTheStateAlone)
{
    AnalogFilter<2> a(44100.0f), b(44100.0f);
    const double w = 2.0 * pi * 500.0;
    a.design({ 1.0, 1.0 / (2.0 * w), 1.0 / (w * w) }, { 1.0 });
    b.design({ 1.0, 1.0 / (2.0 * w), 1.0 / (w * w) }, { 1.0 });
    a.processSample(1.0);
    b.processSample(1.0);
    double dummy = 5.0;
    a.process(&dummy, &dummy, 0);
    a.process(&dummy, &dummy, -3);
    EXPECT_EQ(dummy, 5.0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.processSample(0.0), b.processSample(0.0));
}

TEST(IIRFilter, ImpulseResponseUsesTemporariesOnly)
{
    const double w = 2.0 * pi * 2000.0;
    const std::vector<double> A = { 1.0, 1.0 / (1.5 * w), 1.0 / (w * w) }, B = { 1.0, 0.0, 0.0 };
    AnalogFilter<2> filter(44100.0f);
    filter.design(A, B);
    std::vector<int> calls;
    RecordingListener listener(calls, 1);
    filter.addCoefficientsChangeListener(&listener);

    // Some running state to preserve.
    filter.processSample(0.7);
    filter.processSample(-0.2);
    AnalogFilter<2> twin(44100.0f);
    twin.design(A, B);
    twin.processSample(0.7);
    twin.processSample(-0.2);
    const double a1 = filter.digitalDenominator[1];

    std::vector<double> response(128);
    filter.getImpulseResponse(response.data(), 128, 44100.0f);
    AnalogFilter<2> reference(44100.0f);
    reference.design(A, B);
    EXPECT_EQ(response[0], reference.processSample(1.0));
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(response[(size_t)i], reference.processSample(0.0));

    filter.getImpulseResponse(response.data(), 128, 96000.0f);
    AnalogFilter<2> at96(96000.0f);
    at96.design(A, B);
    EXPECT_EQ(response[0], at96.processSample(1.0));
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(response[(size_t)i], at96.processSample(0.0));

    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(filter.digitalDenominator[1], a1);
    EXPECT_EQ(filter.getSampleRate(), 44100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(filter.processSample(0.0), twin.processSample(0.0));
}

TEST(OnePoleFilters, RateChangeKeepsTheCutoff)
{
    OnePoleHighPassFilter highPass;
    highPass.a = 0.9967337585745568;
    highPass.sampleRate = 44100.0f;
    highPass.setSampleRate(48000.0f);
    EXPECT_NEAR(highPass.a, 0.9969983441045815, 1e-15);
    EXPECT_EQ(highPass.sampleRate, 48000.0f);

    OnePoleLowPassFilter lowPass;
    lowPass.a = 0.5087924874030841;
    lowPass.b = 0.49120751259691586;
    lowPass.sampleRate = 44100.0f;
    lowPass.state = 0.25;
    lowPass.setSampleRate(48000.0f);
    EXPECT_NEAR(lowPass.a, 0.4876106233333932, 1e-15);
    EXPECT_NEAR(lowPass.b, 0.5123893766666068, 1e-15);
    EXPECT_EQ(lowPass.state, 0.25);

    // A coefficient with no finite cut-off (1 for the low-pass, 0 or NaN for the high-pass)
    // still gives finite coefficients.
    OnePoleLowPassFilter open;
    open.a = 1.0;
    open.b = 0.0;
    open.setSampleRate(96000.0f);
    EXPECT_TRUE(std::isfinite(open.a) && open.a < 1.0 && open.a > 0.99);
    OnePoleHighPassFilter closed;
    closed.a = std::nan("");
    closed.setSampleRate(96000.0f);
    EXPECT_TRUE(std::isfinite(closed.a));

    // Set-up from a cut-off and the per-sample steps.
    OnePoleLowPassFilter lp;
    lp.setCutoff(7270.0, 44100.0f);
    const double w = 2.0 * pi * 7270.0 / 44100.0;
    EXPECT_DOUBLE_EQ(lp.a, w / (1.0 + w));
    EXPECT_DOUBLE_EQ(lp.processSample(1.0), lp.a);
    OnePoleHighPassFilter hp;
    hp.setCutoff(23.0, 44100.0f);
    double y = 0.0;
    for (int i = 0; i < 200000; ++i)
        y = hp.processSample(1.0);
    EXPECT_NEAR(y, 0.0, 1e-9);
}
