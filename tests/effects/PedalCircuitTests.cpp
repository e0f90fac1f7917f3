// The linear circuits of the pedals: their analog responses against values computed
// independently of the term tables (a nodal analysis, the formulas evaluated unexpanded by
// tools/pedals/reference_responses.py, or the component description), and the properties each
// circuit must have (no DC through the wah, mirrored M109 sliders, the 33 as a level control).

#include "Source/effects/BossDS1Lite.h"
#include "Source/effects/BossHM2Lite.h"
#include "Source/effects/DunlopCryBabyGCB95.h"
#include "Source/effects/Fortin33.h"
#include "Source/effects/HorizonDevicesPrecisionDriveLite.h"
#include "Source/effects/MXRM109.h"
#include "Source/effects/MaxonOD808Lite.h"
#include "Source/effects/XoticBBPreampLite.h"

#include "UnitTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

constexpr double pi = UnitTestKit::pi;

/** The filter's analog response in dB at frequency (Hz). */
template <typename F>
double analogDecibels(const F& filter, double frequency)
{
    return FilterTestKit::decibels(
        std::abs(FilterTestKit::analogResponse(filter.analogDenominator, filter.analogNumerator, F::order, 2.0 * pi * frequency)));
}

/** The filter's digital response in dB at frequency (Hz), at its own rate. */
template <typename F>
double digitalDecibels(const F& filter, double frequency)
{
    const double w = 2.0 * pi * frequency / (double)filter.getSampleRate();
    return FilterTestKit::decibels(
        std::abs(FilterTestKit::digitalResponse(filter.digitalDenominator, filter.digitalNumerator, F::order, w)));
}

/** The response of what the filter runs at w (radians per sample): its sections, or its
    digital polynomial. */
template <typename F>
std::complex<double> runningResponse(const F& filter, double w)
{
    if constexpr (requires { filter.getSections(); })
        return filter.getSections().response(w);
    else
        return FilterTestKit::digitalResponse(filter.digitalDenominator, filter.digitalNumerator, F::order, w);
}

/** The largest distance in dB, over 20 Hz .. 20 kHz, between what a filter built by make (rate)
    runs and its analog circuit at the frequency the bilinear transform maps there, at every
    corner of {0, 0.5, 1} of its knobs. */
template <typename Make>
double worstDistanceFromTheCircuit(int knobs, float rate, Make make)
{
    int corners = 1;
    for (int k = 0; k < knobs; ++k)
        corners *= 3;
    double worst = 0.0;
    for (int corner = 0; corner < corners; ++corner)
    {
        auto filter = make(rate);
        using F = std::decay_t<decltype(*filter)>;
        if constexpr (requires { filter->setParameter(0, 0.0f, true); })
            for (int k = 0, code = corner; k < knobs; ++k, code /= 3)
                filter->setParameter(k, 0.5f * (float)(code % 3), true);
        for (int step = 0; step <= 120; ++step)
        {
            const double w = 2.0 * pi * 20.0 * std::pow(1000.0, step / 120.0) / rate;
            const double analog = std::abs(FilterTestKit::analogResponse(filter->analogDenominator, filter->analogNumerator, F::order,
                                                                         2.0 * rate * std::tan(0.5 * w)));
            if (analog > 1e-9)
                worst = std::max(worst, std::abs(FilterTestKit::decibels(std::abs(runningResponse(*filter, w)) / analog)));
        }
    }
    return worst;
}

template <typename F>
auto circuitMaker()
{
    return [](float rate) { return std::make_unique<F>(rate); };
}

template <typename F>
void setKnobs(F& filter, std::initializer_list<float> knobs)
{
    int index = 0;
    for (float k : knobs)
        filter.setParameter(index++, k, true);
}

} // namespace

