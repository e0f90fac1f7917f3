#include "Source/effects/Doubler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{
constexpr double tiltFrequency = 700.0;
constexpr double tiltQ = 0.70710678118654752440;

int wobbleLineSamples(float rate) noexcept { return ceilToDelaySamples(static_cast<double>(rate) / 1000.0); }
} // namespace

template <typename T>
DoublerEffect<T>::DoublerEffect(float rate)
    : copyDelay(static_cast<int>(rate / 10.0f), rate)
    , leftTilt(RBJFilter<T, TDFII>::highShelf, tiltFrequency, tiltQ, 0.0, 0.0, rate)
    , rightTilt(RBJFilter<T, TDFII>::highShelf, tiltFrequency, tiltQ, 0.0, 0.0, rate)
    , wobble(makeModulationOscillator(LowFrequencyOscillator::sine, 2.0, rate))
    , wobbleDelay(wobbleLineSamples(rate) + 1, rate)
{
}

template <typename T>
void DoublerEffect<T>::setSampleRate(float rate)
{
    copyDelay.setSampleRate(rate);
    copyDelay.ensureCapacity(ceilToDelaySamples(static_cast<double>(rate) * maxDelayMilliseconds / 1000.0));
    wobbleDelay.setSampleRate(rate);
    leftTilt.setSampleRate(rate);
    rightTilt.setSampleRate(rate);
    wobble.setSampleRate(rate);
}

template <typename T>
void DoublerEffect<T>::reset() noexcept
{
    copyDelay.clear();
    leftTilt.reset();
    rightTilt.reset();
}

template <typename T>
void DoublerEffect<T>::setDelayMilliseconds(double ms) noexcept
{
    const int samples = ceilToDelaySamples(static_cast<double>(copyDelay.getSampleRate()) * ms / 1000.0);
    copyDelay.setDelaySamples(std::min(samples, copyDelay.getCapacity() - 1));
}

template <typename T>
void DoublerEffect<T>::setFocus(double c) noexcept
{
    leftTilt.setGain(c);
    leftTilt.setOutputGain(-c / 2.0);
    rightTilt.setGain(-c);
    rightTilt.setOutputGain(c / 2.0);
}

template <typename T>
void DoublerEffect<T>::setStability(double stability) noexcept
{
    const float w = static_cast<float>((1.0 - std::clamp(stability, 0.0, 1.0)) * 0.5);
    wobble.depth = w;
    wobble.offset = w;
}

template <typename T>
void DoublerEffect<T>::process(const T* in, T* left, T* right, int n) noexcept
{
    T* wobbleBuffer = wobbleDelay.getBuffer();
    const int wobbleSize = wobbleDelay.getCapacity();
    const T reach = static_cast<T>(wobbleDelay.getDelay());
    for (int i = 0; i < n; ++i)
    {
        double a, b;
        quadrature.process(static_cast<double>(in[i]), a, b);
        T l = static_cast<T>(a);
        T r = copyDelay.processSample(static_cast<T>(b)) * copyGain;

        // Mid and side, the side scaled by the spread, and back: left = A + (1 - 2 spread) B',
        // right = (1 - 2 spread) A + B'.
        const T mid = l + r, side = l - r;
        l = mid * (T(1) - spread);
        r = side * spread;
        const T sum = l + r, difference = l - r;
        l = sum * (T(2) * balance);
        r = difference * (T(2) * (T(1) - balance));

        l = leftTilt.processSample(l);
        r = rightTilt.processSample(r);

        // The wobble: the copy read between reach - 1 and about half of that behind its newest
        // sample.
        wobbleDelay.write(r);
        wobbleDelay.advance();
        const T m = static_cast<T>(wobble.nextValue());
        right[i] = readBehindWriteIndex(wobbleBuffer, wobbleSize, wobbleDelay.getWriteIndex(), reach - m * (reach - T(1)));
        left[i] = l;
    }
}

template class DoublerEffect<double>;

GuitarDoubler::GuitarDoubler(const String& name, float rate) : EffectUnit(name, parameterCount, rate, 2), effect(rate)
{
    declareParameter(tightnessParameter, String::fromUTF8("Tightness"), 0.5f, ParameterRange(-36.0f, -22.0f));
    declareParameter(spreadParameter, String::fromUTF8("Spread"), 0.5f, ParameterRange(0.5f, 0.6f));
    declareParameter(balanceParameter, String::fromUTF8("Balance"), 0.5f, ParameterRange(-0.55f, -0.45f));
    declareParameter(focusParameter, String::fromUTF8("Focus"), 0.5f, ParameterRange(-1.0f, 1.0f));
    declareParameter(stabilityParameter, String::fromUTF8("Stability"), 0.5f, ParameterRange(0.5f, 1.0f));
    applyAllParameters();
    applySettingsNow();
}

void GuitarDoubler::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case tightnessParameter: write(&GuitarDoublerSettings::delayMs, -static_cast<double>(realValue(index, value))); break;
        case spreadParameter:
            write(&GuitarDoublerSettings::spread, std::clamp(static_cast<double>(realValue(index, value)), 0.0, 1.0));
            break;
        case balanceParameter:
            write(&GuitarDoublerSettings::balance, std::clamp(-static_cast<double>(realValue(index, value)), 0.0, 1.0));
            break;
        case focusParameter: write(&GuitarDoublerSettings::focus, realValue(index, value)); break;
        case stabilityParameter: write(&GuitarDoublerSettings::stability, realValue(index, value)); break;
        default: break;
    }
}

void GuitarDoubler::applySettings(const GuitarDoublerSettings& s) noexcept
{
    effect.setDelayMilliseconds(s.delayMs);
    effect.spread = s.spread;
    effect.balance = s.balance;
    effect.setFocus(s.focus);
    effect.setStability(s.stability);
}

void GuitarDoubler::monoKernel(const double* in, double* out, int n) noexcept
{
    if (in != out && n > 0)
        std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double));
}

} // namespace Ostrum
