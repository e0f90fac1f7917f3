#pragma once

// The stereo delay unit: BaseMultichannelDelayEffect (delay lines, feedback, dry and wet levels,
// tempo sync, tail spill-over) and its filtered ping-pong form (a low-pass and a high-pass section
// on the echoes, ping-pong cross-feeding, an oscillator moving the read point). The rig builds
// three ("Filtered Ping Pong Delay", 0.01 to 1000 ms); the reverbs use them as pre-delays.
//
// A delay change never reallocates: the lines are sized, when the rate is set, for the "Delay
// Time" maximum and, while tempo sync is available, the longest tempo division (three whole
// notes) at lowestFullTempo BPM (18 s); longer delays are clamped to what the lines hold.
//
// Lines that long take milliseconds to zero, so a delay switched on clears them gradually
// (GradualLineClear): before each block only what its reads can reach, and a bounded chunk more.
// While the delay is off, a clear asked for is served and the lines are zeroed a larger share per
// block, so that switching it on again (a reset, when it starts from silence) leaves its first
// block little or nothing to zero.

#include "framework/application/units/TempoDivisions.h"
#include "framework/application/units/Unit.h"
#include "framework/dsp/DelayLine.h"
#include "framework/dsp/GradualLineClear.h"
#include "framework/dsp/VicanekFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace Ostrum
{

/** What the delay's parameter side writes; tempo is the last valid tempo (BPM). */
template <typename T>
struct DelaySettings
{
    float delayTimeMs = 0.0f, delayTempo = 0.5f, tailSpillover = 0.0f, tempo = 120.0f;
    T feedback = T(0.5), wet = T(0.5), dry = T(1);
    bool tempoSync = false;
};

/** A form deriving from the delay passes itself and its record (derived from DelaySettings). */
template <typename T, int Channels, typename Derived = void, typename Settings = DelaySettings<T>>
class BaseMultichannelDelayEffect
    : public Unit<T, std::conditional_t<std::is_void_v<Derived>, BaseMultichannelDelayEffect<T, Channels, Derived, Settings>, Derived>,
                  Settings>
{
public:
    static_assert(Channels >= 1, "a delay effect has at least one line");
    using DelayUnit = Unit<T, std::conditional_t<std::is_void_v<Derived>, BaseMultichannelDelayEffect, Derived>, Settings>;
    using S = DelaySettings<T>;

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

    static constexpr float lowestFullTempo = 40.0f;
    static constexpr float longestTempoDelayMs = 3.0f * 4.0f * 60000.0f / lowestFullTempo;

    /** Parameters 0 to 7 declared; the concrete form declares its own and applies them all. */
    BaseMultichannelDelayEffect(const String& name, int parameterCount, float minDelayMs, float maxDelayMs, float rate)
        : DelayUnit(name, parameterCount, Channels, Channels, rate), maximumDelayMs(maxDelayMs)
    {
        this->write(&S::delayTimeMs, 0.5f * (minDelayMs + maxDelayMs));
        // Each line built at the size sizeLines gives it, which then keeps it.
        for (auto& line : lines)
            line = std::make_unique<DelayLine<T>>(lengthToSamples(maxDelayMs, delayInMilliseconds, rate), rate, longestDelay() + 2);
        sizeLines();
        const char* names[] = { "Status", "Delay Time", "Delay Tempo", "BPM Sync", "Feedback", "Dry Level", "Wet Level", "Tail Spillover" };
        const float defaults[] = { 1.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };
        for (int i = statusParameter; i <= tailSpilloverParameter; ++i)
            this->declareParameter(i, String::fromUTF8(names[i]), defaults[i],
                                   i == delayTimeParameter ? ParameterRange(minDelayMs, maxDelayMs) : ParameterRange());
    }

    void parameterChanged(int index, float value) override
    {
        if (index < statusParameter || index > tailSpilloverParameter || handleDelayParameter(index, value))
            return;
        const auto real = [&] { return this->getParameterInfo(index).mapThroughResponseCurve(value); };
        switch (index)
        {
            case statusParameter: return this->setStatusFromSwitch(value, this->getWritten(&S::tailSpillover) >= 0.5f);
            case delayTimeParameter: return this->write(&S::delayTimeMs, real());
            case delayTempoParameter: return this->write(&S::delayTempo, value);
            case bpmSyncParameter: return this->write(&S::tempoSync, value >= 0.5f);
            case feedbackParameter: return this->write(&S::feedback, value);
            case dryLevelParameter: return this->write(&S::dry, real());
            case wetLevelParameter: return this->write(&S::wet, real());
            default: return this->write(&S::tailSpillover, value);
        }
    }

    /** Offered every change of parameters 0 to 7 first; true when it handled the change. */
    virtual bool handleDelayParameter(int, float) { return false; }
    /** Off sizes the lines for "Delay Time" only (a reverb's pre-delay). Configuration. */
    void setTempoSyncAvailable(bool available)
    {
        tempoSyncAvailable = available;
        sizeLines();
        this->applySettingsNow();
    }

    // The processing thread's state (read it there or while the unit does not process).
    int getDelaySamples(int channel) const noexcept { return lines[channel]->getDelay(); }
    const DelayLine<T>& getLine(int channel) const noexcept { return *lines[channel]; }
    int getLongestDelaySamples() const noexcept { return lines[0]->getCapacity() - 2; }
    float getTailMs() const noexcept { return tailMs; }
    /** The last valid tempo (BPM) the tempo delays use (any thread). */
    float getEffectiveTempo() const noexcept { return this->getWritten(&S::tempo); }

    /** ceil(division * (60000 / bpm * 4) * rate / 1000) for a normalised "Delay Tempo" x, the
        division one of tempoDivisions. */
    static int tempoDelaySamples(float x, float bpm, float rate) noexcept
    {
        return lengthToSamples(tempoDivisions[tempoDivisionIndex(x)].wholeNotes * (60000.0f / bpm * 4.0f), delayInMilliseconds, rate);
    }

protected:
    friend typename DelayUnit::Kit;

    void applySettings(const S& s) noexcept
    {
        feedback = s.feedback;
        wet = s.wet;
        dry = s.dry;
        const float rate = this->sampleRate;
        const int samples =
            s.tempoSync ? tempoDelaySamples(s.delayTempo, s.tempo, rate) : lengthToSamples(s.delayTimeMs, delayInMilliseconds, rate);
        // A delay of 0 would read the slot being written (a whole buffer ago); the line never grows.
        for (auto& line : lines)
            line->setDelaySamples(std::clamp(samples, 1, getLongestDelaySamples()));
        // The tail lasts until the echoes fall below 1e-6 (feedback and wet held to their ranges).
        const float f = std::clamp(static_cast<float>(feedback), 0.0f, 1.0f);
        int echoes = 1;
        for (float e = std::min(static_cast<float>(wet), 1.0f); e > 1.0e-6f; ++echoes)
            e = e * f * 0.99f;
        tailMs = std::min(120000.0f, float(echoes) * std::max(0.0f, float(lines[0]->getDelay()) / rate * 1000.0f) * 4.0f);
        this->setTailLength(tailMs);
    }

    void clearState() noexcept
    {
        for (int c = 0; c < Channels; ++c)
            clearing[c].start(*lines[c]);
    }

    /** Before a block of n samples that runs lines 0 to `count` - 1 and reads each from `nearest`
        to `reach` samples behind its write index: those samples hold what a whole clear would
        have left. */
    void keepLinesClear(int count, int nearest, int reach, int n) noexcept
    {
        for (int c = 0; c < count; ++c)
            clearing[c].keepAhead(*lines[c], nearest, reach, n);
    }

    // The kit derives the delays again after this: a delay is its parameter's time at any rate.
    void rateChanged(float, float newRate)
    {
        sizeLines();
        for (auto& line : lines)
            line->setSampleRate(newRate);
    }

    /** A tempo of 0 or less, or one that is not a number, leaves the last valid tempo in force. */
    void tempoChanged(float bpm) noexcept
    {
        if (bpm > 0.0f && std::isfinite(bpm))
            this->write(&S::tempo, bpm);
    }

    void onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate) override
    {
        if (newGroupStatus == UnitStatus::Bypassed)
            this->spillOverOrReset(this->getWritten(&S::tailSpillover) >= 0.5f, immediate);
    }

    // Off: the input passes, and the lines are zeroed a share per block (see the file comment).
    using AudioProcessor::bypassDual;
    using AudioProcessor::bypassMono;
    using AudioProcessor::bypassMonoToDual;
    using AudioProcessor::bypassMonoToStereo;
    using AudioProcessor::bypassStereo;
    void bypassMono(const T* in, T* out, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassMono(in, out, n);
    }
    void bypassMonoToDual(const T* in, T* outL, T* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassMonoToDual(in, outL, outR, n);
    }
    void bypassMonoToStereo(const T* in, T* outL, T* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassMonoToStereo(in, outL, outR, n);
    }
    void bypassStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassStereo(inL, inR, outL, outR, n);
    }
    void bypassDual(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassDual(inL, inR, outL, outR, n);
    }

    std::unique_ptr<DelayLine<T>> lines[Channels];
    GradualLineClear<T> clearing[Channels];
    T feedback = T(0.5), wet = T(0.5), dry = T(1);

