#pragma once

// The shared state of the training of a capture, which the capture wizard shows and controls:
// busy, progress, success, the status text, the last training result, the backend mode of the
// run and the stop request, with the one cloud job and the session of the last local run.
//
// The session's worker writes it from its callbacks while the message thread reads and writes
// it: the flags, the mode and the progress are atomics; the status text and the result are
// copied in and out under one lock held only for the copy. The cloud job (whose requests run on
// workers of its own), the session and its generation belong to the message thread.

#include "Source/neural_mimeon/training/CloudTraceJob.h"
#include "Source/neural_mimeon/training/TrainingSession.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Ostrum
{

class TrainingJobState
{
public:
    TrainingJobState(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client, CloudTraceJob::Runner post, CloudTraceJob::Runner worker,
                     CloudTraceJob::Clock clock)
        : cloudJob(std::move(client), std::move(post), std::move(worker), std::move(clock))
    {
    }
    /** The session first: its worker, which writes this state, is stopped and joined. */
    ~TrainingJobState() { session.reset(); }
    TrainingJobState(const TrainingJobState&) = delete;
    TrainingJobState& operator=(const TrainingJobState&) = delete;

    std::string getStatusText() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return statusText;
    }
    void setStatusText(std::string text)
    {
        const std::lock_guard<std::mutex> guard(lock);
        statusText = std::move(text);
    }
    nlohmann::json getResult() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return result;
    }
    void setResult(nlohmann::json value)
    {
        // The old result (all the weights) is freed after the lock is released.
        {
            const std::lock_guard<std::mutex> guard(lock);
            result.swap(value);
        }
    }

    CloudTraceJob cloudJob;
    /** The cloud job's run ended because its session was lost: the next cloud start follows the
        job again instead of starting another. Message thread. */
    bool resumeCloudJob = false;
    /** 0 to 1: the session's overall progress after each local epoch, or the cloud job's. */
    std::atomic<double> progress{ 0.0 };
    std::atomic<bool> busy{ false };
    /** The last ended run finished by its stopping rule, or the cloud job succeeded. */
    std::atomic<bool> success{ false };
    /** A TrainingBackend value. */
    std::atomic<int32_t> mode{ 0 };
    /** The user stopped the run; cleared when it has ended. */
    std::atomic<bool> stopRequested{ false };
    /** Held while a run ends and while the user's stop is recorded, so a stop that races with
        the end of the run either ends it or finds it ended, and never stays set after it. */
    std::mutex endLock;
    std::unique_ptr<TrainingSession> session;
    /** Counts the sessions made, so a posted deletion can tell its session from a later one. */
    uint64_t sessionGeneration = 0;

private:
    mutable std::mutex lock;
    std::string statusText;
    nlohmann::json result;
};

} // namespace Ostrum
