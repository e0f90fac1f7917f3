#pragma once

// The unit kit: what a signal-processing unit of the rig is written on. A unit is
//   - one settings record (plain data) that its parameter handler writes from any thread,
//   - the state its audio thread derives from a snapshot of that record (coefficients, gains),
//   - one processing kernel for the layout it needs, in its own sample type.
// The kit supplies everything else of the unit base: the entries of every layout and of the other
// sample type, the statuses (bypass, silence, settle, tail), the hand-over of the settings and
// their re-derivation after a rate change.
//
// Writing a unit:
//
//     struct GainSettings
//     {
//         double gain = 1.0;
//     };
//
//     class GainUnit : public Unit<double, GainUnit, GainSettings>
//     {
//     public:
//         explicit GainUnit(const String& name, float rate = 44100.0f)
//             : Unit(name, 2, 1, 1, rate)
//         {
//             declareParameter(0, String::fromUTF8("Status"), 1.0f, ParameterRange());
//             declareParameter(1, String::fromUTF8("Gain"), 0.5f, ParameterRange(-12.0f, 12.0f));
//             applyAllParameters();
//         }
//
//         // Any thread: only stores (never derives, never allocates).
//         void parameterChanged(int index, float value) override
//         {
//             if (index == 0)
//                 setStatusFromSwitch(value);
//             else if (index == 1)
//                 write(&GainSettings::gain, dbToGain(getParameterInfo(1).mapThroughResponseCurve(value)));
//         }
//
//     private:
//         friend Kit;
//
//         // Audio thread, at the first block after a change (and after a rate change).
//         void applySettings(const GainSettings& s) noexcept { gain = s.gain; }
//
//         // Audio thread: the unit's whole processing.
//         void monoKernel(const double* in, double* out, int n) noexcept
//         {
//             for (int i = 0; i < n; ++i)
//                 out[i] = gain * in[i];
//         }
//
//         double gain = 1.0;
//     };
//
// Kernels (write the ones the unit's layouts need; in may equal out):
//   void monoKernel(const T* in, T* out, int n) noexcept;
//   void monoToStereoKernel(const T* in, T* outL, T* outR, int n) noexcept;
//   void monoToDualKernel(const T* in, T* outL, T* outR, int n) noexcept;
//   void stereoKernel(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;
//   void dualKernel(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;
//   void layoutKernel(ChannelMode layout, const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;
// A layout runs its own kernel; without one, the layout kernel (inR is null for the one-input
// layouts, outR for Mono); without that, MonoToDual runs the mono-to-stereo kernel and Dual the
// stereo kernel, and a one-to-two layout with neither runs the mono kernel and copies its output.
// Hooks (all optional):
//   void applySettings(const Settings&) noexcept;   audio thread: derive from a snapshot
//   void clearState() noexcept;                    reset: clear the signal state
//   void rateChanged(float oldRate, float newRate); configuration: resize, redesign (may allocate)
//   void blockSizeChanged(int newSize);             configuration: work buffers (may allocate)
//   void tempoChanged(float bpm) noexcept;          audio thread, before the block
// Declare `friend Kit;` so that the kit reaches private kernels and hooks.
//
// A unit deriving from another kit unit passes its own type on as the base's Derived and extends
// the base's record by deriving from it; the base keeps its kernels and hooks protected, and the
// derived unit's call the base's (Base::applySettings (s)).
//
// A unit with a tail (a delay, a reverb) switches with setStatusFromSwitch (value, spillOver),
// passes a group switch off to spillOverOrReset and sets its tail with setTailLength.
//
// A unit that runs inner units (a wrapper) gives
//   template <typename F> void forEachInnerUnit(F&& f);   f (AudioProcessor&) for each inner unit
//   int innerRateFactor() const noexcept;                  optional: inner units run at rate x factor
// and the kit passes its rate and block size (both times the factor), reset and tempo on to each.
//
// Threads. parameterChanged runs on any thread, possibly on several at once and on the audio
// thread itself (MIDI): it stores into the record through write / writeTogether and sets statuses,
// nothing else. The audio thread takes the record at the start of each block in which it changed
// and calls applySettings before the kernel, so a kernel always runs with one consistent record.
// Rate and block-size changes are configuration calls, serialised with processing by the owner;
// after a rate change the kit derives again from the latest record.
//
// Unit is the kit on the programmable unit base (parameters and programs); StageUnit is the same
// kit for a stage without parameters that its owner drives through setters (a cabinet stage).

