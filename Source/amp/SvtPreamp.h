#pragma once

// The bass preamplifier: two voicing sections, an input follower, the gain pot and an overdriven
// stage between a doubling and a halving; after the tonestack its output stage carries the mid
// control (the second parameter), a follower and four fixed equaliser sections.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"

namespace Ostrum
{

class SvtPreamp : public PreampChainModel<SvtPreamp>
{
public:
    explicit SvtPreamp(float rate);
    ~SvtPreamp() override;

    // 0: gain; 1: the mid control of the output stage.
    void setParameter(int index, float value) override;

private:
    friend PreampChainModel<SvtPreamp>;
    auto chainElements() { return std::tie(lowMid, upperCut, input, s1, gain, s2, mid, s3, top, bottom, growl, scoop); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        run(lowMid, upperCut, input, s1, gain, doubling, s2, halving);
    }

    template <typename Run>
    void outputChain(Run&& run)
    {
        run(mid, drive, s3, top, bottom, growl, scoop);
    }

    VicanekFilter<double> lowMid;
    VicanekFilter<double> upperCut;
    SvtFilter1 input;
    TransferStage s1;
    PreampControl<SvtFilter2> gain;
    PreampGain doubling{ 2.0 };
    TransferStage s2;
    PreampGain halving{ 0.5 };
    PreampControl<SvtFilter3> mid;
    PreampGain drive{ 1.5 };
    TransferStage s3;
    VicanekFilter<double> top;
    VicanekFilter<double> bottom;
    VicanekFilter<double> growl;
    VicanekFilter<double> scoop;
};

} // namespace Ostrum
