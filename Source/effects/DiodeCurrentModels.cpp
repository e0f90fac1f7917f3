#include "Source/effects/DiodeCurrentModels.h"

#include <cmath>

namespace Ostrum
{

double ShockleyDiodeCurrentModel::current(double va, double vb) const noexcept
{
    const double v = vb - va;
    return record.Is * (std::exp(record.k * v) - 1.0) + record.g * v;
}

double ShockleyDiodeCurrentModel::currentDerivativeB(double va, double vb) const noexcept
{
    return record.Is * record.k * std::exp(record.k * (vb - va)) + record.g;
}

void ShockleyDiodeCurrentModel::evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept
{
    const double v = vb - va;
    const double e = std::exp(record.k * v);
    i = record.Is * (e - 1.0) + record.g * v;
    didvb = record.Is * record.k * e + record.g;
    didva = -didvb;
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::current(double va, double vb) const noexcept
{
    const double v = vb - va;
    return 2.0 * (record.Is * std::sinh(record.k * v) + record.g * v);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::currentDerivativeB(double va, double vb) const noexcept
{
    return 2.0 * (record.Is * record.k * std::cosh(record.k * (vb - va)) + record.g);
}

void ShockleySymmetricAntiparallelDiodesCurrentModel::evaluate(double va, double vb, double& i, double& didva, double& didvb) const noexcept
{
    const double v = vb - va;
    const double c = std::exp(record.k * v);
    const double inverse = 1.0 / c;
    i = 2.0 * (record.Is * (c - inverse) * 0.5 + record.g * v);
    didvb = 2.0 * (record.Is * record.k * (c + inverse) * 0.5 + record.g);
    didva = -didvb;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::current(double va, double vb) const noexcept
{
    const double v = vb - va;
    return record.Is * (std::exp(record.k * v) - std::exp(-record.k2 * v)) + 1.5 * record.g * v;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::currentDerivativeB(double va, double vb) const noexcept
{
    const double v = vb - va;
    return record.Is * record.k * (std::exp(record.k * v) + 0.5 * std::exp(-record.k2 * v)) + 1.5 * record.g;
}

void ShockleyAsymmetricAntiparallelDiodesCurrentModel::evaluate(double va, double vb, double& i, double& didva,
                                                                double& didvb) const noexcept
{
    const double v = vb - va;
    const double c = std::exp(record.k2 * v);
    const double inverse = 1.0 / c;
    i = record.Is * (c * c - inverse) + record.g2 * v;
    didvb = record.Is * record.k * (c * c + 0.5 * inverse) + record.g2;
    didva = -didvb;
}

namespace DiodeLaws
{
constinit const ShockleyDiodeCurrentModel singleDiode{ singleDiodeParameters };
constinit const ShockleyAntiparallelDiodesCurrentModel antiparallelPairA{ pairParameters, asymmetricPairParameters };
constinit const ShockleyAntiparallelDiodesCurrentModel antiparallelPairB{ pairParameters, asymmetricPairParameters };
} // namespace DiodeLaws

} // namespace Ostrum
