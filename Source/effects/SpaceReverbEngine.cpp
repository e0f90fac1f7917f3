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
        case shimmerFactorParameter: shimFactor = static_cast<T>(x); break;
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
        case hallDecay1:
        case hallDecay2:
        case hallDecay3:
        case hallDecayDiffusion:
        case hallDiffusion1:
        case hallDiffusion2:
        case hallDefinition:
        case hallChorus1:
        case hallChorus2:
            Hall::setParameter(id, x);
            holdRegeneration();
            break;
        default:
            if (id >= 0 && id < hallOutputNodes)
                Hall::setParameter(id, x);
            break;
    }
}

template <typename T>
void OstrumSpaceReverbV1<T>::holdRegeneration() noexcept
{
    const double bound = this->halfGainBound();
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
