#pragma once

// The rack reverb: one stereo unit with three engines, of which "Algorithm" runs one at a time:
// 0 the long plate, a pair under a processor crossfader so that a change of pre-delay or size
// fades over 500 ms instead of clicking (a change during a fade waits for its end and for the
// idle plate's zeroing); 1 the published plate, whose settings change at once;
// 2 the hall. Around the engine the reverb frame (ReverbUnit.h); the dry path is the unit's input.
//
// Threads. parameterChanged only stores: the unit's record, the plate crossfader's parking cells
// (pre-delay and size) and the pre-stages' own parameters, each a hand-over of its own; the
// audio thread derives the engines' settings at the next block. Every line an engine can need is
// allocated at construction and at a rate change, so no parameter ever reallocates one. The
// rig's tuning of the engines (getPlateCrossfader, getHallReverb) belongs to configuration,
// before the unit processes.
//
// The engines' lines hold megabytes: a reset zeroes them over the next blocks (StagedLineClear),
// a share per block while the unit is bypassed or the engine is idle, so that switching the unit
// off and on again costs no block more than its share; an engine zeroes what is left before it
// is next heard.

#include "Source/effects/DattorroReverb.h"
#include "Source/effects/GriesingerHallReverb.h"
#include "Source/effects/PlateReverb.h"
#include "Source/effects/ReverbUnit.h"
#include "framework/dsp/ProcessorCrossfader.h"

namespace Ostrum
{

struct MultiReverbSettings
{
    double dryGain = 1.0, wetGain = 0.5;
    double preDelayMs = 0.0;
    double time = 1.0;           // the plates' size, 0.1..1
    double timeNormalised = 1.0; // the hall's regeneration follows the knob's travel
    float highPassHz = 20.0f, lowPassHz = 22050.0f;
    int algorithm = 0;
    bool tailSpillover = false;
};

class MultiReverb : public ReverbUnit<MultiReverb, MultiReverbSettings>
{
public:
    using PlateCrossfader = ProcessorCrossfader<DattorroReverb<double>, double>;

    enum ParameterIndex
    {
        algorithmParameter = 1,
        dryLevelParameter = 2,
        wetLevelParameter = 3,
        preDelayParameter = 4,
        timeParameter = 5,
        modulationDepthParameter = 6,
        modulationRateParameter = 7,
        hpfFrequencyParameter = 8,
        lpfFrequencyParameter = 9,
        tailSpilloverParameter = 10,
        parameterCount
    };

    /** How long a change of pre-delay or size fades between the long plates. */
    static constexpr float plateFadeMs = 500.0f;
    /** The hall's regeneration is 1 + 2.4 x the travel of "Time", held at this value: with the
        rig's tuning the hall still dies away there (over about a minute), while 3.4 at the end
        of the travel would make it ring louder and louder. */
    static constexpr double maxHallRegeneration = 3.3;

    explicit MultiReverb(const String& name, float rate = 44100.0f);

    /** Any thread (see the file comment). */
    void parameterChanged(int index, float value) override;

    /** A reset from outside (a preset applied while processing is suspended, a switched-on
        effect that starts from silence) zeroes at once the lines of the engines the next block
        plays, the long plate that is zeroed already taking over from its twin where it can; the
        other engines' lines, as after the unit's own switching off, are left to the blocks that
        follow. */
    void reset() override;

    /** The engine index of a normalised "Algorithm": trunc(3v), 3 counted as 2. */
    static int algorithmOf(float value) noexcept;

    /** The rig's tuning (configuration). */
    PlateCrossfader& getPlateCrossfader() noexcept { return plates; }
    GriesingerHallReverb<double>& getHallReverb() noexcept { return hall; }

    // The processing thread's state (read it there or while the unit does not process).
    PlateReverb<double>& getPlate() noexcept { return plate; }
    int getAlgorithm() const noexcept { return algorithm; }

private:
    friend Kit;
    friend ReverbUnit;

    void applySettings(const MultiReverbSettings& s) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);

    void layoutKernel(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    /** A block's share of the engines' zeroing after a reset. */
    void stepClears(int n) noexcept;
    void runLongPlates(Form form, double* outL, double* outR, int n) noexcept;

    PlateCrossfader plates;
    PlateReverb<double> plate;
    GriesingerHallReverb<double> hall;

    int algorithm = 0;
    double dryGain = 1.0, wetGain = 0.5;
};

} // namespace Ostrum
