#include "Source/amp/TriodeSecondOrderKernel.h"
#include "Source/amp/TriodeStage.h"
#include "Source/amp/speed/LocalPiece.h"
#include "Source/amp/speed/TriodePairKernel.h"

#include <cassert>
#include <type_traits>

namespace Ostrum
{

// The pair's loops live in a file of their own: beside the single stage's loops they would use up
// the compiler's inlining budget for that file, and a curve lookup left out of line costs the
// single stage's loop its speed. Here everything is inlined (flatten): a call inside the pair's
// loop would spill both lanes' state, since no vector register survives a call.
template <GridLaw Law, bool TableForm>
[[gnu::flatten]] void TriodeStage::runKernelPair(TriodeStage& a, TriodeStage& b, const double* inA, double* outA, const double* inB,
                                                 double* outB, int n) noexcept
{
    Kernel kernelA(a), kernelB(b);
    PairKernel<TableForm> lanes(kernelA, kernelB);
    runLanePairThroughLocalPiece(n, inA, outA, inB, outB, [&lanes](DoubleLanes x) { return lanes.template processSampleOf<Law>(x); });
    lanes.finish();
    kernelA.finish();
    kernelB.finish();
}

void TriodeStage::processPair(TriodeStage& a, TriodeStage& b, const double* inA, double* outA, const double* inB, double* outB,
                              int n) noexcept
{
    assert(&a != &b);
    if (n < 1)
        return;
    if (!a.takesKernelOf(b))
    {
        a.process(inA, outA, n);
        b.process(inB, outB, n);
        return;
    }
    a.withKernel([&]<typename K, GridLaw Law, bool TableForm>() {
        // The second-order kernel's sample is bounded by its work (two curve evaluations and two
        // divisions), not by the latency of its recurrence: two of them interleaved in one loop
        // only spilled each other's registers, and measured slower than one after the other.
        if constexpr (std::is_same_v<K, SecondOrderKernel>)
        {
            a.process(inA, outA, n);
            b.process(inB, outB, n);
        }
        else
            runKernelPair<Law, TableForm>(a, b, inA, outA, inB, outB, n);
    });
}

} // namespace Ostrum
