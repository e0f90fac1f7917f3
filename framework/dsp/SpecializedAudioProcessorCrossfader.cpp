/*
 * Presents two like-built instances of a unit as one unit and blends their outputs while a parked
 * parameter value is brought in. A value enters through parameterChanged and takes one of three
 * routes: a cell, a direct write to both instances, or a waiting slot. layoutKernel collects the
 * cells and slots at the start of a block, renders the audio in pieces, and lets finishStep end a
 * fade between two pieces. instanceLock ties the two sides together: the block steps only try it,
 * while the metadata and default setters wait for it.
 */
#include "framework/dsp/SpecializedAudioProcessorCrossfader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Ostrum
{

// Neither pointer may be null. The base is built from first before the member a takes it over, and
// validator, waiting and fade read a, so a has to stay declared ahead of them.
template <typename T>
SpecializedAudioProcessorCrossfader<T>::SpecializedAudioProcessorCrossfader(std::unique_ptr<Unit> first, std::unique_ptr<Unit> second,
                                                                            float fadeMs)
    : Ostrum::Unit<T, SpecializedAudioProcessorCrossfader<T>>(first->getName(), first->getParameterCount(), first->getInputCount(),
                                                              first->getOutputCount(), first->getSampleRate())
    , a(std::move(first))
    , b(std::move(second))
    , validator(a.get())
    , waiting(std::make_unique<WaitingChange[]>(static_cast<std::size_t>(a->getParameterCount())))
    , fade(a->getSampleRate(), fadeMs)
{
    // The instances' state word, status and channel mode (each setter does nothing when equal).
    this->setGroupStatus(a->getGroupStatus(), false);
    this->setStatus(a->getStatus());
    this->setChannelMode(a->getChannelMode());

    for (int i = 0; i < a->getParameterCount(); ++i)
    {
        const auto& parameter = a->getParameter(i);
        this->declareParameter(i, parameter.name, parameter.defaultValue, parameter.info.range);
        if (parameter.info.flags != 0)
            this->addParameterFlags(i, parameter.info.flags);
    }
    a->getCurrentProgram().forEachMetadata(
        [this](const ParametricComponent::Metadata& entry) { this->addMetadata(entry.key, entry.value); });

    // No cell exists yet: every value reaches both instances.
    this->applyAllParameters();
}

template <typename T>
SpecializedAudioProcessorCrossfader<T>::~SpecializedAudioProcessorCrossfader() = default;

// The lock covers the creation of a cell, but parameterChanged calls park without it, so cells
// have to exist before changes start to arrive.
template <typename T>
typename SpecializedAudioProcessorCrossfader<T>::Cell& SpecializedAudioProcessorCrossfader<T>::findParameterChange(int index)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    return cells.findOrCreate(index);
}

