#pragma once

// A triode stage that states in its type the kernel its constants and its mean give it: the grid
// law, the plate form (the load line, or the plate-voltage table) and the curve mean. A plain
// TriodeStage picks its kernel block by block from its constants, which a chain's pipelined loop
// cannot: that loop compiles one kernel per stage, and for a plain stage it compiles the usual one
// (PreampChainSteps.h). A model whose stages take other kernels names them so, and its chains run
// through the loop with those kernels; its file compiles the kernels its own stages take and no
// others.

#include "Source/amp/TriodeStage.h"

#include <cassert>

namespace Ostrum
{

template <GridLaw Law, bool TableForm, TriodeCurveMean Mean = TriodeCurveMean::firstOrder>
class TriodeKernelStage : public TriodeStage
{
public:
    static constexpr GridLaw law = Law;
    static constexpr bool tableForm = TableForm;
    static constexpr TriodeCurveMean mean = Mean;

    // Allocates, as TriodeStage does. The constants are of this grid law and plate form; were they
    // not, the chain's loop would decline the stage and its chain would run element by element.
    TriodeKernelStage(const TriodeStageConstants& stageConstants, float sampleRate) : TriodeStage(stageConstants, sampleRate, Mean)
    {
        assert((runsKernel<Law, TableForm, Mean>(*this)));
    }
};

} // namespace Ostrum
