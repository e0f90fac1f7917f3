/*
 * Shifts the input down by up to an octave with a phase-locked vocoder and mixes the result with a
 * dry copy. Knob changes are stored and reach the kernel through applySettings, while the
 * "Algorithm" metadata and the block size go through rebuild, which sets up the vocoder anew.
 */
#include "Source/effects/Octaver.h"

#include "framework/dsp/FrequencySpectrumProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{
const char* const algorithmKey = "Algorithm";

struct NamedQuality
{
    const char* name;
    Dovuvazov::Quality sizes;
};

// The first entry has to stay the default: the constructor builds from it and qualityNamed falls
// back to it.
constexpr NamedQuality namedQualities[] = {
    { "PitchLock LQ / LL", { 1024, 128, 4 } },
    { "PitchLock MQ / ML", { 2048, 256, 4 } },
    { "PitchLock HQ / HL", { 4096, 1024, 1 } },
};
} // namespace

Dovuvazov::Quality Dovuvazov::qualityNamed(const String& algorithm) noexcept
{
    for (const NamedQuality& q : namedQualities)
        if (algorithm == String::fromUTF8(q.name))
            return q.sizes;
    return namedQualities[0].sizes;
}

// Returns a frequency ratio from 0.5 (an octave down) at shift 0 to 1 (unchanged) at shift 1.
float Dovuvazov::shiftRatio(float shift, float semitoneMode) noexcept
{
    float semitones;
    if (semitoneMode >= 0.5f)
    {
        // Thirteen equal steps cover -12 to 0 semitones. A shift of 0.5 gives 6.5, cut to 6, so -6
        // semitones and a ratio of about 0.707; a shift of 1 gives 13, which is pulled back to 12
        // and so to 0 semitones.
        int step = static_cast<int>(13.0f * shift);
        if (step >= 13)
            step -= 1;
        semitones = static_cast<float>(step - 12);
    }
    else
    {
        // Without steps the travel is linear in semitones: 0.25 gives -9 and a ratio of about
        // 0.595.
        semitones = -12.0f + 12.0f * shift;
    }
    return std::pow(2.0f, semitones / 12.0f);
}

Dovuvazov::Dovuvazov(const String& name, float rate)
    : EffectUnit(name, parameterCount, rate)
    , vocoders(namedQualities[0].sizes.frame, namedQualities[0].sizes.hop, namedQualities[0].sizes.zeroPadding, rate)
{
    declareParameter(shiftParameter, String::fromUTF8("Shift"), 1.0f, ParameterRange(-12.0f, 0.0f));
    declareParameter(semitoneModeParameter, String::fromUTF8("Semitone Mode"), 1.0f, ParameterRange());
    declareParameter(dryParameter, String::fromUTF8("Dry"), 0.0f, ParameterRange());
    declareParameter(wetParameter, String::fromUTF8("Wet"), 1.0f, ParameterRange());
    addMetadata(String::fromUTF8(algorithmKey), Variant::fromUTF8(namedQualities[0].name));
    applyAllParameters();
    applySettingsNow();
}

void Dovuvazov::parameterChanged(int index, float value)
{
    switch (index)
    {
        case statusParameter: setStatusFromSwitch(value); break;
        case shiftParameter: write(&OctaverSettings::shift, value); break;
        case semitoneModeParameter: write(&OctaverSettings::semitoneMode, value); break;
        case dryParameter: write(&OctaverSettings::dryGain, value); break;
        case wetParameter: write(&OctaverSettings::wetGain, value); break;
        default: break;
    }
}

void Dovuvazov::metadataChanged(const String&, const Variant&) { rebuild(); }

Result Dovuvazov::validateMetadata(const String& key, const Variant& value)
{
    // Any string passes, even a name the table lacks; rebuild then uses the first entry.
    if (key == String::fromUTF8(algorithmKey) && value.isString())
        return Result(true, "OK");
    return Result(false, "KO");
}

void Dovuvazov::rebuild()
{
    const Variant& algorithm = getMetadata(String::fromUTF8(algorithmKey));
    const Quality q = qualityNamed(algorithm.isString() ? algorithm.getString() : String());
    vocoders.rebuild(q.frame, q.hop, q.zeroPadding, getSampleRate(), getBlockSize());
}

void Dovuvazov::blockSizeChanged(int newSize)
{
    // The dry copy grows with the block, and the vocoder is rebuilt because it takes the block
    // size too.
    dryCopy.ensure(static_cast<std::size_t>(std::max(newSize, 0)));
    rebuild();
}

void Dovuvazov::applySettings(const OctaverSettings& s) noexcept
{
    vocoders.setPitchRatio(shiftRatio(s.shift, s.semitoneMode));
    dryGain = s.dryGain;
    wetGain = s.wetGain;
}

void Dovuvazov::monoKernel(const double* in, double* out, int n) noexcept
{
    // Acquired once, so that all pieces of this block run through the same vocoder.
    PhaseLockedVocoder<double>& vocoder = vocoders.acquire();
    double* dry = dryCopy.data();
    const int room = static_cast<int>(dryCopy.size());
    while (n > 0)
    {
        // A block longer than the dry copy is split: with room for 512, 1200 samples run as 512,
        // 512 and 176.
        const int m = std::min(n, room);
        // Copied before the vocoder writes out, which would destroy the dry signal if in and out
        // are one buffer.
        std::memcpy(dry, in, static_cast<std::size_t>(m) * sizeof(double));
        vocoder.processBlock(in, out, m);
        mixBuffers(wetGain, dryGain, out, dry, out, m);
        in += m;
        out += m;
        n -= m;
    }
}

} // namespace Ostrum
