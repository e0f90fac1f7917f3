#pragma once

// The family of preamplifier circuit models of the amplifier channel: a chain of valve stages
// (TriodeStage, TransferStage) joined by interstage networks (PreampNetworks.h), computed on
// doubles in volts at the channel's oversampled rate.
//
// The channel calls, per block: processStages, then its tonestack, then processOutputStage in
// place. The first element of a chain reads `in` and writes `out`; every later element works on
// `out` in place, each over the whole block; `in` is never written. Nothing here allocates after
// construction, so both calls and setParameter are safe on the audio thread.
//
// A model is built at its operating point: every stage quiescent, every gain network at 0.5. After
// every rate change its owner warms it up with 100 ms of silence (processStages, then
// processOutputStage). The gain control (parameter 0) glides through the network's smoother;
// setParameter only stores the target, so it may be called from the thread that applies
// parameter changes while the audio thread processes.

#include "framework/application/units/AudioComponent.h"
#include "framework/dsp/ParametricIIRFilter.h"

#include <algorithm>
#include <memory>

namespace Ostrum
{

class RigvalePreampModel : public AudioComponent
{
public:
    using AudioComponent::AudioComponent;

    virtual void processStages(const double* in, double* out, int n) = 0;

    // The default output stage passes the signal through.
    virtual void processOutputStage(const double* in, double* out, int n)
    {
        if (n > 0 && in != out)
            std::copy(in, in + n, out);
    }

    // The two calls above for this model and its twin (another model of this type, the other
    // channel's, with its own state and knobs): exactly what this model's call and then right's
    // give. The default runs them one after the other; a model whose elements run as pairs
    // interleaves the two.
    virtual void processStagesPair(RigvalePreampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n)
    {
        processStages(inL, outL, n);
        right.processStages(inR, outR, n);
    }

    virtual void processOutputStagePair(RigvalePreampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n)
    {
        processOutputStage(inL, outL, n);
        right.processOutputStage(inR, outR, n);
    }

    // Index 0 is the gain control of every model; a value in 0..1. Indices a model does not use
    // are ignored.
    virtual void setParameter(int index, float value) = 0;
};

// A knob network of a model behind the smoother that glides it: 1 % of the remaining way per step,
// stopping within 0.001 of the target. The smoother owns the network, built at its place's rate
// (and source, where the network takes one) with every knob at 0.5.
template <typename Network>
class PreampControl : public FilterParameterChangeSmoother<double, Network>
{
public:
    template <typename... Arguments>
    explicit PreampControl(float rate, Arguments... arguments)
        : FilterParameterChangeSmoother<double, Network>(std::make_unique<Network>(rate, arguments...), 0.001f, 0.01f)
    {
    }
};

} // namespace Ostrum
