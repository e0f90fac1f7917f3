#pragma once

// The one cloud training job of the plug-in: registers a job with the training settings, uploads
// the processed recording, starts the job, polls its state at most once per five seconds,
// downloads the result once the job has succeeded and cancels it on request. Every request goes
// through the sharing client's trace job requests, synchronously on the calling thread (the
// message thread); failures are the client's error texts, passed on unchanged. Not for use from
// two threads at once.
//
// The clock is injected (milliseconds, any origin) so that the polling rule is tested without
// waiting; the default is the steady clock.

#include "Source/sharing/TraceJobRequests.h"

#include "framework/core/Variant.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Ostrum
{

/** The job as the service reports it: id, name, status, progress (percent) and the result's url. */
using TraceJobInfo = Rigvale::Sharing::PatchmartTraceJobState;

class CloudTraceJob
{
public:
    using Clock = std::function<double()>;

    /** A poll is due when more than this has passed since the last successful one. */
    static constexpr double pollIntervalMs = 5000.0;

    /** The client is not owned (null: every request fails). The last poll time starts at the
        clock's present value. */
    explicit CloudTraceJob(Rigvale::Sharing::TraceJobRequests* client, Clock clock = {});

    /** The client, for an owner that builds it after the job (not owned). */
    void setClient(Rigvale::Sharing::TraceJobRequests* sharingClient) noexcept { client = sharingClient; }

    /** Registers, uploads and starts a job. Refused while the present job runs; a job that has
        ended is forgotten first (not deleted at the service). Returns the error text, empty on
        success; a failed start leaves no job. */
    std::string start(const std::string& name, std::vector<uint8_t> recording, const Variant& traceParameters);

    /** Refreshes the job from the service; a failure keeps the last known state. */
    std::string poll();

    /** Polls when one is due (its failure ignored), then: the status is "registered",
        "pending" or "inprogress". False without a job. */
    bool isRunning();

    /** The result bytes of a succeeded job (polled first when a poll is due), or the text of
        the job's state. A failed download keeps the job, so it can be fetched again. */
    std::string fetchResult(std::vector<uint8_t>& bytes);

    /** Deletes the job at the service and forgets it whatever the answer; returns the answer. */
    std::string cancel();

    const std::optional<TraceJobInfo>& getJob() const noexcept { return job; }
    double getLastPollTime() const noexcept { return lastPollTime; }
    /** Polls when more than five seconds have passed since the last successful poll. */
    void pollIfDue();

    static constexpr const char* noJobText = "No cloud trace job is running.";

private:
    bool pollDue() const { return clock() - lastPollTime > pollIntervalMs; }

    Rigvale::Sharing::TraceJobRequests* client;
    const Clock clock;
    std::optional<TraceJobInfo> job;
    double lastPollTime;
};

} // namespace Ostrum
