#pragma once

// Helpers of the circuit-filter tests: the analog magnitude of a knob-driven filter, and the
// standard frequencies at which the responses of the circuit models are tabulated.

#include "tests/dsp/FilterTestKit.h"

#include <array>
#include <cmath>

namespace CircuitFilterKit
{

constexpr std::array<double, 8> tableFrequencies = { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };

// |H(j 2 pi f)| of the filter's analog prototype, in dB.
template <typename Filter>
double analogDecibels(const Filter& filter, double hz)
{
    return FilterTestKit::decibels(std::abs(
        FilterTestKit::analogResponse(filter.analogDenominator, filter.analogNumerator, Filter::order, 2.0 * FilterTestKit::pi * hz)));
}

// |H(e^jw)| of the filter's digital design at its rate, in dB.
template <typename Filter>
double digitalDecibels(const Filter& filter, double hz)
{
    const double omega = 2.0 * FilterTestKit::pi * hz / filter.getSampleRate();
    return FilterTestKit::decibels(
        std::abs(FilterTestKit::digitalResponse(filter.digitalDenominator, filter.digitalNumerator, Filter::order, omega)));
}

// Every position of a filter to `value`, redesigning after each.
template <typename Filter>
void setAllPositions(Filter& filter, float value)
{
    for (int i = 0; i < Filter::numParameters; ++i)
        filter.setParameter(i, value, true);
}

} // namespace CircuitFilterKit