private:
    /** A clear asked for when the delay went off is served, then a share of the lines zeroed. */
    void clearWhileOff(int n) noexcept
    {
        this->refreshSettings();
        const int budget = GradualLineClear<T>::idleChunkPerSample * std::max(n, 1);
        for (int c = 0; c < Channels; ++c)
            clearing[c].stepWhileIdle(*lines[c], budget);
    }

    // The longest delay a line is asked for at the rate.
    int longestDelay() const noexcept
    {
        const auto samples = [this](float ms) { return lengthToSamples(ms, delayInMilliseconds, this->sampleRate); };
        return std::max({ 1, samples(maximumDelayMs), tempoSyncAvailable ? samples(longestTempoDelayMs) : 0 });
    }

    void sizeLines()
    {
        const int longest = longestDelay();
        for (int c = 0; c < Channels; ++c)
        {
            DelayLine<T>& line = *lines[c];
            const int before = line.getCapacity();
            line.setDelaySamples(std::min(line.getDelay(), longest));
            line.setCapacity(longest + 2);
            // A new buffer is zeroed; the same one goes on clearing where it was.
            if (line.getCapacity() != before)
                clearing[c].markClear();
        }
    }

    const float maximumDelayMs;
    float tailMs = 0.0f;
    bool tempoSyncAvailable = true;
};

