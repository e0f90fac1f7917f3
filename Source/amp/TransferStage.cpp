#include "Source/amp/TransferStage.h"

#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/LocalPiece.h"

namespace Ostrum
{

TransferStage::TransferStage(const TransferStageConstants& stageConstants, float sampleRate)
    : constants(stageConstants), record{}, transferIntegrals(*constants.transfer)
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
    antialiaser.reset(transferIntegrals, 0.0);
}

void TransferStage::process(const double* in, double* out, int n) noexcept
{
    if (n < 1)
        return;
    Kernel kernel(*this);
    runThroughLocalPiece(in, out, n, [&](double x) { return kernel.processSample(x); });
    kernel.finish();
}

} // namespace Ostrum
