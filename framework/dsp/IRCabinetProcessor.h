#pragma once

#include "framework/application/units/Unit.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/ConvolverExchange.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/FilterStates.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/ProcessorCrossfader.h"
#include "framework/dsp/VicanekFilter.h"

namespace Ostrum
{

/** The loudspeaker's resonance as a fourth-order filter: fixed analog coefficients, bilinear at
    the processor's rate. About -1.45 dB at DC, a +6.7 dB peak near 70 Hz, flat around 300 to
    500 Hz, rising towards +6 dB at high frequencies. */
template <typename T>
class SpeakerResonanceFilter;

template <>
class SpeakerResonanceFilter<double> : public IIRFilter<double, 4, TDFII, 0>
{
public:
    explicit SpeakerResonanceFilter(float rate);
    ~SpeakerResonanceFilter() override = default;
};

/** What the cabinet stage's owners set: gains, the resonance share, the polarity flag and the two
    sections. */
struct IRCabinetSettings
{
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float resonanceAmount = 0.0f;
    float highPassFrequency = 10.0f;
    float highPassMix = 1.0f;
    float lowPassFrequency = 22000.0f;
    float lowPassMix = 1.0f;
    bool phaseInverted = false;
};

template <typename T, int channels>
class IRCabinetProcessor;

/*
    The mono cabinet stage: an optional speaker-resonance colouring, a short crossfaded delay, an
    input gain, the convolution with a cabinet impulse response, a 10 Hz high-pass and a 22 kHz
    low-pass section and an output gain.

    Threads. setImpulseResponse, clearImpulseResponse, setDelayTime and the gain, resonance,
    polarity and section setters run on the setting thread while the audio thread processes:
    a new response is prepared on the setting thread and handed over through a ConvolverExchange,
    delay times through the crossfader's parking cells, and every other value through the kit's
    settings record, which the audio thread takes at the start of its next block. The audio
    thread never waits, allocates or frees. Rate and block-size changes and reset come while the
    unit is not processing (or, for reset, on the processing thread itself).

    The delay stage supports delays up to maximumDelayMs; longer times are held there. Its lines
    are sized for that length at every rate, so that no delay change reallocates them during
    processing.
*/
template <>
class IRCabinetProcessor<float, 1> : public StageUnit<float, IRCabinetProcessor<float, 1>, IRCabinetSettings>
{
public:
    using DelayCrossfader = ProcessorCrossfader<DelayMixer<float>, float>;
    using Settings = IRCabinetSettings;

    static constexpr float maximumDelayMs = 100.0f;
    static constexpr float trimThreshold = 1e-6f;
    static constexpr float delayFadeMs = 10.0f;

    /** One input, one output at the rate; the 64-sample unit impulse, block 64; the sections at
        10 Hz and 22000 Hz; the delay switched off (mix 0) at 10 ms; gains 1, resonance 0. */
    explicit IRCabinetProcessor(float rate);
    ~IRCabinetProcessor() override;

    /** Installs count samples at the processor's rate (callers resample and normalise first):
        trailing samples below 1e-6 are trimmed, never below 64; the audio thread plays the new
        response from its next block on. The newest of several calls before that block wins. */
    void setImpulseResponse(const float* samples, int count);

    /** setImpulseResponse for the thread that processes the stage (see reserveImpulseResponse):
        never waits for a lock; false, with nothing installed, while another thread reads the
        installed response (the caller installs it at a later block). */
    bool trySetImpulseResponse(const float* samples, int count) { return convolvers.tryPublish(samples, count, trimThreshold); }

    /** The 64-sample unit impulse: the stage passes the signal unchanged. */
    void clearImpulseResponse();

    /** Configuration: keeps room for responses of up to maxCount samples, at this and every later
        block size. A response of at most that many samples then installs without allocating or
        freeing, so setImpulseResponse may also run on the thread that processes the stage (an
        owner that re-derives its response at a block start); that thread must then be the only
        one that installs responses. */
    void reserveImpulseResponse(int maxCount);
    int getReservedImpulseResponse() const noexcept { return reservedCount; }

