#include "framework/application/units/AudioProcessor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Ostrum
{

namespace
{

/** Samples from a duration computation: truncated towards zero, 0 for NaN and negative values,
    clamped to the int range. */
int toSampleCount(double samples)
{
    if (!(samples > 0.0))
        return 0;
    if (samples >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(samples);
}

template <typename T>
void clearSamples(T* out, int n)
{
    if (n > 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void copySamples(T* out, const T* in, int n)
{
    if (n > 0 && out != in)
        std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void addSamples(T* out, const T* add, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += add[i];
}

template <typename T>
void bypassOneToTwo(const T* in, T* outL, T* outR, int n)
{
    copySamples(outR, in, n);
    copySamples(outL, in, n);
}

/** Length of the silent blocks the tail operations feed through the unit. */
constexpr int tailChunk = 32;

constexpr std::uint32_t overflowStatusBit = 1;
constexpr std::uint32_t overflowGroupBit = 2;
constexpr std::uint32_t overflowModeBit = 4;

std::int64_t packGroupCommand(const UnitCommand& command)
{
    const std::int64_t flags = (command.immediate ? 1 : 0) | (command.kind == UnitCommand::groupStatusAfterTransition ? 2 : 0);
    return (flags << 32) | static_cast<std::int64_t>(static_cast<std::uint32_t>(command.value));
}

UnitCommand unpackGroupCommand(std::int64_t packed)
{
    UnitCommand command;
    const std::int64_t flags = packed >> 32;
    command.kind = (flags & 2) != 0 ? UnitCommand::groupStatusAfterTransition : UnitCommand::groupStatus;
    command.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xffffffff));
    command.immediate = (flags & 1) != 0;
    return command;
}

} // namespace

/** Marks the calling thread as the one applying the unit's changes while it lives, so that a
    hook that changes the unit's own status has it applied at once. The mark is a member of the
    unit (an atomic thread identity), not a thread-local variable: in a plug-in loaded into a host,
    the first use of a thread-local variable on the host's audio thread may allocate, and later
    ones may wait for the loader's lock. */
class AudioProcessor::ChangeScope
{
public:
    explicit ChangeScope(AudioProcessor& unitToApply) noexcept
        : unit(unitToApply), previous(unitToApply.applyingThread.load(std::memory_order_relaxed))
    {
        unit.applyingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    ~ChangeScope() { unit.applyingThread.store(previous, std::memory_order_relaxed); }

    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    AudioProcessor& unit;
    const std::thread::id previous;
};

//==============================================================================================
// Construction and configuration

AudioProcessor::AudioProcessor(int numInputs, int numOutputs, float sampleRateToUse)
    : AudioComponent(sampleRateToUse)
    , settleLength(toSampleCount(std::ceil(static_cast<double>(sampleRateToUse) * 250.0 / 1000.0)))
    , settleLengthRate(sampleRateToUse)
    , inputCount(numInputs)
    , outputCount(numOutputs)
{
    updateModeCallbacks();
    updateProcessCallbacks();
}

AudioProcessor::~AudioProcessor() = default;

void AudioProcessor::setSampleRate(float rate)
{
    const double lengthMs = static_cast<double>(settleLength.load()) * 1000.0 / static_cast<double>(settleLengthRate.load());
    settleLength = toSampleCount(std::ceil(static_cast<double>(rate) * lengthMs / 1000.0));
    settleLengthRate = rate;
    AudioComponent::setSampleRate(rate);
}

void AudioProcessor::setTempo(float bpm)
{
    if (bpm == tempo.load(std::memory_order_relaxed))
        return;
    tempo.store(bpm, std::memory_order_relaxed);
    onTempo(bpm);
}

bool AudioProcessor::acceptsChannelMode(ChannelMode mode) const
{
    if (inputCount < 1 || outputCount < 1)
        return false;
    switch (mode)
    {
        case ChannelMode::Mono: return true;
        case ChannelMode::MonoToDual:
        case ChannelMode::MonoToStereo: return outputCount >= 2;
        case ChannelMode::Stereo:
        case ChannelMode::Dual: return inputCount >= 2 && outputCount >= 2;
    }
    return false;
}

float AudioProcessor::getLatency() const
{
    if (getGroupStatus() == UnitStatus::Bypassed || getStatus() == UnitStatus::Bypassed)
        return getBypassedLatency();
    return getActiveLatency();
}

float AudioProcessor::getActiveLatency() const { return 0.0f; }
float AudioProcessor::getBypassedLatency() const { return 0.0f; }

void AudioProcessor::onTempo(float) {}
void AudioProcessor::onGroupStatusChanging(UnitStatus, bool) {}
void AudioProcessor::onGroupStatusChanged(UnitStatus) {}
void AudioProcessor::onStatusChanging(UnitStatus) {}
void AudioProcessor::onStatusChanged(UnitStatus) {}
void AudioProcessor::onChannelMode(ChannelMode) {}
void AudioProcessor::ensureInputScratch(int) {}
void AudioProcessor::ensureOutputScratch(int) {}

//==============================================================================================
// Status changes

void AudioProcessor::setStatus(UnitStatus s)
{
    UnitCommand command;
    command.kind = UnitCommand::status;
    command.value = static_cast<std::int32_t>(s);
    submit(command);
}

void AudioProcessor::setGroupStatus(UnitStatus s, bool immediate)
{
    UnitCommand command;
    command.kind = UnitCommand::groupStatus;
    command.value = static_cast<std::int32_t>(s);
    command.immediate = immediate;
    submit(command);
}

void AudioProcessor::setGroupStatusAfterTransition(UnitStatus s, bool immediate)
{
    UnitCommand command;
    command.kind = UnitCommand::groupStatusAfterTransition;
    command.value = static_cast<std::int32_t>(s);
    command.immediate = immediate;
    submit(command);
}

void AudioProcessor::setChannelMode(ChannelMode mode)
{
    UnitCommand command;
    command.kind = UnitCommand::channelMode;
    command.value = static_cast<std::int32_t>(mode);
    submit(command);
}

bool AudioProcessor::isApplyingOnThisThread() const noexcept
{
    // Only the applying thread stores its own identity here and takes it away again, so a thread
    // finds its own identity exactly while it applies this unit's changes.
    return applyingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void AudioProcessor::submit(const UnitCommand& command)
{
    if (isApplyingOnThisThread())
    {
        apply(command);
        return;
    }

    // Before the first block nothing processes the unit: apply on this thread, unless another
    // thread is applying a change right now (then the change waits in the queue).
    std::uint32_t state = access.load(std::memory_order_acquire);
    while ((state & (liveFlag | applyingFlag)) == 0)
    {
        if (access.compare_exchange_weak(state, state | applyingFlag, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            {
                ChangeScope applier(*this);
                drainQueuedChanges();
                apply(command);
            }
            access.fetch_and(~applyingFlag, std::memory_order_acq_rel);
            return;
        }
    }

    enqueue(command);
}

void AudioProcessor::enqueue(const UnitCommand& command)
{
    if (overflowed.load(std::memory_order_acquire) || !queue.push(command))
    {
        std::uint32_t kind = 0;
        switch (command.kind)
        {
            case UnitCommand::status:
                overflowStatus.store(command.value, std::memory_order_release);
                kind = overflowStatusBit;
                break;
            case UnitCommand::groupStatus:
            case UnitCommand::groupStatusAfterTransition:
                overflowGroupStatus.store(packGroupCommand(command), std::memory_order_release);
                kind = overflowGroupBit;
                break;
            case UnitCommand::channelMode:
                overflowChannelMode.store(command.value, std::memory_order_release);
                kind = overflowModeBit;
                break;
            default: return;
        }
        overflowKinds.fetch_or(kind, std::memory_order_acq_rel);
        overflowed.store(true, std::memory_order_release);
    }
    access.fetch_or(pendingFlag, std::memory_order_acq_rel);
}

void AudioProcessor::drainQueuedChanges()
{
    ChangeScope applier(*this);
    access.fetch_and(~pendingFlag, std::memory_order_acq_rel);

    UnitCommand command;
    while (queue.pop(command))
        apply(command);

    if (!queue.isEmpty())
    {
        // A producer is still writing the next command: it and whatever waits behind it (also
        // in the overflow fields, which are newer) are applied at the next block.
        access.fetch_or(pendingFlag, std::memory_order_acq_rel);
        return;
    }

    if (!overflowed.exchange(false, std::memory_order_acq_rel))
        return;
    const std::uint32_t kinds = overflowKinds.exchange(0, std::memory_order_acq_rel);
    if ((kinds & overflowGroupBit) != 0)
        apply(unpackGroupCommand(overflowGroupStatus.load(std::memory_order_acquire)));
    if ((kinds & overflowStatusBit) != 0)
    {
        UnitCommand status;
        status.kind = UnitCommand::status;
        status.value = overflowStatus.load(std::memory_order_acquire);
        apply(status);
    }
    if ((kinds & overflowModeBit) != 0)
    {
        UnitCommand mode;
        mode.kind = UnitCommand::channelMode;
        mode.value = overflowChannelMode.load(std::memory_order_acquire);
        apply(mode);
    }
}

bool AudioProcessor::beginBlockSlowly()
{
    std::uint32_t state = access.load(std::memory_order_acquire);
    while ((state & liveFlag) == 0)
    {
        if ((state & applyingFlag) != 0)
            return false;
        if (access.compare_exchange_weak(state, state | liveFlag, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            state |= liveFlag;
            break;
        }
    }
    if ((state & pendingFlag) != 0)
        drainQueuedChanges();
    return true;
}

void AudioProcessor::apply(const UnitCommand& command)
{
    switch (command.kind)
    {
        case UnitCommand::status: applyStatus(static_cast<UnitStatus>(command.value)); break;
        case UnitCommand::groupStatus: applyGroupStatus(static_cast<UnitStatus>(command.value), command.immediate, false); break;
        case UnitCommand::groupStatusAfterTransition:
            applyGroupStatus(static_cast<UnitStatus>(command.value), command.immediate, true);
            break;
        case UnitCommand::channelMode: applyChannelMode(static_cast<ChannelMode>(command.value)); break;
        default: break;
    }
}

void AudioProcessor::applyStatus(UnitStatus s)
{
    if (s == getStatus())
        return;
    onStatusChanging(s);
    status.store(s, std::memory_order_relaxed);
    updateProcessCallbacks();
    onStatusChanged(s);
}

void AudioProcessor::applyGroupStatus(UnitStatus s, bool immediate, bool keepTransition)
{
    if (s == getGroupStatus())
        return;
    onGroupStatusChanging(s, immediate);
    groupStatus.store(s, std::memory_order_relaxed);
    const UnitStatus own = getStatus();
    if (!(keepTransition && (own == UnitStatus::Settling || own == UnitStatus::TailSpillOver)))
        updateProcessCallbacks();
    onGroupStatusChanged(s);
}

void AudioProcessor::applyChannelMode(ChannelMode mode)
{
    channelMode.store(mode, std::memory_order_relaxed);
    const UnitStatus own = getStatus();
    if (own != UnitStatus::Bypassed && own != UnitStatus::Silent)
    {
        updateModeCallbacks();
        onChannelMode(mode);
    }
}

//==============================================================================================
// Installation

template <typename T>
void AudioProcessor::installStatusOperations(InstalledOperations<T>& ops, UnitStatus effective)
{
    using Mono = void (AudioProcessor::*)(const T*, T*, int);
    using OneToTwo = void (AudioProcessor::*)(const T*, T*, T*, int);
    using TwoToTwo = void (AudioProcessor::*)(const T*, const T*, T*, T*, int);

    switch (effective)
    {
        case UnitStatus::On:
            ops.mono = static_cast<Mono>(&AudioProcessor::runMono);
            ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::runMonoToDual);
            ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::runMonoToStereo);
            ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::runStereo);
            ops.dual = static_cast<TwoToTwo>(&AudioProcessor::runDual);
            break;
        case UnitStatus::Bypassed:
            ops.mono = static_cast<Mono>(&AudioProcessor::bypassMono);
            ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::bypassMonoToDual);
            ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::bypassMonoToStereo);
            ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::bypassStereo);
            ops.dual = static_cast<TwoToTwo>(&AudioProcessor::bypassDual);
            ops.multichannel = &AudioProcessor::bypassAllChannels<T>;
            break;
        case UnitStatus::Silent:
            ops.mono = static_cast<Mono>(&AudioProcessor::silenceMono);
            ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::silenceMonoToDual);
            ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::silenceMonoToStereo);
            ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::silenceStereo);
            ops.dual = static_cast<TwoToTwo>(&AudioProcessor::silenceDual);
            ops.multichannel = &AudioProcessor::silenceAllChannels<T>;
            break;
        case UnitStatus::Settling:
            ops.mono = static_cast<Mono>(&AudioProcessor::settleMono);
            ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::settleMonoToDual);
            ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::settleMonoToStereo);
            ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::settleStereo);
            ops.dual = static_cast<TwoToTwo>(&AudioProcessor::settleDual);
            break;
        case UnitStatus::TailSpillOver:
            ops.mono = static_cast<Mono>(&AudioProcessor::tailMono);
            ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::tailMonoToDual);
            ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::tailMonoToStereo);
            ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::tailStereo);
            ops.dual = static_cast<TwoToTwo>(&AudioProcessor::tailDual);
            break;
    }
}

