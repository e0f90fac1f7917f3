#pragma once

#include "framework/application/units/SpecializedAudioProcessor.h"
#include "framework/core/TemporaryBufferHolder.h"
#include "framework/dsp/ConvolverExchange.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/FilterStates.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/ProcessorCrossfader.h"
#include "framework/dsp/VicanekFilter.h"

#include <atomic>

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

template <typename T, int channels>
class IRCabinetProcessor;

/*
    The mono cabinet stage: an optional speaker-resonance colouring, a short crossfaded delay, an
    input gain, the convolution with a cabinet impulse response, a 10 Hz high-pass and a 22 kHz
    low-pass section and an output gain.

    Threads. setImpulseResponse, clearImpulseResponse, setDelayTime and the gain, resonance,
    polarity and section setters run on the setting thread while the audio thread processes:
    a new response is prepared on the setting thread and handed over through a ConvolverExchange,
    delay times through the crossfader's parking cells, and every other value through an atomic
    that the audio thread reads at the start of its next block. The audio thread never waits,
    allocates or frees. Rate and block-size changes and reset come while the unit is not
    processing (or, for reset, on the processing thread itself).

    The delay stage supports delays up to maximumDelayMs; longer times are held there. Its lines
    are sized for that length at every rate, so that no delay change reallocates them during
    processing.
*/
template <>
class IRCabinetProcessor<float, 1> : public SpecializedAudioProcessor<float>
{
public:
    using DelayCrossfader = ProcessorCrossfader<DelayMixer<float>, float>;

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

    // Values the owners set directly; each is read by the audio thread at its next block.
    void setInputGain(float gain) noexcept { inputGain.store(gain, std::memory_order_relaxed); }
    float getInputGain() const noexcept { return inputGain.load(std::memory_order_relaxed); }
    void setOutputGain(float gain) noexcept { outputGain.store(gain, std::memory_order_relaxed); }
    float getOutputGain() const noexcept { return outputGain.load(std::memory_order_relaxed); }
    /** 0 dry only, 1 speaker-filtered only. */
    void setResonanceAmount(float amount) noexcept { resonanceAmount.store(amount, std::memory_order_relaxed); }
    float getResonanceAmount() const noexcept { return resonanceAmount.load(std::memory_order_relaxed); }
    /** Records that the input gain carries a negative sign; owners keep the two in step. */
    void setPhaseInverted(bool inverted) noexcept { phaseInverted.store(inverted, std::memory_order_relaxed); }
    bool isPhaseInverted() const noexcept { return phaseInverted.load(std::memory_order_relaxed); }

    void setHighPassFrequency(float hz) noexcept;
    void setHighPassMix(float mix) noexcept;
    void setLowPassFrequency(float hz) noexcept;
    void setLowPassMix(float mix) noexcept;
    float getHighPassFrequency() const noexcept { return highPassFrequency.load(std::memory_order_relaxed); }
    float getHighPassMix() const noexcept { return highPassMix.load(std::memory_order_relaxed); }
    float getLowPassFrequency() const noexcept { return lowPassFrequency.load(std::memory_order_relaxed); }
    float getLowPassMix() const noexcept { return lowPassMix.load(std::memory_order_relaxed); }

    /** Both delay instances switch to the fractional read with linear interpolation. Configure it
        while the unit is being built. */
    void setInterpolatingDelay(bool interpolating) noexcept;

    // Inspection (the audio thread's state: read it between blocks).
    ConvolverExchange& getConvolvers() noexcept { return convolvers; }
    DelayCrossfader& getDelayCrossfader() noexcept { return delay; }
    const VicanekFilter<double>& getHighPass() const noexcept { return highPass; }
    const VicanekFilter<double>& getLowPass() const noexcept { return lowPass; }
    SpeakerResonanceFilter<double>& getSpeakerResonanceFilter() noexcept { return speakerResonance; }
    int getScratchSize() const noexcept { return scratch.getSize(); }

protected:
    void onSampleRateChange(float oldRate, float newRate) override;
    void onBlockSize(int newSize) override;
    void onReset() override;
    void runMono(const float* in, float* out, int n) override;

private:
    void processPiece(ConvolverExchange::Convolver& convolver, const float* in, float* out, int n) noexcept;
    void applySectionChanges() noexcept;
    void sizeDelayLines();
    void installResponse(const float* samples, int count, float threshold);

    SpeakerResonanceFilter<double> speakerResonance;
    ConvolverExchange convolvers;
    VicanekFilter<double> highPass;
    VicanekFilter<double> lowPass;
    DelayCrossfader delay;
    std::atomic<float> inputGain{ 1.0f };
    std::atomic<float> outputGain{ 1.0f };
    std::atomic<float> resonanceAmount{ 0.0f };
    std::atomic<bool> phaseInverted{ false };
    TemporaryBufferHolder<float, 1, StandardAllocator> scratch{ 512 };

    std::atomic<float> highPassFrequency{ 10.0f };
    std::atomic<float> highPassMix{ 1.0f };
    std::atomic<float> lowPassFrequency{ 22000.0f };
    std::atomic<float> lowPassMix{ 1.0f };
    std::atomic<bool> sectionsChanged{ false };
    int reservedCount = 0;
};

} // namespace Ostrum
