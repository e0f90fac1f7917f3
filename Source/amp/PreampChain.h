#pragma once

// How a preamplifier model runs, re-rates and resets the elements of its chain: networks, knob
// networks behind their smoothers, valve stages, fixed equaliser sections and plain gains all
// process a block as process (in, out, n), and a model lists its elements once per entry.

#include "Source/amp/PreampGain.h"
#include "Source/amp/speed/PreampChainPipeline.h"
#include "framework/dsp/VicanekFilter.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Ostrum
{

// A fixed peak section of a model's equaliser: centre, Q, gain and output gain in dB.
inline VicanekFilter<double> makePreampPeak(float centre, float Q, float gainDecibels, float outputGainDecibels, float rate)
{
    return VicanekFilter<double>(VicanekFilter<double>::peak, centre, Q, gainDecibels, outputGainDecibels, rate);
}

namespace detail
{
template <typename Element>
void setChainElementSampleRate(Element& element, float rate)
{
    element.setSampleRate(rate);
}

inline void setChainElementSampleRate(VicanekFilter<double>& section, float rate)
{
    section.sampleRate = rate;
    section.updateCoefficients();
}

inline void setChainElementSampleRate(PreampGain&, float) {}

template <typename Element>
void resetChainElement(Element& element)
{
    element.reset();
}

inline void resetChainElement(PreampGain&) {}
} // namespace detail

// The first element reads `in` and writes `out`; every later one works on `out` in place, each
// over the whole block.
template <typename First, typename... Rest>
void runPreampChainElements(const double* in, double* out, int n, First& first, Rest&... rest)
{
    first.process(in, out, n);
    (rest.process(out, out, n), ...);
}

// The chain exactly as runPreampChainElements runs it: through the pipeline of all elements where
// every element's step takes the block (PreampChainPipeline.h), else element by element.
template <typename... Elements>
void runPreampChain(const double* in, double* out, int n, Elements&... elements)
{
    if (!runPreampChainPipelineIfTaken(in, out, n, std::tie(elements...)))
        runPreampChainElements(in, out, n, elements...);
}

// Two instances of one element type (the left and the right channel's) over their own blocks:
// in one loop through the type's processPair where it has one, else one after the other. Either
// way each gives what its own process gives.
template <typename Element>
void processChainElementPair(Element& left, Element& right, const double* inL, double* outL, const double* inR, double* outR, int n)
{
    if constexpr (requires { Element::processPair(left, right, inL, outL, inR, outR, n); })
        Element::processPair(left, right, inL, outL, inR, outR, n);
    else
    {
        left.process(inL, outL, n);
        right.process(inR, outR, n);
    }
}

// Two chains, the left and the right channel's, each exactly as runPreampChainElements runs it.
// Chains of the same element types run through the pipeline of all elements where every element's
// pair step takes the block, else element by element as pairs; chains that differ (two paths of a
// model) run one after the other.
template <typename... Left, typename... Right>
void runPreampChainPair(const double* inL, double* outL, const double* inR, double* outR, int n, std::tuple<Left&...> left,
                        std::tuple<Right&...> right)
{
    if (runPreampChainPipelineIfTaken(inL, outL, inR, outR, n, left, right))
        return;
    if constexpr (std::is_same_v<std::tuple<Left...>, std::tuple<Right...>>)
    {
        [&]<std::size_t... i>(std::index_sequence<i...>)
        {
            (processChainElementPair(std::get<i>(left), std::get<i>(right), i == 0 ? inL : outL, outL, i == 0 ? inR : outR, outR, n), ...);
        }
        (std::index_sequence_for<Left...>{});
    }
    else
    {
        std::apply([&](auto&... elements) { runPreampChain(inL, outL, n, elements...); }, left);
        std::apply([&](auto&... elements) { runPreampChain(inR, outR, n, elements...); }, right);
    }
}

// Stages take the new dt and DC blocker, filters and sections redesign; signal state stays.
template <typename... Elements>
void setPreampChainSampleRate(float rate, Elements&... elements)
{
    (detail::setChainElementSampleRate(elements, rate), ...);
}

// Stages return to their operating point, filters and sections to zero state.
template <typename... Elements>
void resetPreampChain(Elements&... elements)
{
    (detail::resetChainElement(elements), ...);
}

} // namespace Ostrum