template <typename T>
void AudioProcessor::installModeOperation(InstalledOperations<T>& ops)
{
    switch (getChannelMode())
    {
        case ChannelMode::Mono: ops.multichannel = &AudioProcessor::dispatchMono<T>; return;
        case ChannelMode::MonoToDual: ops.multichannel = &AudioProcessor::dispatchMonoToDual<T>; return;
        case ChannelMode::MonoToStereo: ops.multichannel = &AudioProcessor::dispatchMonoToStereo<T>; return;
        case ChannelMode::Stereo: ops.multichannel = &AudioProcessor::dispatchStereo<T>; return;
        case ChannelMode::Dual: ops.multichannel = &AudioProcessor::dispatchDual<T>; return;
    }
    ops.multichannel = &AudioProcessor::silenceAllChannels<T>;
}

void AudioProcessor::updateProcessCallbacks()
{
    const UnitStatus effective = getEffectiveStatus();
    switch (effective)
    {
        case UnitStatus::On:
        case UnitStatus::Bypassed:
        case UnitStatus::Silent:
        case UnitStatus::Settling:
        case UnitStatus::TailSpillOver: break;
        default: return; // an unknown status installs nothing
    }

    installStatusOperations(installedDouble, effective);
    installStatusOperations(installedFloat, effective);
    if (effective == UnitStatus::Settling || effective == UnitStatus::TailSpillOver)
        settleCounter = 0;

    if (effective == UnitStatus::Bypassed || effective == UnitStatus::Silent)
        return;
    const UnitStatus own = getStatus();
    if (own != UnitStatus::Bypassed && own != UnitStatus::Silent)
    {
        updateModeCallbacks();
        onChannelMode(getChannelMode());
    }
}

