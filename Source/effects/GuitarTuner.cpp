#include "Source/effects/GuitarTuner.h"

#include "framework/dsp/IIRFilter.h"

#include <cstring>

namespace Ostrum
{

namespace
{
void copySamples(double* to, const double* from, int n) noexcept
{
    if (to != from && n > 0)
        std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(double));
}

void clearSamples(double* out, int n) noexcept
{
    if (n > 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}
} // namespace

GuitarTuner::GuitarTuner(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate, 2), tuner(rate, 220.0), appliedReferencePitch(220.0)
{
    declareParameter(muteParameter, String::fromUTF8("Mute"), 0.0f, ParameterRange());
    declareParameter(sensitivityParameter, String::fromUTF8("Sensitivity"), 0.5f, ParameterRange(200.0f, 800.0f));
    declareParameter(calibrationFrequencyParameter, String::fromUTF8("CalibrationFrequency"), 0.6f, ParameterRange(200.0f, 600.0f));
    applyAllParameters();
    // The display may read the table and the needle before the first block.
    applySettingsNow();
}

void GuitarTuner::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter:
        case muteParameter: updateState(); break;
        case sensitivityParameter: write(&GuitarTunerSettings::sensitivity, realValue(index, value)); break;
        case calibrationFrequencyParameter:
            write(&GuitarTunerSettings::referencePitch, (double)realValue(index, value) * referenceScale);
            break;
        default: break;
    }
}

void GuitarTuner::updateState()
{
    // Both switches are read from the current program, which already holds the new value.
    const bool on = getParameterValue(statusParameter) >= 0.5f;
    const bool muted = getParameterValue(muteParameter) >= 0.5f;
    setStatus(!on ? UnitStatus::Bypassed : (muted ? UnitStatus::Silent : UnitStatus::On));
}

double GuitarTuner::getDisplayedCalibration() const noexcept
{
    return tuner.getRange(0).referenceFrequency.load(std::memory_order_relaxed) * 16.0 / referenceScale;
}

double GuitarTuner::advanceNeedle() noexcept
{
    const double a = getNeedleCoefficient();
    const double next = (1.0 - a) * getNeedle() + a * tuner.getPositionInNote();
    needle.store(next, std::memory_order_relaxed);
    return next;
}

void GuitarTuner::applySettings(const GuitarTunerSettings& s) noexcept
{
    if (s.referencePitch != appliedReferencePitch)
    {
        tuner.setReferencePitch(s.referencePitch);
        appliedReferencePitch = s.referencePitch;
    }
    // w = 2 pi S / fs, a = w / (w + 1), at the unit's rate (a rate change keeps the cut-off).
    OnePoleLowPassFilter smoother;
    smoother.setCutoff(s.sensitivity, getSampleRate());
    needleCoefficient.store(smoother.a, std::memory_order_relaxed);
}

void GuitarTuner::monoKernel(const double* in, double* out, int n) noexcept
{
    tuner.process(in, n);
    copySamples(out, in, n);
}

void GuitarTuner::stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    tuner.process(inL, n);
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
}

void GuitarTuner::silenceMono(const double* in, double* out, int n)
{
    refreshSettings();
    tuner.process(in, n);
    clearSamples(out, n);
}

void GuitarTuner::silenceMonoToStereo(const double* in, double* outL, double* outR, int n)
{
    refreshSettings();
    tuner.process(in, n);
    clearSamples(outL, n);
    clearSamples(outR, n);
}

void GuitarTuner::silenceStereo(const double* inL, const double*, double* outL, double* outR, int n)
{
    refreshSettings();
    tuner.process(inL, n);
    clearSamples(outL, n);
    clearSamples(outR, n);
}

void GuitarTuner::bypassMono(const double* in, double* out, int n)
{
    refreshSettings();
    AudioProcessor::bypassMono(in, out, n);
}

void GuitarTuner::bypassMonoToStereo(const double* in, double* outL, double* outR, int n)
{
    refreshSettings();
    AudioProcessor::bypassMonoToStereo(in, outL, outR, n);
}

void GuitarTuner::bypassStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    refreshSettings();
    AudioProcessor::bypassStereo(inL, inR, outL, outR, n);
}

void GuitarTuner::clearState() noexcept
{
    tuner.reset();
    needle.store(0.0, std::memory_order_relaxed);
}

void GuitarTuner::rateChanged(float, float newRate) { tuner.setSampleRate(newRate); }

} // namespace Ostrum
