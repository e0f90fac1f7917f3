#include "Source/amp/TransferStage.h"

#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

TransferStage::TransferStage(const TransferStageConstants& stageConstants, float sampleRate) noexcept : constants(stageConstants), record{}
{
    setSampleRate(sampleRate);
    reset();
}

void TransferStage::setSampleRate(float sampleRate) noexcept
{
    record.fs = sampleRate;
    record.dt = 1.0 / record.fs;
    record.c = dcBlockerCoefficient(record.fs, constants.dcBlockerDivisor);
}

void TransferStage::reset() noexcept
{
    record.Uprev = constants.quiescentOutput;
    record.y = 0.0;
    record.Rout = constants.outputResistance;
}

void TransferStage::process(const double* in, double* out, int n) noexcept
{
    const CurveTable& transfer = *constants.transfer;
    const double c = record.c;
    const double scale = constants.outputScale;
    double Uprev = record.Uprev;
    double y = record.y;
    for (int i = 0; i < n; ++i)
    {
        const double v = transfer(in[i]);
        y = c * (y + v - Uprev);
        Uprev = v;
        out[i] = y * scale;
    }
    record.Uprev = Uprev;
    record.y = y;
}

} // namespace Ostrum
