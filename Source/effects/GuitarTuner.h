#pragma once

// The chromatic tuner unit. It listens to the signal (the left channel in stereo), detects its
// pitch about every 23 ms, and offers the display the note and the position in the note. The audio
// passes through unchanged, or is silenced while "Mute" is on; analysis goes on in both cases.
// With "Status" off the input passes and nothing is analysed.
//
// The display side (any thread other than the audio thread) reads getTuner() and
// getDetectedFrequency(), passes that frequency to getTuner().getNoteIndex, and advances the
// needle once per refresh with advanceNeedle(): a one-pole smoother of the position in the note
// whose cut-off is "Sensitivity", counted at the audio rate. The string is in tune while the
// needle lies within 0.46 .. 0.54.

#include "Source/effects/EffectUnit.h"
#include "Source/effects/Tuner.h"

#include <atomic>

namespace Ostrum
{

struct GuitarTunerSettings
{
    double referencePitch = 220.0; // Hz: the calibration times the reference scale
    double sensitivity = 800.0;    // Hz: the needle smoother's cut-off
};

class GuitarTuner : public EffectUnit<GuitarTuner, GuitarTunerSettings>
{
public:
    enum ParameterIndex
    {
        muteParameter = 1,
        sensitivityParameter,
        calibrationFrequencyParameter,
        parameterCount
    };

    /** The note table is anchored at the calibration times this scale (the table's "A4" is the
        calibration's lower octave); the display divides it out again. */
    static constexpr double referenceScale = 0.5;

    explicit GuitarTuner(const String& name, float rate = 44100.0f);

    /** Any thread. 0 "Status" and 1 "Mute" choose the state (on; silent while analysing;
        bypassed when Status is off), 2 "Sensitivity" the needle's cut-off in Hz, 3
        "CalibrationFrequency" the pitch of A in Hz. */
    void parameterChanged(int index, float value) override;

    /** Configuration: the detector runs on another thread, which calls analysePending (see
        Tuner: the audio thread then only hands the signal over). */
    void setAnalysisDeferred(bool defer) noexcept { tuner.setAnalysisDeferred(defer); }
    void analysePending() { tuner.analysePending(); }

    /** Display side. */
    const Tuner<double>& getTuner() const noexcept { return tuner; }
    double getDetectedFrequency() const noexcept { return tuner.getDetectedFrequency(); }
    double getDisplayedCalibration() const noexcept;

    /** Display side, once per refresh: needle = (1 - a) needle + a * position in note. Returns
        the new needle. */
    double advanceNeedle() noexcept;
    double getNeedle() const noexcept { return needle.load(std::memory_order_relaxed); }
    double getNeedleCoefficient() const noexcept { return needleCoefficient.load(std::memory_order_relaxed); }

protected:
    using AudioProcessor::bypassMono;
    using AudioProcessor::bypassMonoToStereo;
    using AudioProcessor::bypassStereo;
    using AudioProcessor::silenceMono;
    using AudioProcessor::silenceMonoToStereo;
    using AudioProcessor::silenceStereo;

    // Muted: the analysis goes on under the silenced output.
    void silenceMono(const double* in, double* out, int n) override;
    void silenceMonoToStereo(const double* in, double* outL, double* outR, int n) override;
    void silenceStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override;

    // Off: the input passes unanalysed, but a calibration or sensitivity change still reaches the
    // table and the needle that the display reads.
    void bypassMono(const double* in, double* out, int n) override;
    void bypassMonoToStereo(const double* in, double* outL, double* outR, int n) override;
    void bypassStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override;

private:
    friend Kit;

    void applySettings(const GuitarTunerSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void stereoKernel(const double* inL, const double* inR, double* outL, double* outR, int n) noexcept;
    void clearState() noexcept;
    void rateChanged(float oldRate, float newRate);

    void updateState();

    Tuner<double> tuner;
    double appliedReferencePitch;

    // The display's needle: its coefficient is derived on the audio side, its position advanced
    // by the display (and cleared by a reset).
    std::atomic<double> needleCoefficient{ 0.0 };
    std::atomic<double> needle{ 0.0 };
};

} // namespace Ostrum
