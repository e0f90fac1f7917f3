#include "Source/amp/TriodeStage.h"

#include "Source/amp/TriodeSecondOrderKernel.h"
#include "Source/amp/speed/LocalPiece.h"

#include <cmath>

namespace Ostrum
{

double dcBlockerCoefficient(double sampleRate, double divisor) noexcept
{
    const double r = sampleRate / divisor;
    return r / (r + 1.0);
}

CurveWeight gridLawWeight(GridLaw law, double gs) noexcept
{
    if (law == GridLaw::polynomial)
        return { { { { 0.0, 1.0, 0.0 }, { 0.0, 1.0 + polynomialGridB / gs, 2.0 * polynomialGridA / gs } } }, 2 };
    return { { { { 0.0, 1.0, 0.0 }, { 0.0, 1.0, 2.0 * quadraticGridK / gs }, { gridKneeVolts, 1.0 + 10.0 * quadraticGridK / gs, 0.0 } } },
             3 };
}

TriodeStage::TriodeStage(const TriodeStageConstants& stageConstants, float sampleRate, TriodeCurveMean mean)
    : constants(stageConstants)
    , record{}
    , plateCurrentIntegral(*constants.plateCurrent, gridLawWeight(constants.gridLaw, constants.sourceConductance))
    , plateVoltageIntegral(constants.plateVoltage == nullptr
                               ? nullptr
                               : std::make_unique<CurveAntiderivative>(*constants.plateVoltage,
                                                                       gridLawWeight(constants.gridLaw, constants.sourceConductance)))
    , secondOrder(
          mean != TriodeCurveMean::secondOrder
              ? nullptr
              : std::make_unique<TriodeSecondOrderState>(TriodeSecondOrderState{
                  WeightedCurveSecondAntiderivative(constants.plateVoltage != nullptr ? *constants.plateVoltage : *constants.plateCurrent,
                                                    gridLawWeight(constants.gridLaw, constants.sourceConductance)),
                  {} }))
{
    setSampleRate(sampleRate);
    reset();
}

TriodeStage::~TriodeStage() = default;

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
    // Silence at the operating point: u = 0, so d = h = -Vk0.
    const double d = -constants.quiescentCathodeVoltage;
    previous = { d, d, plateCurrentIntegral(d), plateVoltageIntegral ? (*plateVoltageIntegral)(d) : 0.0,
                 constants.plateVoltage ? (*constants.plateVoltage)(d) : 0.0 };
    if (secondOrder)
    {
        // Below conduction the grid law passes d unchanged, so h = d here as well.
        const WeightedCurveSecondAntiderivative::Values at = secondOrder->integrals(d);
        secondOrder->mean.reset(d, at.second, at.first);
        secondOrder->h = d;
        secondOrder->value = at.curve;
        secondOrder->slope = 0.0;
        secondOrder->move = 0.0;
    }
}

// The block loops are functions of their own, with the buffers as arguments rather than captures
// of the dispatching lambda, so that the loop keeps them in registers.
template <typename K, GridLaw Law, bool TableForm>
void TriodeStage::runKernel(TriodeStage& stage, const double* in, double* out, int n) noexcept
{
    K kernel(stage);
    auto step = sampleStep<Law, TableForm>(kernel);
    runLanesThroughLocalPiece(n, LocalPieceLane{ in, out, step });
    kernel.finish();
}

void TriodeStage::process(const double* in, double* out, int n) noexcept
{
    if (n < 1)
        return;
    withKernel([&]<typename K, GridLaw Law, bool TableForm>() { runKernel<K, Law, TableForm>(*this, in, out, n); });
}

} // namespace Ostrum
