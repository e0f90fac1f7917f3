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
#include <vector>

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

// A set prepared for evaluation many times a second (a filter that redesigns at every step of a
// knob glide). Where every power is 0 or 1, as in any network of resistors each appearing once,
// every term is its constant times one of the 2^V products of a subset of the variables; the
// products are formed once per evaluation, so that a term costs one multiply instead of one per
// variable. The results equal evaluateTransferFunction's to rounding. A set with a higher power
// (or more variables than the table allows) is evaluated by evaluateTransferFunction.
//
// Preparing allocates (construction); evaluating does not.
class PreparedCircuitPolynomialSet
{
public:
    explicit PreparedCircuitPolynomialSet(const CircuitPolynomialSet& set);

    // Writes order + 1 coefficients into each array.
    void evaluate(const double* variables, double* numerator, double* denominator) const noexcept;

    bool isMultilinear() const noexcept { return multilinear; }

private:
    struct Term
    {
        double constant;
        std::uint32_t subset; // bit v: the term holds variable v
    };

    const CircuitPolynomialSet* source;
    bool multilinear = false;
    // The terms of numerator 0 .. order, then of denominator 0 .. order; coefficient k's run from
    // starts[k] to starts[k + 1].
    std::vector<Term> terms;
    std::vector<int> starts;
};

} // namespace Ostrum
