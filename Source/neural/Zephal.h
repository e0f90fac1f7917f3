#pragma once

#include "Source/neural/CabinetStageSettings.h"
#include "Source/neural/RadialIR3DCabinetProcessor.h"

#include "framework/application/units/Unit.h"
#include "framework/dsp/SpecializedAudioProcessorCrossfader.h"

#include <memory>

namespace Ostrum
{

/** What the built-in cabinet's parameters set, as the audio thread takes it: the position and
    the cabinet stage's settings. */
struct ZephalSettings : CabinetStageSettings
{
    float x = 0.0f; // real -1 .. 1
    float y = 0.0f;
    float z = 0.0f; // 0 .. 1
};

/*
    The built-in cabinet unit: a microphone that moves over the built-in grid, with the cabinet
    stage's resonance, filters, delay, polarity and level.

    Two identical voices (Core) run under a crossfader: a move of "X", "Y" or "Z" is parked and
    taken at the start of a block, where the idle voice re-blends its response and the output
    fades to it over 200 ms; a move that arrives during a fade waits for its end. Every other
    parameter reaches both voices at once.

    Parameters (index, name, normalised default, real range):
      0 "Status" 1 (on from 0.5, else bypassed)   1 "X" 0.5 (-1 .. 1)   2 "Y" 0.5 (-1 .. 1)
      3 "Z" 0 (0 .. 1)   4 "Resonance" 0 (0 .. 1)   5 "HPF" 0 (10 .. 400 Hz)
      6 "LPF" 1 (6000 .. 22050 Hz)   7 "Delay" 0 (0 .. 20 ms, slow-start curve: 2 ms at 0.5)
      8 "Phase" 0 (inverted from 0.5)   9 "Level" 0.5 (-18 .. 18 dB)

    Threads: parameter changes from any thread; the voices re-blend on the audio thread without
    allocating (their cabinet stages keep room for the grid's responses at the unit's rate).
*/
class Zephal : public Unit<float, Zephal>
{
public:
    static constexpr int parameterCount = 10;
    static constexpr float fadeMs = 200.0f;

    /** One voice: the radial processor over the grid and the parameter handling. */
    class Core : public Unit<float, Core, ZephalSettings>
    {
    public:
        Core(const RadialIR3DCabinetProcessor::IRHandler& grid, float rate);
        ~Core() override;

        void parameterChanged(int index, float value) override;

        RadialIR3DCabinetProcessor& getRadialProcessor() noexcept { return radialProcessor; }

    private:
        friend Kit;

        void applySettings(const ZephalSettings& s) noexcept;
        void monoKernel(const float* in, float* out, int n) noexcept { radialProcessor.processMono(in, out, n); }
        // The kit passes rate, block size and reset on to the radial processor.
        template <typename F>
        void forEachInnerUnit(F&& f)
        {
            f(radialProcessor);
        }

        RadialIR3DCabinetProcessor radialProcessor;
        ZephalSettings applied;
        bool appliedOnce = false;
    };

    Zephal(const RadialIR3DCabinetProcessor::IRHandler& grid, float rate);
    ~Zephal() override;

    /** Every change goes to the crossfader, as the normalised value. */
    void parameterChanged(int index, float value) override;

    SpecializedAudioProcessorCrossfader<float>& getCrossfader() noexcept { return crossfader; }
    Core& getActiveCore() noexcept { return static_cast<Core&>(crossfader.getA()); }
    Core& getIdleCore() noexcept { return static_cast<Core&>(crossfader.getB()); }

    /** The declarations both the unit and its voices carry. */
    static void declareParameters(ProgrammableComponent& unit);

private:
    friend Kit;

    void monoKernel(const float* in, float* out, int n) noexcept { crossfader.processMono(in, out, n); }
    // The kit passes rate, block size and reset on to the crossfader (and so to both voices).
    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(crossfader);
    }

    SpecializedAudioProcessorCrossfader<float> crossfader;
};

} // namespace Ostrum
