#pragma once

// The two channels of a modern high-gain preamplifier, sharing their later stages: channel 0 is the
// full path through the first triode and the gain pot, channel 1 the short path that drives the
// gain pot from a low source and skips the first triode. Both paths and both gain pots are built
// in either channel; the gain control moves both, and the channel fixed at construction decides
// which is heard.

#include "Source/amp/PreampChainModel.h"
#include "Source/amp/PreampNetworks.h"
#include "Source/amp/TransferStage.h"
#include "Source/amp/TriodeStage.h"

namespace Ostrum
{

class WizardPreamp : public PreampChainModel<WizardPreamp>
{
public:
    // Channel 1 selects the short path; any other value the full path.
    WizardPreamp(int channel, float rate);
    ~WizardPreamp() override;

    void setParameter(int index, float value) override;

    bool isShortPath() const noexcept { return shortPath; }
    const TriodeStage& getFirstStage() const noexcept { return t1; }

private:
    friend PreampChainModel<WizardPreamp>;
    auto chainElements() { return std::tie(presence, input, t1, gain, shortPathGain, s1, coupling3, s2); }

    template <typename Run>
    void stageChain(Run&& run)
    {
        if (shortPath)
            run(presence, shortPathGain, s1, coupling3, s2);
        else
            run(presence, input, t1, gain, s1, coupling3, s2);
    }

    bool shortPath;
    VicanekFilter<double> presence;
    WizardFilter1 input;
    TriodeStage t1;
    PreampControl<WizardFilter2> gain;
    PreampControl<WizardFilter2> shortPathGain;
    TransferStage s1;
    WizardFilter3 coupling3;
    TransferStage s2;
};

} // namespace Ostrum
