#pragma once

// What the plate reverbs derive from their parameters: the diffusers whose length follows the
// plate's size, the fourteen output taps of the published plate and the modulation excursion at a
// size and rate, and the coefficient laws of the bandwidth and decay parameters. The plates
// themselves are effects (Source/effects/DattorroReverb.h, PlateReverb.h); the plate crossfader's
// setting side is ProcessorCrossfader::setParameter.

#include "framework/dsp/DelayLine.h"

namespace Ostrum
{

/** A diffusion all-pass of a plate: a delay line with a gain and a base length in milliseconds,
    whose delay is the base length times a scale (the plate's size). Built for scale 1 and sized
    for it exactly, so that a scale at or below 1 only moves the read index. */
template <typename T>
class ScaledDelayLine : public DelayLine<T>
{
public:
    /** ceil(baseMs * rate / 1000) samples at the rate; the gain is the all-pass coefficient. */
    ScaledDelayLine(double baseMs, T coefficient, float rate);

    /** Delay = ceil(baseMs * scale * rate / 1000) samples (0 when negative or not finite), held to
        what the buffer holds; the audio thread may call it. */
    void setScale(double scale) noexcept;

    /** Configuration: the rate changes, the buffer is sized for scale 1 at the new rate and the
        current scale is applied again; the line is cleared. */
    void rerate(float rate);

    double getBaseMs() const noexcept { return baseMs; }
    double getScale() const noexcept { return scale; }

    T gain;

private:
    double baseMs;
    double scale = 1.0;
};

/** The output taps of the published plate (ms at size 1), seven per side in the order the
    outputs sum them, and the modulation excursion of its tank (ms at size 1). */
struct PlateOutputTaps
{
    static constexpr int count = 14;
    static constexpr double tapMs[count] = {
        8.93787,  99.92943, 64.27875, 67.06763, 66.86603, 6.28339,  35.81868, // left
        11.86116, 121.8709, 41.26205, 89.81553, 70.93175, 11.25634, 4.06572   // right
    };
    static constexpr double excursionMs = 0.53761;

    /** Tap i = max(0, size * tapMs[i] * rate / 1000) samples, fractional. */
    double offsets[count] = {};
    /** ceil(size * excursionMs * rate / 1000) samples. */
    int excursion = 0;

    /** The published taps and excursion at a size and rate. */
    void update(double size, float rate) noexcept { update(size, rate, tapMs, excursionMs); }
    /** Another table of fourteen taps (ms) and excursion (ms). */
    void update(double size, float rate, const double* ms, double excursionAtSizeOne) noexcept;
};

/** The coefficient of the plates' second tank diffusers: decay + 0.15 held to [0.25, 0.5]. */
double plateSecondDecayDiffusion(double decay) noexcept;

/** The early-reflection smoothing coefficient of a bandwidth b: 9b / (8b + 1). */
double plateSmoothingCoefficient(double bandwidth) noexcept;

extern template class ScaledDelayLine<double>;

} // namespace Ostrum
