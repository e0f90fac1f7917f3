#pragma once

// The plate of the multi reverb's algorithm 1: the published plate with the published delay
// lengths (the long plate's are about a thousand times longer), built from a settings record, its
// diffusers the rig's all-pass filter, its modulated stages read near their full length, and a
// 10 Hz high-pass after the input band limit. Its settings change at once (no crossfade): a size
// change shortens the diffusers in place, which the lines are sized for.
//
// A plain class: its owner runs the early reflections (reflectLeft, reflectRight) and tick per
// sample, and sets parameters on the thread that processes it.

#include "Source/effects/FractionalTappedDelayLine.h"
#include "Source/effects/PlateOutputs.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/PlateReverbTuning.h"
#include "framework/dsp/StagedLineClear.h"

namespace Ostrum
{

/** What a plate is built from (the multi reverb's defaults). */
struct PlateReverbSettings
{
    int lfoWave = LowFrequencyOscillator::sine;
    double lfoRateUnit = 5.0;                                                // Hz per unit of the modulation-rate factor
    double lfoDepthUnit = 0.5;                                               // depth per unit of the modulation-depth factor
    double delayMs[5] = { 10.0, 149.62534, 124.99579, 141.6955, 106.28003 }; // pre-delay, then the four tank delays
    double inputApCoeff[4] = { 0.75, 0.75, 0.625, 0.625 };
    double inputApMs[4] = { 4.77134, 3.5953, 12.7348, 9.30748 };
    double tankApCoeff[4] = { -0.7, 0.5, -0.7, 0.5 }; // modulated, second, modulated, second
    double tankApMs[4] = { 23.11749, 60.48183, 31.04733, 89.24431 };
    double outputGain = 0.6;
    EarlyReflectionTable reflections = EarlyReflectionTable::standard();
    double tapMs[PlateOutputTaps::count] = { 8.93787,  99.92943, 64.27875, 67.06763, 66.86603, 6.28339,  35.81868,
                                             11.86116, 121.8709, 41.26205, 89.81553, 70.93175, 11.25634, 4.06572 };
    double excursionMs = 0.53761;
};

template <typename T>
class PlateReverb
{
public:
    enum ParameterId
    {
        preDelayParameter = 0,
        earlyReflectionsParameter = 1,
        highPassParameter = 2,
        lowPassParameter = 3,
        decayParameter = 4,
        dampingParameter = 5,
        decayDiffusionParameter = 6,
        sizeParameter = 7,
        modulationDepthParameter = 8,
        modulationRateParameter = 9,
        dryParameter = 10,
        wetParameter = 11
    };

    /** The pre-delay is held to [minPreDelayMs, maxPreDelayMs]. */
    static constexpr double minPreDelayMs = 5.0;
    static constexpr double maxPreDelayMs = 200.0;

    PlateReverb(const PlateReverbSettings& settings, float rate = 44100.0f);

    void tick(T a, T b) noexcept;
    T outputLeft() const noexcept { return left; }
    T outputRight() const noexcept { return right; }

    /** The early reflections of each side, low-passed; the owner runs them next to tick. */
    T reflectLeft(T x) noexcept
    {
        clearing.beforeUse();
        return reflections.left(x);
    }
    T reflectRight(T x) noexcept
    {
        clearing.beforeUse();
        return reflections.right(x);
    }

    /** See ParameterId; never allocates. */
    void setParameter(int id, double value) noexcept;

    void setSampleRate(float rate);
    /** The plate as silent as after construction; its lines are zeroed over the next blocks
        (StagedLineClear: stepClear while the plate is not heard), at the latest when it next
        reads them. */
    void reset() noexcept;
    void stepClear(long budget) noexcept { clearing.step(budget); }
    /** What a reset left to zero, at once. */
    void finishClear() noexcept { clearing.finish(); }
    bool isClearing() const noexcept { return clearing.isPending(); }

    T getDry() const noexcept { return dry; }
    T getWet() const noexcept { return wet; }
    T getEarlyReflectionLevel() const noexcept { return static_cast<T>(erLevel); }

    // Inspection.
    const AllPassFilter<T>& getInputDiffuser(int i) const noexcept { return inputAp[i]; }
    const AllPassFilter<T>& getTankDiffuser(int i) const noexcept { return tankAp[i]; }
    const DelayLine<T>& getPreDelay() const noexcept { return preDelay; }
    const PlateOutputTaps& getOutputTaps() const noexcept { return taps; }
    int getBase(int side) const noexcept { return base[side]; }
    const LowFrequencyOscillator& getOscillator() const noexcept { return lfo; }

private:
    void updateTaps() noexcept;

    PlateReverbSettings settings;
    float sampleRate;
    LowFrequencyOscillator lfo;
    EarlyReflections<T> reflections;
    DelayLine<T> preDelay;
    DelayLine<T> tank[4];
    OnePoleHighPassFilter highPass;
    OnePoleLowPassFilter bandwidthLP, dampLeft, dampRight;
    AllPassFilter<T> inputAp[4];
    AllPassFilter<T> tankAp[4];

    T dry = T(1), wet = T(0.5);
    double preDelayMs, erLevel = 0.0, decay = 0.5, highPassHz = 10.0, lowPassHz = 22050.0, damping = 0.0005;
    double decayDiffusion = 0.7, size = 1.0, modDepthFactor = 1.0, modRateFactor = 0.1;
    PlateOutputTaps taps;
    PlateOutputPoints outputPoints;
    int base[2] = { 0, 0 };
    T left = T(0), right = T(0);
    StagedLineClear<T> clearing;
};

extern template class PlateReverb<double>;

} // namespace Ostrum
