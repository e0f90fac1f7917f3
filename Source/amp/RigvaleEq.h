#pragma once

// The rig's parametric equaliser for one mono channel: a high-pass, a first-order low shelf, two
// peaks, a first-order high shelf and a low-pass, matched second-order sections in series, then
// an output level. It is the pre-equaliser of each amplifier channel and the post-equaliser of the
// amp chain. The high-pass and low-pass always run; at their defaults (10 Hz and 22 kHz) they are
// nearly transparent, and every other section is exactly transparent at 0 dB.
//
// The settings record holds what the sections are designed from (frequencies in hertz, Q, linear
// gains, formed on the parameter side); the audio thread redesigns only the sections whose values
// changed, and every section after a rate change, which keeps the frequencies in hertz.
//
// The sections that run go through the block together, sample by sample, so that their
// recursions overlap instead of each waiting for its own previous output; a shelf or peak at
// 0 dB is left out (it passes its input) once what it held at its old gain has died away, with
// its memory kept as if it had run, so that it joins in again without a step when its gain moves.
//
// Two channels' equalisers (the pre-equalisers of a stereo pair of cores) run as a pair: while
// both run as many sections, each lane of one two-lane cascade is one channel's (DoubleLanes.h),
// which gives each channel's samples to the last bit at half the operations.

#include "Source/effects/EffectUnit.h"
#include "framework/dsp/PairedMonoProcessor.h"
#include "framework/dsp/VicanekFilter.h"

namespace Ostrum
{

struct RigvaleEqSettings
{
    double levelGain = 1.0;
    float highPassFrequency = 10.0f;
    float lowShelfFrequency = 40.0f;
    float lowShelfGain = 1.0f;
    float peak1Frequency = 200.0f;
    float peak1Gain = 1.0f;
    float peak1Q = 0.70710677f;
    float peak2Frequency = 1000.0f;
    float peak2Gain = 1.0f;
    float peak2Q = 0.70710677f;
    float highShelfFrequency = 4000.0f;
    float highShelfGain = 1.0f;
    float lowPassFrequency = 22000.0f;
};

class RigvaleEq : public EffectUnit<RigvaleEq, RigvaleEqSettings>, public PairedMonoProcessor
{
public:
    enum ParameterIndex
    {
        highPassFrequencyParameter = 1,
        lowShelfFrequencyParameter,
        lowShelfGainParameter,
        peak1FrequencyParameter,
        peak1GainParameter,
        peak1QParameter,
        peak2FrequencyParameter,
        peak2GainParameter,
        peak2QParameter,
        highShelfFrequencyParameter,
        highShelfGainParameter,
        lowPassFrequencyParameter,
        levelParameter,
        parameterCount
    };

    explicit RigvaleEq(const String& name, float rate = 44100.0f);

    /** Any thread: stores the real value of the parameter. */
    void parameterChanged(int index, float value) override;

    /** Audio thread: this equaliser's block and right's (another RigvaleEq) with the result of
        processMono on each, when both would run their status-On processing over the block as one
        piece; else false, nothing processed (the queued changes taken), and the caller runs the
        two through processMono. */
    bool processMonoPair(PairedMonoProcessor& right, const double* inL, double* outL, const double* inR, double* outR,
                         int n) noexcept override;

    /** The sections that run now (the rest pass their input); read it on the processing thread. */
    int getRunningSectionCount() const noexcept { return runningCount; }

private:
    friend Kit;

    void applySettings(const RigvaleEqSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;

    // The two halves of monoKernel: the running sections and the level over the block, then the
    // passing sections' memory and, while some still settle, a new choice of the running ones.
    void runSections(const double* in, double* out, int n) noexcept;
    void finishBlock() noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    static constexpr int sectionCount = 6;

    // Audio thread: which sections run, after any redesign.
    void collectRunningSections() noexcept;

    // In processing order.
    VicanekFilter<double> highPass;
    VicanekFilter<double> lowShelf;
    VicanekFilter<double> peak1;
    VicanekFilter<double> peak2;
    VicanekFilter<double> highShelf;
    VicanekFilter<double> lowPass;
    double levelGain = 1.0;

    VicanekFilter<double>* const sections[sectionCount] = { &highPass, &lowShelf, &peak1, &peak2, &highShelf, &lowPass };

    // The sections that run, in processing order (the high-pass and the low-pass always do), and
    // those left out at 0 dB, each with the running section that follows it: its input.
    VicanekFilter<double>* running[sectionCount] = {};
    int runningCount = 0;
    VicanekFilter<double>* passing[sectionCount] = {};
    VicanekFilter<double>* passingInputOf[sectionCount] = {};
    int passingCount = 0;
    // Identities that still run until their memory has settled.
    int settlingCount = 0;
};

} // namespace Ostrum
