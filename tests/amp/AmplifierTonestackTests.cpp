#include "Source/amp/AmplifierTonestacks.h"
#include "framework/dsp/PotLaws.h"
#include "tests/amp/CircuitFilterKit.h"
#include "tests/amp/generated/ThreeKnobNetworkForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;
using CircuitFilterKit::tableFrequencies;

namespace
{

// One model behind a uniform face, so that the tables can drive every class.
struct Tonestack
{
    virtual ~Tonestack() = default;
    virtual void set(int index, float value) = 0;
    virtual void setRate(float rate) = 0;
    virtual double analogDecibels(double hz) const = 0;
    virtual int order() const = 0;
    virtual const double* digitalDenominator() const = 0;
    virtual const double* analogNumerator() const = 0;
    virtual const double* analogDenominator() const = 0;
};

template <typename F>
struct TonestackOf : Tonestack
{
    F filter{ 44100.0f };
    void set(int index, float value) override { filter.setParameter(index, value, true); }
    void setRate(float rate) override { filter.setSampleRate(rate); }
    double analogDecibels(double hz) const override { return CircuitFilterKit::analogDecibels(filter, hz); }
    int order() const override { return F::order; }
    const double* digitalDenominator() const override { return filter.digitalDenominator; }
    const double* analogNumerator() const override { return filter.analogNumerator; }
    const double* analogDenominator() const override { return filter.analogDenominator; }
};

template <typename F>
std::unique_ptr<Tonestack> make()
{
    return std::make_unique<TonestackOf<F>>();
}

struct Reach
{
    double low, high;
    bool present;
};

constexpr Reach none = { 0.0, 0.0, false };

struct ModelCase
{
    const char* name;
    std::unique_ptr<Tonestack> (*create)();
    int knobs[4]; // the indices of bass, middle, treble and volume (-1: none)
    double middle[8];
    Reach reach[4];
    // How closely the model meets the tables, in dB: the residual of the fit for the circuits
    // whose parts were fitted to them (tighter or wider than the default).
    double tolerance = 0.05;
    bool blocksFirstOrder = false; // b1 = 0 as well as b0 (two coupling capacitors in series)
};

// The analog responses, every knob at 0.5 (dB at tableFrequencies), and the reach of each knob
// with the others at 0.5 (bass at 100 Hz, middle at 500 Hz, treble at 5 kHz, volume at 1 kHz).
const ModelCase models[] = {
    { "DiezelHerbertCh2",
      make<DiezelHerbertCh2Tonestack>,
      { 0, 1, 2, 3 },
      { -45.62, -44.24, -45.19, -48.64, -47.87, -45.53, -44.27, -44.05 },
      { { -52.53, -41.80, true }, { -52.41, -46.38, true }, { -51.26, -39.87, true }, { -85.96, -42.58, true } },
      0.01,
      true },
    { "DriftwoodPurpleNightmareClean",
      make<DriftwoodPurpleNightmareCleanTonestack>,
      { 0, 1, 2, 3 },
      { -32.55, -33.09, -36.33, -42.91, -34.37, -28.33, -24.14, -23.10 },
      { { -40.09, -28.67, true }, { -44.47, -34.96, true }, { -50.55, -18.18, true }, { -64.14, -18.16, true } },
      0.15 },
    { "DriftwoodPurpleNightmareLead",
      make<DriftwoodPurpleNightmareLeadTonestack>,
      { 0, 1, 2, 3 },
      { -27.27, -27.86, -30.22, -34.21, -32.18, -29.47, -28.14, -27.91 },
      { { -33.37, -26.91, true }, { -39.01, -31.63, true }, { -35.46, -23.60, true }, { -60.88, -18.44, true } },
      0.05,
      true },
    { "FenderHotRodDeville",
      make<FenderHotRodDevilleTonestack>,
      { 0, 1, 2, -1 },
      { -12.30, -12.73, -14.30, -18.18, -17.33, -13.58, -10.54, -9.83 },
      { { -16.98, -9.48, true }, { -23.86, -15.06, true }, { -19.32, -2.33, true }, none } },
    { "FenderTwin",
      make<FenderTwinTonestack>,
      { 0, 1, 2, 3 },
      { -30.04, -31.03, -33.86, -38.65, -34.17, -26.79, -18.33, -14.41 },
      { { -41.86, -27.94, true }, { -45.68, -35.09, true }, { -30.44, -10.40, true }, { -63.22, -19.10, true } } },
    { "HiwattCustom100DR103",
      make<HiwattCustom100DR103Tonestack>,
      { 0, 1, 2, 3 },
      { -25.77, -26.63, -28.88, -27.37, -23.33, -19.25, -15.37, -14.05 },
      { { -37.36, -22.89, true }, { -35.87, -24.14, true }, { -19.96, -11.34, true }, { -125.27, -17.31, true } },
      0.01 },
    { "MarshallJTM45",
      make<MarshallJTM45Tonestack>,
      { 0, 1, 2, -1 },
      { -4.95, -4.98, -7.18, -11.98, -11.77, -8.31, -5.49, -4.85 },
      { { -11.96, -3.60, true }, { -16.09, -9.22, true }, { -13.36, -1.11, true }, none } },
    { "MarshallSL100",
      make<MarshallSL100Tonestack>,
      { 0, 1, 2, -1 },
      { -3.72, -3.16, -4.61, -8.24, -7.59, -5.46, -4.29, -4.09 },
      { { -9.24, -2.17, true }, { -11.41, -6.16, true }, { -10.35, -0.40, true }, none } },
    { "MesaDualRectifier2ChOrange",
      make<MesaDualRectifier2ChOrangeTonestack>,
      { 0, 1, 2, 3 },
      { -14.55, -12.97, -13.82, -17.93, -18.82, -17.83, -16.92, -16.66 },
      { { -17.82, -10.78, true }, { -21.49, -15.85, true }, { -15.81, -11.87, true }, { -35.31, -16.85, true } } },
    { "MesaDualRectifier2ChRed",
      make<MesaDualRectifier2ChRedTonestack>,
      { 0, 1, 2, 4 },
      { -23.27, -22.71, -24.91, -30.41, -31.28, -30.46, -29.72, -29.54 },
      { { -27.85, -20.99, true }, { -34.14, -28.42, true }, { -30.77, -22.91, true }, { -61.04, -15.06, true } } },
    { "OrangeRockerverbClean",
      make<OrangeRockerverbCleanTonestack>,
      { 0, -1, 1, -1 },
      { -21.39, -20.54, -20.86, -23.63, -27.17, -26.37, -19.42, -14.88 },
      { { -30.08, -13.69, true }, none, { -27.60, -15.41, true }, none } },
    { "OrangeRockerverbDirty",
      make<OrangeRockerverbDirtyTonestack>,
      { 0, 1, 2, 3 },
      { -36.52, -35.01, -35.63, -38.15, -36.90, -34.66, -33.52, -33.32 },
      { { -40.07, -32.76, true }, { -42.13, -36.05, true }, { -39.60, -28.79, true }, { -65.84, -20.92, true } } },
    { "SoldanoSLO100",
      make<SoldanoSLO100Tonestack>,
      { 0, 1, 2, 4 },
      { -28.24, -27.29, -28.50, -31.75, -30.26, -27.49, -26.12, -26.35 },
      { { -32.74, -25.20, true }, { -36.23, -29.37, true }, { -32.93, -21.26, true }, { -55.95, -10.38, true } } },
};

constexpr double reachFrequencies[4] = { 100.0, 500.0, 5000.0, 1000.0 };
const char* knobNames[4] = { "bass", "middle", "treble", "volume" };

// All roots of 1 + a1 z^-1 + ... + aN z^-N strictly inside the unit circle (Schur-Cohn step-down).
// At four times the top rates a coupling pole lies within 1e-5 of z = 1 and the step-down loses
// that margin to rounding in double, so it runs in quadruple precision on the exact coefficients.
bool stableDenominator(const double* a, int order)
{
    using Wide = __float128;
    Wide c[8];
    for (int i = 0; i <= order; ++i)
    {
        if (!std::isfinite(a[i]))
            return false;
        c[i] = a[i];
    }
    for (int n = order; n >= 1; --n)
    {
        const Wide k = c[n] / c[0];
        if (!(k < Wide(1) && k > Wide(-1)))
            return false;
        Wide next[8];
        for (int i = 0; i < n; ++i)
            next[i] = (c[i] - k * c[n - i]) / (Wide(1) - k * k);
        for (int i = 0; i < n; ++i)
            c[i] = next[i];
    }
    return true;
}

} // namespace

