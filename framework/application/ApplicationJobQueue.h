#pragma once

#include "framework/application/ApplicationStateLock.h"
#include "framework/core/BoundedQueue.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Ostrum
{

/** A job handed from the audio thread to the message thread: a global action or a tap of a MIDI
    binding, a tap of the processor's tap tempo, or a host parameter the product switches on
    (a gesture the host must see, which never runs on the audio thread). */
struct PostedJob
{
    enum Kind : int32_t
    {
        GlobalAction = 0,
        BindingTap = 1,
        TempoTap = 2,
        HostParameterOn = 3,
    };

    int32_t kind = GlobalAction;

    /** The binding's target (HostParameterOn: the host parameter's index), scope, message kind and number (the message thread fetches the
        binding's data with them). */
    int32_t target = -1;
    int32_t scope = 0;
    int32_t messageKind = 0;
    int32_t number = -1;
    float min = 0.0f;
    float max = 1.0f;

    /** Tap jobs: the time of the tap in milliseconds. */
    int64_t timeMs = 0;
};

/** The plug-in application's jobs from the audio thread (and any other thread) to the message
    thread, and the message thread's turns at running them.

    Posting never blocks or allocates: the jobs sit in a bounded lock-free queue, and a full queue
    drops the job and counts it. The message thread runs them in turns (runTurn, once per timer
    tick). A turn must stay short whatever the audio thread does, because the jobs change programs
    under the application's state lock, and a host that saves its session waits for that lock:
    - a turn runs at most the jobs that were waiting when it began, never the ones posted while it
      runs (a controller that streams messages bound to a global action would otherwise keep it
      going for ever), and it ends once it has run for its budget (10 ms);
    - it takes the state lock for one job at a time and ends as soon as another thread waits for
      the lock (or holds it), so a state save waits for one job at most;
    - repeated "Preset - Next" (or "Preset - Previous") jobs waiting one after another are run as
      one run, so that the program is loaded once for the whole run.
    What a turn leaves waits for the next one. */
class ApplicationJobQueue
{
public:
    /** The capacity of the queue; jobs beyond it are dropped (and counted). */
    static constexpr int capacity = 256;

    /** How long one turn may go on starting jobs, unless told otherwise. */
    static constexpr std::chrono::milliseconds defaultTurnBudget{ 10 };

    /** Runs a job (under the state lock); repeats is the length of a run of merged jobs (1 for a
        single job). */
    using Runner = std::function<void(const PostedJob& job, int repeats)>;

    ApplicationJobQueue() = default;
    ApplicationJobQueue(const ApplicationJobQueue&) = delete;
    ApplicationJobQueue& operator=(const ApplicationJobQueue&) = delete;

    /** Any thread, never blocks or allocates. False when the queue is full (the job is dropped). */
    bool post(const PostedJob& job) noexcept;

    /** The number of jobs dropped because the queue was full. */
    uint32_t getDroppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

    /** Message thread: how long a turn may go on starting jobs (the job running when it runs out
        finishes). */
    void setTurnBudget(std::chrono::milliseconds budget) noexcept { turnBudget = budget; }

    /** Message thread: one turn (see the class comment). Returns the number of jobs run (a run
        of merged jobs counts as its length). */
    int runTurn(ApplicationStateLock& stateLock, const Runner& run);

    /** True for jobs that merge into runs: the global actions "Preset - Next" and "Preset -
        Previous". */
    static bool isMergeable(const PostedJob& job) noexcept;

private:
    /** The job a turn took and had to leave (the first job after a run), or the next waiting one. */
    bool take(PostedJob& job) noexcept;

    BoundedQueue<PostedJob, static_cast<std::size_t>(capacity)> queue;
    std::optional<PostedJob> carried;
    std::chrono::milliseconds turnBudget = defaultTurnBudget;
    std::atomic<uint32_t> dropped{ 0 };
};

} // namespace Ostrum
