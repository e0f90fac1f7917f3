#pragma once

// The shimmer reverb: one stereo unit around the space tank (SpaceReverbEngine.h), every one of
// the tank's tuning values a unit parameter, inside the reverb frame (ReverbUnit.h). Unlike the
// multi reverb its dry path is the pre-stage output, so the dry signal carries the pre-stage's
// short modulated delay too.
//
// Threads. parameterChanged only stores (the unit's record and the pre-stages' own parameters);
// the audio thread hands the tank the values that changed at the next block. The shimmer lines
// are sized for the longest window at construction and at a rate change, so no parameter ever
// reallocates them.

#include "Source/effects/ReverbUnit.h"
#include "Source/effects/SpaceReverbEngine.h"

namespace Ostrum
{

struct SpaceReverbSettings
{
    double dryGain = 1.0, wetGain = 1.0;
    // The tank's values by its parameter ids 0..19 (see SpaceReverb::engineField).
    double preDelayMs = 20.0, earlyReflections = 0.0, bandwidth = 0.999, regeneration = 1.1696;
    double decay1 = 0.938, decay2 = 0.844, decay3 = 0.906, decayDiffusion = 0.406, damping = 0.688;
    double diffusion1 = 0.312, diffusion2 = 0.375, definition = 0.25, chorus1 = 0.219, chorus2 = 0.812;
    double modulationFactor = 0.25, modulationSpeed = 0.25;
    double shimmerFactor = 0.25, shimmerWindowMs = 500.0, shimmerMode = 0.0, outputNodes = 0.0;
    float highPassHz = 20.0f, lowPassHz = 22050.0f;
    bool tailSpillover = false;
};

class SpaceReverbV1 : public ReverbUnit<SpaceReverbV1, SpaceReverbSettings>
{
public:
    using Engine = OstrumSpaceReverbV1<double>;

    enum ParameterIndex
    {
        dryLevelParameter = 1,
        wetLevelParameter = 2,
        preDelayParameter = 3, // 3..21: the tank's ids 0..18
        outputNodesParameter = 22,
        hpfFrequencyParameter = 23,
        lpfFrequencyParameter = 24,
        preModulationRateParameter = 25,
        preModulationDepthParameter = 26,
        tailSpilloverParameter = 27,
        parameterCount
    };

    /** The tank's ids the record carries: 0..19 (dry and wet of the tank stay 0 and 1). */
    static constexpr int engineValueCount = Engine::outputNodesParameter + 1;

    /** The unit parameter of the tank's id 0..18. */
    static constexpr int engineParameter(int id) noexcept { return static_cast<int>(preDelayParameter) + id; }

    explicit SpaceReverbV1(const String& name, float rate = 44100.0f);

    /** Any thread (see the file comment). */
    void parameterChanged(int index, float value) override;

    /** The processing thread's state (read it there or while the unit does not process). */
    Engine& getEngine() noexcept { return engine; }

private:
    friend Kit;
    friend ReverbUnit;

    static double SpaceReverbSettings::*engineField(int id) noexcept;

    void applySettings(const SpaceReverbSettings& s) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize) { frameBlockSizeChanged(newSize); }
    /** A block's share of the tank's zeroing after a reset (the tank zeroes the rest when heard). */
    void stepClears(int n) noexcept { engine.stepClear(clearBudget(n)); }

    void layoutKernel(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;

    Engine engine;
    double applied[engineValueCount] = {}; // what the tank last took, by id
    bool appliedAny = false;
    double dryGain = 1.0, wetGain = 0.5;
};

} // namespace Ostrum