TEST(AmplifierTonestacks, ResponseAndReachTables)
{
    for (const auto& m : models)
    {
        const auto model = m.create();
        for (size_t i = 0; i < tableFrequencies.size(); ++i)
            EXPECT_NEAR(model->analogDecibels(tableFrequencies[i]), m.middle[i], m.tolerance)
                << m.name << " at " << tableFrequencies[i] << " Hz";
        for (int knob = 0; knob < 4; ++knob)
        {
            if (!m.reach[knob].present)
                continue;
            for (int end = 0; end < 2; ++end)
            {
                const auto turned = m.create();
                turned->set(m.knobs[knob], (float)end);
                EXPECT_NEAR(turned->analogDecibels(reachFrequencies[knob]), end == 0 ? m.reach[knob].low : m.reach[knob].high, m.tolerance)
                    << m.name << ", " << knobNames[knob] << " at " << end;
            }
        }
        EXPECT_EQ(model->analogNumerator()[0], 0.0) << m.name << " passes DC";
        if (m.blocksFirstOrder)
            EXPECT_EQ(model->analogNumerator()[1], 0.0) << m.name;
        else
            EXPECT_NE(model->analogNumerator()[1], 0.0) << m.name;
    }
}

// The three models whose coefficient table is normative agree with their network to about 1e-7
// (the table's constants differ from the network's by up to 1.6e-7 on the highest powers).
TEST(AmplifierTonestacks, TabulatedModelsMatchTheirNetwork)
{
    struct Tabulated
    {
        const char* name;
        std::unique_ptr<Tonestack> (*create)();
        const CircuitPolynomialSet& network;
        bool rockerverb;
    };
    const Tabulated cases[] = { { "MarshallJTM45", make<MarshallJTM45Tonestack>, ThreeKnobNetworkForms::marshallJTM45Polynomials, false },
                                { "MarshallSL100", make<MarshallSL100Tonestack>, ThreeKnobNetworkForms::marshallSL100Polynomials, false },
                                { "OrangeRockerverbClean", make<OrangeRockerverbCleanTonestack>,
                                  ThreeKnobNetworkForms::orangeRockerverbCleanPolynomials, true } };
    const float settings[][3] = {
        { 0.5f, 0.5f, 0.5f }, { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.2f, 0.9f, 0.4f }, { 0.7f, 0.1f, 0.95f }
    };
    for (const auto& c : cases)
        for (const auto& s : settings)
        {
            const auto model = c.create();
            double v[4];
            if (c.rockerverb)
            {
                model->set(0, s[0]);
                model->set(1, s[2]);
                const float t = clampPotFraction(s[2]), l = clampPotFraction(rationalAudioTaper(s[0]));
                const double r = potRest(l, 250000.0);
                v[0] = potSegment(t, 250000.0);
                v[1] = potRest(t, 250000.0);
                v[2] = r * 6800.0 / (r + 6800.0);
                v[3] = potSegment(l, 250000.0);
            }
            else
            {
                for (int k = 0; k < 3; ++k)
                    model->set(k, s[k]);
                const float t = clampPotFraction(s[2]), m = clampPotFraction(s[1]), l = clampPotFraction(rationalAudioTaper(s[0]));
                v[0] = potSegment(t, 250000.0);
                v[1] = potRest(t, 250000.0);
                v[2] = potSegment(m, 25000.0);
                v[3] = potSegment(l, 1000000.0) + potRest(m, 25000.0);
            }
            double b[4], a[4];
            evaluateTransferFunction(c.network, v, b, a);
            for (int k = 0; k <= 3; ++k)
            {
                const double tableB = model->analogNumerator()[k] / model->analogDenominator()[0];
                const double tableA = model->analogDenominator()[k] / model->analogDenominator()[0];
                EXPECT_NEAR(tableB, b[k] / a[0], 2e-7 * std::abs(b[k] / a[0])) << c.name << " b" << k;
                EXPECT_NEAR(tableA, a[k] / a[0], 2e-7 * std::abs(a[k] / a[0])) << c.name << " a" << k;
            }
        }
}

