#pragma once

// What the rig's reverb units share around their engines: a short modulated pre-stage per
// channel (the ping-pong delay as a 1 to 2 ms modulated delay: without feedback its two lines are
// two independent channels), a high cut and a low cut per channel on the wet path, wet and dry gains, and the tail after switching off: with "Tail
// Spillover" set the unit keeps ringing for 30 s under the dry signal and then ends off; without
// it the unit is off at once. Off, either way, leaves the state cleared.
//
// A unit derives from ReverbUnit<Unit, Settings> (Settings with a bool tailSpillover), runs
// enter, its engine, then leave in its kernel, and calls the frame's hooks from its own.
//
// Its engines' lines hold megabytes, and a reset zeroes them over the next blocks
// (StagedLineClear): while off the frame serves a clear asked for at once and hands the unit's
// stepClears (n) a share per block (the unit befriends its ReverbUnit for it), so that switching
// the unit on again costs no block more than its share.

#include "Source/effects/AddWithGain.h"
#include "Source/effects/EffectUnit.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/BufferUtilities.h"
#include "framework/dsp/DelayEffect.h"
#include "framework/dsp/StagedLineClear.h"
#include "framework/dsp/VicanekFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrum
{

/** A pre-stage of the reverbs: the ping-pong delay turned into a 1 to 2 ms modulated delay with
    only its echo at the output (0.2 ms of modulation), sized for its own delay range only. */
void makeReverbPreStage(FilteredPingPongDelayEffect<double>& delay);

template <typename Derived, typename Settings>
class ReverbUnit : public EffectUnit<Derived, Settings>
{
public:
    using Base = EffectUnit<Derived, Settings>;

    /** How long the tail rings after the unit is switched off. */
    static constexpr float tailMs = 30000.0f;

    /** The samples of line a unit's engines zero in a block of n while they are not heard. */
    static constexpr long clearBudget(int n) noexcept { return StagedLineClear<double>::chunkPerSample * std::max(n, 1); }

    const VicanekFilter<double>& getHighCut(int channel) const noexcept { return sections[channel]; }
    const VicanekFilter<double>& getLowCut(int channel) const noexcept { return sections[2 + channel]; }
    /** Both channels' pre-stage: its line, sections and oscillator c serve channel c. */
    FilteredPingPongDelayEffect<double>& getPreStage() noexcept { return preStage; }

protected:
    /** How one block maps onto the engine: one channel, one into two, two into two. */
    enum class Form
    {
        mono,
        monoToStereo,
        stereo
    };

    ReverbUnit(const String& name, int parameterCount, float rate)
        : Base(name, parameterCount, rate, 2)
        , preStage(String::fromUTF8("Filtered Ping Pong Delay"), 0.01f, 1000.0f, rate)
        , dryCopies{ AlignedBuffer<double>(512), AlignedBuffer<double>(512) }
    {
        for (int c = 0; c < 2; ++c)
        {
            init(sections[c], VicanekFilter<double>::highPass, 1000.0f, 0.70710677f, rate);
            init(sections[2 + c], VicanekFilter<double>::lowPass, 1000.0f, 0.70710677f, rate);
        }
        this->settleLength.store(ceilToDelaySamples(std::ceil(static_cast<double>(rate) * tailMs / 1000.0)), std::memory_order_relaxed);
        this->targetStatus.store(UnitStatus::Bypassed, std::memory_order_relaxed);
        makeReverbPreStage(preStage);
    }

    /** The frame's own parameters, in this order: the two cuts (20..1000 Hz and 4000..22050 Hz on
        a slow start), the pre-stages' rate (0.1..10 Hz) and depth, "Tail Spillover"; the cuts
        take their defaults at once. */
    void declareFrameParameters(int highPass, int lowPass, int rate, int depth, int tailSpillover, const char* rateName,
                                const char* depthName)
    {
        const ParameterCurve slowStart(slowStartCurve, 9.0f, 0.0f);
        this->declareParameter(highPass, String::fromUTF8("HPF Frequency"), 0.0f, ParameterRange(20.0f, 1000.0f, slowStart));
        this->declareParameter(lowPass, String::fromUTF8("LPF Frequency"), 1.0f, ParameterRange(4000.0f, 22050.0f, slowStart));
        this->declareParameter(rate, String::fromUTF8(rateName), 0.0f, ParameterRange(0.1f, 10.0f));
        this->declareParameter(depth, String::fromUTF8(depthName), 0.0f, ParameterRange());
        this->declareParameter(tailSpillover, String::fromUTF8("Tail Spillover"), 0.0f, ParameterRange());
        setCutoffs(this->getParameterRealValue(highPass), this->getParameterRealValue(lowPass));
    }

    // ---- parameter side (any thread) -----------------------------------------------------------

    /** "Status": on from 0.5; below, the tail when "Tail Spillover" is set, else off. */
    void switchStatus(float value)
    {
        if (value >= 0.5f)
            this->setStatus(UnitStatus::On);
        else if (this->getWritten(&Settings::tailSpillover))
            this->setStatus(UnitStatus::TailSpillOver);
        else
            this->setStatus(UnitStatus::Bypassed);
    }

    /** The pre-stage's "Modulation Rate" or "Modulation Depth" (its own hand-over). */
    void setPreStageParameter(int index, float value) { preStage.setParameter(index, value); }

    // ---- processing thread -------------------------------------------------------------------

    using AudioProcessor::bypassMono;
    using AudioProcessor::bypassMonoToStereo;
    using AudioProcessor::bypassStereo;

    // Off: the input passes, and a reset's lines are zeroed a share per block. A clear asked for
    // when the unit went off is served first, so that it is zeroed while off.
    void bypassMono(const double* in, double* out, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassMono(in, out, n);
    }
    void bypassMonoToStereo(const double* in, double* outL, double* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassMonoToStereo(in, outL, outR, n);
    }
    void bypassStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override
    {
        clearWhileOff(n);
        AudioProcessor::bypassStereo(inL, inR, outL, outR, n);
    }

    /** A group switched off: the tail unless the switch must be immediate or there is no
        spill-over; otherwise the state is cleared before the unit next runs (a unit that runs
        while off clears it then). */
    void onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate) override
    {
        if (newGroupStatus != UnitStatus::Bypassed)
            return;
        if (this->getWritten(&Settings::tailSpillover) && !immediate)
        {
            if (this->getStatus() != UnitStatus::TailSpillOver)
                this->setStatus(UnitStatus::TailSpillOver);
        }
        else
            this->requestClearState();
    }

    /** Off, at once or at the end of the tail, leaves nothing for the next time on. */
    void onStatusChanged(UnitStatus newStatus) override
    {
        if (newStatus == UnitStatus::Bypassed)
            this->requestClearState();
    }

    static Form formOf(ChannelMode layout, const double* inR, const double* outR) noexcept
    {
        if (!hasTwoOutputs(layout) || outR == nullptr)
            return Form::mono;
        return hasTwoInputs(layout) && inR != nullptr ? Form::stereo : Form::monoToStereo;
    }

    /** The longest block enter and leave take at once (a longer one runs in pieces). */
    int longestBlock() const noexcept { return static_cast<int>(dryCopies[0].size()); }

    /** A block through the frame: enter, engine (form, outL, outR, n) over the pre-stage output
        in place, leave with the unit's wet and dry gains. A block longer than the frame's buffers
        (a host beyond its announced size) runs in pieces. */
    template <typename Engine>
    void runFrame(ChannelMode layout, const double* inL, const double* inR, double* outL, double* outR, int n, bool dryAfterPreStage,
                  double wet, double dry, Engine&& engine) noexcept
    {
        const Form form = formOf(layout, inR, outR);
        const int most = std::max(1, longestBlock());
        for (int done = 0; done < n; done += most)
        {
            const int k = std::min(most, n - done);
            double* l = outL + done;
            double* r = outR != nullptr ? outR + done : nullptr;
            enter(form, inL + done, inR != nullptr ? inR + done : nullptr, l, r, k, dryAfterPreStage);
            engine(form, l, r, k);
            leave(form, l, r, k, wet, dry);
        }
    }

    /** The input through the pre-stages into the outputs (one into two: the left one, copied);
        the dry copies take the input itself, or the pre-stage output when dryAfterPreStage. */
    void enter(Form form, const double* inL, const double* inR, double* outL, double* outR, int n, bool dryAfterPreStage) noexcept
    {
        const bool stereo = form == Form::stereo;
        if (!dryAfterPreStage)
        {
            copy(dryCopies[0].data(), inL, n);
            if (stereo)
                copy(dryCopies[1].data(), inR, n);
        }
        // Two channels run through both lines at once; one runs line 0 alone, so that line 1
        // keeps the right channel's history for the next two-channel block.
        if (stereo)
            preStage.processStereo(inL, inR, outL, outR, n);
        else
        {
            preStage.processMono(inL, outL, n);
            if (form == Form::monoToStereo)
                copy(outR, outL, n);
        }
        if (dryAfterPreStage)
        {
            copy(dryCopies[0].data(), outL, n);
            if (stereo)
                copy(dryCopies[1].data(), outR, n);
        }
    }

    /** Each channel's engine output through its high and low cut, times wet, plus dry times the
        channel's dry copy (one into two: the single one in both). Both channels and both cuts run
        in one pass, so that the four sections' recursions overlap. */
    void leave(Form form, double* outL, double* outR, int n, double wet, double dry) noexcept
    {
        const double* copyL = dryCopies[0].data();
        if (form == Form::mono)
        {
            VicanekFilter<double> highCut = sections[0], lowCut = sections[2];
            for (int i = 0; i < n; ++i)
                outL[i] = wet * lowCut.processSample(highCut.processSample(outL[i])) + dry * copyL[i];
            sections[0] = highCut;
            sections[2] = lowCut;
            return;
        }
        const double* copyR = dryCopies[form == Form::stereo ? 1 : 0].data();
        VicanekFilter<double> highCutL = sections[0], highCutR = sections[1], lowCutL = sections[2], lowCutR = sections[3];
        for (int i = 0; i < n; ++i)
        {
            const double l = lowCutL.processSample(highCutL.processSample(outL[i]));
            const double r = lowCutR.processSample(highCutR.processSample(outR[i]));
            outL[i] = wet * l + dry * copyL[i];
            outR[i] = wet * r + dry * copyR[i];
        }
        sections[0] = highCutL;
        sections[1] = highCutR;
        sections[2] = lowCutL;
        sections[3] = lowCutR;
    }

    /** What an engine's mono form makes of its two sides. */
    enum class MonoSides
    {
        sumBoth,                // both reflections and both outputs summed (the published plate)
        leftOnly,               // the left reflections and output (the hall)
        leftWithBothReflections // the left output; both reflection lines run (the space reverb)
    };

    /** An engine that runs sample by sample (reflectLeft, reflectRight, tick, outputLeft,
        outputRight, its own reflection level, wet and dry) over the pre-stage output in place:
        one channel ticks (x, 0), one into two (x, x), two into two (xL, xR). An engine that
        also runs n ticks at once (process (a, b, outL, outR, n), the same as n ticks) takes the
        block in pieces that way, and its reflections with reflect (xL, xR, eL, eR, n). */
    template <typename Engine>
    static void runTank(Engine& engine, Form form, MonoSides mono, double* outL, double* outR, int n) noexcept
    {
        if constexpr (requires(const double* x, double* y) { engine.process(x, x, y, y, n); })
            for (int done = 0; done < n; done += tankPiece)
                runTankPiece(engine, form, mono, outL + done, outR != nullptr ? outR + done : nullptr, std::min(tankPiece, n - done));
        else
            runTankSamples(engine, form, mono, outL, outR, n);
    }

    /** The piece of a block an engine that runs n ticks at once takes in one call. */
    static constexpr int tankPiece = 256;

    template <typename Engine>
    static void runTankPiece(Engine& engine, Form form, MonoSides mono, double* outL, double* outR, int n) noexcept
    {
        const double er = engine.getEarlyReflectionLevel();
        const double wet = engine.getWet();
        const double dry = engine.getDry();
        double eL[tankPiece], eR[tankPiece], tankL[tankPiece], tankR[tankPiece];
        const double* xR = form == Form::stereo ? outR : outL;
        if (form == Form::mono && mono == MonoSides::leftOnly)
        {
            engine.reflect(outL, nullptr, eL, nullptr, n);
            std::fill(eR, eR + n, 0.0);
        }
        else
            engine.reflect(outL, xR, eL, eR, n);
        if (form == Form::mono)
        {
            double silence[tankPiece] = {};
            engine.process(outL, silence, tankL, tankR, n);
            for (int i = 0; i < n; ++i)
            {
                const double right = mono == MonoSides::sumBoth ? tankR[i] + eR[i] * er : 0.0;
                outL[i] = (tankL[i] + eL[i] * er + right) * wet + outL[i] * dry;
            }
            return;
        }
        engine.process(outL, xR, tankL, tankR, n);
        for (int i = 0; i < n; ++i)
        {
            const double l = outL[i], r = xR[i];
            outL[i] = (tankL[i] + eL[i] * er) * wet + l * dry;
            outR[i] = (tankR[i] + eR[i] * er) * wet + r * dry;
        }
    }

    template <typename Engine>
    static void runTankSamples(Engine& engine, Form form, MonoSides mono, double* outL, double* outR, int n) noexcept
    {
        const double er = engine.getEarlyReflectionLevel();
        const double wet = engine.getWet();
        const double dry = engine.getDry();
        for (int i = 0; i < n; ++i)
        {
            const double xL = outL[i];
            if (form == Form::mono)
            {
                const double eL = engine.reflectLeft(xL);
                const double eR = mono == MonoSides::leftOnly ? 0.0 : engine.reflectRight(xL);
                engine.tick(xL, 0.0);
                const double right = mono == MonoSides::sumBoth ? engine.outputRight() + eR * er : 0.0;
                outL[i] = (engine.outputLeft() + eL * er + right) * wet + xL * dry;
                continue;
            }
            const double xR = form == Form::stereo ? outR[i] : xL;
            const double eL = engine.reflectLeft(xL);
            const double eR = engine.reflectRight(xR);
            engine.tick(xL, xR);
            outL[i] = (engine.outputLeft() + eL * er) * wet + xL * dry;
            outR[i] = (engine.outputRight() + eR * er) * wet + xR * dry;
        }
    }

    /** Both high cuts to highHz and both low cuts to lowHz, each redesigned when it changes. */
    void setCutoffs(float highHz, float lowHz) noexcept
    {
        for (int c = 0; c < 4; ++c)
        {
            const float hz = c < 2 ? highHz : lowHz;
            if (sections[c].frequency != hz)
            {
                sections[c].frequency = hz;
                sections[c].updateCoefficients();
            }
        }
    }

    // The frame's part of the unit's hooks.
    void frameRateChanged(float rate) noexcept { setVicanekFiltersSampleRate(sections, 4, rate); }
    void frameBlockSizeChanged(int n)
    {
        for (auto& copyBuffer : dryCopies)
            copyBuffer.ensure(static_cast<std::size_t>(std::max(n, 0)));
    }
    void frameClear() noexcept
    {
        for (auto& section : sections)
            section.reset();
        for (auto& copyBuffer : dryCopies)
            copyBuffer.clear();
    }

public:
    /** The pre-stage is an inner unit: the kit passes rate, block size, reset and tempo on. */
    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(preStage);
    }

private:
    /** A clear asked for when the unit went off is served, then a share of the engines' lines
        zeroed (stepClears). */
    void clearWhileOff(int n) noexcept
    {
        this->refreshSettings();
        static_cast<Derived&>(*this).stepClears(n);
    }

    static void copy(double* to, const double* from, int n) noexcept
    {
        if (to != from && n > 0)
            std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(double));
    }

    FilteredPingPongDelayEffect<double> preStage;
    VicanekFilter<double> sections[4]; // high-pass left, high-pass right, low-pass left, low-pass right
    AlignedBuffer<double> dryCopies[2];
};

} // namespace Ostrum
