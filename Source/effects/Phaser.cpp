#include "Source/effects/Phaser.h"

namespace Ostrum
{

template <typename T>
PhaserCore<T>::PhaserCore(int waveform, double rateHz, T depth_, T mix_, float rate) noexcept
    : oscillator(makeModulationOscillator(waveform, rateHz, rate)), depth(depth_), mix(mix_), sampleRate(rate)
{
    for (Stage& s : stages)
        s.capacitorConductance = T(2) * capacitance * static_cast<T>(rate);
    setConductance(T(1) / T(24000));
}

template <typename T>
void PhaserCore<T>::setConductance(T conductance) noexcept
{
    for (Stage& s : stages)
    {
        s.conductance = conductance;
        s.inverse = T(1) / (conductance + s.capacitorConductance);
    }
}

template <typename T>
void PhaserCore<T>::setSampleRate(float rate) noexcept
{
    sampleRate = rate;
    oscillator.setSampleRate(rate);
    for (Stage& s : stages)
    {
        s.capacitorConductance = T(2) * capacitance * static_cast<T>(rate);
        s.inverse = T(1) / (s.capacitorConductance + s.conductance);
    }
}

template <typename T>
void PhaserCore<T>::reset() noexcept
{
    for (Stage& s : stages)
        s.previousInput = s.nodeVoltage = s.capacitorCurrent = T(0);
}

template <typename T>
void PhaserCore<T>::process(const T* in, T* out, int n) noexcept
{
    const T companion = capacitance * T(2) * static_cast<T>(sampleRate);
    for (int i = 0; i < n; ++i)
    {
        const T x = in[i];
        T s = x;
        for (Stage& st : stages)
        {
            const T u = (s - st.previousInput + st.nodeVoltage) * st.capacitorConductance - st.capacitorCurrent;
            const T scaled = u * st.inverse;
            st.nodeVoltage = scaled;
            st.capacitorCurrent = u - scaled * st.capacitorConductance;
            st.previousInput = s;
            s = T(2) * scaled - s;
        }

        // The resistor of the next sample.
        const T m = static_cast<T>(oscillator.nextValue());
        const T conductance = T(1) / (m * depth * resistanceSweep + minimumResistance);
        const T inverse = T(1) / (conductance + companion);
        for (Stage& st : stages)
        {
            st.conductance = conductance;
            st.capacitorConductance = companion;
            st.inverse = inverse;
        }
        out[i] = (T(1) - mix) * x + mix * s;
    }
}

template class PhaserCore<double>;

Phaser::Phaser(const String& name, float rate)
    : SweepUnit(name, rate, 1, SweepSettings{ LowFrequencyOscillator::sine, 0.5, 10.0, 0.5 }, 0.0f, 0.01f, 20.0f)
    , core(LowFrequencyOscillator::sine, 10.0, 0.5, 0.5, rate)
{
    applyAllParameters();
    applySettingsNow();
}

void Phaser::applySettings(const SweepSettings& s) noexcept
{
    core.oscillator.waveform = s.waveform;
    core.oscillator.setFrequency(s.rateHz);
    core.depth = s.depth;
    core.mix = s.mix;
}

} // namespace Ostrum