// The JTM45's pot segments at construction.
TEST(AmplifierTonestacks, JTM45SegmentsAtConstruction)
{
    const float bass = clampPotFraction(rationalAudioTaper(0.5f));
    EXPECT_DOUBLE_EQ((double)bass, 0.15384615957736969);
    EXPECT_DOUBLE_EQ(potSegment(bass, 1000000.0) + potRest(0.5f, 25000.0), 166346.15957736969);
    EXPECT_EQ(potSegment(0.5f, 250000.0), 125000.0);
    EXPECT_EQ(potRest(0.5f, 250000.0), 125000.0);
}

TEST(AmplifierTonestacks, InertIndicesAndSwitches)
{
    // The Twin's and the Hiwatt's index 4 exists but no coefficient depends on it.
    for (const auto& create : { make<FenderTwinTonestack>, make<HiwattCustom100DR103Tonestack> })
    {
        const auto a = create(), b = create();
        b->set(4, 0.0f);
        b->set(4, 1.0f);
        for (int k = 0; k <= b->order(); ++k)
        {
            EXPECT_EQ(a->analogNumerator()[k], b->analogNumerator()[k]);
            EXPECT_EQ(a->analogDenominator()[k], b->analogDenominator()[k]);
        }
    }
    // Soldano: the channel switch at 0.5 or above follows volume 2 and ignores volume 1; below it
    // follows volume 1.
    {
        SoldanoSLO100Tonestack reference(44100.0f), turned(44100.0f);
        turned.setParameter(SoldanoSLO100Tonestack::volume1, 0.0f, true);
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(reference.analogNumerator[k], turned.analogNumerator[k]);
        turned.setParameter(SoldanoSLO100Tonestack::channelSwitch, 0.0f, true);
        EXPECT_LT(CircuitFilterKit::analogDecibels(turned, 1000.0), CircuitFilterKit::analogDecibels(reference, 1000.0) - 20.0);
        turned.setParameter(SoldanoSLO100Tonestack::volume2, 1.0f, true);
        turned.setParameter(SoldanoSLO100Tonestack::volume1, 0.5f, true);
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(reference.analogNumerator[k], turned.analogNumerator[k]);
        EXPECT_EQ(reference.analogNumerator[5], 0.0);
    }
    // Mesa Orange: with switch A at 0.5 or above switch B changes nothing; below, it does. The
    // s^5 coefficients of its fourth-order network are 0.
    {
        MesaDualRectifier2ChOrangeTonestack a(44100.0f), b(44100.0f);
        b.setParameter(MesaDualRectifier2ChOrangeTonestack::switchB, 0.0f, true);
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(a.analogDenominator[k], b.analogDenominator[k]);
        EXPECT_EQ(a.analogNumerator[5], 0.0);
        EXPECT_EQ(a.analogDenominator[5], 0.0);
        a.setParameter(MesaDualRectifier2ChOrangeTonestack::switchA, 0.0f, true);
        b.setParameter(MesaDualRectifier2ChOrangeTonestack::switchA, 0.0f, true);
        EXPECT_NE(a.analogDenominator[1], b.analogDenominator[1]);
        // Switch A open leaves the volume's upper segment in circuit: far lower at low volume.
        MesaDualRectifier2ChOrangeTonestack bridged(44100.0f), open(44100.0f);
        bridged.setParameter(tonestackVolume, 0.0f, true);
        open.setParameter(tonestackVolume, 0.0f, true);
        open.setParameter(MesaDualRectifier2ChOrangeTonestack::switchA, 0.0f, true);
        EXPECT_LT(CircuitFilterKit::analogDecibels(open, 1000.0), CircuitFilterKit::analogDecibels(bridged, 1000.0) - 10.0);
    }
}

// Every model stays finite and stable at the player's rates and four times them, over a grid of
// ten positions of each tone knob (the volume alternating between its ends and the middle).
TEST(AmplifierTonestacks, StableAtEveryRateAndSetting)
{
    const float rates[] = { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f, 705600.0f, 768000.0f };
    for (const auto& m : models)
    {
        const auto model = m.create();
        for (float rate : rates)
        {
            model->setRate(rate);
            int unstable = 0;
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j)
                    for (int k = 0; k < 10; ++k)
                    {
                        const float x[3] = { i / 9.0f, j / 9.0f, k / 9.0f };
                        for (int knob = 0; knob < 3; ++knob)
                            if (m.knobs[knob] >= 0)
                                model->set(m.knobs[knob], x[knob]);
                        if (m.knobs[3] >= 0)
                            model->set(m.knobs[3], (float)((i + j + k) % 3) * 0.5f);
                        if (!stableDenominator(model->digitalDenominator(), model->order()))
                            ++unstable;
                    }
            EXPECT_EQ(unstable, 0) << m.name << " at " << rate;
        }
    }
}
