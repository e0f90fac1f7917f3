#pragma once

// What the reverb tests share: an engine's response to an impulse on its left input, and the
// check that a response stays finite and dies away.

#include "framework/dsp/HallReverbParameterSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ReverbTestKit
{

/** The rig's tuning of the multi reverbs' halls. */
inline const std::pair<int, double> rigHallTuning[] = {
    { Ostrum::hallEarlyReflections, 0.1 },   { Ostrum::hallBandwidth, 0.99 },        { Ostrum::hallDecay1, 0.938 },
    { Ostrum::hallDecay2, 0.866 },           { Ostrum::hallDecay3, 0.906 },          { Ostrum::hallDecayDiffusion, 0.406 },
    { Ostrum::hallDamping, 0.688 },          { Ostrum::hallDiffusion1, 0.312 },      { Ostrum::hallDiffusion2, 0.375 },
    { Ostrum::hallDefinition, 0.25 },        { Ostrum::hallChorus1, 0.219 },         { Ostrum::hallChorus2, 0.812 },
    { Ostrum::hallModulationFactor, 0.311 }, { Ostrum::hallModulationSpeed, 0.351 }, { Ostrum::hallOutputNodes, 0.0 }
};

template <typename Hall>
void tuneHallLikeTheRig(Hall& hall)
{
    for (const auto& [id, value] : rigHallTuning)
        hall.setParameter(id, value);
}

/** Both outputs of an engine (tick, outputLeft, outputRight) for a unit impulse on the left. */
template <typename Engine>
std::pair<std::vector<double>, std::vector<double>> engineImpulse(Engine& engine, std::size_t length, double left = 1.0, double right = 0.0)
{
    std::vector<double> outL(length), outR(length);
    for (std::size_t n = 0; n < length; ++n)
    {
        engine.tick(n == 0 ? left : 0.0, n == 0 ? right : 0.0);
        outL[n] = engine.outputLeft();
        outR[n] = engine.outputRight();
    }
    return { std::move(outL), std::move(outR) };
}

/** Every sample finite, and the last `tail` samples below `ratio` times the peak of the whole. */
inline testing::AssertionResult finiteAndDying(const std::vector<double>& out, std::size_t tail, double ratio)
{
    double peak = 0.0;
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        if (!std::isfinite(out[n]))
            return testing::AssertionFailure() << "sample " << n << " is " << out[n];
        peak = std::max(peak, std::abs(out[n]));
    }
    double last = 0.0;
    for (std::size_t n = out.size() - std::min(tail, out.size()); n < out.size(); ++n)
        last = std::max(last, std::abs(out[n]));
    if (!(last < ratio * peak))
        return testing::AssertionFailure() << "the tail still reaches " << last << " of a peak of " << peak;
    return testing::AssertionSuccess();
}

/** The largest magnitude of out. */
inline double peakOf(const std::vector<double>& out)
{
    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace ReverbTestKit
