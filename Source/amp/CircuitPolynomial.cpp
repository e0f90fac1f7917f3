#include "Source/amp/CircuitPolynomial.h"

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

double VariablePowers::term(const PolynomialTerm& t) const noexcept
{
    double value = t.constant;
    for (int v = 0; v < variableCount; ++v)
        if (t.powers[v] != 0)
            value *= powers[v][t.powers[v]];
    return value;
}

double evaluatePolynomial(const CircuitPolynomial& polynomial, const VariablePowers& powers) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < polynomial.termCount; ++i)
        sum += powers.term(polynomial.terms[i]);
    return sum;
}

void evaluateTransferFunction(const CircuitPolynomialSet& set, const double* variables, double* numerator, double* denominator) noexcept
{
    const VariablePowers powers(variables, set.variableCount);
    for (int k = 0; k <= set.order; ++k)
    {
        numerator[k] = evaluatePolynomial(set.numerator[k], powers);
        denominator[k] = evaluatePolynomial(set.denominator[k], powers);
    }
}

} // namespace Ostrum
