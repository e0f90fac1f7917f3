#pragma once

// The doubler: a mono guitar becomes a double-tracked stereo pair. The left output carries the
// signal, the right a copy shifted by 90 degrees in phase (two all-pass chains in quadrature),
// delayed by 22 .. 36 ms and wobbled in time by up to about 1 ms at 2 Hz; a mid/side width
// ("Spread"), a left/right balance and a complementary tilt of the two sides above 700 Hz
// ("Focus") shape the pair.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/ModulatedDelayLine.h"
#include "Source/effects/RBJFilter.h"

namespace Ostrum
{

/** Two chains of eight second-order all-pass sections (z^-2 - k) / (1 - k z^-2), the first
    followed by a one-sample delay: at 44.1 kHz the first output lags the second by 90 degrees
    within 0.02 degrees from 10 Hz to 21 kHz, both at unit gain. */
class QuadratureNetwork
{
public:
    static constexpr int sections = 8;

    /** One input sample; a is the lagging output (one sample later), b the leading one. */
    void process(double x, double& a, double& b) noexcept
    {
        a = delayedA;
        delayedA = run(chainA, coefficientsA, x);
        b = run(chainB, coefficientsB, x);
    }

private:
    struct Section
    {
        double t1 = 0.0; // t[n - 1]
        double t2 = 0.0; // t[n - 2]
    };

    static double run(Section (&chain)[sections], const double (&k)[sections], double x) noexcept
    {
        for (int i = 0; i < sections; ++i)
        {
            Section& s = chain[i];
            const double o = s.t2 - k[i] * x;
            s.t2 = s.t1;
            s.t1 = x + k[i] * o;
            x = o;
        }
        return x;
    }

    // Single-precision values, as the network was designed.
    static constexpr double coefficientsA[sections] = { 0.99953359f, 0.99702311f, 0.99118406f, 0.97559708f,
                                                        0.93388945f, 0.82755935f, 0.59095794f, 0.21985206f };
    static constexpr double coefficientsB[sections] = { 0.99847841f, 0.99478608f, 0.98528719f, 0.95971632f,
                                                        0.89246660f, 0.72967243f, 0.41320083f, 0.06199008f };

    Section chainA[sections];
    Section chainB[sections];
    double delayedA = 0.0;
};

template <typename T>
class DoublerEffect
{
public:
    /** The copy's delay line has room for 100 ms and starts there; both tilts flat; the wobble a
        2 Hz sine over a line of E = ceil(rate / 1000) samples with a delay of E + 1; spread 0.5,
        balance 0. */
    explicit DoublerEffect(float sampleRate);
    virtual ~DoublerEffect() = default;

    /** The longest copy delay the parameters ask for; the line always has room for it. */
    static constexpr double maxDelayMilliseconds = 36.0;

    /** Configuration: both lines keep their delays in milliseconds, the tilts are redesigned
        (state cleared), the wobble keeps 2 Hz. */
    void setSampleRate(float rate);

    /** The copy's delay and the tilt filters cleared; the phase network, the wobble and its line
        run on. */
    void reset() noexcept;

    /** The copy's delay: ceil(line rate * ms / 1000) samples, within the line's room (never
        reallocates). */
    void setDelayMilliseconds(double ms) noexcept;
    /** Left tilt: shelf c dB, output -c/2 dB; right tilt the mirror image. */
    void setFocus(double c) noexcept;
    /** The wobble swings 0 .. 1 - stability (wave depth and offset (1 - stability) / 2). */
    void setStability(double stability) noexcept;

    /** left and right from in; in may be the same buffer as left. */
    void process(const T* in, T* left, T* right, int n) noexcept;

    T spread = T(0.5);
    T balance = T(0);
    T copyGain = T(1);

    const DelayLine<T>& getCopyDelay() const noexcept { return copyDelay; }
    const DelayLine<T>& getWobbleDelay() const noexcept { return wobbleDelay; }
    const RBJFilter<T, TDFII>& getLeftTilt() const noexcept { return leftTilt; }
    const RBJFilter<T, TDFII>& getRightTilt() const noexcept { return rightTilt; }
    const LowFrequencyOscillator& getWobble() const noexcept { return wobble; }

private:
    DelayLine<T> copyDelay;
    RBJFilter<T, TDFII> leftTilt;
    RBJFilter<T, TDFII> rightTilt;
    QuadratureNetwork quadrature;
    LowFrequencyOscillator wobble;
    DelayLine<T> wobbleDelay;
};

struct GuitarDoublerSettings
{
    double delayMs = 29.0;
    double spread = 0.55;
    double balance = 0.5;
    double focus = 0.0;
    double stability = 0.75;
};

class GuitarDoubler : public EffectUnit<GuitarDoubler, GuitarDoublerSettings>
{
public:
    enum ParameterIndex
    {
        tightnessParameter = 1,
        spreadParameter,
        balanceParameter,
        focusParameter,
        stabilityParameter,
        parameterCount
    };

    explicit GuitarDoubler(const String& name, float rate = 44100.0f);

    /** Any thread: 0 "Status", 1 "Tightness" (-36 .. -22: the copy's delay in -ms), 2 "Spread",
        3 "Balance" (its negative), 4 "Focus" (dB), 5 "Stability". */
    void parameterChanged(int index, float value) override;

    const DoublerEffect<double>& getEffect() const noexcept { return effect; }

private:
    friend Kit;

    void applySettings(const GuitarDoublerSettings& s) noexcept;
    // One channel in, one out: nothing to double into.
    void monoKernel(const double* in, double* out, int n) noexcept;
    void monoToStereoKernel(const double* in, double* outL, double* outR, int n) noexcept { effect.process(in, outL, outR, n); }
    // A stereo input is taken as mono: its second channel is not used.
    void stereoKernel(const double* inL, const double*, double* outL, double* outR, int n) noexcept { effect.process(inL, outL, outR, n); }
    void clearState() noexcept { effect.reset(); }
    void rateChanged(float, float newRate) { effect.setSampleRate(newRate); }

    DoublerEffect<double> effect;
};

extern template class DoublerEffect<double>;

} // namespace Ostrum
