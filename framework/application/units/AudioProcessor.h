#pragma once

#include "framework/application/units/AudioComponent.h"
#include "framework/application/units/UnitCommandQueue.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace Ostrum
{

/** What a process call does to the buffers. */
enum class UnitStatus : std::int32_t
{
    On = 10,           ///< the unit's own processing
    Bypassed = 11,     ///< inputs copied to outputs
    Silent = 12,       ///< outputs set to zero, nothing else runs
    Settling = 13,     ///< the unit runs, its outputs are zeroed; after settleLength samples: targetStatus
    TailSpillOver = 14 ///< inputs copied, plus the unit's response to silence; after settleLength samples: targetStatus
};

/** The channel layout a unit runs in. */
enum class ChannelMode : std::int32_t
{
    Mono = 0,         ///< one input, one output
    MonoToDual = 1,   ///< one input, two outputs (two independent paths)
    MonoToStereo = 2, ///< one input, two outputs (a stereo image)
    Stereo = 3,       ///< two inputs, two outputs (a stereo image)
    Dual = 4          ///< two inputs, two outputs (two independent paths)
};

/** True for the layouts with two inputs, and for those with two outputs. */
constexpr bool hasTwoInputs(ChannelMode layout) noexcept { return layout == ChannelMode::Stereo || layout == ChannelMode::Dual; }
constexpr bool hasTwoOutputs(ChannelMode layout) noexcept { return layout != ChannelMode::Mono; }

/** The processing side of every unit: channel counts, a channel mode, a unit status with a group
    status above it, and the process entries of every layout for 32-bit and 64-bit samples.

    A status change installs, once, the operations of the new status, so that a process call is
    one indirect call into the installed operation and never tests the status.

    Threads. The audio thread processes; status, group-status and channel-mode changes may come
    from any other thread meanwhile. Such a change is not applied where it is asked for: it is
    queued, and the thread that processes the unit applies every queued change, in the order they
    were asked for, at the start of the unit's next process call, before it processes. So the
    status hooks and every change of the installed operations happen on the processing thread,
    between two blocks, and a block is processed wholly in one status (except for the switch to
    targetStatus at the end of a settle or tail, which the processing makes itself). Until the
    unit is processed for the first time, a change is applied at once on the calling thread (the
    unit is being built and configured then). Inside a status or group-status hook a change of
    the unit's own statuses or mode is applied at once (a unit that enters its tail from its
    group-status hook). The getters answer the state that processing uses: after a change they
    show it once the next block has started; a block of 0 samples applies the waiting changes and
    processes nothing. So an owner never tests getStatus() (or the group status or mode) to decide
    whether to call a setter: it calls the setter, which ignores an unchanged value when the
    change is applied, in order with the changes before it.

    The owner serialises sample-rate and block-size changes with processing, and passes blocks of
    at most the size given to setBlockSize; a longer block is processed in slices of that size. */
class AudioProcessor : public AudioComponent
{
public:
    AudioProcessor(int numInputs, int numOutputs, float sampleRateToUse);
    ~AudioProcessor() override;

    /** Rescales settleLength so that it keeps its duration at the new rate (on every call, also
        when the rate does not change), then sets the rate as AudioComponent does. */
    void setSampleRate(float rate) override;

    // Process entries. An input may be the same buffer as an output. n is the sample count.
    virtual void process(const double* const* inputs, double* const* outputs, int numInputs, int numOutputs, int n);
    virtual void process(const float* const* inputs, float* const* outputs, int numInputs, int numOutputs, int n);
    virtual void processMono(const double* in, double* out, int n);
    virtual void processMono(const float* in, float* out, int n);
    virtual void processMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void processMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void processMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void processMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void processStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void processStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void processDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void processDual(const float* inL, const float* inR, float* outL, float* outR, int n);

    /** False unless the unit has at least one input and one output; then true for Mono, for the
        one-to-two modes with two outputs, and for the two-channel modes with two inputs and two
        outputs; false for any other value. */
    virtual bool acceptsChannelMode(ChannelMode mode) const;

    /** getBypassedLatency while the group status or the own status is Bypassed, else
        getActiveLatency. Samples. */
    virtual float getLatency() const;
    virtual float getActiveLatency() const;
    virtual float getBypassedLatency() const;

protected:
    /** Hooks, all empty here. The status and channel-mode hooks run on the thread that applies
        the change (see the class comment): they must not allocate or wait. */
    virtual void onTempo(float bpm);
    virtual void onGroupStatusChanging(UnitStatus newGroupStatus, bool immediate);
    virtual void onGroupStatusChanged(UnitStatus newGroupStatus);
    virtual void onStatusChanging(UnitStatus newStatus);
    virtual void onStatusChanged(UnitStatus newStatus);
    virtual void onChannelMode(ChannelMode mode);

public:
    /** Scratch channels of the specialised processors; nothing here. */
    virtual void ensureInputScratch(int count);
    virtual void ensureOutputScratch(int count);

protected:
    // The per-status operations. Units override the run operations of the layouts they
    // implement; a unit that keeps analysing while muted overrides the silence operations.

    // Status On.
    virtual void runMono(const double* in, double* out, int n);
    virtual void runMono(const float* in, float* out, int n);
    virtual void runMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void runMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void runMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void runMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void runStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void runStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void runDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void runDual(const float* inL, const float* inR, float* outL, float* outR, int n);

    // Status Silent.
    virtual void silenceMono(const double* in, double* out, int n);
    virtual void silenceMono(const float* in, float* out, int n);
    virtual void silenceMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void silenceMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void silenceMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void silenceMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void silenceStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void silenceStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void silenceDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void silenceDual(const float* inL, const float* inR, float* outL, float* outR, int n);

    // Status Settling.
    virtual void settleMono(const double* in, double* out, int n);
    virtual void settleMono(const float* in, float* out, int n);
    virtual void settleMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void settleMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void settleMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void settleMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void settleStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void settleStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void settleDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void settleDual(const float* inL, const float* inR, float* outL, float* outR, int n);

    // Status TailSpillOver.
    virtual void tailMono(const double* in, double* out, int n);
    virtual void tailMono(const float* in, float* out, int n);
    virtual void tailMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void tailMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void tailMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void tailMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void tailStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void tailStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void tailDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void tailDual(const float* inL, const float* inR, float* outL, float* outR, int n);

    // Status Bypassed.
    virtual void bypassMono(const double* in, double* out, int n);
    virtual void bypassMono(const float* in, float* out, int n);
    virtual void bypassMonoToDual(const double* in, double* outL, double* outR, int n);
    virtual void bypassMonoToDual(const float* in, float* outL, float* outR, int n);
    virtual void bypassMonoToStereo(const double* in, double* outL, double* outR, int n);
    virtual void bypassMonoToStereo(const float* in, float* outL, float* outR, int n);
    virtual void bypassStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void bypassStereo(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void bypassDual(const double* inL, const double* inR, double* outL, double* outR, int n);
    virtual void bypassDual(const float* inL, const float* inR, float* outL, float* outR, int n);

public:
    /** Nothing happens when s equals the own status; otherwise onStatusChanging (s), the status
        becomes s, the operations of the effective status are installed, onStatusChanged (s).
        From another thread while the unit processes, this happens at the start of its next
        block (see the class comment). A value outside 10..14 is stored but installs nothing. */
    void setStatus(UnitStatus s);

    /** Nothing happens when s equals the group status; otherwise
        onGroupStatusChanging (s, immediate), the group status becomes s, the operations of the
        effective status are installed, onGroupStatusChanged (s). `immediate` tells the hook that
        the change must not leave a tail (a model being replaced); owners pass false for a user's
        switch of a section. */
    void setGroupStatus(UnitStatus s, bool immediate);

    /** As setGroupStatus, except that while the own status is Settling or TailSpillOver (also
        when the hook has just entered it) the installed operations are kept: a running settle or
        tail completes, and the final switch to targetStatus then installs the operations of the
        new effective status. The plug-in's section switches use this form. */
    void setGroupStatusAfterTransition(UnitStatus s, bool immediate);

    /** Stores the mode; while the own status is neither Bypassed nor Silent the multichannel
        entries dispatch to the new mode's layout and onChannelMode (mode) runs (otherwise that
        happens at the next installation). */
    void setChannelMode(ChannelMode mode);

    /** When bpm differs from the stored tempo, stores it and calls onTempo (bpm), on the calling
        thread (the owner calls it on the audio thread, before the block). */
    void setTempo(float bpm);

    UnitStatus getStatus() const noexcept { return status.load(std::memory_order_relaxed); }
    UnitStatus getGroupStatus() const noexcept { return groupStatus.load(std::memory_order_relaxed); }

    /** The group status when that is not On, else the own status. */
    UnitStatus getEffectiveStatus() const noexcept
    {
        const UnitStatus group = getGroupStatus();
        return group != UnitStatus::On ? group : getStatus();
    }

    /** What a block of 0 samples does: the queued changes are applied, nothing is processed.
        For an owner on the processing thread that routes a block by the status a change asks
        for: a unit it skips while bypassed would otherwise never take the change. */
    void applyQueuedChanges() { beginBlock(); }

    ChannelMode getChannelMode() const noexcept { return channelMode.load(std::memory_order_relaxed); }
    float getTempo() const noexcept { return tempo.load(std::memory_order_relaxed); }
    int getInputCount() const noexcept { return inputCount; }
    int getOutputCount() const noexcept { return outputCount; }

    /** Samples counted in Settling or TailSpillOver since those operations were installed. Read
        it on the processing thread. */
    int getSettleCounter() const noexcept { return settleCounter; }

    // Set by the owner directly (any thread; the processing thread reads them at the next block).

    /** Samples that Settling and TailSpillOver last; ceil(rate * 250 / 1000) at construction. */
    std::atomic<int> settleLength;

    /** The status taken when Settling or TailSpillOver has run settleLength samples. */
    std::atomic<UnitStatus> targetStatus{ UnitStatus::On };

    /** The rate for which settleLength was last computed (read it to compute a length). */
    std::atomic<float> settleLengthRate;

    /** The channels the multichannel entries use in Mono mode. */
    std::atomic<int> inputChannel{ 0 };
    std::atomic<int> outputChannel{ 0 };

protected:
    /** The operations a process entry calls, one per layout and sample type. */
    template <typename T>
    struct InstalledOperations
    {
        void (AudioProcessor::*multichannel)(const T* const*, T* const*, int, int, int) = nullptr;
        void (AudioProcessor::*mono)(const T*, T*, int) = nullptr;
        void (AudioProcessor::*monoToDual)(const T*, T*, T*, int) = nullptr;
        void (AudioProcessor::*monoToStereo)(const T*, T*, T*, int) = nullptr;
        void (AudioProcessor::*stereo)(const T*, const T*, T*, T*, int) = nullptr;
        void (AudioProcessor::*dual)(const T*, const T*, T*, T*, int) = nullptr;
    };

    template <typename T>
    const InstalledOperations<T>& installed() const noexcept
    {
        if constexpr (std::is_same_v<T, double>)
            return installedDouble;
        else
            return installedFloat;
    }

    /** Installs the operations of the effective status (table of the class comment) and, for
        On, Settling and TailSpillOver while the own status is neither Bypassed nor Silent, the
        layout dispatch of the channel mode, followed by onChannelMode. Settling and
        TailSpillOver restart the settle counter. Call it only where a status change may be
        applied (a status hook, a process call, or before the unit first processes). */
    void updateProcessCallbacks();

    /** Installs the layout dispatch of the channel mode as both multichannel operations. */
    void updateModeCallbacks();

    /** Called first by every process entry: applies the queued changes. False when the unit
        must not process this block (the very first block met a change being applied on another
        thread); the entry then clears its outputs. */
    bool beginBlock() { return access.load(std::memory_order_acquire) == liveFlag || beginBlockSlowly(); }

    /** The largest slice the process entries hand to an installed operation. */
    int sliceLength(int n) const noexcept { return blockSize > 0 && n > blockSize ? blockSize : n; }

    /** For an owner that runs this unit's processing together with another's in one pass:
        begins a double-precision mono block as processMono does and tells whether processMono
        would now run the status-On operation once over all n samples (no slicing). When it
        answers false the owner processes the block through processMono, which does what the
        status asks (the queued changes are applied already and are not applied twice). */
    bool beginWholeMonoBlockOn(int n)
    {
        using Mono = void (AudioProcessor::*)(const double*, double*, int);
        return beginBlock() && sliceLength(n) == n && installedDouble.mono == static_cast<Mono>(&AudioProcessor::runMono);
    }

private:
    template <typename T>
    void processAllChannels(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    // A native layout entry: the queued changes, then the installed operation of the layout in
    // slices of the block size (inR null for one input, outR null for Mono).
    template <ChannelMode Layout, typename T>
    void processLayoutEntry(const T* inL, const T* inR, T* outL, T* outR, int n);

    template <typename T>
    void dispatchMono(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void dispatchMonoToDual(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void dispatchMonoToStereo(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void dispatchStereo(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void dispatchDual(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void bypassAllChannels(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void silenceAllChannels(const T* const* inputs, T* const* outputs, int numInputs, int numOutputs, int n);

    template <typename T>
    void runMonoToTwo(const T* in, T* outL, T* outR, int n);
    // The operations of each status for one layout (inR null for one input, outR null for Mono);
    // settle and tail run the status-On operation of the layout.
    template <ChannelMode Layout, typename T>
    void runLayout(const T* inL, const T* inR, T* outL, T* outR, int n);
    template <ChannelMode Layout, typename T>
    void silenceLayout(const T* inL, const T* inR, T* outL, T* outR, int n);
    template <ChannelMode Layout, typename T>
    void bypassLayout(const T* inL, const T* inR, T* outL, T* outR, int n);
    template <ChannelMode Layout, typename T>
    void settleLayout(const T* inL, const T* inR, T* outL, T* outR, int n);
    template <ChannelMode Layout, typename T>
    void tailLayout(const T* inL, const T* inR, T* outL, T* outR, int n);

    template <typename T>
    void installStatusOperations(InstalledOperations<T>& ops, UnitStatus effective);
    template <typename T>
    void installModeOperation(InstalledOperations<T>& ops);

    void countSettledSamples(int n);

    // Changes, as the thread that applies them does them.
    void applyStatus(UnitStatus s);
    void applyGroupStatus(UnitStatus s, bool immediate, bool keepTransition);
    void applyChannelMode(ChannelMode mode);
    void apply(const UnitCommand& command);

    void submit(const UnitCommand& command);
    void enqueue(const UnitCommand& command);
    void drainQueuedChanges();
    bool beginBlockSlowly();
    bool isApplyingOnThisThread() const noexcept;

    // Bits of `access`.
    static constexpr std::uint32_t liveFlag = 1;     // processed at least once: changes are queued
    static constexpr std::uint32_t applyingFlag = 2; // a thread applies a change before the first block
    static constexpr std::uint32_t pendingFlag = 4;  // changes are queued

    InstalledOperations<double> installedDouble;
    InstalledOperations<float> installedFloat;

    std::atomic<UnitStatus> groupStatus{ UnitStatus::On };
    std::atomic<UnitStatus> status{ UnitStatus::On };
    std::atomic<ChannelMode> channelMode{ ChannelMode::Mono };
    const int inputCount;
    const int outputCount;
    std::atomic<float> tempo{ 120.0f };

    // Owned by the thread that processes (or applies changes).
    int settleCounter = 0;

    std::atomic<std::uint32_t> access{ 0 };
    UnitCommandQueue queue;

    // The thread applying the unit's changes right now (no thread otherwise).
    class ChangeScope;
    std::atomic<std::thread::id> applyingThread{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the applying thread is read without a lock");

    // When the queue is full, the newest change of each kind waits here instead (a unit that is
    // not processed for a long time while its statuses keep changing); the processing thread
    // applies these after the queue.
    std::atomic<bool> overflowed{ false };
    std::atomic<std::uint32_t> overflowKinds{ 0 };
    std::atomic<std::int32_t> overflowStatus{ 0 };
    std::atomic<std::int64_t> overflowGroupStatus{ 0 };
    std::atomic<std::int32_t> overflowChannelMode{ 0 };
};

} // namespace Ostrum
