#include "framework/dsp/CircuitPolynomial.h"

namespace Ostrum
{

VariablePowers::VariablePowers(const double* variables, int count) noexcept : variableCount(count)
{
    for (int v = 0; v < count; ++v)
    {
        powers[v][0] = 1.0;
        for (int p = 1; p <= maximumPolynomialPower; ++p)
            powers[v][p] = powers[v][p - 1] * variables[v];
    }
}

namespace
{
using PowerTable = const double (*)[maximumPolynomialPower + 1];

// constant * the powers of every variable. Power 0 is 1, so every variable multiplies in without
// a branch, in pairs to keep the chain of products short; V is a constant, so the loop unrolls.
// (Defined here, where the compiler inlines it: the library is position-independent, so a public
// function would not be.)
template <int V>
inline double termValue(const PolynomialTerm& t, PowerTable powers) noexcept
{
    double value = t.constant;
    int v = 0;
    for (; v + 1 < V; v += 2)
        value *= powers[v][t.powers[v]] * powers[v + 1][t.powers[v + 1]];
    if constexpr (V % 2 == 1)
        value *= powers[V - 1][t.powers[V - 1]];
    return value;
}

template <int V>
double sumOfTerms(const CircuitPolynomial& polynomial, PowerTable powers) noexcept
{
    // Four partial sums, so that the additions of successive terms do not wait for each other.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    const PolynomialTerm* t = polynomial.terms;
    const int n = polynomial.termCount;
    int i = 0;
    for (; i + 3 < n; i += 4)
    {
        s0 += termValue<V>(t[i], powers);
        s1 += termValue<V>(t[i + 1], powers);
        s2 += termValue<V>(t[i + 2], powers);
        s3 += termValue<V>(t[i + 3], powers);
    }
    for (; i < n; ++i)
        s0 += termValue<V>(t[i], powers);
    return (s0 + s1) + (s2 + s3);
}

using Summation = double (*)(const CircuitPolynomial&, PowerTable) noexcept;

Summation summationFor(int variableCount) noexcept
{
    // A fixed circuit (no variables) has only constants; its power table is never filled.
    switch (variableCount)
    {
        case 0: return sumOfTerms<0>;
        case 1: return sumOfTerms<1>;
        case 2: return sumOfTerms<2>;
        case 3: return sumOfTerms<3>;
        case 4: return sumOfTerms<4>;
        case 5: return sumOfTerms<5>;
        case 6: return sumOfTerms<6>;
        case 7: return sumOfTerms<7>;
        default: return sumOfTerms<8>;
    }
}
} // namespace

double evaluatePolynomial(const CircuitPolynomial& polynomial, const VariablePowers& powers) noexcept
{
    return summationFor(powers.count())(polynomial, powers.table());
}

void evaluateTransferFunction(const CircuitPolynomialSet& set, const double* variables, double* numerator, double* denominator) noexcept
{
    const VariablePowers powers(variables, set.variableCount);
    const Summation sum = summationFor(set.variableCount);
    for (int k = 0; k <= set.order; ++k)
    {
        numerator[k] = sum(set.numerator[k], powers.table());
        denominator[k] = sum(set.denominator[k], powers.table());
    }
}

} // namespace Ostrum
