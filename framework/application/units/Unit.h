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
//   void stereoKernel(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;
// Without a mono-to-stereo kernel, the one-to-two layouts run the mono kernel and copy its output.
// Hooks (all optional but applySettings):
//   void applySettings(const Settings&) noexcept;   audio thread: derive from a snapshot
//   void clearState() noexcept;                    reset: clear the signal state
//   void rateChanged(float oldRate, float newRate); configuration: resize, redesign (may allocate)
//   void blockSizeChanged(int newSize);             configuration: work buffers (may allocate)
// Declare `friend Kit;` so that the kit reaches private kernels and hooks.
//
// Threads. parameterChanged runs on any thread, possibly on several at once and on the audio
// thread itself (MIDI): it stores into the record through write / writeTogether and sets statuses,
// nothing else. The audio thread takes the record at the start of each block in which it changed
// and calls applySettings before the kernel, so a kernel always runs with one consistent record.
// Rate and block-size changes are configuration calls, serialised with processing by the owner;
// after a rate change the kit derives again from the latest record.

#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"
#include "framework/application/units/UnitSettings.h"

namespace Ostrum
{

template <typename T, typename Derived, typename Settings>
class Unit : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Kit = Unit;
    using Sample = T;
    using SettingsRecord = Settings;

    Unit(const String& componentName, int parameterCount, int numInputs, int numOutputs, float sampleRateToUse,
         const Settings& initial = Settings{})
        : ProgrammableSpecializedAudioProcessor<T>(componentName, parameterCount, numInputs, numOutputs, sampleRateToUse)
        , settings(initial)
        , current(initial)
    {
    }

    ~Unit() override = default;

    /** Any thread: the record as the parameter side wrote it. */
    Settings getWrittenSettings() const noexcept { return settings.read(); }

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
    /** Parameter side, any thread: writes one field of the record. */
    template <typename V, typename A>
    void write(V Settings::*field, A value) noexcept
    {
        settings.set(field, static_cast<V>(value));
    }

    /** Parameter side, any thread: writes several fields as one change;
        edit (UnitSettings<Settings>::Writer&) calls set (field, value) for each. */
    template <typename Edit>
    void writeTogether(Edit&& edit) noexcept
    {
        settings.update(static_cast<Edit&&>(edit));
    }

    /** The status switch of the effect-unit pattern: on from 0.5, else bypassed. */
    void setStatusFromSwitch(float value) { this->setStatus(value >= 0.5f ? UnitStatus::On : UnitStatus::Bypassed); }

    /** Audio thread: takes a changed record and derives from it. The kit calls it before every
        kernel; a unit that runs its kernels from elsewhere (a wrapper) calls it first. */
    void refreshSettings() noexcept
    {
        if (settings.take(current))
            derived().applySettings(current);
    }

    // The kit's entries (final: a unit writes kernels and hooks, never these).
    using AudioProcessor::runMono;
    using AudioProcessor::runMonoToDual;
    using AudioProcessor::runMonoToStereo;
    using AudioProcessor::runStereo;

    void runMono(const T* in, T* out, int n) final
    {
        refreshSettings();
        if constexpr (requires(Derived & d) { d.monoKernel(in, out, n); })
            derived().monoKernel(in, out, n);
        else
            AudioProcessor::runMono(in, out, n);
    }

    void runMonoToStereo(const T* in, T* outL, T* outR, int n) final { runOneToTwo(in, outL, outR, n); }
    void runMonoToDual(const T* in, T* outL, T* outR, int n) final { runOneToTwo(in, outL, outR, n); }

    void runStereo(const T* inL, const T* inR, T* outL, T* outR, int n) final
    {
        refreshSettings();
        if constexpr (requires(Derived & d) { d.stereoKernel(inL, inR, outL, outR, n); })
            derived().stereoKernel(inL, inR, outL, outR, n);
        else
            AudioProcessor::runStereo(inL, inR, outL, outR, n);
    }

    void onSampleRateChange(float oldRate, float newRate) final
    {
        if constexpr (requires(Derived & d) { d.rateChanged(oldRate, newRate); })
            derived().rateChanged(oldRate, newRate);
        // What was derived at the old rate is stale: derive again from the newest record (or,
        // should a write be running right now, from the snapshot; the write is taken next block).
        settings.invalidate();
        if (!settings.take(current))
            settings.invalidate();
        derived().applySettings(current);
    }

    void onBlockSizeChange(int, int newSize) final
    {
        if constexpr (requires(Derived & d) { d.blockSizeChanged(newSize); })
            derived().blockSizeChanged(newSize);
    }

    void onReset() final
    {
        if constexpr (requires(Derived & d) { d.clearState(); })
            derived().clearState();
    }

private:
    Derived& derived() noexcept { return static_cast<Derived&>(*this); }

    void runOneToTwo(const T* in, T* outL, T* outR, int n)
    {
        if constexpr (requires(Derived & d) { d.monoToStereoKernel(in, outL, outR, n); })
        {
            refreshSettings();
            derived().monoToStereoKernel(in, outL, outR, n);
        }
        else
        {
            runMono(in, outL, n);
            copyChannel(outR, outL, n);
        }
    }

    static void copyChannel(T* to, const T* from, int n) noexcept
    {
        if (to != from && n > 0)
            std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(T));
    }

    UnitSettings<Settings> settings;
    Settings current;
};

} // namespace Ostrum