void AudioProcessor::updateModeCallbacks()
{
    installModeOperation(installedDouble);
    installModeOperation(installedFloat);
}

//==============================================================================================
// Process entries

template <typename T>
void AudioProcessor::processAllChannels(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n)
{
    if (!beginBlock())
    {
        silenceAllChannels<T>(inputs, outputs, numInputs, numOutputs, n);
        return;
    }
    (this->*installed<T>().multichannel)(inputs, outputs, numInputs, numOutputs, n);
}

template <typename T>
void AudioProcessor::processMonoLayout(const T* in, T* out, int n)
{
    if (!beginBlock())
    {
        clearSamples(out, n);
        return;
    }
    const int slice = sliceLength(n);
    if (slice >= n)
    {
        (this->*installed<T>().mono)(in, out, n);
        return;
    }
    for (int k = 0; k < n; k += slice)
    {
        const int length = std::min(slice, n - k);
        (this->*installed<T>().mono)(in + k, out + k, length);
    }
}

template <typename T>
void AudioProcessor::processOneToTwoLayout(bool dual, const T* in, T* outL, T* outR, int n)
{
    if (!beginBlock())
    {
        clearSamples(outL, n);
        clearSamples(outR, n);
        return;
    }
    const int slice = sliceLength(n);
    for (int k = 0;;)
    {
        const int length = std::min(slice, n - k);
        const auto& ops = installed<T>();
        (this->*(dual ? ops.monoToDual : ops.monoToStereo))(in + k, outL + k, outR + k, length);
        k += length;
        if (k >= n)
            break;
    }
}

