#pragma once

// The stereo delay unit: BaseMultichannelDelayEffect (delay lines, feedback, dry and wet levels,
// tempo sync, tail spill-over) and its filtered ping-pong form, which adds a low-pass and a
// high-pass section on the echoes, ping-pong cross-feeding and an oscillator that moves the read
// point. The rig builds three of them ("Filtered Ping Pong Delay", 0.01 to 1000 ms) and the
// reverbs use them as pre-delays.
//
// Threads. Parameters, the tempo and the modulation range may change on any thread while the
// audio thread processes. Such a change only stores the new value (single atomic stores) and
// marks the unit changed; the thread that processes applies every waiting change at the start of
// its next block: it converts delay times into samples at its own rate, sets the lines, redesigns
// the sections, retunes the oscillators and recomputes the tail length. Rate changes, reset and
// setTempoSyncAvailable belong to the owner's configuration, serialised with processing.
//
// Line sizes. A delay change never reallocates: every line is sized, when the rate is set, for
// the longest delay the parameters allow, which is the larger of the "Delay Time" maximum and,
// while tempo sync is available, the longest tempo division (three whole notes) at
// lowestFullTempo BPM (18 s). Longer delays (the longest divisions below that tempo) are
// clamped to what the line holds.

#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/VicanekFilter.h"

#include <atomic>
#include <memory>

namespace Ostrum
{

template <typename T, int Channels>
class BaseMultichannelDelayEffect : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    static_assert(Channels >= 1, "a delay effect has at least one line");

    /** Parameter indices. */
    enum ParameterIndex
    {
        statusParameter = 0,
        delayTimeParameter = 1,
        delayTempoParameter = 2,
        bpmSyncParameter = 3,
        feedbackParameter = 4,
        dryLevelParameter = 5,
        wetLevelParameter = 6,
        tailSpilloverParameter = 7
    };

    /** The tempo divisions of "Delay Tempo", in whole notes (a whole note lasts four beats):
        1/32 triplet ... double whole dotted. */
    static constexpr int tempoDivisionCount = 21;
    alignas(16) static const float tempoDivisions[tempoDivisionCount];

    /** The lowest tempo at which every division fits the lines (tempo sync available). */
    static constexpr float lowestFullTempo = 40.0f;

    /** The longest tempo delay the lines hold: three whole notes at lowestFullTempo, in ms. */
    static constexpr float longestTempoDelayMs = 3.0f * 4.0f * 60000.0f / lowestFullTempo;

    /** The unit base with Channels inputs and outputs, room for parameterCount parameters; the
        lines sized for the longest delay (see the file comment); feedback 0.5, wet 0.5, dry 1,
        sync off; parameters 0 to 7 declared. The concrete form declares its own and then pushes
        every value through the parameter handler. */
    BaseMultichannelDelayEffect(const String& name, int parameterCount, float minDelayMs, float maxDelayMs, float rate);
    ~BaseMultichannelDelayEffect() override = default;

    /** The parameter handler (any thread). */
    void parameterChanged(int index, float value) override;

    /** Offered every change of parameters 0 to 7 before the unit handles it; true when it was
        handled and nothing else must happen. False here. */
    virtual bool handleDelayParameter(int index, float value);

    /** Whether the lines keep room for tempo delays (on at construction). Off sizes them for the
        "Delay Time" maximum only (an owner that never syncs its delay, such as a reverb's
        pre-delay, saves the memory). Allocates: configuration only. */
    void setTempoSyncAvailable(bool available);

    // Read on the processing thread (or while it does not process).

    /** The delay of a line in samples. */
    int getDelaySamples(int channel) const noexcept { return lines[channel]->getDelay(); }
    const DelayLine<T>& getLine(int channel) const noexcept { return *lines[channel]; }

    /** The longest delay a line can play, in samples. */
    int getLongestDelaySamples() const noexcept { return lines[0]->getCapacity() - 2; }

    /** The last valid tempo (BPM) the tempo delays use. */
    float getEffectiveTempo() const noexcept { return validTempo.load(std::memory_order_relaxed); }

    /** The tail length of the last applied settings, in ms. */
    float getTailMs() const noexcept { return tailMs; }

    /** The tempo delay of a normalised "Delay Tempo" value at a tempo and rate, in samples:
        ceil(division * (60000 / bpm * 4) * rate / 1000). */
    static int tempoDelaySamples(float x, float bpm, float rate) noexcept;

protected:
    /** Applies the waiting changes (processing thread, at the start of a block). */
    void applyPendingChanges() noexcept
    {
        if (resetRequested.load(std::memory_order_relaxed) || changed.load(std::memory_order_relaxed))
            applyPendingChangesSlowly();
    }

    /** Applies every parameter value to the signal objects. Processing thread or configuration. */
    virtual void applySettings() noexcept;

    /** Marks the unit changed: the processing thread applies the settings at its next block. */
    void markChanged() noexcept { changed.store(true, std::memory_order_release); }

