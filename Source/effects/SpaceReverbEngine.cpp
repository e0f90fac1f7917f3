#include "Source/effects/SpaceReverbEngine.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

int longestWindow(float rate) noexcept { return std::max(128, msToSamples(OstrumSpaceReverbV1<double>::maxShimmerWindowMs, rate)); }

} // namespace

template <typename T>
OstrumSpaceReverbV1<T>::OstrumSpaceReverbV1(const NestedReverbSettings& settings, float rate) : Hall(settings, rate)
{
    for (int side = 0; side < 2; ++side)
    {
        highPass[side].setCutoff(40.0, rate);
        shifters[side].reserve(longestWindow(rate));
        shifters[side].setRatio(2.0);
        shifters[side].setWindow(longestWindow(rate), 12);
    }
}

template <typename T>
void OstrumSpaceReverbV1<T>::setWindow(int side, double samples) noexcept
{
    shifters[side].setWindow(std::max(128, ceilToDelaySamples(samples)), shifters[side].getMargin());
}

template <typename T>
void OstrumSpaceReverbV1<T>::setParameter(int id, double x) noexcept
{
    switch (id)
    {
        case shimmerFactorParameter:
            shimFactor = static_cast<T>(x);
            holdRegeneration();
            break;
        case shimmerWindowParameter:
        {
            const double rate = static_cast<double>(this->sampleRate);
            setWindow(0, rate * x / 1000.0);
            setWindow(1, 0.9 * x * rate / 1000.0);
            break;
        }
        case shimmerModeParameter: shifters[0].setRatio(x < 0.5 ? 2.0 : 3.0); break;
        case outputNodesParameter: Hall::setParameter(hallOutputNodes, x); break;
        case dryParameter: Hall::setParameter(hallDry, x); break;
        case wetParameter: Hall::setParameter(hallWet, x); break;
        case hallRegeneration:
            askedRegeneration = x;
            holdRegeneration();
            break;
        case hallDefinition:
            askedDefinition = x;
            definitionAsked = true;
            holdDefinition();
            holdRegeneration();
            break;
        case hallDecayDiffusion:
        case hallDiffusion1:
        case hallDiffusion2:
            // Each is the coefficient of an all-pass around an element that never gains more
            // than 1 once the definition is held (a plain all-pass for the diffusions).
            Hall::setParameter(id, std::min(x, mostLoopGain));
            holdDefinition();
            holdRegeneration();
            break;
        case hallDecay1:
        case hallDecay2:
        case hallDecay3:
        case hallChorus1:
        case hallChorus2:
            Hall::setParameter(id, x);
            holdDefinition();
            holdRegeneration();
            break;
        default:
            if (id >= 0 && id < hallOutputNodes)
                Hall::setParameter(id, x);
            break;
    }
}

template <typename T>
void OstrumSpaceReverbV1<T>::holdDefinition() noexcept
{
    if (!definitionAsked)
        return;
    Hall::setParameter(hallDefinition, askedDefinition);
    if (this->mostAllPassLoopGain() <= mostLoopGain)
        return;
    // The loop gains grow with the definition from a value of 0, where they stay within the
    // hold: the largest definition that keeps them there, found by halving.
    double within = 0.0, beyond = askedDefinition;
    for (int step = 0; step < 48; ++step)
    {
        const double x = 0.5 * (within + beyond);
        Hall::setParameter(hallDefinition, x);
        (this->mostAllPassLoopGain() <= mostLoopGain ? within : beyond) = x;
    }
    Hall::setParameter(hallDefinition, within);
}

template <typename T>
void OstrumSpaceReverbV1<T>::holdRegeneration() noexcept
{
    // What enters a half is its damped mix high-passed plus the shimmer factor times the
    // shifter's output, a blend of two delayed reads whose weights add up to 1: together at most
    // 1 + |factor| times the mix, which a short window reaches at low frequencies, where both
    // reads give the signal unshifted.
    const double bound = this->halfGainBound() * (1.0 + std::abs(static_cast<double>(shimFactor)));
    const double most = bound > 0.0 ? 2.0 * mostLoopGain / bound : askedRegeneration;
    Hall::setParameter(hallRegeneration, std::clamp(askedRegeneration, -most, most));
}

template <typename T>
void OstrumSpaceReverbV1<T>::setSampleRate(float rate)
{
    for (int side = 0; side < 2; ++side)
    {
        highPass[side].setSampleRate(rate);
        // The windows keep their samples; the lines hold the longest window at the new rate.
        const int window = shifters[side].getWindow();
        shifters[side].reserve(longestWindow(rate));
        shifters[side].setWindow(window, shifters[side].getMargin());
    }
    Hall::setSampleRate(rate);
    reset();
}

template <typename T>
void OstrumSpaceReverbV1<T>::reset() noexcept
{
    Hall::reset();
    for (int side = 0; side < 2; ++side)
    {
        highPass[side].reset();
        shifters[side].configure();
    }
}

template class OstrumSpaceReverbV1<double>;

} // namespace Ostrum
