#pragma once

#include "framework/application/units/Unit.h"
#include "framework/dsp/ProcessorCrossfader.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Ostrum
{

/*
    A complete programmable unit over two instances of another unit: it presents the first
    instance's parameters and metadata as its own and crossfades between the instances when a
    crossfaded parameter changes (a microphone position, say): the active instance A keeps
    playing, the idle instance B takes the new value, the output fades from A to B over the fade
    time and the two then swap roles.

    Crossfaded parameters have a parking cell each (findParameterChange, while the owner builds
    the unit). A change of such a parameter is parked (the newest value wins) and taken by the
    audio thread at the start of a block when no fade runs; one that arrives during a fade waits
    for its end. Every other parameter change, and every change while crossfading is disabled,
    goes to both instances at once; metadata is never crossfaded.

    Threads. The instances' parameters and metadata are written on the setting thread under a
    lock, and by the audio thread (taking parked values, ending a fade) only when it obtains that
    lock without waiting: when the setting side holds it, the audio thread takes the parked
    values at a later block and holds a finished fade on the new instance until it can end it.
    A parameter change never waits for the lock either, whichever thread makes it (a host's
    automation arrives on the audio thread): parking is lock-free, and a change for both instances
    that finds the lock held waits in a slot of its own, which the audio thread hands to both
    instances at the start of a block where it obtains the lock.
    The audio thread never waits, allocates or frees. Rate, block-size, reset and tempo calls
    reach both instances (the kit passes them on); status, group-status and channel-mode changes
    reach the unit's hooks on the processing thread and are passed on to both instances.
*/
template <typename T>
class SpecializedAudioProcessorCrossfader : public Unit<T, SpecializedAudioProcessorCrossfader<T>>
{
public:
    using Unit = ProgrammableSpecializedAudioProcessor<T>;
    using Cell = ParameterChangeCells::Cell;

    /** Takes ownership of both instances, built alike. The unit takes A's name, parameter count,
        channel counts, rate, statuses, channel mode, parameter declarations and metadata; then
        every parameter is applied, which (no cell existing yet) reaches both instances. */
    SpecializedAudioProcessorCrossfader(std::unique_ptr<Unit> first, std::unique_ptr<Unit> second, float fadeMs);
    SpecializedAudioProcessorCrossfader(Unit* first, Unit* second, float fadeMs)
        : SpecializedAudioProcessorCrossfader(std::unique_ptr<Unit>(first), std::unique_ptr<Unit>(second), fadeMs)
    {
    }
    ~SpecializedAudioProcessorCrossfader() override;

    /** The cell for a parameter index, created when there is none. Call it while building. */
    Cell& findParameterChange(int index);

    void setCrossfadeEnabled(bool enabled) noexcept { crossfadeEnabled.store(enabled, std::memory_order_relaxed); }
    bool isCrossfadeEnabled() const noexcept { return crossfadeEnabled.load(std::memory_order_relaxed); }
    void setCurveType(int type) noexcept { fade.setCurveType(type); }

    Unit& getA() noexcept { return *a; }
    Unit& getB() noexcept { return *b; }
    bool isFading() const noexcept { return fading; }
    int getFadeLength() const noexcept { return fade.getLength(); }
    int getPosition() const noexcept { return fade.getPosition(); }
    int getWorkSize() const noexcept { return fade.getSize(); }

    // ---- parameter side ----------------------------------------------------------------------

    void parameterChanged(int index, float value) override;
    void metadataChanged(const String& key, const Variant& value) override;
    /** Answered by the heard instance. */
    bool validateParameter(int index, float value) override;
    Result validateMetadata(const String& key, const Variant& value) override;
    bool setParameterDefault(int index, float value) override;
    void setParameterInfo(int index, const ParameterRange& range) override;
    void loadDefaultProgram() override;

    bool acceptsChannelMode(ChannelMode mode) const override;

protected:
    void onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate) override;
    void onGroupStatusChanged(UnitStatus newGroupStatus) override;
    void onStatusChanged(UnitStatus newStatus) override;
    void onChannelMode(ChannelMode mode) override;

private:
    friend typename Ostrum::Unit<T, SpecializedAudioProcessorCrossfader<T>>::Kit;

    template <typename F>
    void forEachInnerUnit(F&& f)
    {
        f(*a);
        f(*b);
    }

    void rateChanged(float oldRate, float newRate) noexcept { fade.rerate(oldRate, newRate); }
    void blockSizeChanged(int newSize) { fade.reserve(newSize); }
    void clearState() noexcept { fade.restart(); }
    void layoutKernel(ChannelMode layout, const T* inL, const T* inR, T* outL, T* outR, int n) noexcept;

    void applyWaitingChanges();
    void takeChanges();
    void finishStep();

    /** A change for both instances that found the instance lock held. */
    struct WaitingChange
    {
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> pending{ false };
    };

    static float getValue(Unit& unit, int id) { return unit.getParameterValue(id); }
    static void setValue(Unit& unit, int id, float value) { unit.setParameter(id, value); }

    std::unique_ptr<Unit> a;
    std::unique_ptr<Unit> b;
    // The first instance, whichever role it plays: both are built alike, so it answers the
    // validation of any thread without the lock that guards the swap of A and B.
    Unit* const validator;
    ParameterChangeCells cells;
    // Guards the instances' programs and which instance is A (the audio thread only tries it).
    mutable std::mutex instanceLock;
    std::unique_ptr<WaitingChange[]> waiting; // one per parameter
    std::atomic<bool> anyWaiting{ false };
    std::atomic<bool> crossfadeEnabled{ true };
    bool fading = false;
    CrossfadeState<T> fade;
    bool groupChangeImmediate = false;
};

extern template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Ostrum