// ---- parameter side --------------------------------------------------------------------------

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::parameterChanged(int index, float value)
{
    // park returning false, as for an index without a cell, sends the value on to both instances
    // below.
    if (crossfadeEnabled.load(std::memory_order_relaxed) && cells.park(index, value))
        return;
    // The unit's own count: reading it through A would race with the audio thread's swap of A and B.
    if (index < 0 || index >= this->getParameterCount())
        return;
    WaitingChange& slot = waiting[static_cast<std::size_t>(index)];
    std::unique_lock<std::mutex> lock(instanceLock, std::try_to_lock);
    if (lock.owns_lock())
    {
        // This value is newer than any waiting one.
        slot.pending.store(false, std::memory_order_relaxed);
        a->setParameter(index, value);
        b->setParameter(index, value);
        return;
    }
    // The order of the three stores matters: a reader that sees pending set also sees the value,
    // and one that sees anyWaiting set also sees pending. A slot keeps one value, so 0.3 followed
    // by 0.7 before the next collection delivers only 0.7.
    slot.value.store(value, std::memory_order_relaxed);
    slot.pending.store(true, std::memory_order_release);
    anyWaiting.store(true, std::memory_order_release);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::applyWaitingChanges()
{
    if (!anyWaiting.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(instanceLock, std::try_to_lock);
    // The lock is tested first, so a failed try leaves anyWaiting set for a later block. The flag
    // is cleared before the scan: a change stored during the scan sets it again and is found next
    // time, whereas clearing it afterwards could lose that change.
    if (!lock.owns_lock() || !anyWaiting.exchange(false, std::memory_order_acquire))
        return;
    for (int i = 0; i < a->getParameterCount(); ++i)
    {
        WaitingChange& slot = waiting[static_cast<std::size_t>(i)];
        // The plain load spares untouched slots an atomic write. pending is cleared before the
        // value is read, so a newer value arriving in between marks the slot again; at worst it is
        // delivered twice.
        if (!slot.pending.load(std::memory_order_relaxed) || !slot.pending.exchange(false, std::memory_order_acquire))
            continue;
        const float value = slot.value.load(std::memory_order_relaxed);
        a->setParameter(i, value);
        b->setParameter(i, value);
    }
}

template <typename T>
bool SpecializedAudioProcessorCrossfader<T>::validateParameter(int index, float value)
{
    return validator->validateParameter(index, value);
}

// Waits for the lock because finishStep may swap a and b while the call runs.
template <typename T>
Result SpecializedAudioProcessorCrossfader<T>::validateMetadata(const String& key, const Variant& value)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    return a->validateMetadata(key, value);
}

template <typename T>
bool SpecializedAudioProcessorCrossfader<T>::acceptsChannelMode(ChannelMode mode) const
{
    std::lock_guard<std::mutex> lock(instanceLock);
    return a->acceptsChannelMode(mode);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::metadataChanged(const String& key, const Variant& value)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    a->setMetadata(key, value);
    b->setMetadata(key, value);
}

template <typename T>
bool SpecializedAudioProcessorCrossfader<T>::setParameterDefault(int index, float value)
{
    // The base call comes before the lock because instanceLock is not recursive and overrides such
    // as metadataChanged take it themselves. The result is the base's answer; those of the
    // instances are not consulted.
    const bool accepted = Unit::setParameterDefault(index, value);
    std::lock_guard<std::mutex> lock(instanceLock);
    a->setParameterDefault(index, value);
    b->setParameterDefault(index, value);
    return accepted;
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::setParameterInfo(int index, const ParameterRange& range)
{
    Unit::setParameterInfo(index, range);
    std::lock_guard<std::mutex> lock(instanceLock);
    a->setParameterInfo(index, range);
    b->setParameterInfo(index, range);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::loadDefaultProgram()
{
    {
        // The inner scope releases the lock before the base call, whose parameter changes come
        // back through parameterChanged and try the same mutex.
        std::lock_guard<std::mutex> lock(instanceLock);
        a->loadDefaultProgram();
        b->loadDefaultProgram();
    }
    // The unit's own values follow (crossfaded values equal A's by now, so no fade starts).
    Unit::loadDefaultProgram();
}

// ---- processor side --------------------------------------------------------------------------

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onGroupStatusChanging(UnitStatus, bool immediate)
{
    // Kept for onGroupStatusChanged, which is not told whether the change is immediate but has to
    // pass that on.
    groupChangeImmediate = immediate;
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onGroupStatusChanged(UnitStatus newGroupStatus)
{
    a->setGroupStatus(newGroupStatus, groupChangeImmediate);
    b->setGroupStatus(newGroupStatus, groupChangeImmediate);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onStatusChanged(UnitStatus newStatus)
{
    a->setStatus(newStatus);
    b->setStatus(newStatus);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onChannelMode(ChannelMode mode)
{
    a->setChannelMode(mode);
    b->setChannelMode(mode);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::takeChanges()
{
    // Nothing is taken during a fade, so B's crossfaded values stay put while it is being faded
    // in.
    if (fading || !crossfadeEnabled.load(std::memory_order_relaxed))
        return;
    // The setting side is changing the instances: the parked values wait for a later block.
    std::unique_lock<std::mutex> lock(instanceLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    fading = takeParkedChanges(cells, *a, *b, getValue, setValue);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::finishStep()
{
    if (!fade.isComplete())
        return;
    // Until the lock is had, the fade stays complete (B is heard alone) and ends at a later block.
    std::unique_lock<std::mutex> lock(instanceLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    finishCrossfade(cells, a, b, fade, getValue, setValue);
    fading = false;
}

// Splits a block into pieces no longer than the fade's work buffers, which must hold at least one
// sample or the loop would not advance. With n = 600 and a size of 256 the pieces are 256, 256 and
// 88; if the fade ends after the second, the last 88 samples come from the new A alone, written
// straight to the output.
template <typename T>
void SpecializedAudioProcessorCrossfader<T>::layoutKernel(ChannelMode layout, const T* inL, const T* inR, T* outL, T* outR, int n) noexcept
{
    applyWaitingChanges();
    takeChanges();
    const bool twoOutputs = hasTwoOutputs(layout);
    const bool twoInputs = hasTwoInputs(layout);
    int done = 0;
    while (done < n)
    {
        const T* pieceL = inL + done;
        const T* pieceR = twoInputs ? inR + done : nullptr;
        T* pieceOutL = outL + done;
        T* pieceOutR = twoOutputs ? outR + done : nullptr;
        if (!fading)
        {
            processLayout(*a, layout, pieceL, pieceR, pieceOutL, pieceOutR, n - done);
            return;
        }
        const int k = std::min(n - done, fade.getSize());
        // B first, into the work buffers, so that A may then run in place on the same input.
        processLayout(*b, layout, pieceL, pieceR, fade.getWork(0), twoOutputs ? fade.getWork(1) : nullptr, k);
        processLayout(*a, layout, pieceL, pieceR, pieceOutL, pieceOutR, k);
        fade.blend(pieceOutL, 0, k);
        if (twoOutputs)
            fade.blend(pieceOutR, 1, k);
        // Advances once, after both channels are blended, so left and right are faded from the
        // same position.
        fade.advance(k);
        finishStep();
        done += k;
    }
}

// The member definitions are in this source file, so another sample type needs its own
// instantiation here.
template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Ostrum