// In the amplifier core the stomps run at 176.4 or 192 kHz, where one polynomial of high order
// keeps few digits (the HM-2's seventh-order EQ was 0.007 dB off): every drive pedal's circuit
// filter, as it runs, within 0.001 dB of its analog circuit in double precision.
TEST(PedalCircuitTest, DrivePedalFiltersAtTheOversampledRatesMatchTheirCircuits)
{
    struct Case
    {
        const char* name;
        std::function<double(float)> worst;
    };
    const auto of = [](int knobs, auto make) {
        return [knobs, make](float rate) { return worstDistanceFromTheCircuit(knobs, rate, make); };
    };
    const Case cases[] = {
        { "DS-1 input boost", of(1, circuitMaker<BossDS1InputBoostFilter>()) },
        { "DS-1 op-amp", of(1, circuitMaker<BossDS1OpampStageFilter>()) },
        { "DS-1 tone", of(2, circuitMaker<BossDS1ToneLevelFilter>()) },
        { "OD808 input buffer", of(0, circuitMaker<MaxonOD808InputBuffer>()) },
        { "OD808 tone", of(2, circuitMaker<MaxonOD808ToneLevelOutputBuffer>()) },
        { "BB input buffer", of(0, circuitMaker<XoticBBPreampLinearizedInputBuffer>()) },
        { "BB post-clipping", of(1, circuitMaker<XoticBBPreampPostClippingStage>()) },
        { "BB equalisation", of(3, circuitMaker<XoticBBPreampEqualizationStage>()) },
        { "BB output buffer", of(0, circuitMaker<XoticBBPreampLinearizedOutputBuffer>()) },
        { "33", of(1, circuitMaker<Fortin33CompleteCircuitFilter>()) },
        { "Precision Drive tone", of(2, circuitMaker<HorizonDevicesPrecisionDriveToneLevelCircuit>()) },
        { "HM-2 pre-clipping", of(1, circuitMaker<BossHM2PreClippingFilter>()) },
        { "HM-2 EQ", of(2, circuitMaker<BossHM2EqFilter>()) },
        { "M109 input", of(0, circuitMaker<MXRM109InputFilter>()) },
        { "M109 output", of(0, circuitMaker<MXRM109OutputFilter>()) },
    };
    for (const Case& c : cases)
        for (const float rate : { 176400.0f, 192000.0f })
            EXPECT_LT(c.worst(rate), 0.001) << c.name << " at " << rate << " Hz";
}

TEST(PedalCircuitTest, WahResonanceSweepsWithTheRockerAndPassesNoDC)
{
    // Computed by nodal analysis of the circuit: the peak and its height at heel, middle, toe.
    const struct
    {
        float position;
        double peakHz;
        double peakDb;
    } cases[] = { { 0.0f, 365.0, 20.5 }, { 0.5f, 915.0, 18.4 }, { 1.0f, 2000.0, 18.1 } };
    for (const auto& c : cases)
    {
        DunlopCryBabyGCB95CompleteCircuitFilter wah(44100.0f);
        wah.setParameter(0, c.position, true);
        double best = -1e9, bestHz = 0.0;
        for (double f = 100.0; f < 8000.0; f *= 1.001)
            if (const double db = analogDecibels(wah, f); db > best)
            {
                best = db;
                bestHz = f;
            }
        EXPECT_NEAR(bestHz, c.peakHz, 0.03 * c.peakHz) << "position " << c.position;
        EXPECT_NEAR(best, c.peakDb, 0.3) << "position " << c.position;
        EXPECT_EQ(wah.analogNumerator[0], 0.0);
        // The digital zero at DC is exact up to rounding (below -180 dB).
        EXPECT_LT(std::abs(FilterTestKit::digitalResponse(wah.digitalDenominator, wah.digitalNumerator, 4, 0.0)), 1e-9);
    }
}

TEST(PedalCircuitTest, HM2EqIsFlatInTheMiddleAndBoostsOrCutsAtTheEnds)
{
    BossHM2EqFilter eq(44100.0f);
    for (double f : { 50.0, 100.0, 1000.0, 5000.0 })
        EXPECT_NEAR(analogDecibels(eq, f), 0.0, 0.2) << f << " Hz";

    // Computed by nodal analysis: both knobs at 1 boost, both at 0 cut, by the same amount.
    const double frequencies[] = { 50.0, 100.0, 1000.0 };
    const double boosts[] = { 9.19, 16.37, 19.29 };
    for (const float knob : { 0.0f, 1.0f })
    {
        setKnobs(eq, { knob, knob });
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(analogDecibels(eq, frequencies[i]), knob > 0.5f ? boosts[i] : -boosts[i], 0.05)
                << "knobs " << knob << ", " << frequencies[i] << " Hz";
    }
}

