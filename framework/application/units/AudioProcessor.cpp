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

void AudioProcessor::setStatus(UnitStatus s) { submit({ UnitCommand::status, static_cast<std::int32_t>(s), false }); }

void AudioProcessor::setGroupStatus(UnitStatus s, bool immediate)
{
    submit({ UnitCommand::groupStatus, static_cast<std::int32_t>(s), immediate });
}

void AudioProcessor::setGroupStatusAfterTransition(UnitStatus s, bool immediate)
{
    submit({ UnitCommand::groupStatusAfterTransition, static_cast<std::int32_t>(s), immediate });
}

void AudioProcessor::setChannelMode(ChannelMode mode) { submit({ UnitCommand::channelMode, static_cast<std::int32_t>(mode), false }); }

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

    // The five layout operations of one status.
#define OSTRUM_INSTALL_LAYOUT_OPERATIONS(status)                                                                                           \
    ops.mono = static_cast<Mono>(&AudioProcessor::status##Mono);                                                                           \
    ops.monoToDual = static_cast<OneToTwo>(&AudioProcessor::status##MonoToDual);                                                           \
    ops.monoToStereo = static_cast<OneToTwo>(&AudioProcessor::status##MonoToStereo);                                                       \
    ops.stereo = static_cast<TwoToTwo>(&AudioProcessor::status##Stereo);                                                                   \
    ops.dual = static_cast<TwoToTwo>(&AudioProcessor::status##Dual)

    switch (effective)
    {
        case UnitStatus::On: OSTRUM_INSTALL_LAYOUT_OPERATIONS(run); break;
        case UnitStatus::Bypassed:
            OSTRUM_INSTALL_LAYOUT_OPERATIONS(bypass);
            ops.multichannel = &AudioProcessor::bypassAllChannels<T>;
            break;
        case UnitStatus::Silent:
            OSTRUM_INSTALL_LAYOUT_OPERATIONS(silence);
            ops.multichannel = &AudioProcessor::silenceAllChannels<T>;
            break;
        case UnitStatus::Settling: OSTRUM_INSTALL_LAYOUT_OPERATIONS(settle); break;
        case UnitStatus::TailSpillOver: OSTRUM_INSTALL_LAYOUT_OPERATIONS(tail); break;
    }
#undef OSTRUM_INSTALL_LAYOUT_OPERATIONS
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

template <ChannelMode Layout, typename T>
void AudioProcessor::processLayoutEntry(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    if (!beginBlock())
    {
        silenceLayout<Layout>(inL, inR, outL, outR, n);
        return;
    }
    const int slice = sliceLength(n);
    int k = 0;
    do
    {
        const int length = std::min(slice, n - k);
        const InstalledOperations<T>& ops = installed<T>();
        if constexpr (Layout == ChannelMode::Mono)
            (this->*ops.mono)(inL + k, outL + k, length);
        else if constexpr (Layout == ChannelMode::MonoToDual)
            (this->*ops.monoToDual)(inL + k, outL + k, outR + k, length);
        else if constexpr (Layout == ChannelMode::MonoToStereo)
            (this->*ops.monoToStereo)(inL + k, outL + k, outR + k, length);
        else if constexpr (Layout == ChannelMode::Stereo)
            (this->*ops.stereo)(inL + k, inR + k, outL + k, outR + k, length);
        else
            (this->*ops.dual)(inL + k, inR + k, outL + k, outR + k, length);
        k += length;
    } while (k < n);
}

void AudioProcessor::process(const double* const* inputs, double* const* outputs, int numInputs, int numOutputs, int n)
{
    processAllChannels(inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::process(const float* const* inputs, float* const* outputs, int numInputs, int numOutputs, int n)
{
    processAllChannels(inputs, outputs, numInputs, numOutputs, n);
}

void AudioProcessor::processMono(const double* in, double* out, int n)
{
    processLayoutEntry<ChannelMode::Mono, double>(in, nullptr, out, nullptr, n);
}
void AudioProcessor::processMono(const float* in, float* out, int n)
{
    processLayoutEntry<ChannelMode::Mono, float>(in, nullptr, out, nullptr, n);
}
void AudioProcessor::processMonoToDual(const double* in, double* outL, double* outR, int n)
{
    processLayoutEntry<ChannelMode::MonoToDual, double>(in, nullptr, outL, outR, n);
}
void AudioProcessor::processMonoToDual(const float* in, float* outL, float* outR, int n)
{
    processLayoutEntry<ChannelMode::MonoToDual, float>(in, nullptr, outL, outR, n);
}
void AudioProcessor::processMonoToStereo(const double* in, double* outL, double* outR, int n)
{
    processLayoutEntry<ChannelMode::MonoToStereo, double>(in, nullptr, outL, outR, n);
}
void AudioProcessor::processMonoToStereo(const float* in, float* outL, float* outR, int n)
{
    processLayoutEntry<ChannelMode::MonoToStereo, float>(in, nullptr, outL, outR, n);
}
void AudioProcessor::processStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    processLayoutEntry<ChannelMode::Stereo, double>(inL, inR, outL, outR, n);
}
void AudioProcessor::processStereo(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    processLayoutEntry<ChannelMode::Stereo, float>(inL, inR, outL, outR, n);
}
void AudioProcessor::processDual(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    processLayoutEntry<ChannelMode::Dual, double>(inL, inR, outL, outR, n);
}
void AudioProcessor::processDual(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    processLayoutEntry<ChannelMode::Dual, float>(inL, inR, outL, outR, n);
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

template <ChannelMode Layout, typename T>
void AudioProcessor::runLayout(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    if constexpr (Layout == ChannelMode::Mono)
        runMono(inL, outL, n);
    else if constexpr (Layout == ChannelMode::MonoToDual)
        runMonoToDual(inL, outL, outR, n);
    else if constexpr (Layout == ChannelMode::MonoToStereo)
        runMonoToStereo(inL, outL, outR, n);
    else if constexpr (Layout == ChannelMode::Stereo)
        runStereo(inL, inR, outL, outR, n);
    else
        runDual(inL, inR, outL, outR, n);
}

template <ChannelMode Layout, typename T>
void AudioProcessor::silenceLayout(const T*, const T*, T* outL, T* outR, int n)
{
    clearSamples(outL, n);
    if constexpr (hasTwoOutputs(Layout))
        clearSamples(outR, n);
}

template <ChannelMode Layout, typename T>
void AudioProcessor::bypassLayout(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    if constexpr (hasTwoInputs(Layout))
    {
        copySamples(outL, inL, n);
        copySamples(outR, inR, n);
    }
    else
    {
        // One input feeds both outputs, the right first, since the left may be the input itself.
        if constexpr (hasTwoOutputs(Layout))
            copySamples(outR, inL, n);
        copySamples(outL, inL, n);
    }
}

template <ChannelMode Layout, typename T>
void AudioProcessor::settleLayout(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    runLayout<Layout>(inL, inR, outL, outR, n);
    silenceLayout<Layout>(inL, inR, outL, outR, n);
    countSettledSamples(n);
}

// The tail operations pass the input and add the unit's response to silence: the unit runs on
// zero-filled blocks of at most 32 samples, whose results are added into the outputs.
template <ChannelMode Layout, typename T>
void AudioProcessor::tailLayout(const T* inL, const T* inR, T* outL, T* outR, int n)
{
    bypassLayout<Layout>(inL, inR, outL, outR, n);
    constexpr int channels = hasTwoOutputs(Layout) ? 2 : 1;
    T silence[channels][tailChunk] = {};
    T* const right = silence[channels - 1];
    for (int k = 0; k < n; k += tailChunk)
    {
        const int length = std::min(tailChunk, n - k);
        runLayout<Layout>(silence[0], right, silence[0], right, length);
        for (int c = 0; c < channels; ++c)
        {
            addSamples((c == 0 ? outL : outR) + k, silence[c], length);
            clearSamples(silence[c], length);
        }
    }
    countSettledSamples(n);
}

// Every layout entry of the silence, settle, tail and bypass statuses, for both sample types, is
// the status's layout routine with the layout's channels (null where the layout has none).
#define OSTRUM_LAYOUT_ENTRIES_OF(status, routine, T)                                                                                       \
    void AudioProcessor::status##Mono(const T* in, T* out, int n) { routine<ChannelMode::Mono, T>(in, nullptr, out, nullptr, n); }         \
    void AudioProcessor::status##MonoToDual(const T* in, T* outL, T* outR, int n)                                                          \
    {                                                                                                                                      \
        routine<ChannelMode::MonoToDual, T>(in, nullptr, outL, outR, n);                                                                   \
    }                                                                                                                                      \
    void AudioProcessor::status##MonoToStereo(const T* in, T* outL, T* outR, int n)                                                        \
    {                                                                                                                                      \
        routine<ChannelMode::MonoToStereo, T>(in, nullptr, outL, outR, n);                                                                 \
    }                                                                                                                                      \
    void AudioProcessor::status##Stereo(const T* inL, const T* inR, T* outL, T* outR, int n)                                               \
    {                                                                                                                                      \
        routine<ChannelMode::Stereo, T>(inL, inR, outL, outR, n);                                                                          \
    }                                                                                                                                      \
    void AudioProcessor::status##Dual(const T* inL, const T* inR, T* outL, T* outR, int n)                                                 \
    {                                                                                                                                      \
        routine<ChannelMode::Dual, T>(inL, inR, outL, outR, n);                                                                            \
    }
#define OSTRUM_LAYOUT_ENTRIES(status, routine)                                                                                             \
    OSTRUM_LAYOUT_ENTRIES_OF(status, routine, double)                                                                                      \
    OSTRUM_LAYOUT_ENTRIES_OF(status, routine, float)

OSTRUM_LAYOUT_ENTRIES(silence, silenceLayout)
OSTRUM_LAYOUT_ENTRIES(settle, settleLayout)
OSTRUM_LAYOUT_ENTRIES(tail, tailLayout)
OSTRUM_LAYOUT_ENTRIES(bypass, bypassLayout)

#undef OSTRUM_LAYOUT_ENTRIES
#undef OSTRUM_LAYOUT_ENTRIES_OF

} // namespace Ostrum
