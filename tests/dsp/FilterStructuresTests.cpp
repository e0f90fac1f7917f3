#include "framework/dsp/FilterStructures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrum;

TEST(TFilterCoefficients, DigitalTransferFunctionText)
{
    TFilterCoefficients<double> first(1);
    first.digitalNumerator[0] = 0.5;
    first.digitalNumerator[1] = 0.5;
    first.digitalDenominator[0] = 1.0;
    first.digitalDenominator[1] = 0.0;
    const std::string blanks(20, ' ');
    EXPECT_EQ(first.getDigitalTransferFunctionText().toStdString(),
              "\n" + blanks + "0.500000 + 0.500000*z^-1\nDigital Filter TF = " + std::string(24, '-') + "\n" + blanks
                  + "1.000000 + 0.000000*z^-1\n");

    // The fraction line follows the longer polynomial.
    TFilterCoefficients<double> second(2);
    second.digitalNumerator[0] = -12.25;
    second.digitalDenominator[0] = 1.0;
    second.digitalDenominator[1] = -1.8;
    second.digitalDenominator[2] = 0.81;
    const std::string top = "-12.250000 + 0.000000*z^-1 + 0.000000*z^-2";
    const std::string bottom = "1.000000 + -1.800000*z^-1 + 0.810000*z^-2";
    ASSERT_GT(top.size(), bottom.size());
    EXPECT_EQ(second.getDigitalTransferFunctionText().toStdString(),
              "\n" + blanks + top + "\nDigital Filter TF = " + std::string(top.size(), '-') + "\n" + blanks + bottom + "\n");
}

TEST(TFilterCoefficients, AnalogTransferFunctionTextWithAndWithoutGain)
{
    TFilterCoefficients<double> c(3);
    c.analogNumerator[0] = 1.0;
    c.analogDenominator[0] = 1.0;
    c.analogDenominator[1] = 0.002;
    c.analogDenominator[2] = 3.0;
    c.analogDenominator[3] = 0.000001;
    const std::string blanks(19, ' ');
    const std::string numerator = "1.000000 + 0.000000*s + 0.000000*s^2 + 0.000000*s^3";
    const std::string denominator = "1.000000 + 0.002000*s + 3.000000*s^2 + 0.000001*s^3";
    const std::string dashes(numerator.size(), '-');
    EXPECT_EQ(c.getAnalogTransferFunctionText().toStdString(),
              "\n" + blanks + numerator + "\nAnalog Filter TF = " + dashes + "\n" + blanks + denominator + "\n");
    EXPECT_EQ(c.getAnalogTransferFunctionText(String::fromUTF8("-6 dB")).toStdString(),
              "\n" + blanks + numerator + "\nAnalog Filter TF = " + dashes + " Gain = -6 dB\n" + blanks + denominator + "\n");

    c.reset();
    for (int i = 0; i <= 3; ++i)
    {
        EXPECT_EQ(c.analogDenominator[i], 0.0);
        EXPECT_EQ(c.analogNumerator[i], 0.0);
        EXPECT_EQ(c.digitalDenominator[i], 0.0);
        EXPECT_EQ(c.digitalNumerator[i], 0.0);
    }
}

namespace
{
// A one-knob resonator designed straight in z: poles at radius 0.9 + 0.09 p0, angle from p1.
struct Resonator : FilterProcessor<double, 2, TDFII, 6>
{
    explicit Resonator(float rate) : FilterProcessor<double, 2, TDFII, 6>(rate) { computeCoefficients(); }

    void computeCoefficients() override
    {
        ++designs;
        const double radius = 0.9 + 0.09 * (double)parameters[0];
        const double angle = 2.0 * 3.141592653589793 * 1000.0 / (double)sampleRate;
        coefficients.digitalDenominator[0] = 1.0;
        coefficients.digitalDenominator[1] = -2.0 * radius * std::cos(angle);
        coefficients.digitalDenominator[2] = radius * radius;
        coefficients.digitalNumerator[0] = 1.0 - radius;
        coefficients.digitalNumerator[1] = 0.0;
        coefficients.digitalNumerator[2] = 0.0;
    }

    int designs = 0;
};
} // namespace

TEST(FilterProcessor, RateChangeRecomputesAndClearsTheState)
{
    Resonator filter(44100.0f);
    EXPECT_EQ(filter.parameters.getCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(filter.parameters[i], 0.5f);
    EXPECT_EQ(filter.coefficients.getOrder(), 2);

    std::vector<double> input(256);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.3 * (double)i);
    std::vector<double> first(256), second(256);
    filter.process(input.data(), first.data(), 256);

    const double a1 = filter.coefficients.digitalDenominator[1];
    filter.setSampleRate(96000.0f);
    EXPECT_EQ(filter.getSampleRate(), 96000.0f);
    EXPECT_EQ(filter.designs, 2);
    EXPECT_NE(filter.coefficients.digitalDenominator[1], a1);
    EXPECT_EQ(filter.state.getState()[0], 0.0);
    EXPECT_EQ(filter.state.getState()[1], 0.0);

    // Processing is the transposed direct form II of the record's digital coefficients.
    TDFII<double> reference(2);
    for (size_t i = 0; i < input.size(); ++i)
        second[i] = filter.processSample(input[i]);
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ(second[i],
                  reference.processSample(input[i], filter.coefficients.digitalDenominator, filter.coefficients.digitalNumerator));
    filter.reset();
    std::vector<double> block = input;
    filter.process(block.data(), block.data(), 256);
    EXPECT_EQ(block, second);
}
