#include "Source/effects/PlateReverb.h"

#include "Source/effects/PlateOutputs.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{

constexpr double twoPi = 6.283185307179586;

// The low-pass pair of a cut-off at the filter's own rate: a = w / (w + 1), w = 2 pi f / rate.
void setLowPassCutoff(OnePoleLowPassFilter& f, double hz) noexcept { f.setCutoff(hz, f.sampleRate); }

} // namespace

template <typename T>
PlateReverb<T>::PlateReverb(const PlateReverbSettings& s, float rate)
    : settings(s)
    , sampleRate(rate)
    , reflections(s.reflections, rate)
    , preDelay(reservedLine(msToSamples(s.delayMs[0], rate), rate, msToSamples(maxPreDelayMs, rate)))
    , tank{ reservedLine(msToSamples(s.delayMs[1], rate), rate), reservedLine(msToSamples(s.delayMs[2], rate), rate),
            reservedLine(msToSamples(s.delayMs[3], rate), rate), reservedLine(msToSamples(s.delayMs[4], rate), rate) }
    , inputAp{ AllPassFilter<T>(msToSamples(s.inputApMs[0], rate), static_cast<T>(s.inputApCoeff[0]), T(1), rate),
               AllPassFilter<T>(msToSamples(s.inputApMs[1], rate), static_cast<T>(s.inputApCoeff[1]), T(1), rate),
               AllPassFilter<T>(msToSamples(s.inputApMs[2], rate), static_cast<T>(s.inputApCoeff[2]), T(1), rate),
               AllPassFilter<T>(msToSamples(s.inputApMs[3], rate), static_cast<T>(s.inputApCoeff[3]), T(1), rate) }
    , tankAp{ AllPassFilter<T>(msToSamples(s.tankApMs[0], rate), static_cast<T>(s.tankApCoeff[0]), T(1), rate),
              AllPassFilter<T>(msToSamples(s.tankApMs[1], rate), static_cast<T>(s.tankApCoeff[1]), T(1), rate),
              AllPassFilter<T>(msToSamples(s.tankApMs[2], rate), static_cast<T>(s.tankApCoeff[2]), T(1), rate),
              AllPassFilter<T>(msToSamples(s.tankApMs[3], rate), static_cast<T>(s.tankApCoeff[3]), T(1), rate) }
    , preDelayMs(s.delayMs[0])
{
    lfo.waveform = s.lfoWave;
    lfo.depth = s.lfoDepthUnit;
    lfo.offset = 0.5;
    lfo.sampleRate = rate;
    lfo.setFrequency(modRateFactor * s.lfoRateUnit);

    // The plate keeps its own copy of the taps; the record's table is not needed any more.
    settings.reflections = EarlyReflectionTable();

    for (int i = 0; i < 4; ++i)
    {
        reserveDelay(inputAp[i].getLine(), inputAp[i].getLine().getDelay());
        reserveDelay(tankAp[i].getLine(), tankAp[i].getLine().getDelay());
    }

    highPass.setCutoff(highPassHz, rate);
    bandwidthLP.setCutoff(lowPassHz, rate);
    for (OnePoleLowPassFilter* f : { &dampLeft, &dampRight })
    {
        setOnePole(*f, static_cast<double>(0.9995f), static_cast<double>(0.0005f));
        f->sampleRate = rate;
    }
    updateTaps();
    clearing.setLines({ &reflections.lineLeft.getLine(), &reflections.lineRight.getLine(), &preDelay, &tank[0], &tank[1], &tank[2],
                        &tank[3], &inputAp[0].getLine(), &inputAp[1].getLine(), &inputAp[2].getLine(), &inputAp[3].getLine(),
                        &tankAp[0].getLine(), &tankAp[1].getLine(), &tankAp[2].getLine(), &tankAp[3].getLine() });
}

template <typename T>
void PlateReverb<T>::updateTaps() noexcept
{
    taps.update(size, sampleRate, settings.tapMs, settings.excursionMs);
    outputPoints.update(tank, tankAp[1].getLine(), tankAp[3].getLine(), taps);
    base[0] = msToSamples(size * settings.tankApMs[0], sampleRate) - taps.excursion;
    base[1] = msToSamples(size * settings.tankApMs[2], sampleRate) - taps.excursion;
}