TEST(PedalCircuitTest, ToneCircuitsMatchTheirFormulasEvaluatedUnexpanded)
{
    // Printed by tools/pedals/reference_responses.py: dB at 100 Hz, 1 kHz and 5 kHz.
    const struct
    {
        const char* circuit;
        std::vector<float> knobs;
        double decibels[3];
    } cases[] = {
        { "ds1ToneLevel", { 0.0f, 1.0f }, { -3.7964, -15.3996, -29.1070 } },
        { "ds1ToneLevel", { 1.0f, 0.5f }, { -21.8418, -16.3486, -13.7475 } },
        { "od808Tone", { 0.2f, 0.9f }, { -3.2213, -9.4410, -18.8672 } },
        { "od808Tone", { 0.8f, 0.1f }, { -21.6902, -21.8989, -32.8223 } },
        { "bbEqualization", { 0.0f, 1.0f, 0.7f }, { -16.5208, -2.3159, 8.1958 } },
        { "bbEqualization", { 1.0f, 0.0f, 0.3f }, { 2.1967, -11.9991, -22.5108 } },
        { "precisionDriveToneLevel", { 0.1f, 0.9f }, { -2.1699, -7.3331, -14.7862 } },
        { "precisionDriveToneLevel", { 0.9f, 0.2f }, { -13.9586, -7.0001, -15.5055 } },
    };
    const double frequencies[3] = { 100.0, 1000.0, 5000.0 };
    for (const auto& c : cases)
    {
        const auto check = [&](auto& filter) {
            int index = 0;
            for (float k : c.knobs)
                filter.setParameter(index++, k, true);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(analogDecibels(filter, frequencies[i]), c.decibels[i], 1e-3) << c.circuit << " at " << frequencies[i] << " Hz";
        };
        const std::string name = c.circuit;
        if (name == "ds1ToneLevel")
        {
            BossDS1ToneLevelFilter f(44100.0f);
            check(f);
        }
        else if (name == "od808Tone")
        {
            MaxonOD808ToneLevelOutputBuffer f(44100.0f);
            check(f);
        }
        else if (name == "bbEqualization")
        {
            XoticBBPreampEqualizationStage f(44100.0f);
            check(f);
        }
        else
        {
            HorizonDevicesPrecisionDriveToneLevelCircuit f(44100.0f);
            check(f);
        }
    }
}

TEST(PedalCircuitTest, DS1OpampStageFollowsItsComponents)
{
    // (1 + s Rf Cf)(1 + s Rg Cg) + s Rf Cg over (1 + s Rf Cf)(1 + s Rg Cg), with the pot kept off
    // its ends.
    for (const float drive : { 0.0f, 0.5f, 1.0f })
    {
        BossDS1OpampStageFilter stage(44100.0f);
        stage.setParameter(0, drive, true);
        const double p = std::min(std::max(drive, 0.005f), 0.995f);
        const double rf = p * 100000.0, rg = (1.0 - p) * 100000.0 + 4700.0;
        for (double f : { 20.0, 1000.0, 10000.0 })
        {
            const std::complex<double> s(0.0, 2.0 * pi * f);
            const std::complex<double> d = (1.0 + s * rf * 10e-12) * (1.0 + s * rg * 0.47e-6);
            EXPECT_NEAR(analogDecibels(stage, f), FilterTestKit::decibels(std::abs((d + s * rf * 0.47e-6) / d)), 1e-6)
                << "drive " << drive << ", " << f << " Hz";
        }
    }
}

TEST(PedalCircuitTest, M109MirroredSlidersAreInverseAndTheMiddleIsFlat)
{
    MXRM109 pedal(String::fromUTF8("MXR6Bands"));
    for (int b = 0; b < MXRM109::bandCount; ++b)
    {
        const MXRM109SingleBandFilter& band = pedal.getBand(b);
        for (double f : { 30.0, 100.0, 400.0, 3200.0, 12000.0 })
            EXPECT_NEAR(digitalDecibels(band, f), 0.0, 1e-9) << "band " << b << " in the middle, " << f << " Hz";

        MXRM109SingleBandFilter low(band.Rg, band.R, band.C1, band.C2, 44100.0f), high(band.Rg, band.R, band.C1, band.C2, 44100.0f);
        low.setParameter(0, 0.2f, true);
        high.setParameter(0, 0.8f, true);
        double largest = 0.0;
        for (double f = 20.0; f < 20000.0; f *= 1.1)
        {
            EXPECT_NEAR(digitalDecibels(low, f) + digitalDecibels(high, f), 0.0, 1e-4) << "band " << b << ", " << f << " Hz";
            largest = std::max(largest, std::abs(digitalDecibels(low, f)));
        }
        EXPECT_GT(largest, 3.0) << "band " << b << " acts";
        EXPECT_NEAR(analogDecibels(low, 0.0), 0.0, 1e-9) << "unity at DC";

        // The ends of the travel act as 0.01 and 0.99.
        for (const auto& [end, inside] : { std::pair{ 0.0f, 0.01f }, std::pair{ 1.0f, 0.99f } })
        {
            low.setParameter(0, end, true);
            high.setParameter(0, inside, true);
            for (int k = 0; k <= 2; ++k)
                EXPECT_EQ(low.digitalNumerator[k], high.digitalNumerator[k]);
        }
    }
}

