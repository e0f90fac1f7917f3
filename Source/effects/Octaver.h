#pragma once

// The octaver: lowers the pitch by up to an octave with the phase-locked vocoder and mixes the
// shifted signal with the dry one. Its quality is the metadata entry "Algorithm", which chooses
// the vocoder's frame, hop and zero padding.
//
// A change of quality, rate or block size builds a new vocoder on the thread that makes the change
// and hands it to the audio thread through the vocoder exchange, which the audio thread takes at
// the start of its next block: the audio thread never allocates, frees or waits for a rebuild. A
// rebuilt vocoder starts from silence (its frames and phase track zeroed), so the wet signal comes
// back after the new vocoder's latency instead of replaying frames from an earlier instance.
// Shift changes reach the vocoder that runs from the next block on.

#include "Source/effects/EffectUnit.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/PhaseLockedVocoder.h"

namespace Ostrum
{

struct OctaverSettings
{
    float shift = 1.0f;        // normalised
    float semitoneMode = 1.0f; // normalised: stepped from 0.5
    double dryGain = 0.0;
    double wetGain = 1.0;
};

class Dovuvazov : public EffectUnit<Dovuvazov, OctaverSettings>
{
public:
    enum ParameterIndex
    {
        shiftParameter = 1,
        semitoneModeParameter,
        dryParameter,
        wetParameter,
        parameterCount
    };

    /** The vocoder sizes of a quality, before the rate multiplier. */
    struct Quality
    {
        int frame, hop, zeroPadding;
    };

    /** The sizes an "Algorithm" text names; any other text (or none) gives the first quality. */
    static Quality qualityNamed(const String& algorithm) noexcept;

    /** The pitch ratio of the normalised Shift and Semitone Mode values: with Semitone Mode
        (from 0.5) the Shift knob has 13 steps -12 .. 0, otherwise it is continuous over
        -12 .. 0 semitones; 2^(semitones / 12) in single precision. */
    static float shiftRatio(float shift, float semitoneMode) noexcept;

    explicit Dovuvazov(const String& name, float rate = 44100.0f);

    /** Any thread: 0 "Status", 1 "Shift", 2 "Semitone Mode", 3 "Dry", 4 "Wet" (normalised gains). */
    void parameterChanged(int index, float value) override;

    /** Rebuilds the vocoder, whatever the key. The setting thread: may allocate. */
    void metadataChanged(const String& key, const Variant& value) override;

    /** "OK" for a text under "Algorithm", "KO" otherwise. */
    Result validateMetadata(const String& key, const Variant& value) override;

    /** The vocoder the audio thread runs (or last ran); read it while the unit does not process. */
    const PhaseLockedVocoder<double>& getActiveVocoder() noexcept { return vocoders.current(); }
    const PhaseLockedVocoderExchange& getExchange() const noexcept { return vocoders; }

private:
    friend Kit;

    void applySettings(const OctaverSettings& s) noexcept;
    void monoKernel(const double* in, double* out, int n) noexcept;
    void clearState() noexcept { vocoders.current().resetStreamingState(); }
    void rateChanged(float, float) { rebuild(); }
    void blockSizeChanged(int newSize);

    void rebuild();

    PhaseLockedVocoderExchange vocoders;
    AlignedBuffer<double> dryCopy{ 512 };
    double dryGain = 0.0;
    double wetGain = 1.0;
};

} // namespace Ostrum