template <typename T>
void PlateReverb<T>::tick(T a, T b) noexcept
{
    clearing.beforeUse();
    const double m = lfo.nextValue();
    const double excursion = static_cast<double>(taps.excursion) * m;
    const T d = static_cast<T>(decay);

    T u = static_cast<T>(highPass.processSample(bandwidthLP.processSample(preDelay.processSample((a + b) * T(0.5)))));
    for (auto& ap : inputAp)
        u = ap.processSample(u);

    const T xR = d * tank[1].readDelayed() + u;
    const T xL = d * tank[3].readDelayed() + u;

    // The modulated stages run as all-passes; what goes on is read from their line near its end.
    tankAp[0].processSample(xL);
    const T leftEnd = tank[0].processSample(static_cast<T>(tapRead(tankAp[0].getLine(), excursion + base[0])));
    tank[1].processSample(tankAp[1].processSample(d * static_cast<T>(dampLeft.processSample(leftEnd))));
    tankAp[2].processSample(xR);
    const T rightEnd = tank[2].processSample(static_cast<T>(tapRead(tankAp[2].getLine(), excursion + base[1])));
    tank[3].processSample(tankAp[3].processSample(d * static_cast<T>(dampRight.processSample(rightEnd))));

    readPlateOutputs(tank, tankAp[1].getLine(), tankAp[3].getLine(), outputPoints, static_cast<T>(settings.outputGain), left, right);
}

template <typename T>
void PlateReverb<T>::setParameter(int id, double value) noexcept
{
    switch (id)
    {
        case preDelayParameter:
        {
            const double ms = std::max(minPreDelayMs, value);
            if (ms != preDelayMs)
            {
                preDelayMs = ms;
                setDelayWithin(preDelay, msToSamples(ms, sampleRate));
            }
            break;
        }
        case earlyReflectionsParameter: erLevel = value; break;
        case highPassParameter:
            highPassHz = value;
            highPass.a = 1.0 / (twoPi * value / static_cast<double>(sampleRate) + 1.0);
            break;
        case lowPassParameter:
            lowPassHz = value;
            for (OnePoleLowPassFilter* f : { &bandwidthLP, &reflections.lowPassLeft, &reflections.lowPassRight })
                setLowPassCutoff(*f, value);
            break;
        case decayParameter:
            decay = value;
            tankAp[1].setA(static_cast<T>(plateSecondDecayDiffusion(value)));
            tankAp[3].setA(static_cast<T>(plateSecondDecayDiffusion(value)));
            break;
        case dampingParameter:
            damping = value;
            setDamping(dampLeft, value);
            setDamping(dampRight, value);
            break;
        case decayDiffusionParameter:
            decayDiffusion = value;
            tankAp[0].setA(static_cast<T>(-value));
            tankAp[2].setA(static_cast<T>(-value));
            break;
        case sizeParameter:
            size = value;
            for (int i = 0; i < 4; ++i)
            {
                setDelayWithin(inputAp[i].getLine(), msToSamples(size * settings.inputApMs[i], sampleRate));
                setDelayWithin(tankAp[i].getLine(), msToSamples(size * settings.tankApMs[i], sampleRate));
            }
            updateTaps();
            break;
        case modulationDepthParameter:
            modDepthFactor = value;
            lfo.depth = value * settings.lfoDepthUnit;
            break;
        case modulationRateParameter:
            modRateFactor = value;
            lfo.setFrequency(value * settings.lfoRateUnit);
            break;
        case dryParameter: dry = static_cast<T>(value); break;
        case wetParameter: wet = static_cast<T>(value); break;
        default: break;
    }
}

template <typename T>
void PlateReverb<T>::setSampleRate(float rate)
{
    lfo.setSampleRate(rate);
    reflections.setSampleRate(rate);
    rerateLine(preDelay, rate, msToSamples(maxPreDelayMs, rate));
    for (auto& line : tank)
        rerateLine(line, rate, 0);
    for (int i = 0; i < 4; ++i)
    {
        // Sized for size 1 at the new rate, so that a later size change only shortens them.
        inputAp[i].setSampleRate(rate);
        reserveDelay(inputAp[i].getLine(), msToSamples(settings.inputApMs[i], rate));
        tankAp[i].setSampleRate(rate);
        reserveDelay(tankAp[i].getLine(), msToSamples(settings.tankApMs[i], rate));
    }
    highPass.setSampleRate(rate);
    for (OnePoleLowPassFilter* f : { &bandwidthLP, &dampLeft, &dampRight })
        f->setSampleRate(rate);
    sampleRate = rate;
    // The delays and taps from their rules at the new rate (the lines kept their time already,
    // up to rounding).
    const double ms = preDelayMs;
    preDelayMs = -1.0;
    setParameter(preDelayParameter, ms);
    setParameter(sizeParameter, size);
    // Configuration: the zeroing is done here, not in the first block.
    reset();
    clearing.finish();
}

template <typename T>
void PlateReverb<T>::reset() noexcept
{
    lfo.resetPhase();
    clearing.start();
    highPass.reset();
    for (OnePoleLowPassFilter* f : { &reflections.lowPassLeft, &reflections.lowPassRight, &bandwidthLP, &dampLeft, &dampRight })
        f->reset();
    left = right = T(0);
}

template class PlateReverb<double>;

} // namespace Ostrum