template <typename T>
struct PingPongDelaySettings : DelaySettings<T>
{
    double modulationRate = 0.1, modulationDepth = 0.0;
    float highPassFrequency = 10.0f, lowPassFrequency = 22000.0f;
    int modulationWaveform = 0, modulationRange = 0;
    bool pingPong = true;
};

template <typename T>
class FilteredPingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2, FilteredPingPongDelayEffect<T>, PingPongDelaySettings<T>>
{
public:
    using Base = BaseMultichannelDelayEffect<T, 2, FilteredPingPongDelayEffect<T>, PingPongDelaySettings<T>>;
    using P = PingPongDelaySettings<T>;

    enum FilteredParameterIndex
    {
        hpfFrequencyParameter = 8,
        lpfFrequencyParameter = 9,
        pingPongParameter = 10,
        modulationRateParameter = 11,
        modulationDepthParameter = 12,
        modulationTypeParameter = 13
    };

    /** Oscillators with depth and offset 0.5 (output 0..1), modulation range max / 5000 ms. */
    FilteredPingPongDelayEffect(const String& name, float minDelayMs, float maxDelayMs, float rate)
        : Base(name, 14, minDelayMs, maxDelayMs, rate)
    {
        for (int c = 0; c < 2; ++c)
        {
            init(sections[c], VicanekFilter<T>::highPass, 10.0f, 0.70710677f, rate);
            init(sections[2 + c], VicanekFilter<T>::lowPass, 22000.0f, 0.70710677f, rate);
            oscillators[c].depth = oscillators[c].offset = 0.5;
            oscillators[c].setSampleRate(rate);
        }
        this->write(&P::modulationRange, lengthToSamples(maxDelayMs / 5000.0f, delayInMilliseconds, rate));
        const ParameterCurve slowStart(slowStartCurve, 9.0f, 0.0f);
        this->declareParameter(hpfFrequencyParameter, String::fromUTF8("HPF Frequency"), 0.0f, ParameterRange(10.0f, 10000.0f, slowStart));
        this->declareParameter(lpfFrequencyParameter, String::fromUTF8("LPF Frequency"), 1.0f, ParameterRange(500.0f, 22000.0f, slowStart));
        this->declareParameter(pingPongParameter, String::fromUTF8("Ping Pong"), 1.0f, ParameterRange());
        this->declareParameter(modulationRateParameter, String::fromUTF8("Modulation Rate"), 0.0f, ParameterRange(0.1f, 10.0f));
        this->declareParameter(modulationDepthParameter, String::fromUTF8("Modulation Depth"), 0.0f, ParameterRange());
        this->declareParameter(modulationTypeParameter, String::fromUTF8("Modulation Type"), 0.0f, ParameterRange());
        this->applyAllParameters();
        this->applySettingsNow();
    }

