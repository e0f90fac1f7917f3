#pragma once

// The analog transfer functions of the circuit filters as polynomials in their component values.
//
// Each coefficient of H(s) = (b0 + b1 s + ...) / (a0 + a1 s + ...) of a passive network is a
// polynomial in the resistances its pots set (the capacitors and fixed resistors are multiplied
// into the constants). The term tables come from generators (generated/), so that no long list of
// constants is ever typed by hand; this header holds their shape and the one evaluator.
//
// Evaluation allocates nothing; it runs on the audio thread whenever a knob glide redesigns a
// filter.

#include <cstdint>

namespace Ostrum
{

constexpr int maximumPolynomialVariables = 8;

// The largest power of one variable in any term.
constexpr int maximumPolynomialPower = 7;

// constant * x0^powers[0] * x1^powers[1] * ...
struct PolynomialTerm
{
    double constant;
    std::uint8_t powers[maximumPolynomialVariables];
};

struct CircuitPolynomial
{
    const PolynomialTerm* terms;
    int termCount;
};

// One circuit: order + 1 numerator and denominator coefficients, ascending powers of s, over
// variableCount variables.
struct CircuitPolynomialSet
{
    int order;
    int variableCount;
    const CircuitPolynomial* numerator;
    const CircuitPolynomial* denominator;
};

// The powers 0 .. maximumPolynomialPower of each variable, computed once per evaluation of a set.
class VariablePowers
{
public:
    VariablePowers(const double* variables, int count) noexcept;

    const double (*table() const noexcept)[maximumPolynomialPower + 1] { return powers; }
    int count() const noexcept { return variableCount; }

private:
    double powers[maximumPolynomialVariables][maximumPolynomialPower + 1];
    int variableCount;
};

double evaluatePolynomial(const CircuitPolynomial& polynomial, const VariablePowers& powers) noexcept;

// Writes order + 1 coefficients into each array.
void evaluateTransferFunction(const CircuitPolynomialSet& set, const double* variables, double* numerator, double* denominator) noexcept;

} // namespace Ostrum
