// The interstage networks against the responses they were designed for: the fixed ones' zeros,
// poles and 1 kHz gain, the pot networks' gains at three knob positions, and the pot networks'
// behaviour between those positions.

#include "Source/amp/PreampNetworks.h"
#include "Source/amp/generated/PreampNetworkData.h"
#include "tests/amp/PreampTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Ostrum;
using PreampTestKit::AnalogCoefficients;

namespace
{

template <typename Network>
AnalogCoefficients fixedCoefficients(float rate)
{
    Network network(rate);
    return PreampTestKit::analogCoefficients(network);
}

template <typename Network>
AnalogCoefficients potCoefficients(float control)
{
    Network network(44100.0f);
    network.setParameter(0, control, true);
    return PreampTestKit::analogCoefficients(network);
}

AnalogCoefficients wizardCoefficients(float control, double source)
{
    WizardFilter2 network(44100.0f, source);
    network.setParameter(0, control, true);
    return PreampTestKit::analogCoefficients(network);
}

AnalogCoefficients wizardFullPathCoefficients(float control) { return wizardCoefficients(control, 38461.53846); }
AnalogCoefficients wizardShortPathCoefficients(float control) { return wizardCoefficients(control, 5000.0); }

double evaluate(const std::vector<double>& p, double s)
{
    double value = 0.0;
    for (size_t k = p.size(); k-- > 0;)
        value = value * s + p[k];
    return value;
}

int degree(const std::vector<double>& p)
{
    int d = (int)p.size() - 1;
    while (d >= 0 && p[(size_t)d] == 0.0)
        --d;
    return d;
}

// Half a unit of the last printed digit of a table value ("2.345e+06" -> 500, "36.36" -> 0.005).
double halfUnit(const std::string& text)
{
    const size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : (int)(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// Every listed real root (Hz, negative real axis) is bracketed by a sign change within the
// table's precision; roots at s = 0 are zero low coefficients; the count is the degree.
void expectRoots(const std::vector<double>& p, const std::vector<std::string>& roots, const std::string& what)
{
    int zerosAtOrigin = 0;
    for (const std::string& root : roots)
    {
        const double hz = std::atof(root.c_str());
        if (hz == 0.0)
        {
            EXPECT_EQ(p[(size_t)zerosAtOrigin], 0.0) << what << ": a root at s = 0";
            ++zerosAtOrigin;
            continue;
        }
        const double tolerance = halfUnit(root);
        const double a = evaluate(p, -2.0 * FilterTestKit::pi * (hz - tolerance));
        const double b = evaluate(p, -2.0 * FilterTestKit::pi * (hz + tolerance));
        EXPECT_TRUE(a * b <= 0.0) << what << ": no root within " << tolerance << " Hz of " << root;
    }
    EXPECT_EQ(degree(p), (int)roots.size()) << what;
}

struct FixedCase
{
    const char* name;
    AnalogCoefficients (*coefficients)(float rate);
    std::vector<std::string> zeros;
    std::vector<std::string> poles;
    double gain1kHz;
};

const std::vector<FixedCase> fixedCases = {
    { "BassmanFilter1", &fixedCoefficients<BassmanFilter1>, { "2.345e+06", "1.344" }, { "2.064e+04", "1.344" }, -0.58 },
    { "Evh5153Filter1",
      &fixedCoefficients<Evh5153Filter1>,
      { "1761", "2.405e+06", "147.6" },
      { "1.263e+04", "1.518e+05", "148.8", "1599" },
      -0.62 },
    { "Evh5153Filter3", &fixedCoefficients<Evh5153Filter3>, { "0", "2153" }, { "2077", "2.205e+05", "119.2" }, -4.35 },
    { "Evh5153Filter4", &fixedCoefficients<Evh5153Filter4>, { "0", "1.423e+06", "74.75" }, { "1626", "5535", "79.73", "151.9" }, -4.26 },
    { "Evh5153Filter5", &fixedCoefficients<Evh5153Filter5>, { "0", "5.661e+05" }, { "1.172e+04", "6.035" }, -18.08 },
    { "WizardFilter1", &fixedCoefficients<WizardFilter1>, { "1.432e+06", "155.6" }, { "1.184e+04", "156.4" }, -0.03 },
    { "WizardFilter3", &fixedCoefficients<WizardFilter3>, { "0", "1.117e+06", "720.5" }, { "1145", "2.365e+04", "6.979" }, -4.68 },
    { "Ac30Filter1", &fixedCoefficients<Ac30Filter1>, { "1.495e+06", "7.255" }, { "2.396e+04", "7.256" }, -0.34 },
    { "UberFilter1", &fixedCoefficients<UberFilter1>, { "1.537e+05", "36.36" }, { "1269", "36.86" }, -2.02 },
    { "UberFilter3", &fixedCoefficients<UberFilter3>, { "0", "2677", "72.61" }, { "2237", "4.581e+05", "21.01", "72.72" }, -7.37 },
    { "UberFilter4", &fixedCoefficients<UberFilter4>, { "0", "1.126e+06" }, { "2149", "4327", "13.43" }, -2.26 },
    { "Pv5150Filter1", &fixedCoefficients<Pv5150Filter1>, { "0", "1.495e+06", "162.7" }, { "2.186e+05", "9405", "1.548", "163.8" }, -0.23 },
    { "Pv5150Filter3", &fixedCoefficients<Pv5150Filter3>, { "0", "2108" }, { "2070", "2.014e+05", "105.2" }, -3.68 },
    { "Pv5150Filter4",
      &fixedCoefficients<Pv5150Filter4>,
      { "0", "1.636e+06", "1.342e+05" },
      { "8042", "8.692e+04", "128.1", "2439" },
      -5.48 },
    { "Pv5150Filter5", &fixedCoefficients<Pv5150Filter5>, { "0", "5.661e+05" }, { "1.67e+04", "6.298" }, -21.22 },
    { "Pv5150Filter6", &fixedCoefficients<Pv5150Filter6>, { "0", "1.094e+06", "17.75" }, { "6.968", "7.16e+04", "1.135" }, -28.65 },
    { "TCrownFilter1", &fixedCoefficients<TCrownFilter1>, { "1.432e+06", "155.6" }, { "1.184e+04", "156.4" }, -0.03 },
    { "TCrownFilter3", &fixedCoefficients<TCrownFilter3>, { "0", "2108" }, { "2066", "2.012e+05", "5.275" }, -3.60 },
    { "TCrownFilter4", &fixedCoefficients<TCrownFilter4>, { "0", "1.363e+06", "145.8" }, { "5033", "1570", "18.52", "148.6" }, -3.78 },
    { "Vh4Filter1", &fixedCoefficients<Vh4Filter1>, { "1.746e+06", "3.704" }, { "1.195e+05", "3.704" }, -0.04 },
    { "Vh4Filter3", &fixedCoefficients<Vh4Filter3>, { "0", "1.62e+06", "147.1" }, { "148.1", "1963", "61.61" }, -1.78 },
    { "SvtFilter1", &fixedCoefficients<SvtFilter1>, { "3.386e+06", "4.678e+05" }, { "2.156e+07", "3.224e+04" }, -0.08 },
    { "VantorFilter1", &fixedCoefficients<VantorFilter1>, { "2.026e+06", "12.85" }, { "1.674e+04", "12.85" }, -0.06 },
    { "VantorFilter3",
      &fixedCoefficients<VantorFilter3>,
      { "0", "0", "3608", "12.28" },
      { "4764", "12.3", "290.4", "2215", "1.482" },
      -9.26 },
    { "VantorFilter4", &fixedCoefficients<VantorFilter4>, { "0", "1.724e+06", "9.32" }, { "7953", "3191", "9.381", "10.12" }, -5.31 },
    { "VantorFilter5", &fixedCoefficients<VantorFilter5>, { "0", "1.989e+06", "10.28" }, { "21.22", "4.474e+04", "10.28" }, -9.55 },
};

TEST(PreampFixedNetworks, MeetTheirZerosPolesAndGainAtEveryRate)
{
    for (const FixedCase& c : fixedCases)
    {
        SCOPED_TRACE(c.name);
        const AnalogCoefficients designed = c.coefficients(44100.0f);
        expectRoots(designed.numerator, c.zeros, "zeros");
        expectRoots(designed.denominator, c.poles, "poles");
        EXPECT_NEAR(PreampTestKit::gainDb(designed, 1000.0), c.gain1kHz, 0.005);
        // The analog design is the circuit's; a rate only changes the digital coefficients.
        const AnalogCoefficients atHighRate = c.coefficients(192000.0f);
        EXPECT_EQ(atHighRate.denominator, designed.denominator);
        EXPECT_EQ(atHighRate.numerator, designed.numerator);
    }
}

struct PotCase
{
    const char* name;
    AnalogCoefficients (*coefficients)(float control);
    float control;
    double gain100Hz;
    double gain1kHz;
    double gain5kHz;
};

const std::vector<PotCase> potCases = {
    { "UberFilter2", &potCoefficients<UberFilter2>, 0.0f, -61.15, -49.84, -42.28 },
    { "UberFilter2", &potCoefficients<UberFilter2>, 0.5f, -34.67, -24.64, -20.68 },
    { "UberFilter2", &potCoefficients<UberFilter2>, 1.0f, -23.28, -13.99, -18.24 },
    { "Evh5153Filter2", &potCoefficients<Evh5153Filter2>, 0.0f, -62.03, -41.68, -38.74 },
    { "Evh5153Filter2", &potCoefficients<Evh5153Filter2>, 0.5f, -36.90, -17.40, -17.82 },
    { "Evh5153Filter2", &potCoefficients<Evh5153Filter2>, 1.0f, -20.13, -6.46, -13.63 },
    { "Pv5150Filter2", &potCoefficients<Pv5150Filter2>, 0.0f, -47.07, -34.46, -30.27 },
    { "Pv5150Filter2", &potCoefficients<Pv5150Filter2>, 0.5f, -18.34, -8.13, -10.93 },
    { "Pv5150Filter2", &potCoefficients<Pv5150Filter2>, 1.0f, -5.23, -1.95, -8.97 },
    { "TCrownFilter2", &potCoefficients<TCrownFilter2>, 0.0f, -48.57, -34.79, -31.92 },
    { "TCrownFilter2", &potCoefficients<TCrownFilter2>, 0.5f, -19.02, -8.27, -12.13 },
    { "TCrownFilter2", &potCoefficients<TCrownFilter2>, 1.0f, -3.29, -2.09, -9.97 },
    { "Vh4Filter2", &potCoefficients<Vh4Filter2>, 0.0f, -56.65, -46.92, -46.76 },
    { "Vh4Filter2", &potCoefficients<Vh4Filter2>, 0.5f, -33.01, -23.75, -23.79 },
    { "Vh4Filter2", &potCoefficients<Vh4Filter2>, 1.0f, -12.27, -6.90, -8.75 },
    { "BassmanFilter2", &potCoefficients<BassmanFilter2>, 0.0f, -48.09, -46.87, -41.41 },
    { "BassmanFilter2", &potCoefficients<BassmanFilter2>, 0.5f, -19.01, -18.38, -16.08 },
    { "BassmanFilter2", &potCoefficients<BassmanFilter2>, 1.0f, -2.37, -2.58, -6.37 },
    { "Ac30Filter2", &potCoefficients<Ac30Filter2>, 0.0f, -62.79, -48.94, -42.10 },
    { "Ac30Filter2", &potCoefficients<Ac30Filter2>, 0.5f, -33.02, -19.09, -14.15 },
    { "Ac30Filter2", &potCoefficients<Ac30Filter2>, 1.0f, -16.82, -3.85, -3.09 },
    { "SvtFilter2", &potCoefficients<SvtFilter2>, 0.0f, -49.47, -49.86, -27.07 },
    { "SvtFilter2", &potCoefficients<SvtFilter2>, 0.5f, -9.65, -16.06, -3.13 },
    { "SvtFilter2", &potCoefficients<SvtFilter2>, 1.0f, -3.71, -12.81, -2.22 },
    { "SvtFilter3", &potCoefficients<SvtFilter3>, 0.0f, -0.72, -14.78, -1.48 },
    { "SvtFilter3", &potCoefficients<SvtFilter3>, 0.5f, -0.11, 0.02, -0.09 },
    { "SvtFilter3", &potCoefficients<SvtFilter3>, 1.0f, 0.44, 16.44, 1.29 },
    { "WizardFilter2", &wizardFullPathCoefficients, 0.0f, -48.64, -39.05, -27.11 },
    { "WizardFilter2", &wizardFullPathCoefficients, 0.5f, -19.18, -10.97, -3.62 },
    { "WizardFilter2", &wizardFullPathCoefficients, 1.0f, -3.61, -1.96, -0.82 },
    { "WizardFilter2", &wizardShortPathCoefficients, 0.0f, -48.45, -38.73, -26.17 },
    { "WizardFilter2", &wizardShortPathCoefficients, 0.5f, -18.99, -10.59, -2.48 },
    { "WizardFilter2", &wizardShortPathCoefficients, 1.0f, -3.41, -1.73, -0.56 },
    { "VantorFilter2", &potCoefficients<VantorFilter2>, 0.0f, -66.12, -50.59, -48.81 },
    { "VantorFilter2", &potCoefficients<VantorFilter2>, 0.5f, -38.47, -22.95, -21.83 },
    { "VantorFilter2", &potCoefficients<VantorFilter2>, 1.0f, -23.67, -7.42, -5.73 },
};

TEST(PreampPotNetworks, MeetTheirGainsAtBothEndsAndTheMiddle)
{
    for (const PotCase& c : potCases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.control));
        const AnalogCoefficients designed = c.coefficients(c.control);
        EXPECT_NEAR(PreampTestKit::gainDb(designed, 100.0), c.gain100Hz, 0.05);
        EXPECT_NEAR(PreampTestKit::gainDb(designed, 1000.0), c.gain1kHz, 0.05);
        EXPECT_NEAR(PreampTestKit::gainDb(designed, 5000.0), c.gain5kHz, 0.05);
    }
}

// Between the fitted positions: on a grid of 100 knob positions every design is stable, and the
// 1 kHz gain rises with the knob without a step much larger than its neighbours.
TEST(PreampPotNetworks, StayStableAndSmoothAcrossTheKnob)
{
    std::vector<AnalogCoefficients (*)(float)> done;
    for (const PotCase& c : potCases)
    {
        if (std::find(done.begin(), done.end(), c.coefficients) != done.end())
            continue;
        done.push_back(c.coefficients);
        SCOPED_TRACE(c.name);
        std::vector<double> gains;
        for (int i = 0; i < 100; ++i)
        {
            const AnalogCoefficients designed = c.coefficients((float)i / 99.0f);
            EXPECT_TRUE(PreampTestKit::isHurwitz(designed.denominator)) << "unstable at step " << i;
            gains.push_back(PreampTestKit::gainDb(designed, 1000.0));
        }
        for (size_t i = 1; i < gains.size(); ++i)
        {
            const double rise = gains[i] - gains[i - 1];
            EXPECT_GE(rise, 0.0) << "falls at step " << i;
            const double before = i >= 2 ? gains[i - 1] - gains[i - 2] : 0.0;
            const double after = i + 1 < gains.size() ? gains[i + 1] - gains[i] : 0.0;
            EXPECT_LE(rise, 2.0 * std::max(before, after) + 0.5) << "jumps at step " << i;
        }
    }
}

TEST(PreampPotNetworks, ControlLawsGiveTheirPotFractions)
{
    struct LawCase
    {
        const PotNetworkDesign* design;
        float control;
        float fraction;
    };
    const LawCase cases[] = {
        { &PreampNetworkData::uberFilter2, 0.5f, 2.0f / 13.0f }, { &PreampNetworkData::vh4Filter2, 0.5f, 1.0f / 13.0f },
        { &PreampNetworkData::evh5153Filter2, 0.5f, 0.1f },      { &PreampNetworkData::evh5153Filter2, 0.75f, 0.55f },
        { &PreampNetworkData::svtFilter2, 0.25f, 0.25f },        { &PreampNetworkData::svtFilter3, 0.5f, 0.5f },
        { &PreampNetworkData::bassmanFilter2, 0.0f, 0.005f },    { &PreampNetworkData::bassmanFilter2, 1.0f, 0.995f },
        { &PreampNetworkData::svtFilter2, 0.0f, 0.005f },        { &PreampNetworkData::svtFilter2, 1.0f, 0.995f },
        { &PreampNetworkData::evh5153Filter2, 0.0f, 0.005f },    { &PreampNetworkData::vh4Filter2, 1.0f, 0.995f },
    };
    for (const LawCase& c : cases)
        EXPECT_NEAR(potFraction(c.design->law, c.control), c.fraction, 1e-7f) << c.control;
}

// The source resistance only loads the network: the same zeros, other poles.
TEST(PreampPotNetworks, WizardGainNetworkFromEitherSourceSharesItsZeros)
{
    for (float control : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        const AnalogCoefficients full = wizardFullPathCoefficients(control);
        const AnalogCoefficients shortPath = wizardShortPathCoefficients(control);
        for (size_t k = 0; k < full.numerator.size(); ++k)
            EXPECT_DOUBLE_EQ(full.numerator[k], shortPath.numerator[k]);
        EXPECT_GT(std::abs(full.denominator[1] - shortPath.denominator[1]), 1e-3 * std::abs(full.denominator[1]));
    }
}

// Parameters past the pot, and every parameter of the output network of the Vantor model, leave
// the design alone.
TEST(PreampPotNetworks, InertParametersChangeNothing)
{
    TCrownFilter2 tcrown(44100.0f);
    SvtFilter3 svt(44100.0f);
    VantorFilter2 vantor(44100.0f);
    VantorFilter5 vantorOutput(44100.0f);
    const auto before =
        std::vector<AnalogCoefficients>{ PreampTestKit::analogCoefficients(tcrown), PreampTestKit::analogCoefficients(svt),
                                         PreampTestKit::analogCoefficients(vantor), PreampTestKit::analogCoefficients(vantorOutput) };
    tcrown.setParameter(1, 0.9f, true);
    svt.setParameter(1, 0.1f, true);
    vantor.setParameter(1, 0.2f, true);
    vantor.setParameter(2, 0.8f, true);
    for (int i = 0; i < 3; ++i)
        vantorOutput.setParameter(i, 0.05f * (float)i, true);
    const auto after =
        std::vector<AnalogCoefficients>{ PreampTestKit::analogCoefficients(tcrown), PreampTestKit::analogCoefficients(svt),
                                         PreampTestKit::analogCoefficients(vantor), PreampTestKit::analogCoefficients(vantorOutput) };
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i].denominator, after[i].denominator) << i;
        EXPECT_EQ(before[i].numerator, after[i].numerator) << i;
    }
}

// The digital filters run what the analog designs say, at the oversampled rates too.
TEST(PreampNetworks, DigitalResponseFollowsTheAnalogDesign)
{
    for (float rate : { 44100.0f, 176400.0f, 192000.0f })
    {
        UberFilter2 gain(rate);
        gain.setParameter(0, 0.7f, true);
        Pv5150Filter6 coupling(rate);
        VantorFilter3 highOrder(rate);
        const auto check = [rate](const auto& network, const char* name) {
            const double omega = 2.0 * FilterTestKit::pi * 1000.0 / rate;
            const auto digital = FilterTestKit::digitalResponse(network.digitalDenominator, network.digitalNumerator,
                                                                std::decay_t<decltype(network)>::order, omega);
            EXPECT_NEAR(FilterTestKit::decibels(std::abs(digital)),
                        PreampTestKit::gainDb(PreampTestKit::analogCoefficients(network), 1000.0), 0.02)
                << name << " at " << rate;
        };
        check(gain, "UberFilter2");
        check(coupling, "Pv5150Filter6");
        check(highOrder, "VantorFilter3");
    }
}

} // namespace