#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"
#include "framework/application/units/UnitSettings.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Ostrum
{

/** The record of a unit that hands no settings over. */
struct NoSettings
{
};

/** One block of a layout through a unit's process entry for that layout; inR is ignored for the
    one-input layouts, outR for Mono. */
template <typename T>
void processLayout(AudioProcessor& unit, ChannelMode layout, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    switch (layout)
    {
        case ChannelMode::Mono: unit.processMono(inL, outL, n); return;
        case ChannelMode::MonoToStereo: unit.processMonoToStereo(inL, outL, outR, n); return;
        case ChannelMode::MonoToDual: unit.processMonoToDual(inL, outL, outR, n); return;
        case ChannelMode::Stereo: unit.processStereo(inL, inR, outL, outR, n); return;
        case ChannelMode::Dual: unit.processDual(inL, inR, outL, outR, n); return;
    }
}

template <typename Base, typename Derived, typename Settings>
class UnitKit : public Base
{
public:
    using Kit = UnitKit;
    using Sample = typename Base::Sample;
    using SettingsRecord = Settings;

    template <typename... BaseArguments>
    explicit UnitKit(const Settings& initial, BaseArguments&&... baseArguments)
        : Base(std::forward<BaseArguments>(baseArguments)...), settings(initial), current(initial)
    {
    }

    ~UnitKit() override = default;

    /** Any thread: the record as the parameter side wrote it. */
    Settings getWrittenSettings() const noexcept { return settings.read(); }

    /** Any thread: one field of the record as written. */
    template <typename V, typename Record>
    requires std::is_base_of_v<Record, Settings> V getWritten(V Record::*field)
    const noexcept { return settings.get(field); }

    /** The snapshot the kernels run with. Read it on the processing thread or while the unit does
        not process. */
    const Settings& getAppliedSettings() const noexcept { return current; }

    /** Configuration (never while the unit processes on another thread): takes the written record
        at once and derives from it, as the first block would. A unit that must show derived state
        right after construction calls it at the end of its constructor. */
    void applySettingsNow() noexcept
    {
        settings.invalidate();
        refreshSettings();
    }

protected:
    /** Parameter side, any thread: writes one field of the record (or of a record it derives from). */
    template <typename V, typename Record, typename A>
    requires std::is_base_of_v<Record, Settings>
    void write(V Record::*field, A value) noexcept { settings.set(field, static_cast<V>(value)); }

    /** Parameter side, any thread: writes several fields as one change;
        edit (UnitSettings<Settings>::Writer&) calls set (field, value) for each. */
    template <typename Edit>
    void writeTogether(Edit&& edit) noexcept
    {
        settings.update(static_cast<Edit&&>(edit));
    }

    /** The status switch of the effect-unit pattern: on from 0.5, else bypassed. */
    void setStatusFromSwitch(float value) { this->setStatus(value >= 0.5f ? UnitStatus::On : UnitStatus::Bypassed); }

    // Units with a tail (delays, reverbs).

    /** The status switch of a unit with a tail: on from 0.5; below it the tail spills over when
        spillOver is set, else the unit is bypassed and its signal state cleared before it runs
        again. */
    void setStatusFromSwitch(float value, bool spillOver)
    {
        if (value >= 0.5f)
            this->setStatus(UnitStatus::On);
        else if (spillOver)
            this->setStatus(UnitStatus::TailSpillOver);
        else
        {
            this->setStatus(UnitStatus::Bypassed);
            requestClearState();
        }
    }

    /** A group switch to Bypassed (from onGroupStatusChanging): the tail spills over unless the
        switch is immediate or spillOver is clear; then the unit is reset. */
    void spillOverOrReset(bool spillOver, bool immediate)
    {
        if (!spillOver || immediate)
            this->reset();
        else if (this->getStatus() != UnitStatus::TailSpillOver)
            this->setStatus(UnitStatus::TailSpillOver);
    }

    /** Settling and TailSpillOver last ms (at the rate the settle length is kept for), then the
        unit takes `after`. */
    void setTailLength(float ms, UnitStatus after = UnitStatus::Bypassed) noexcept
    {
        const double samples = std::ceil(static_cast<double>(ms * this->settleLengthRate.load(std::memory_order_relaxed) / 1000.0f));
        this->settleLength.store(samples >= 0.0 && samples <= 2147483647.0 ? static_cast<int>(samples) : 0, std::memory_order_relaxed);
        this->targetStatus.store(after, std::memory_order_relaxed);
    }

    /** Any thread: the signal state is cleared (clearState) by the processing thread before the
        next block the unit processes, never under it. */
    void requestClearState() noexcept { clearRequested.store(true, std::memory_order_release); }

    /** Audio thread: serves a clear request, then takes a changed record and derives from it. The
        kit calls it before every kernel; a unit that runs its kernels from elsewhere (a status
        hook) calls it first. */
    void refreshSettings() noexcept
    {
        if (clearRequested.load(std::memory_order_relaxed) && clearRequested.exchange(false, std::memory_order_acquire))
            clearAll();
        if (settings.take(current))
            applyCurrent();
    }

    /** Configuration: the inner units take the rate and, once there is one, the block size at
        the current factor (a wrapper whose factor changed). */
    void rerateInnerUnits()
    {
        const int factor = innerFactor();
        forEachInner([&](AudioProcessor& unit) {
            unit.setSampleRate(static_cast<float>(factor) * this->sampleRate);
            if (this->blockSize > 0)
                unit.setBlockSize(factor * this->blockSize);
        });
    }

    // The kit's entries (final: a unit writes kernels and hooks, never these).
    using AudioProcessor::runDual;
    using AudioProcessor::runMono;
    using AudioProcessor::runMonoToDual;
    using AudioProcessor::runMonoToStereo;
    using AudioProcessor::runStereo;

    void runMono(const Sample* in, Sample* out, int n) final { runKernel<ChannelMode::Mono>(in, nullptr, out, nullptr, n); }

    void runMonoToStereo(const Sample* in, Sample* outL, Sample* outR, int n) final
    {
        runKernel<ChannelMode::MonoToStereo>(in, nullptr, outL, outR, n);
    }

    void runMonoToDual(const Sample* in, Sample* outL, Sample* outR, int n) final
    {
        runKernel<ChannelMode::MonoToDual>(in, nullptr, outL, outR, n);
    }

    void runStereo(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) final
    {
        runKernel<ChannelMode::Stereo>(inL, inR, outL, outR, n);
    }

    void runDual(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n) override
    {
        runKernel<ChannelMode::Dual>(inL, inR, outL, outR, n);
    }

    void onSampleRateChange(float oldRate, float newRate) final
    {
        if constexpr (requires(Derived & d) { d.rateChanged(oldRate, newRate); })
            derived().rateChanged(oldRate, newRate);
        const int factor = innerFactor();
        forEachInner([&](AudioProcessor& unit) { unit.setSampleRate(static_cast<float>(factor) * newRate); });
        // What was derived at the old rate is stale: derive again from the newest record (or,
        // should a write be running right now, from the snapshot; the write is taken next block).
        settings.invalidate();
        if (!settings.take(current))
            settings.invalidate();
        applyCurrent();
    }

    void onBlockSizeChange(int, int newSize) final
    {
        if constexpr (requires(Derived & d) { d.blockSizeChanged(newSize); })
            derived().blockSizeChanged(newSize);
        const int factor = innerFactor();
        forEachInner([&](AudioProcessor& unit) { unit.setBlockSize(factor * newSize); });
    }

    void onReset() final { clearAll(); }

    void onTempo(float bpm) override
    {
        if constexpr (requires(Derived & d) { d.tempoChanged(bpm); })
            derived().tempoChanged(bpm);
        forEachInner([bpm](AudioProcessor& unit) { unit.setTempo(bpm); });
    }

private:
    Derived& derived() noexcept { return static_cast<Derived&>(*this); }

    template <typename F>
    void forEachInner(F&& f)
    {
        if constexpr (requires(Derived & d) { d.forEachInnerUnit(f); })
            derived().forEachInnerUnit(f);
    }

    int innerFactor() noexcept
    {
        if constexpr (requires(Derived & d) { d.innerRateFactor(); })
            return derived().innerRateFactor();
        else
            return 1;
    }

    void applyCurrent() noexcept
    {
        if constexpr (requires(Derived & d) { d.applySettings(current); })
            derived().applySettings(current);
    }

    void clearAll()
    {
        if constexpr (requires(Derived & d) { d.clearState(); })
            derived().clearState();
        forEachInner([](AudioProcessor& unit) { unit.reset(); });
    }

    /** The kernel a layout runs (see the file comment for the order of the choices). A layout
        without any (a stereo layout of a mono unit) leaves its outputs as they are. */
    template <ChannelMode L>
    void runKernel(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int n)
    {
        refreshSettings();
        Derived& d = derived();
        if constexpr (L == ChannelMode::Mono && requires { d.monoKernel(inL, outL, n); })
            d.monoKernel(inL, outL, n);
        else if constexpr (L == ChannelMode::MonoToStereo && requires { d.monoToStereoKernel(inL, outL, outR, n); })
            d.monoToStereoKernel(inL, outL, outR, n);
        else if constexpr (L == ChannelMode::MonoToDual && requires { d.monoToDualKernel(inL, outL, outR, n); })
            d.monoToDualKernel(inL, outL, outR, n);
        else if constexpr (L == ChannelMode::Stereo && requires { d.stereoKernel(inL, inR, outL, outR, n); })
            d.stereoKernel(inL, inR, outL, outR, n);
        else if constexpr (L == ChannelMode::Dual && requires { d.dualKernel(inL, inR, outL, outR, n); })
            d.dualKernel(inL, inR, outL, outR, n);
        else if constexpr (requires { d.layoutKernel(L, inL, inR, outL, outR, n); })
            d.layoutKernel(L, inL, inR, outL, outR, n);
        else if constexpr (L == ChannelMode::MonoToDual && requires { d.monoToStereoKernel(inL, outL, outR, n); })
            d.monoToStereoKernel(inL, outL, outR, n);
        else if constexpr (L == ChannelMode::Dual && requires { d.stereoKernel(inL, inR, outL, outR, n); })
            d.stereoKernel(inL, inR, outL, outR, n);
        else if constexpr (L == ChannelMode::MonoToStereo || L == ChannelMode::MonoToDual)
        {
            runKernel<ChannelMode::Mono>(inL, nullptr, outL, nullptr, n);
            if (outR != outL && n > 0)
                std::memcpy(outR, outL, static_cast<std::size_t>(n) * sizeof(Sample));
        }
    }

    UnitSettings<Settings> settings;
    Settings current;
    std::atomic<bool> clearRequested{ false };
};

/** The kit on the programmable unit base: a unit with parameters and programs. */
template <typename T, typename Derived, typename Settings = NoSettings>
class Unit : public UnitKit<ProgrammableSpecializedAudioProcessor<T>, Derived, Settings>
{
public:
    Unit(const String& componentName, int parameterCount, int numInputs, int numOutputs, float sampleRateToUse,
         const Settings& initial = Settings{})
        : UnitKit<ProgrammableSpecializedAudioProcessor<T>, Derived, Settings>(initial, componentName, parameterCount, numInputs,
                                                                               numOutputs, sampleRateToUse)
    {
    }
};

/** The kit for a stage without parameters, driven by its owner's setters. */
template <typename T, typename Derived, typename Settings = NoSettings>
class StageUnit : public UnitKit<SpecializedAudioProcessor<T>, Derived, Settings>
{
public:
    StageUnit(int numInputs, int numOutputs, float sampleRateToUse, const Settings& initial = Settings{})
        : UnitKit<SpecializedAudioProcessor<T>, Derived, Settings>(initial, numInputs, numOutputs, sampleRateToUse)
    {
    }
};

} // namespace Ostrum
