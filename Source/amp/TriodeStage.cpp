#include "Source/amp/TriodeStage.h"

#include <cmath>

namespace Ostrum
{

namespace
{
constexpr double quadraticGridK = 2.152147111422227e-4; // A/V^2
constexpr double gridKneeVolts = 5.0;
constexpr double polynomialGridA = 7.693e-6; // A/V^2
constexpr double polynomialGridB = 3.88e-4;  // A/V
} // namespace

double dcBlockerCoefficient(double sampleRate, double divisor) noexcept
{
    const double r = sampleRate / divisor;
    return r / (r + 1.0);
}

GridSolution solveQuadraticGridLaw(double u, double Vk, double gs) noexcept
{
    const double k = quadraticGridK;
    const double d = u - Vk;
    if (!(d > 0.0))
        return { 0.0, u };
    const double Ig = d < gridKneeVolts ? k * d * d : 10.0 * k * (d - gridKneeVolts) + 25.0 * k;
    // Below the knee of the solved grid voltage (Vg - Vk = 5 V, reached at d = 5 + 25 k / gs) the
    // quadratic law holds, above it the tangent line.
    if (gs * (d - gridKneeVolts) < 25.0 * k)
        return { Ig, Vk + (std::sqrt(gs * gs + 4.0 * k * gs * d) - gs) / (2.0 * k) };
    return { Ig, ((Vk + gridKneeVolts) * 10.0 * k + u * gs - 25.0 * k) / (10.0 * k + gs) };
}

GridSolution solvePolynomialGridLaw(double u, double Vk, double gs) noexcept
{
    if (u < Vk)
        return { 0.0, u };
    const double Rs = 1.0 / gs;
    const double p = 1.0 + Rs * polynomialGridB;
    const double x = (std::sqrt(p * p + 4.0 * Rs * polynomialGridA * (u - Vk)) - p) / (2.0 * Rs * polynomialGridA);
    const double Vg = Vk + x;
    return { (u - Vg) * gs, Vg };
}

TriodeStage::TriodeStage(const TriodeStageConstants& stageConstants, float sampleRate) noexcept : constants(stageConstants), record{}
{
    setSampleRate(sampleRate);
    reset();
}

void TriodeStage::setSampleRate(float sampleRate) noexcept
{
    record.fs = sampleRate;
    record.dt = 1.0 / record.fs;
    record.c = dcBlockerCoefficient(record.fs, constants.dcBlockerDivisor);
}

void TriodeStage::reset() noexcept
{
    record.Vprev = constants.quiescentPlateVoltage;
    record.y = 0.0;
    record.Rout = constants.outputResistance;
    record.Ip = constants.quiescentPlateCurrent;
    record.Ig = 0.0;
    record.Vg = 0.0;
    record.Vk = constants.quiescentCathodeVoltage;
}

void TriodeStage::process(const double* in, double* out, int n) noexcept
{
    if (n < 1)
        return;
    const bool plateTable = constants.plateVoltage != nullptr;
    if (constants.gridLaw == GridLaw::polynomial)
        plateTable ? run<GridLaw::polynomial, true>(in, out, n) : run<GridLaw::polynomial, false>(in, out, n);
    else
        plateTable ? run<GridLaw::quadratic, true>(in, out, n) : run<GridLaw::quadratic, false>(in, out, n);
}

template <GridLaw law, bool plateTable>
void TriodeStage::run(const double* in, double* out, int n) noexcept
{
    const CurveTable& plateCurrent = *constants.plateCurrent;
    const double gs = constants.sourceConductance;
    const double m = constants.cathodeMultiplier;
    const double gk = constants.cathodeConductance;
    const double step = record.dt * constants.inverseCathodeCapacitance;
    const double Vth = constants.loadLineVoltage;
    const double Rth = constants.loadLineResistance;
    const double c = record.c;
    const double scale = constants.outputScale;
    double Vk = record.Vk;
    double Vprev = record.Vprev;
    double y = record.y;
    double Ip = record.Ip;
    GridSolution grid{ record.Ig, record.Vg };
    for (int i = 0; i < n; ++i)
    {
        const double u = in[i];
        grid = law == GridLaw::polynomial ? solvePolynomialGridLaw(u, Vk, gs) : solveQuadraticGridLaw(u, Vk, gs);
        Ip = plateCurrent(grid.Vg - Vk);
        Vk += step * (m * (Ip + grid.Ig) - gk * Vk);
        double Vp;
        if constexpr (plateTable)
            Vp = (*constants.plateVoltage)(grid.Vg - Vk);
        else
            Vp = Vth - Rth * Ip + Vk;
        y = c * (y + Vp - Vprev);
        Vprev = Vp;
        out[i] = y * scale;
    }
    record.Vk = Vk;
    record.Vprev = Vprev;
    record.y = y;
    record.Ip = Ip;
    record.Ig = grid.Ig;
    record.Vg = grid.Vg;
}

} // namespace Ostrum
