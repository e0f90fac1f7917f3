#include "Source/amp/TransferStage.h"
#include "Source/amp/speed/LocalPiece.h"
#include "Source/amp/speed/TransferPairKernel.h"

#include <cassert>

namespace Ostrum
{

// The pair's loop lives in a file of its own, as the triodes' does, so that the single stage's
// file compiles as it did. Here everything is inlined (flatten): a call inside the loop would
// spill both lanes' state, since no vector register survives a call.
[[gnu::flatten]] void TransferStage::processPair(TransferStage& a, TransferStage& b, const double* inA, double* outA, const double* inB,
                                                 double* outB, int n) noexcept
{
    assert(&a != &b);
    if (n < 1)
        return;
    Kernel kernelA(a), kernelB(b);
    PairKernel lanes(kernelA, kernelB);
    runLanePairThroughLocalPiece(n, inA, outA, inB, outB, [&lanes](DoubleLanes x) { return lanes.processSample(x); });
    lanes.finish();
    kernelA.finish();
    kernelB.finish();
}

} // namespace Ostrum
