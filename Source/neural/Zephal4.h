#pragma once

#include "Source/neural/CabinetStageSettings.h"
#include "Source/neural/RadialIR4DCabinetProcessor.h"

#include "framework/application/units/Unit.h"
#include "framework/dsp/SpecializedAudioProcessorCrossfader.h"
#include "framework/dsp/VicanekFilter.h"

namespace Ostrum
{

/** What a neural cabinet voice's parameters set, as the audio thread takes it: the position, the
    cabinet stage's settings, the pan and the peaks. */
struct Zephal4Settings : CabinetStageSettings
{
    float x = 0.0f; // real -1 .. 1
    float y = 0.0f;
    float z = 0.0f; // 0 .. 1
    float w = 0.0f;
    float panning = 0.5f;
    // The three peaks: frequency (Hz), linear gain, Q.
    float peak1Frequency = 1000.0f;
    float peak1Gain = 1.0f;
    float peak1Q = 0.70710677f;
    float peak2Frequency = 1000.0f;
    float peak2Gain = 1.0f;
    float peak2Q = 0.70710677f;
    float peak3Frequency = 1000.0f;
    float peak3Gain = 1.0f;
    float peak3Q = 0.70710677f;
};

/*
    The cabinet after the neural amplifier: a microphone over a four-axis grid (ring, angle, Z,
    W) with the grid's distance delay and level, the cabinet stage's resonance, filters, delay,
    polarity and level, three peak sections and a pan for the two-output path.

    Two identical voices (Core) run under a crossfader: a move of "X", "Y", "Z" or "W" is parked
    and taken at the start of a block, where the idle voice re-blends and the output fades to it
    over 200 ms; a move during a fade waits for its end. Every other parameter reaches both voices
    at once. A new grid (setIRHandler) is offered to both voices: each adopts it at the start of
    the next block it processes, the idle voice so at its next fade.

    Parameters (index, name, normalised default, real range):
      0 "Status" 1   1 "X" 0.5 (-1 .. 1)   2 "Y" 0.5 (-1 .. 1)   3 "Z" 0   4 "W" 0
      5 "Resonance" 0   6 "HPF" 0 (10 .. 400 Hz)
      7 "Peak 1 Freq" 0.5 (40 .. 4000 Hz)   8 "Peak 1 Gain" 0.5 (-18 .. 18 dB)   9 "Peak 1 Q" 0.045 (0.1 .. 20)
      10 .. 12 peak 2 (1000 .. 10000 Hz)     13 .. 15 peak 3 (4000 .. 22000 Hz)
      16 "LPF" 1 (6000 .. 22050 Hz)   17 "Delay" 0 (0 .. 20 ms, slow-start curve)   18 "Phase" 0
      19 "Level" 0.5 (-18 .. 18 dB)   20 "Panning" 0.5   21 "Late Reflections" 0
    "Late Reflections" is kept as a parameter and has no effect: the cabinet has no late
    reflections to add.

    Threads: parameters and setIRHandler from setting threads; grids are prepared there (the
    responses filtered and converted to the unit's rate), so the voices adopt them and re-blend on
    the audio thread without allocating.
*/
class Zephal4 : public Unit<float, Zephal4>
{
public:
    static constexpr int parameterCount = 22;
    static constexpr float fadeMs = 200.0f;

    /** One voice: the radial processor, the peaks and the pan. */
    class Core : public Unit<float, Core, Zephal4Settings>
    {
    public:
        Core(const RadialIR4DCabinetProcessor::IRHandler& set, float rate);
        ~Core() override;

        void parameterChanged(int index, float value) override;

        RadialIR4DCabinetProcessor& getRadialProcessor() noexcept { return radialProcessor; }
        const VicanekFilter<double>& getPeak(int i) const noexcept { return peaks[i]; }

    private:
        friend Kit;

        void applySettings(const Zephal4Settings& s) noexcept;
        void monoKernel(const float* in, float* out, int n) noexcept;
        void monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept;
        // The peaks' own state and rate; the kit passes rate, block size and reset on to the
        // radial processor.
        void clearState() noexcept;
        void rateChanged(float oldRate, float newRate);
        template <typename F>
        void forEachInnerUnit(F&& f)
        {
            f(radialProcessor);
        }

        RadialIR4DCabinetProcessor radialProcessor;
        VicanekFilter<double> peaks[3];
        float panning = 0.5f;
        Zephal4Settings applied;
        bool appliedOnce = false;
    };

    Zephal4(const RadialIR4DCabinetProcessor::IRHandler& set, float rate);
    ~Zephal4() override;

    /** Every change goes to the crossfader, as the normalised value. */
    void parameterChanged(int index, float value) override;

    /** The range of a parameter in the unit and both voices; the current value is not applied
        again, so the range takes effect at the next change of the parameter. */
    void setParameterInfo(int index, const ParameterRange& range) override;

    /** Offers the grid to both voices. The grid (and its samples) must stay alive while a voice
        may use it. An unusable grid is refused (false) and changes nothing. */
    bool setIRHandler(const RadialIR4DCabinetProcessor::IRHandler& set);

    SpecializedAudioProcessorCrossfader<float>& getCrossfader() noexcept { return crossfader; }
    Core& getActiveCore() noexcept { return static_cast<Core&>(crossfader.getA()); }
    Core& getIdleCore() noexcept { return static_cast<Core&>(crossfader.getB()); }

    static void declareParameters(ProgrammableComponent& unit);

private:
    friend Kit;

    void monoKernel(const float* in, float* out, int n) noexcept { crossfader.processMono(in, out, n); }
    void monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept
    {
        crossfader.processMonoToStereo(in, outL, outR, n);
    }
    // The kit passes rate, block size and reset on to the crossfader (and so to both voices).
    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(crossfader);
    }

    // The voices in the order they were built: the crossfader swaps their roles, not these.
    Core* voices[2];
    SpecializedAudioProcessorCrossfader<float> crossfader;
};

} // namespace Ostrum
