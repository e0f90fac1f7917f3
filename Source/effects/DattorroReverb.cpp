#include "Source/effects/DattorroReverb.h"

#include "Source/effects/PlateOutputs.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

// The published tank delays (ms): left first half, left second half, right first, right second.
constexpr double tankMs[4] = { 149.62534, 124.99579, 141.6955, 106.28003 };

// The diffusers (ms, coefficient): four input diffusers, then the tank's modulated, second,
// modulated and second stage.
constexpr double diffuserMs[8] = { 4.77134, 3.5953, 12.7348, 9.30748, 23.11749, 60.48183, 31.04733, 89.24431 };
constexpr double diffuserGain[8] = { -0.75, -0.75, 0.625, 0.625, 0.7, 0.5, 0.7, 0.5 };

// The base length of a diffuser: its milliseconds converted to samples, which the line then takes
// as milliseconds again.
double diffuserBase(int i, float rate) noexcept { return static_cast<double>(msToSamples(diffuserMs[i], rate)); }

// The all-pass of the input diffusers and the second tank stages: d = line output, y = g x + d,
// the line takes x - g y.
template <typename T>
T diffuse(ScaledDelayLine<T>& line, T x) noexcept
{
    const T d = line.readDelayed();
    const T y = line.gain * x + d;
    line.write(x - line.gain * y);
    line.advance();
    return y;
}

// The modulated tank stage: the line takes x - g (g x + d); what goes on is the value just
// written, read back `delay` samples (1 + delay after the write).
template <typename T>
T diffuseModulated(ScaledDelayLine<T>& line, T x, double delay) noexcept
{
    const T d = line.readDelayed();
    line.write(x - line.gain * (line.gain * x + d));
    line.advance();
    return static_cast<T>(tapRead(line, 1.0 + delay));
}

} // namespace

template <typename T>
DattorroReverb<T>::DattorroReverb(float rate)
    : sampleRate(rate)
    , reflections(EarlyReflectionTable::standard(), rate)
    , preDelay(reservedLine(msToSamples(10.0, rate), rate, msToSamples(maxPreDelayMs, rate)))
    , tank{ reservedLine(msToSamples(tankMs[0], rate), rate), reservedLine(msToSamples(tankMs[1], rate), rate),
            reservedLine(msToSamples(tankMs[2], rate), rate), reservedLine(msToSamples(tankMs[3], rate), rate) }
    , diffusers{
        ScaledDelayLine<T>(diffuserBase(0, rate), diffuserGain[0], rate), ScaledDelayLine<T>(diffuserBase(1, rate), diffuserGain[1], rate),
        ScaledDelayLine<T>(diffuserBase(2, rate), diffuserGain[2], rate), ScaledDelayLine<T>(diffuserBase(3, rate), diffuserGain[3], rate),
        ScaledDelayLine<T>(diffuserBase(4, rate), diffuserGain[4], rate), ScaledDelayLine<T>(diffuserBase(5, rate), diffuserGain[5], rate),
        ScaledDelayLine<T>(diffuserBase(6, rate), diffuserGain[6], rate), ScaledDelayLine<T>(diffuserBase(7, rate), diffuserGain[7], rate)
    }
{
    lfo.waveform = LowFrequencyOscillator::sine;
    lfo.depth = 0.5;
    lfo.offset = 0.5;
    lfo.sampleRate = rate;
    lfo.setFrequency(1.0);

    for (OnePoleLowPassFilter* f : { &bandwidthLP, &dampLeft, &dampRight })
    {
        setOnePole(*f, static_cast<double>(0.9995f), static_cast<double>(0.0005f));
        f->sampleRate = rate;
    }
    taps.update(size, rate);
    outputPoints.update(tank, diffusers[5], diffusers[7], taps);
    clearing.setLines({ &reflections.lineLeft.getLine(), &reflections.lineRight.getLine(), &preDelay, &tank[0], &tank[1], &tank[2],
                        &tank[3], &diffusers[0], &diffusers[1], &diffusers[2], &diffusers[3], &diffusers[4], &diffusers[5], &diffusers[6],
                        &diffusers[7] });
}

template <typename T>
void DattorroReverb<T>::tick(T a, T b) noexcept
{
    clearing.beforeUse();
    const double m = lfo.nextValue() * modDepth;
    const double modulated = static_cast<double>(taps.excursion) * m;
    const T d = static_cast<T>(decay);

    T u = static_cast<T>(bandwidthLP.processSample(preDelay.processSample((a + b) * T(0.5))));
    for (int i = 0; i < 4; ++i)
        u = diffuse(diffusers[i], u);

    // Both halves take the other's end before either writes its own lines.
    const T x = d * tank[3].readDelayed() + u;
    const T v = d * tank[1].readDelayed() + u;

    const T leftEnd = tank[0].processSample(diffuseModulated(diffusers[4], x, modulated));
    tank[1].processSample(diffuse(diffusers[5], d * static_cast<T>(dampLeft.processSample(leftEnd))));
    const T rightEnd = tank[2].processSample(diffuseModulated(diffusers[6], v, modulated));
    tank[3].processSample(diffuse(diffusers[7], d * static_cast<T>(dampRight.processSample(rightEnd))));

    readPlateOutputs(tank, diffusers[5], diffusers[7], outputPoints, outputGain, left, right);
}