    void onSampleRateChange(float oldRate, float newRate) override;
    void onReset() override;
    void onTempo(float bpm) override;
    void onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate) override;

    /** The delay of a line after the waiting changes: rounded up, never below 1 sample nor
        beyond the line. */
    void setLineDelays(int samples) noexcept;

    /** Tail length from the delay of line 0, the feedback and the wet level; sets settleLength
        and targetStatus 11. */
    void updateTailLength() noexcept;

    /** Sizes every line for the longest delay at the current rate (allocates). */
    void sizeLines();

    std::unique_ptr<DelayLine<T>> lines[Channels];
    const float maximumDelayMs;

    // Values the parameter handler stores (any thread) and the processing thread applies.
    std::atomic<float> delayTimeMs;
    std::atomic<float> delayTempo{ 0.5f };
    std::atomic<bool> tempoSync{ false };
    std::atomic<T> feedbackValue{ T(0.5) };
    std::atomic<T> wetValue{ T(0.5) };
    std::atomic<T> dryValue{ T(1) };
    std::atomic<float> tailSpillover{ 0.0f };
    std::atomic<float> validTempo{ 120.0f };

    // The processing thread's copies.
    T feedback = T(0.5);
    T wet = T(0.5);
    T dry = T(1);
    float tailMs = 0.0f;
    bool tempoSyncAvailable = true;

private:
    void applyPendingChangesSlowly() noexcept;

    std::atomic<bool> changed{ true };
    std::atomic<bool> resetRequested{ false };
};

template <typename T>
class FilteredPingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2>
{
public:
    using Base = BaseMultichannelDelayEffect<T, 2>;

    enum FilteredParameterIndex
    {
        hpfFrequencyParameter = 8,
        lpfFrequencyParameter = 9,
        pingPongParameter = 10,
        modulationRateParameter = 11,
        modulationDepthParameter = 12,
        modulationTypeParameter = 13
    };

    /** A unit of 14 parameters with a delay range of minDelayMs to maxDelayMs; the sections at
        unity (1000 Hz, Q sqrt(2)/2) then high-pass and low-pass at their parameters; both
        oscillators sine, 1 Hz, depth and offset 0.5 (output 0..1); modulation depth 0 and range
        ceil(max / 5000 * rate / 1000) samples; every parameter pushed through the handler. */
    FilteredPingPongDelayEffect(const String& name, float minDelayMs, float maxDelayMs, float rate);
    ~FilteredPingPongDelayEffect() override = default;

    void parameterChanged(int index, float value) override;

    /** Modulation range = ceil(ms * rate / 1000) samples in single precision (0 when negative or
        too large). Any thread; applied at the next block. */
    void setModulationRangeMs(float ms);

    /** The modulation range in samples. */
    int getModulationRange() const noexcept { return modulationRange.load(std::memory_order_relaxed); }

    // Read on the processing thread (or while it does not process).
    const VicanekFilter<T>& getHighPass(int channel) const noexcept { return highPass[channel]; }
    const VicanekFilter<T>& getLowPass(int channel) const noexcept { return lowPass[channel]; }
    const LowFrequencyOscillator& getOscillator(int channel) const noexcept { return oscillators[channel]; }
    bool isPingPong() const noexcept { return pingPong; }

protected:
    void applySettings() noexcept override;
    void onSampleRateChange(float oldRate, float newRate) override;
    void onReset() override;

    using AudioProcessor::runMono;
    using AudioProcessor::runMonoToStereo;
    using AudioProcessor::runStereo;
    void runMono(const T* in, T* out, int n) override;
    void runMonoToStereo(const T* in, T* outL, T* outR, int n) override;
    void runStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override;

private:
    template <bool PingPong>
    void runOneToTwo(const T* in, T* outL, T* outR, int n) noexcept;
    template <bool PingPong>
    void runTwoToTwo(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;

    /** The echo of line c at the read position moved by m (the oscillator's value), after the
        line advanced. */
    T echo(int c, double m) noexcept;

    /** The oscillators' next values (both advance). Without modulation (depth or range 0) the
        values cannot move the read point and are not computed; oscillators in step share one. */
    void nextModulation(double& left, double& right, bool moving, bool inStep) noexcept
    {
        if (!moving)
        {
            oscillators[0].advance();
            oscillators[1].advance();
            left = right = 0.0;
        }
        else if (inStep)
        {
            left = right = oscillators[0].nextValue();
            oscillators[1].phase = oscillators[0].phase;
        }
        else
        {
            left = oscillators[0].nextValue();
            right = oscillators[1].nextValue();
        }
    }
    /** The echo through the low-pass, then the high-pass section of channel c. */
    T filtered(int c, T x) noexcept { return highPass[c].processSample(lowPass[c].processSample(x)); }

    VicanekFilter<T> highPass[2];
    VicanekFilter<T> lowPass[2];
    LowFrequencyOscillator oscillators[2];

    // Stored by the handler, applied at the next block.
    std::atomic<float> highPassFrequency{ 10.0f };
    std::atomic<float> lowPassFrequency{ 22000.0f };
    std::atomic<bool> pingPongValue{ true };
    std::atomic<double> modulationRate{ 0.1 };
    std::atomic<double> modulationDepthValue{ 0.0 };
    std::atomic<int> modulationWaveform{ 0 };
    std::atomic<int> modulationRange{ 0 };

    // The processing thread's copies.
    double modulationDepth = 0.0;
    double range = 0.0;
    bool pingPong = true;
};

extern template class BaseMultichannelDelayEffect<double, 2>;
extern template class FilteredPingPongDelayEffect<double>;

} // namespace Ostrum