    void parameterChanged(int index, float value) override
    {
        const auto real = [&] { return this->getParameterInfo(index).mapThroughResponseCurve(value); };
        const float waveform = std::trunc(5.0f * value);
        switch (index)
        {
            case hpfFrequencyParameter: return this->write(&P::highPassFrequency, real());
            case lpfFrequencyParameter: return this->write(&P::lowPassFrequency, real());
            case pingPongParameter: return this->write(&P::pingPong, value >= 0.5f);
            case modulationRateParameter: return this->write(&P::modulationRate, real());
            case modulationDepthParameter: return this->write(&P::modulationDepth, real());
            case modulationTypeParameter: return this->write(&P::modulationWaveform, waveform >= 5.0f ? 4 : std::max(0, int(waveform)));
            default: return Base::parameterChanged(index, value);
        }
    }

    /** ceil(ms * rate / 1000) samples in single precision (0 when negative or too large). */
    void setModulationRangeMs(float ms) { this->write(&P::modulationRange, lengthToSamples(ms, delayInMilliseconds, this->sampleRate)); }
    /** The modulation range in samples (any thread). */
    int getModulationRange() const noexcept { return this->getWritten(&P::modulationRange); }

    const VicanekFilter<T>& getHighPass(int channel) const noexcept { return sections[channel]; }
    const VicanekFilter<T>& getLowPass(int channel) const noexcept { return sections[2 + channel]; }
    const LowFrequencyOscillator& getOscillator(int channel) const noexcept { return oscillators[channel]; }
    bool isPingPong() const noexcept { return pingPong; }

private:
    friend typename Base::Kit;

    void applySettings(const P& s) noexcept
    {
        Base::applySettings(s);
        for (int c = 0; c < 2; ++c)
        {
            sections[c].setFrequency(s.highPassFrequency);
            sections[2 + c].setFrequency(s.lowPassFrequency);
            if (oscillators[c].frequency != s.modulationRate)
                oscillators[c].setFrequency(s.modulationRate);
            oscillators[c].waveform = s.modulationWaveform;
        }
        pingPong = s.pingPong;
        modulationDepth = s.modulationDepth;
        range = static_cast<double>(s.modulationRange);
    }

    void rateChanged(float oldRate, float newRate)
    {
        Base::rateChanged(oldRate, newRate);
        setVicanekFiltersSampleRate(sections, 4, newRate);
        for (auto& lfo : oscillators)
            lfo.setSampleRate(newRate);
        const double scaled = std::trunc(double(getModulationRange()) * (double(newRate) / double(oldRate)));
        this->write(&P::modulationRange, scaled > 0.0 && scaled < 2147483647.0 ? static_cast<int>(scaled) : 0);
    }

    void clearState() noexcept
    {
        Base::clearState();
        for (auto& section : sections)
            section.reset();
        for (auto& lfo : oscillators)
            lfo.resetPhase();
    }