template <typename T>
void DattorroReverb<T>::setParameter(int id, double value) noexcept
{
    switch (id)
    {
        case preDelayParameter:
            preDelayMs = value;
            setDelayWithin(preDelay, value > 0.0 ? msToSamples(value, sampleRate) : 1);
            break;
        case earlyReflectionsParameter: erLevel = value; break;
        case bandwidthParameter:
        {
            bandwidth = value;
            setOnePole(bandwidthLP, value, 1.0 - value);
            const double c = plateSmoothingCoefficient(value);
            setOnePole(reflections.lowPassLeft, c, 1.0 - c);
            setOnePole(reflections.lowPassRight, c, 1.0 - c);
            break;
        }
        case decayParameter:
            decay = value;
            diffusers[5].gain = diffusers[7].gain = static_cast<T>(plateSecondDecayDiffusion(value));
            break;
        case dampingParameter:
            damping = value;
            setDamping(dampLeft, value);
            setDamping(dampRight, value);
            break;
        case decayDiffusionParameter:
            decayDiffusion1 = value;
            diffusers[4].gain = diffusers[6].gain = static_cast<T>(value);
            break;
        case sizeParameter:
            size = value;
            resizeDiffusers();
            break;
        case modulationDepthParameter: modDepth = value; break;
        case dryParameter: dry = static_cast<T>(value); break;
        case wetParameter: wet = static_cast<T>(value); break;
        default: break;
    }
}

template <typename T>
double DattorroReverb<T>::getParameter(int id) const noexcept
{
    switch (id)
    {
        case preDelayParameter: return preDelayMs;
        case earlyReflectionsParameter: return erLevel;
        case bandwidthParameter: return bandwidth;
        case decayParameter: return decay;
        case dampingParameter: return damping;
        case decayDiffusionParameter: return decayDiffusion1;
        case sizeParameter: return size;
        case modulationDepthParameter: return modDepth;
        case dryParameter: return static_cast<double>(dry);
        case wetParameter: return static_cast<double>(wet);
        default: return 0.0;
    }
}

template <typename T>
void DattorroReverb<T>::resizeDiffusers() noexcept
{
    for (auto& line : diffusers)
        line.setScale(size);
    taps.update(size, sampleRate);
    outputPoints.update(tank, diffusers[5], diffusers[7], taps);
}

template <typename T>
void DattorroReverb<T>::setSampleRate(float rate)
{
    lfo.setSampleRate(rate);
    reflections.setSampleRate(rate);
    rerateLine(preDelay, rate, msToSamples(maxPreDelayMs, rate));
    for (auto& line : tank)
        rerateLine(line, rate, 0);
    for (OnePoleLowPassFilter* f : { &bandwidthLP, &dampLeft, &dampRight })
        f->setSampleRate(rate);
    for (auto& line : diffusers)
        line.rerate(rate);
    sampleRate = rate;
    setParameter(preDelayParameter, preDelayMs);
    taps.update(size, rate);
    outputPoints.update(tank, diffusers[5], diffusers[7], taps);
    // Configuration: the zeroing is done here, not in the first block.
    reset();
    clearing.finish();
}

template <typename T>
void DattorroReverb<T>::reset() noexcept
{
    lfo.resetPhase();
    clearing.start();
    for (OnePoleLowPassFilter* f : { &reflections.lowPassLeft, &reflections.lowPassRight, &bandwidthLP, &dampLeft, &dampRight })
        f->reset();
    left = right = T(0);
}

template <typename T>
void DattorroReverb<T>::copyState(const DattorroReverb& other) noexcept
{
    clearing.beforeUse();
    other.clearing.finish();
    lfo.phase = other.lfo.phase;
    preDelay.copyFrom(other.preDelay);
    for (int i = 0; i < 4; ++i)
        tank[i].copyFrom(other.tank[i]);
    for (int i = 0; i < 8; ++i)
        diffusers[i].copyFrom(other.diffusers[i]);
    bandwidthLP.state = other.bandwidthLP.state;
    dampLeft.state = other.dampLeft.state;
    dampRight.state = other.dampRight.state;
    reflections.lowPassLeft.state = other.reflections.lowPassLeft.state;
    reflections.lowPassRight.state = other.reflections.lowPassRight.state;
}

template <typename T>
void DattorroReverb<T>::processMono(const T* in, T* out, int n) noexcept
{
    clearing.beforeUse();
    const T er = static_cast<T>(erLevel);
    for (int i = 0; i < n; ++i)
    {
        const T x = in[i];
        T eL, eR;
        reflect(x, x, eL, eR);
        tick(x, x);
        out[i] = (left + eL * er + right + eR * er) * wet + x * dry;
    }
}

template <typename T>
void DattorroReverb<T>::processMonoToStereo(const T* in, T* out0, T* out1, int n) noexcept
{
    processStereo(in, in, out0, out1, n);
}

template <typename T>
void DattorroReverb<T>::processStereo(const T* in0, const T* in1, T* out0, T* out1, int n) noexcept
{
    if (in1 == nullptr)
        in1 = in0;
    clearing.beforeUse();
    const T er = static_cast<T>(erLevel);
    for (int i = 0; i < n; ++i)
    {
        const T xL = in0[i];
        const T xR = in1[i];
        T eL, eR;
        reflect(xL, xR, eL, eR);
        tick(xL, xR);
        out0[i] = (left + eL * er) * wet + xL * dry;
        out1[i] = (right + eR * er) * wet + xR * dry;
    }
}

template class DattorroReverb<double>;

} // namespace Ostrum
