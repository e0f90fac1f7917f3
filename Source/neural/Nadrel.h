#pragma once

#include "framework/application/units/Unit.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/IRCabinetConsolidation.h"
#include "framework/dsp/IRCabinetDualChannelProcessor.h"

#include <mutex>
#include <vector>

namespace Ostrum
{

/** What the user impulse-response unit's parameters set, as the audio thread takes it. The
    initial record is the channel pair's own state at construction (unit impulse, sections on at
    10 Hz and 22000 Hz, gains 1, pan 0), so that nothing changes before the owner applies the
    parameters. */
struct NadrelSettings
{
    bool status = true;
    bool solo = false;
    float inputGain = 1.0f; // linear, without the polarity
    float resonance = 0.0f;
    float highPassHz = 10.0f;
    bool highPassOn = true;
    float lowPassHz = 22000.0f;
    bool lowPassOn = true;
    float delayMs = 0.0f;
    float pan = 0.0f;
    float outputLevel = 1.0f;
    bool phaseInverted = false;
    bool consolidated = false;
};

template <typename T, int inputs, int instances>
class Nadrel;

/*
    The user impulse-response unit: a cabinet response that the user chose as a WAV or AIFF file,
    played by a dual-channel cabinet stage (resonance, delay, input gain with the polarity,
    convolution, high-pass and low-pass sections, output level, pan), or, consolidated, by plain
    convolvers that play the whole chain measured once.

    Parameters of instance 0 (the names carry the instance number, "Consolidate" does not):
      0 "Status0" 1 (on from 0.5)   1 "Input Level0" 0.5 (-18 .. 18 dB)   2 "Resonance0" 0 (0 .. 100)
      3 "HPF Frequency0" 0 (10 .. 400 Hz; 0 switches the section off)
      4 "LPF Frequency0" 1 (6000 .. 22000 Hz; 1 switches the section off)
      5 "Delay0" 0 (0 .. 20 ms, slow-start curve)   6 "Panning0" 0 (-100 .. 100)
      7 "Output Level0" 0.5 (0 .. 1)   8 "Phase0" 0 (inverted from 0.5)   9 "Solo0" 0
      10 "Consolidate" 0 (on from 0.5)
    Metadata "IRPath0" (empty: no file): the response's path.

    A file is outside input. checkMetadata accepts only an existing regular file that the WAV or
    AIFF reader takes, at 8 kHz to 384 kHz, with channels and frames; a refused path is not
    stored and the response that plays stays. A file that is read is cut to 20000 frames, its
    first channel converted to the unit's rate, turned so that its main peak is positive and
    scaled to an absolute sum of 4; a silent file plays silence.

    Threads: parameters, the path and Consolidate are set from setting threads (never from the
    audio thread: the file is read and the chain rendered there), which take a lock of their own
    that the audio thread never takes. New responses and consolidated convolvers reach the audio
    thread through the cabinet stages' convolver exchanges; the other settings through the unit's
    settings record at its next block. The audio thread never waits, allocates or frees.
*/
template <>
class Nadrel<float, 1, 1> : public Unit<float, Nadrel<float, 1, 1>, NadrelSettings>
{
public:
    static constexpr int parameterCount = 11;
    static constexpr int consolidateIndex = 10;
    static constexpr uint32_t maximumFrames = 20000;
    static constexpr uint32_t minimumFileRate = 8000;
    static constexpr uint32_t maximumFileRate = 384000;

    /** Parameters and metadata declared, not applied: the channel pair keeps its own state until
        the owner applies them. */
    Nadrel(const String& name, float rate);
    ~Nadrel() override;

    void parameterChanged(int index, float value) override;

    /** The validation of a path value (see the class comment); "OK" for an accepted one. */
    Result checkMetadata(const String& key, const Variant& value) const;

    /** The instance of a key "IRPath" followed by a whole number, -1 for any other key. */
    static int instanceFromMetadataKey(const String& key);

    IRCabinetDualChannelProcessor<float, 1>& getChannelPair() noexcept { return pair; }
    IRCabinetConsolidation& getConsolidation() noexcept { return consolidation; }

    /** The response last derived from a file at the unit's rate, before the cabinet stages trim
        it (empty after an empty path or an unusable file). Setting side. */
    std::vector<float> getLoadedResponse() const;

protected:
    Result validateMetadata(const String& key, const Variant& value) override;
    void metadataChanged(const String& key, const Variant& value) override;

private:
    friend Kit;

    void applySettings(const NadrelSettings& s) noexcept;
    void monoKernel(const float* in, float* out, int n) noexcept;
    void monoToStereoKernel(const float* in, float* outL, float* outR, int n) noexcept;
    void stereoKernel(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    // The kit passes rate, block size and reset on to the playing pair; the hooks do the rest.
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);
    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(pair);
    }

    /** Brings a pair to the record, changing only what differs from `from`. */
    static void configure(IRCabinetDualChannelProcessor<float, 1>& target, const NadrelSettings& s, const NadrelSettings& from,
                          bool everything) noexcept;
    /** The response of a file at the unit's rate; empty when the file cannot be used. */
    std::vector<float> deriveResponse(const String& path) const;
    void install(const std::vector<float>& response);

    IRCabinetDualChannelProcessor<float, 1> pair;
    IRCabinetConsolidation consolidation;
    AlignedBuffer<float> inputCopies[2];
    // Audio side.
    NadrelSettings applied;
    bool appliedOnce = false;
    bool consolidatedMode = false;
    // Setting side, under settingLock.
    mutable std::mutex settingLock;
    std::vector<float> loadedResponse;
    bool consolidateOn = false;
};

} // namespace Ostrum
