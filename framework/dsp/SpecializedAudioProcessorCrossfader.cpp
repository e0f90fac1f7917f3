#include "framework/dsp/SpecializedAudioProcessorCrossfader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Ostrum
{

template <typename T>
SpecializedAudioProcessorCrossfader<T>::SpecializedAudioProcessorCrossfader(Unit* first, Unit* second, float fadeMs)
    : Unit(first->getName(), first->getParameterCount(), first->getInputCount(), first->getOutputCount(), first->getSampleRate())
    , a(first)
    , b(second)
    , fade(first->getSampleRate(), fadeMs)
{
    // The instances' state word, status and channel mode (each setter does nothing when equal).
    this->setGroupStatus(first->getGroupStatus(), false);
    this->setStatus(first->getStatus());
    this->setChannelMode(first->getChannelMode());

    for (int i = 0; i < first->getParameterCount(); ++i)
    {
        const auto& parameter = first->getParameter(i);
        this->declareParameter(i, parameter.name, parameter.defaultValue, parameter.info.range);
        if (parameter.info.flags != 0)
            this->addParameterFlags(i, parameter.info.flags);
    }
    first->getCurrentProgram().forEachMetadata(
        [this](const ParametricComponent::Metadata& entry) { this->addMetadata(entry.key, entry.value); });

    // No cell exists yet: every value reaches both instances.
    this->applyAllParameters();
}

template <typename T>
SpecializedAudioProcessorCrossfader<T>::~SpecializedAudioProcessorCrossfader()
{
    delete b;
    delete a;
}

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
    std::lock_guard<std::mutex> lock(instanceLock);
    if (crossfadeEnabled.load(std::memory_order_relaxed) && cells.park(index, value))
        return;
    a->setParameter(index, value);
    b->setParameter(index, value);
}

template <typename T>
bool SpecializedAudioProcessorCrossfader<T>::validateParameter(int index, float value)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    return a->validateParameter(index, value);
}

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
        std::lock_guard<std::mutex> lock(instanceLock);
        a->loadDefaultProgram();
        b->loadDefaultProgram();
    }
    // The unit's own values follow (crossfaded values equal A's by now, so no fade starts).
    Unit::loadDefaultProgram();
}

// ---- processor side --------------------------------------------------------------------------

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onSampleRateChange(float oldRate, float newRate)
{
    fade.rerate(oldRate, newRate);
    a->setSampleRate(newRate);
    b->setSampleRate(newRate);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onBlockSize(int newSize)
{
    a->setBlockSize(newSize);
    b->setBlockSize(newSize);
    fade.reserve(newSize);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onReset()
{
    a->reset();
    b->reset();
    fade.restart();
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onTempo(float bpm)
{
    a->setTempo(bpm);
    b->setTempo(bpm);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::onGroupStatusChanging(UnitStatus, bool immediate)
{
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
    if (fading || !crossfadeEnabled.load(std::memory_order_relaxed))
        return;
    // The setting side is changing the instances: the parked values wait for a later block.
    std::unique_lock<std::mutex> lock(instanceLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    cells.takeEach([this](const ParameterChange& change) {
        if (!(a->getParameterValue(change.id) == change.value))
        {
            b->setParameter(change.id, change.value);
            fading = true;
        }
    });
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
    cells.forEachId([this](int id) {
        const float value = b->getParameterValue(id);
        if (!(a->getParameterValue(id) == value))
            a->setParameter(id, value);
    });
    std::swap(a, b);
    b->reset();
    fading = false;
    fade.restart();
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runInstance(Unit& unit, Layout layout, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    switch (layout)
    {
        case Layout::mono: unit.processMono(inL, outL, n); break;
        case Layout::monoToStereo: unit.processMonoToStereo(inL, outL, outR, n); break;
        case Layout::monoToDual: unit.processMonoToDual(inL, outL, outR, n); break;
        case Layout::stereo: unit.processStereo(inL, inR, outL, outR, n); break;
        case Layout::dual: unit.processDual(inL, inR, outL, outR, n); break;
    }
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runLayout(Layout layout, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    takeChanges();
    const bool twoOutputs = layout != Layout::mono;
    const bool twoInputs = layout == Layout::stereo || layout == Layout::dual;
    int done = 0;
    while (done < n)
    {
        const T* pieceL = inL + done;
        const T* pieceR = twoInputs ? inR + done : nullptr;
        T* pieceOutL = outL + done;
        T* pieceOutR = twoOutputs ? outR + done : nullptr;
        if (!fading)
        {
            runInstance(*a, layout, pieceL, pieceR, pieceOutL, pieceOutR, n - done);
            return;
        }
        const int k = std::min(n - done, fade.getSize());
        // B first, into the work buffers, so that A may then run in place on the same input.
        runInstance(*b, layout, pieceL, pieceR, fade.getWork(0), twoOutputs ? fade.getWork(1) : nullptr, k);
        runInstance(*a, layout, pieceL, pieceR, pieceOutL, pieceOutR, k);
        fade.blend(pieceOutL, 0, k);
        if (twoOutputs)
            fade.blend(pieceOutR, 1, k);
        fade.advance(k);
        finishStep();
        done += k;
    }
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runMono(const T* in, T* out, int n)
{
    runLayout(Layout::mono, in, nullptr, out, nullptr, n);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runMonoToStereo(const T* in, T* outL, T* outR, int n)
{
    runLayout(Layout::monoToStereo, in, nullptr, outL, outR, n);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runMonoToDual(const T* in, T* outL, T* outR, int n)
{
    runLayout(Layout::monoToDual, in, nullptr, outL, outR, n);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runStereo(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    runLayout(Layout::stereo, inL, inR, outL, outR, n);
}

template <typename T>
void SpecializedAudioProcessorCrossfader<T>::runDual(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    runLayout(Layout::dual, inL, inR, outL, outR, n);
}

template class SpecializedAudioProcessorCrossfader<float>;

} // namespace Ostrum