TEST(PedalCircuitTest, M109AtTheMiddleIsItsInputAndOutputStages)
{
    MXRM109 pedal(String::fromUTF8("MXR6Bands"));
    MXRM109InputFilter input(44100.0f);
    MXRM109OutputFilter output(44100.0f);
    const std::vector<double> h = UnitTestKit::impulseResponse(pedal, 2048);
    for (double f : { 50.0, 500.0, 5000.0 })
    {
        const std::complex<double> expected =
            FilterTestKit::digitalResponse(input.digitalDenominator, input.digitalNumerator, 1, 2.0 * pi * f / 44100.0)
            * FilterTestKit::digitalResponse(output.digitalDenominator, output.digitalNumerator, 1, 2.0 * pi * f / 44100.0);
        EXPECT_NEAR(std::abs(UnitTestKit::responseOf(h, f, 44100.0) - expected), 0.0, 1e-6) << f << " Hz";
    }
}

TEST(PedalCircuitTest, The33VolumeScalesOneFixedShape)
{
    Fortin33CompleteCircuitFilter full(44100.0f), part(44100.0f);
    full.setParameter(0, 1.0f, true);
    // RU / 5220 ohms: 0.5 is a tenth of the pot (-20 dB), 0.75 rises linearly to 0.55 of it.
    const struct
    {
        float volume;
        double decibels;
    } cases[] = { { 0.5f, -20.0 }, { 0.75f, FilterTestKit::decibels(0.55) }, { 0.25f, -26.0206 } };
    for (const auto& c : cases)
    {
        part.setParameter(0, c.volume, true);
        for (double f : { 40.0, 400.0, 4000.0, 15000.0 })
            EXPECT_NEAR(analogDecibels(part, f) - analogDecibels(full, f), c.decibels, 1e-4) << "volume " << c.volume << ", " << f;
    }
    part.setParameter(0, 0.0f, true);
    for (double b : part.digitalNumerator)
        EXPECT_EQ(b, 0.0) << "volume 0 is silence";
}

// The pedal turned down while it plays: its glide must end on 0, where the pot's wiper sits on
// ground, so that nothing but the circuit's own decay is heard once it has ended (after about
// 16 ms); a glide that stops short leaves the pedal some 70 dB down.
TEST(PedalCircuitTest, The33TurnedDownToZeroFallsSilent)
{
    for (const float rate : { 44100.0f, 192000.0f })
    {
        Fortin33 pedal(String::fromUTF8("33"), rate);
        const std::vector<double> guitar = SignalKit::randomSignal<double>(static_cast<std::size_t>(rate / 2), 3);
        UnitTestKit::processMono(pedal, guitar);
        pedal.setParameter(Fortin33::volumeParameter, 0.0f);
        const std::vector<double> out = UnitTestKit::processMono(pedal, guitar);
        double tail = 0.0;
        for (std::size_t n = out.size() / 2; n < out.size(); ++n)
            tail = std::max(tail, std::abs(out[n]));
        EXPECT_LT(tail, 1e-9) << rate << " Hz";
    }
}

TEST(PedalCircuitTest, NeuralMimeonVariantsAreDesignedAtConstruction)
{
    const auto designed = [](const auto& filter, const char* name) {
        using F = std::decay_t<decltype(filter)>;
        EXPECT_EQ(filter.digitalDenominator[0], 1.0) << name;
        double energy = 0.0;
        for (int k = 0; k <= F::order; ++k)
        {
            EXPECT_TRUE(std::isfinite(filter.digitalNumerator[k]) && std::isfinite(filter.digitalDenominator[k])) << name;
            energy += filter.digitalNumerator[k] * filter.digitalNumerator[k];
        }
        EXPECT_GT(energy, 0.0) << name;
        EXPECT_EQ(filter.getSampleRate(), 48000.0f) << name;
    };

    MaxonOD808ToneLevelOutputBufferNeuralMimeon od808(1000.0, 48000.0f);
    MaxonOD808ToneLevelOutputBuffer od808Pedal(48000.0f);
    designed(od808, "OD808");
    EXPECT_EQ(od808.extraResistance, 1000.0);
    od808Pedal.extraResistance = 1000.0;
    od808Pedal.updateCoefficients();
    EXPECT_NE(od808.analogDenominator[1], od808Pedal.analogDenominator[1]) << "one capacitor differs";
    EXPECT_EQ(od808.analogDenominator[0], od808Pedal.analogDenominator[0]);

    HorizonDevicesPrecisionDriveToneLevelCircuitNeuralMimeon precision(470.0, 48000.0f);
    HorizonDevicesPrecisionDriveToneLevelCircuit precisionPedal(48000.0f);
    designed(precision, "Precision Drive");
    EXPECT_NE(precision.analogDenominator[2], precisionPedal.analogDenominator[2]);

    XoticBBPreampEqualizationStageNeuralMimeon bb(48000.0f);
    designed(bb, "BB Preamp");
    EXPECT_EQ(bb.getParameter(0), 0.5f);
    BossHM2EqFilterNeuralMimeon hm2(48000.0f);
    designed(hm2, "HM-2");
    EXPECT_NEAR(analogDecibels(hm2, 1000.0), 0.0, 0.2);
}
