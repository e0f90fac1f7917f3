#pragma once

// A preamplifier model whose elements are listed once. The model names its chains in processing
// order: stageChain (run) calls run (elements...) with the chain before the tonestack, and
// outputChain (run), where the model has an output stage, with the chain after it; processing
// one channel and processing the left and the right channel as a pair both run from those
// lists. It also names every element in chainElements() (in any order), and re-rating and reset
// walk that list, so a new element cannot be processed but forgotten at a rate change or a reset.

#include "Source/amp/PreampChain.h"
#include "Source/amp/RigvalePreampModel.h"

#include <tuple>
#include <typeinfo>

namespace Ostrum
{

template <typename Model>
class PreampChainModel : public RigvalePreampModel
{
public:
    using RigvalePreampModel::RigvalePreampModel;

    void processStages(const double* in, double* out, int n) override
    {
        model().stageChain([&](auto&... elements) { runPreampChain(in, out, n, elements...); });
    }

    void processOutputStage(const double* in, double* out, int n) override
    {
        if constexpr (hasOutputChain())
            model().outputChain([&](auto&... elements) { runPreampChain(in, out, n, elements...); });
        else
            RigvalePreampModel::processOutputStage(in, out, n);
    }

    void processStagesPair(RigvalePreampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n) override
    {
        if (!isTwin(right))
            return RigvalePreampModel::processStagesPair(right, inL, outL, inR, outR, n);
        runPair(static_cast<Model&>(right), inL, outL, inR, outR, n, [](Model& m, auto&& run) { m.stageChain(run); });
    }

    void processOutputStagePair(RigvalePreampModel& right, const double* inL, double* outL, const double* inR, double* outR, int n) override
    {
        if constexpr (hasOutputChain())
        {
            if (isTwin(right))
                return runPair(static_cast<Model&>(right), inL, outL, inR, outR, n, [](Model& m, auto&& run) { m.outputChain(run); });
        }
        RigvalePreampModel::processOutputStagePair(right, inL, outL, inR, outR, n);
    }

protected:
    void onSampleRate(float rate) override
    {
        std::apply([rate](auto&... elements) { setPreampChainSampleRate(rate, elements...); }, model().chainElements());
    }

    void onReset() override
    {
        std::apply([](auto&... elements) { resetPreampChain(elements...); }, model().chainElements());
    }

private:
    Model& model() noexcept { return static_cast<Model&>(*this); }

    static constexpr bool hasOutputChain()
    {
        return requires(Model & m)
        {
            m.outputChain([](auto&...) {});
        };
    }

    // The pair forms run two models of one type only; any other pair runs one after the other.
    bool isTwin(const RigvalePreampModel& right) const noexcept { return typeid(right) == typeid(*this); }

    // The chain that chain (model, run) lists, of this model and of its twin, as pairs.
    template <typename Chain>
    void runPair(Model& twin, const double* inL, double* outL, const double* inR, double* outR, int n, Chain chain)
    {
        chain(model(), [&](auto&... left) {
            chain(twin, [&](auto&... right) { runPreampChainPair(inL, outL, inR, outR, n, std::tie(left...), std::tie(right...)); });
        });
    }
};

} // namespace Ostrum
