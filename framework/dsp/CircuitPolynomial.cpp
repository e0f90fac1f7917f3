#include "framework/dsp/CircuitPolynomial.h"

#include <cstddef>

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

namespace
{
// 2^7 subset products at most: beyond that the table costs more than the terms it serves.
constexpr int maximumMultilinearVariables = 7;
} // namespace

PreparedCircuitPolynomialSet::PreparedCircuitPolynomialSet(const CircuitPolynomialSet& set) : source(&set)
{
    multilinear = set.variableCount <= maximumMultilinearVariables;
    const int coefficients = 2 * (set.order + 1);
    for (int c = 0; c < coefficients && multilinear; ++c)
    {
        const CircuitPolynomial& polynomial = c <= set.order ? set.numerator[c] : set.denominator[c - set.order - 1];
        for (int t = 0; t < polynomial.termCount; ++t)
            for (int v = 0; v < maximumPolynomialVariables; ++v)
                if (polynomial.terms[t].powers[v] > (v < set.variableCount ? 1 : 0))
                    multilinear = false;
    }
    if (!multilinear)
        return;
    starts.reserve((std::size_t)coefficients + 1);
    for (int c = 0; c < coefficients; ++c)
    {
        const CircuitPolynomial& polynomial = c <= set.order ? set.numerator[c] : set.denominator[c - set.order - 1];
        starts.push_back((int)terms.size());
        for (int t = 0; t < polynomial.termCount; ++t)
        {
            std::uint32_t subset = 0;
            for (int v = 0; v < set.variableCount; ++v)
                subset |= (std::uint32_t)polynomial.terms[t].powers[v] << v;
            terms.push_back({ polynomial.terms[t].constant, subset });
        }
    }
    starts.push_back((int)terms.size());
}

void PreparedCircuitPolynomialSet::evaluate(const double* variables, double* numerator, double* denominator) const noexcept
{
    if (!multilinear)
    {
        evaluateTransferFunction(*source, variables, numerator, denominator);
        return;
    }
    // products[s] is the product of the variables in subset s, each built from a smaller one.
    double products[1 << maximumMultilinearVariables];
    products[0] = 1.0;
    for (int v = 0; v < source->variableCount; ++v)
    {
        const int half = 1 << v;
        for (int s = 0; s < half; ++s)
            products[half + s] = products[s] * variables[v];
    }
    const int order = source->order;
    for (int c = 0; c < 2 * (order + 1); ++c)
    {
        // Four partial sums, so that the additions of successive terms do not wait for each other.
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        const Term* t = terms.data() + starts[(std::size_t)c];
        const int n = starts[(std::size_t)c + 1] - starts[(std::size_t)c];
        int i = 0;
        for (; i + 3 < n; i += 4)
        {
            s0 += t[i].constant * products[t[i].subset];
            s1 += t[i + 1].constant * products[t[i + 1].subset];
            s2 += t[i + 2].constant * products[t[i + 2].subset];
            s3 += t[i + 3].constant * products[t[i + 3].subset];
        }
        for (; i < n; ++i)
            s0 += t[i].constant * products[t[i].subset];
        const double value = (s0 + s1) + (s2 + s3);
        if (c <= order)
            numerator[c] = value;
        else
            denominator[c - order - 1] = value;
    }
}

} // namespace Ostrum
