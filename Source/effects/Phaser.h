#pragma once

// The four-stage phaser: four first-order all-pass stages, each a capacitor in series with a
// resistor to ground whose node voltage, doubled less the stage input, is the stage output
// ((sRC - 1) / (sRC + 1)), the capacitor discretised with the trapezoidal rule. An oscillator
// sweeps the shared resistor from 2 kOhm up to 2 kOhm + 22 kOhm * depth; with 47 nF the stages'
// 90-degree frequency moves between about 1693 Hz and, at full depth, 141 Hz. The last stage's
// output is mixed with the dry signal.

#include "Source/effects/ModulatedDelayLine.h"
#include "Source/effects/SweepUnit.h"

namespace Ostrum
{

template <typename T>
class PhaserCore
{
public:
    static constexpr int stageCount = 4;
    static constexpr T capacitance = T(47e-9);
    static constexpr T minimumResistance = T(2000);
    static constexpr T resistanceSweep = T(22000);

    /** One stage: the swept resistor's conductance, the capacitor's companion conductance
        2 C fs and the signal state. */
    struct Stage
    {
        T conductance;          // G_R = 1 / R
        T capacitorConductance; // G_C = 2 C fs
        T inverse;              // 1 / (G_R + G_C)
        T previousInput = T(0);
        T nodeVoltage = T(0);
        T capacitorCurrent = T(0);
    };

    /** Oscillator (waveform, rate, depth and offset 0.5), depth, mix; every resistor 24 kOhm,
        every state 0. */
    PhaserCore(int waveform, double rateHz, T depth, T mix, float sampleRate) noexcept;

    /** The oscillator and every stage take the rate (the resistors stay). */
    void setSampleRate(float rate) noexcept;
    /** The stage states to 0; the oscillator keeps its phase. */
    void reset() noexcept;

    /** out[i] = (1 - mix) in[i] + mix * stages(in[i]); after each sample the oscillator sets the
        resistor of the next one. in and out may be the same buffer. */
    void process(const T* in, T* out, int n) noexcept;

    const Stage& getStage(int i) const noexcept { return stages[i]; }
    float getSampleRate() const noexcept { return sampleRate; }

    LowFrequencyOscillator oscillator;
    T depth;
    T mix;

private:
    void setConductance(T conductance) noexcept;

    float sampleRate;
    Stage stages[stageCount];
};

class Phaser : public SweepUnit<Phaser>
{
public:
    /** Parameters: 0 "Status", 1 "Waveform", 2 "Depth", 3 "Rate" (0.01 .. 20 Hz), 4 "Mix" (0 ..
        0.5). */
    explicit Phaser(const String& name, float rate = 44100.0f);

    const PhaserCore<double>& getCore() const noexcept { return core; }

private:
    friend Kit;

    void applySettings(const SweepSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept { core.process(in, out, n); }
    void clearState() noexcept { core.reset(); }
    void rateChanged(float, float newRate) { core.setSampleRate(newRate); }

    PhaserCore<double> core;
};

extern template class PhaserCore<double>;

} // namespace Ostrum