    // One input and one output run line 0 only, plain; one to two independent paths copies it.
    void monoKernel(const T* in, T* out, int n) noexcept
    {
        DelayLine<T>& line = *this->lines[0];
        const bool moving = range * modulationDepth != 0.0;
        this->keepLinesClear(1, readNearest(moving), readReach(moving), n);
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            line.write(this->feedback * line.readDelayed() + x);
            line.advance();
            out[i] = echo(0, oscillators[0].step(moving)) * this->wet + x * this->dry;
        }
    }
    void monoToDualKernel(const T* in, T* outL, T* outR, int n) noexcept
    {
        monoKernel(in, outL, n);
        if (outR != outL)
            std::copy(outL, outL + n, outR);
    }
    void monoToStereoKernel(const T* in, T* outL, T* outR, int n) noexcept
    {
        pingPong ? runLines<true, true>(in, in, outL, outR, n) : runLines<false, true>(in, in, outL, outR, n);
    }
    void stereoKernel(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept
    {
        pingPong ? runLines<true, false>(inL, inR, outL, outR, n) : runLines<false, false>(inL, inR, outL, outR, n);
    }

    /** Ping-pong feeds each line from the other (one input only the left one), plain its own. */
    template <bool PingPong, bool OneInput>
    void runLines(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept
    {
        DelayLine<T>& left = *this->lines[0];
        DelayLine<T>& right = *this->lines[1];
        const T fb = this->feedback, w = this->wet, d = this->dry;
        const bool moving = range * modulationDepth != 0.0;
        const bool inStep = oscillators[0].isInStepWith(oscillators[1]);
        this->keepLinesClear(2, readNearest(moving), readReach(moving), n);
        for (int i = 0; i < n; ++i)
        {
            const T xL = inL[i];
            const T xR = OneInput ? xL : inR[i];
            const T delayedLeft = left.readDelayed(), delayedRight = right.readDelayed();
            left.write(fb * (PingPong ? delayedRight : delayedLeft) + xL);
            if constexpr (PingPong && OneInput)
                right.write(fb * delayedLeft);
            else
                right.write(fb * (PingPong ? delayedLeft : delayedRight) + xR);
            left.advance();
            right.advance();
            double mLeft, mRight;
            LowFrequencyOscillator::stepPair(oscillators[0], oscillators[1], moving, inStep, mLeft, mRight);
            outL[i] = echo(0, mLeft) * w + xL * d;
            outR[i] = echo(1, mRight) * w + xR * d;
        }
    }

    /** How far behind the write index this block's reads reach. The plain read lies `delay`
        behind, the echo's between p and p + 1 for p from delay - swing to delay (the oscillator
        gives 0 to 1; one sample's margin for rounding). A p below 1 blends in the oldest sample of
        the ring, so then the whole line is in reach. */
    int readReach(bool moving) const noexcept
    {
        const DelayLine<T>& line = *this->lines[0];
        const double swing = moving ? range * modulationDepth : 0.0;
        const double delay = static_cast<double>(line.getDelay());
        if (delay - std::max(0.0, swing) < 2.0)
            return line.getCapacity();
        return static_cast<int>(std::min(static_cast<double>(line.getCapacity()), std::ceil(delay - std::min(0.0, swing)) + 2.0));
    }

    /** How near behind the write index this block's reads come: the echo's p from delay - swing
        less one sample's margin (all of the line where readReach takes it all). */
    int readNearest(bool moving) const noexcept
    {
        const DelayLine<T>& line = *this->lines[0];
        const double swing = moving ? range * modulationDepth : 0.0;
        const double nearest = static_cast<double>(line.getDelay()) - std::max(0.0, swing);
        return nearest < 2.0 ? 0 : static_cast<int>(std::floor(nearest)) - 1;
    }

    /** Line c's echo where the oscillator value m moves the read point, then its sections. */
    T echo(int c, double m) noexcept
    {
        const DelayLine<T>& line = *this->lines[c];
        const double p = static_cast<double>(line.getDelay()) - range * (m * modulationDepth);
        const T x = p > 0.0 ? line.readBehind(p) : line.readDelayed();
        return sections[c].processSample(sections[2 + c].processSample(x));
    }

    VicanekFilter<T> sections[4]; // the high-pass sections of both channels, then the low-pass ones
    LowFrequencyOscillator oscillators[2];
    double modulationDepth = 0.0, range = 0.0;
    bool pingPong = true;
};

} // namespace Ostrum