template <typename T>
void AudioProcessor::processTwoToTwoLayout(bool dual, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    if (!beginBlock())
    {
        clearSamples(outL, n);
        clearSamples(outR, n);
        return;
    }
    const int slice = sliceLength(n);
    for (int k = 0;;)
    {
        const int length = std::min(slice, n - k);
        const auto& ops = installed<T>();
        (this->*(dual ? ops.dual : ops.stereo))(inL + k, inR + k, outL + k, outR + k, length);
        k += length;
        if (k >= n)
            break;
    }
}

void AudioProcessor::process(const double* const* inputs, double* const* outputs, int numInputs, int numOutputs, int n)
{
    processAllChannels(inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::process(const float* const* inputs, float* const* outputs, int numInputs, int numOutputs, int n)
{
    processAllChannels(inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::processMono(const double* in, double* out, int n) { processMonoLayout(in, out, n); }
void AudioProcessor::processMono(const float* in, float* out, int n) { processMonoLayout(in, out, n); }

void AudioProcessor::processMonoToDual(const double* in, double* outL, double* outR, int n)
{
    processOneToTwoLayout(true, in, outL, outR, n);
}
void AudioProcessor::processMonoToDual(const float* in, float* outL, float* outR, int n) { processOneToTwoLayout(true, in, outL, outR, n); }
void AudioProcessor::processMonoToStereo(const double* in, double* outL, double* outR, int n)
{
    processOneToTwoLayout(false, in, outL, outR, n);
}
void AudioProcessor::processMonoToStereo(const float* in, float* outL, float* outR, int n)
{
    processOneToTwoLayout(false, in, outL, outR, n);
}

void AudioProcessor::processStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    processTwoToTwoLayout(false, inL, inR, outL, outR, n);
}
void AudioProcessor::processStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    processTwoToTwoLayout(false, inL, inR, outL, outR, n);
}
void AudioProcessor::processDual(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    processTwoToTwoLayout(true, inL, inR, outL, outR, n);
}
void AudioProcessor::processDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    processTwoToTwoLayout(true, inL, inR, outL, outR, n);
}

//==============================================================================================
// Multichannel operations

template <typename T>
void AudioProcessor::dispatchMono(const T* const* inputs, T* const* outputs, int, int, int n)
{
    processMono(inputs[inputChannel.load(std::memory_order_relaxed)], outputs[outputChannel.load(std::memory_order_relaxed)], n);
}

template <typename T>
void AudioProcessor::dispatchMonoToDual(const T* const* inputs, T* const* outputs, int, int, int n)
{
    processMonoToDual(inputs[0], outputs[0], outputs[1], n);
}

template <typename T>
void AudioProcessor::dispatchMonoToStereo(const T* const* inputs, T* const* outputs, int, int, int n)
{
    processMonoToStereo(inputs[0], outputs[0], outputs[1], n);
}

template <typename T>
void AudioProcessor::dispatchStereo(const T* const* inputs, T* const* outputs, int, int, int n)
{
    processStereo(inputs[0], inputs[1], outputs[0], outputs[1], n);
}

template <typename T>
void AudioProcessor::dispatchDual(const T* const* inputs, T* const* outputs, int, int, int n)
{
    processDual(inputs[0], inputs[1], outputs[0], outputs[1], n);
}

template <typename T>
void AudioProcessor::bypassAllChannels(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n)
{
    const int channels = std::min(numInputs, numOutputs);
    for (int i = 0; i < channels; ++i)
        copySamples(outputs[i], inputs[i], n);
}

template <typename T>
void AudioProcessor::silenceAllChannels(const T* const*, T* const* outputs, int, int numOutputs, int n)
{
    for (int i = 0; i < numOutputs; ++i)
        clearSamples(outputs[i], n);
}

//==============================================================================================
// Per-status operations

template <typename T>
void AudioProcessor::runMonoToTwo(const T* in, T* outL, T* outR, int n)
{
    runMono(in, outL, n);
    copySamples(outR, outL, n);
}

void AudioProcessor::runMono(const double*, double*, int) {}
void AudioProcessor::runMono(const float*, float*, int) {}
void AudioProcessor::runMonoToStereo(const double* in, double* outL, double* outR, int n) { runMonoToTwo(in, outL, outR, n); }
void AudioProcessor::runMonoToStereo(const float* in, float* outL, float* outR, int n) { runMonoToTwo(in, outL, outR, n); }
void AudioProcessor::runMonoToDual(const double* in, double* outL, double* outR, int n) { runMonoToTwo(in, outL, outR, n); }
void AudioProcessor::runMonoToDual(const float* in, float* outL, float* outR, int n) { runMonoToTwo(in, outL, outR, n); }
void AudioProcessor::runStereo(const double*, const double*, double*, double*, int) {}
void AudioProcessor::runStereo(const float*, const float*, float*, float*, int) {}
void AudioProcessor::runDual(const double*, const double*, double*, double*, int) {}
void AudioProcessor::runDual(const float*, const float*, float*, float*, int) {}

void AudioProcessor::silenceMono(const double*, double* out, int n) { clearSamples(out, n); }
void AudioProcessor::silenceMono(const float*, float* out, int n) { clearSamples(out, n); }
void AudioProcessor::silenceMonoToDual(const double*, double* outL, double* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceMonoToDual(const float*, float* outL, float* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceMonoToStereo(const double*, double* outL, double* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceMonoToStereo(const float*, float* outL, float* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceStereo(const double*, const double*, double* outL, double* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceStereo(const float*, const float*, float* outL, float* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceDual(const double*, const double*, double* outL, double* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}
void AudioProcessor::silenceDual(const float*, const float*, float* outL, float* outR, int n)
{
    clearSamples(outL, n);
    clearSamples(outR, n);
}

void AudioProcessor::countSettledSamples(int n)
{
    const long long counted = static_cast<long long>(settleCounter) + std::max(n, 0);
    settleCounter = static_cast<int>(std::min<long long>(counted, INT_MAX));

    const UnitStatus target = targetStatus.load(std::memory_order_relaxed);
    if (settleCounter >= settleLength.load(std::memory_order_relaxed) && getStatus() != target)
    {
        ChangeScope applier(*this);
        applyStatus(target);
    }
}

template <typename T>
void AudioProcessor::settleMonoT(const T* in, T* out, int n)
{
    runMono(in, out, n);
    clearSamples(out, n);
    countSettledSamples(n);
}

template <typename T>
void AudioProcessor::settleOneToTwo(bool dual, const T* in, T* outL, T* outR, int n)
{
    if (dual)
        runMonoToDual(in, outL, outR, n);
    else
        runMonoToStereo(in, outL, outR, n);
    clearSamples(outL, n);
    clearSamples(outR, n);
    countSettledSamples(n);
}

template <typename T>
void AudioProcessor::settleTwoToTwo(bool dual, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    if (dual)
        runDual(inL, inR, outL, outR, n);
    else
        runStereo(inL, inR, outL, outR, n);
    clearSamples(outL, n);
    clearSamples(outR, n);
    countSettledSamples(n);
}

void AudioProcessor::settleMono(const double* in, double* out, int n) { settleMonoT(in, out, n); }
void AudioProcessor::settleMono(const float* in, float* out, int n) { settleMonoT(in, out, n); }
void AudioProcessor::settleMonoToDual(const double* in, double* outL, double* outR, int n) { settleOneToTwo(true, in, outL, outR, n); }
void AudioProcessor::settleMonoToDual(const float* in, float* outL, float* outR, int n) { settleOneToTwo(true, in, outL, outR, n); }
void AudioProcessor::settleMonoToStereo(const double* in, double* outL, double* outR, int n) { settleOneToTwo(false, in, outL, outR, n); }
void AudioProcessor::settleMonoToStereo(const float* in, float* outL, float* outR, int n) { settleOneToTwo(false, in, outL, outR, n); }
void AudioProcessor::settleStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    settleTwoToTwo(false, inL, inR, outL, outR, n);
}
void AudioProcessor::settleStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    settleTwoToTwo(false, inL, inR, outL, outR, n);
}
void AudioProcessor::settleDual(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    settleTwoToTwo(true, inL, inR, outL, outR, n);
}
void AudioProcessor::settleDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    settleTwoToTwo(true, inL, inR, outL, outR, n);
}

// The tail operations pass the input and add the unit's response to silence: the unit runs on
// zero-filled blocks of at most 32 samples, whose results are added into the outputs.

template <typename T>
void AudioProcessor::tailMonoT(const T* in, T* out, int n)
{
    copySamples(out, in, n);
    T scratch[tailChunk] = {};
    for (int k = 0; k < n; k += tailChunk)
    {
        const int length = std::min(tailChunk, n - k);
        runMono(scratch, scratch, length);
        addSamples(out + k, scratch, length);
        clearSamples(scratch, length);
    }
    countSettledSamples(n);
}

template <typename T>
void AudioProcessor::tailOneToTwo(bool dual, const T* in, T* outL, T* outR, int n)
{
    copySamples(outR, in, n);
    copySamples(outL, in, n);
    T left[tailChunk] = {};
    T right[tailChunk] = {};
    for (int k = 0; k < n; k += tailChunk)
    {
        const int length = std::min(tailChunk, n - k);
        if (dual)
            runMonoToDual(left, left, right, length);
        else
            runMonoToStereo(left, left, right, length);
        addSamples(outL + k, left, length);
        addSamples(outR + k, right, length);
        clearSamples(left, length);
        clearSamples(right, length);
    }
    countSettledSamples(n);
}

template <typename T>
void AudioProcessor::tailTwoToTwo(bool dual, const T* inL, const T* inR, T* outL, T* outR, int n)
{
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
    T left[tailChunk] = {};
    T right[tailChunk] = {};
    for (int k = 0; k < n; k += tailChunk)
    {
        const int length = std::min(tailChunk, n - k);
        if (dual)
            runDual(left, right, left, right, length);
        else
            runStereo(left, right, left, right, length);
        addSamples(outL + k, left, length);
        addSamples(outR + k, right, length);
        clearSamples(left, length);
        clearSamples(right, length);
    }
    countSettledSamples(n);
}

void AudioProcessor::tailMono(const double* in, double* out, int n) { tailMonoT(in, out, n); }
void AudioProcessor::tailMono(const float* in, float* out, int n) { tailMonoT(in, out, n); }
void AudioProcessor::tailMonoToDual(const double* in, double* outL, double* outR, int n) { tailOneToTwo(true, in, outL, outR, n); }
void AudioProcessor::tailMonoToDual(const float* in, float* outL, float* outR, int n) { tailOneToTwo(true, in, outL, outR, n); }
void AudioProcessor::tailMonoToStereo(const double* in, double* outL, double* outR, int n) { tailOneToTwo(false, in, outL, outR, n); }
void AudioProcessor::tailMonoToStereo(const float* in, float* outL, float* outR, int n) { tailOneToTwo(false, in, outL, outR, n); }
void AudioProcessor::tailStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    tailTwoToTwo(false, inL, inR, outL, outR, n);
}
void AudioProcessor::tailStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    tailTwoToTwo(false, inL, inR, outL, outR, n);
}
void AudioProcessor::tailDual(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    tailTwoToTwo(true, inL, inR, outL, outR, n);
}
void AudioProcessor::tailDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    tailTwoToTwo(true, inL, inR, outL, outR, n);
}

void AudioProcessor::bypassMono(const double* in, double* out, int n) { copySamples(out, in, n); }
void AudioProcessor::bypassMono(const float* in, float* out, int n) { copySamples(out, in, n); }
void AudioProcessor::bypassMonoToDual(const double* in, double* outL, double* outR, int n) { bypassOneToTwo(in, outL, outR, n); }
void AudioProcessor::bypassMonoToDual(const float* in, float* outL, float* outR, int n) { bypassOneToTwo(in, outL, outR, n); }
void AudioProcessor::bypassMonoToStereo(const double* in, double* outL, double* outR, int n) { bypassOneToTwo(in, outL, outR, n); }
void AudioProcessor::bypassMonoToStereo(const float* in, float* outL, float* outR, int n) { bypassOneToTwo(in, outL, outR, n); }
void AudioProcessor::bypassStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
}
void AudioProcessor::bypassStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
}
void AudioProcessor::bypassDual(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
}
void AudioProcessor::bypassDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    copySamples(outL, inL, n);
    copySamples(outR, inR, n);
}

} // namespace Ostrum
