#pragma once

// A rational clipper between a one-pole high-pass and a one-pole low-pass, the gain stage of the
// drive pedals: the high-pass decides how much bass reaches the clipping, the low-pass tames what
// the clipping adds above the band. The pedals set the three parts' values themselves (a cut-off
// at a filter's own stored rate, the clipper through setShape); a rate change keeps both
// cut-offs.

#include "Source/effects/RationalClipper.h"
#include "framework/dsp/IIRFilter.h"

namespace Ostrum
{

struct BandLimitedClipper
{
    OnePoleHighPassFilter highPass;
    RationalClipper clipper;
    OnePoleLowPassFilter lowPass;

    double process(double x) noexcept { return lowPass.processSample(clipper.process(highPass.processSample(x))); }

    void reset() noexcept
    {
        highPass.reset();
        lowPass.reset();
    }

    void setSampleRate(float rate) noexcept
    {
        highPass.setSampleRate(rate);
        lowPass.setSampleRate(rate);
    }
};

} // namespace Ostrum