    /** 0 (or a non-finite value) switches the delay off at the next block, with no fade. Any
        other value switches it on (fully wet) at the next block with the delay the instances
        had, and crossfades to the new time (held within 0 .. maximumDelayMs) over 10 ms. */
    void setDelayTime(float ms);

    // Values the owners set (any thread; the audio thread takes them at its next block) and read
    // back as set.
    void setInputGain(float gain) noexcept { write(&Settings::inputGain, gain); }
    float getInputGain() const noexcept { return getWritten(&Settings::inputGain); }
    void setOutputGain(float gain) noexcept { write(&Settings::outputGain, gain); }
    float getOutputGain() const noexcept { return getWritten(&Settings::outputGain); }
    /** 0 dry only, 1 speaker-filtered only. */
    void setResonanceAmount(float amount) noexcept { write(&Settings::resonanceAmount, amount); }
    float getResonanceAmount() const noexcept { return getWritten(&Settings::resonanceAmount); }
    /** Records that the input gain carries a negative sign; owners keep the two in step. */
    void setPhaseInverted(bool inverted) noexcept { write(&Settings::phaseInverted, inverted); }
    bool isPhaseInverted() const noexcept { return getWritten(&Settings::phaseInverted); }
    void setHighPassFrequency(float hz) noexcept { write(&Settings::highPassFrequency, hz); }
    void setHighPassMix(float mix) noexcept { write(&Settings::highPassMix, mix); }
    void setLowPassFrequency(float hz) noexcept { write(&Settings::lowPassFrequency, hz); }
    void setLowPassMix(float mix) noexcept { write(&Settings::lowPassMix, mix); }
    float getHighPassFrequency() const noexcept { return getWritten(&Settings::highPassFrequency); }
    float getHighPassMix() const noexcept { return getWritten(&Settings::highPassMix); }
    float getLowPassFrequency() const noexcept { return getWritten(&Settings::lowPassFrequency); }
    float getLowPassMix() const noexcept { return getWritten(&Settings::lowPassMix); }

    /** Both delay instances switch to the fractional read with linear interpolation. Configure it
        while the unit is being built. */
    void setInterpolatingDelay(bool interpolating) noexcept;

    // Inspection (the audio thread's state: read it between blocks).
    ConvolverExchange& getConvolvers() noexcept { return convolvers; }
    DelayCrossfader& getDelayCrossfader() noexcept { return delay; }
    const VicanekFilter<double>& getHighPass() const noexcept { return highPass; }
    const VicanekFilter<double>& getLowPass() const noexcept { return lowPass; }
    SpeakerResonanceFilter<double>& getSpeakerResonanceFilter() noexcept { return speakerResonance; }
    /** The piece length of the processing: the block size, 512 before the first one. */
    int getScratchSize() const noexcept { return blockSize > 0 ? blockSize : static_cast<int>(resonanceScratch.size()); }

private:
    friend Kit;

    void applySettings(const Settings& s) noexcept;
    void rateChanged(float oldRate, float newRate);
    void blockSizeChanged(int newSize);
    void clearState() noexcept;
    void monoKernel(const float* in, float* out, int n) noexcept;

    void processPiece(ConvolverExchange::Convolver& convolver, const float* in, float* out, int n) noexcept;
    void sizeDelayLines();

    SpeakerResonanceFilter<double> speakerResonance;
    ConvolverExchange convolvers;
    VicanekFilter<double> highPass;
    VicanekFilter<double> lowPass;
    DelayCrossfader delay;
    AlignedBuffer<double> resonanceScratch{ 512 };

    // The audio thread's copies of the settings.
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float resonanceAmount = 0.0f;
    // Configuration: the longest response the convolvers keep room for (0: none).
    int reservedCount = 0;
};

} // namespace Ostrum
