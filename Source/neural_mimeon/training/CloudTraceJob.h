#pragma once

// The one cloud training job of the plug-in: registers a job with the training settings, uploads
// the processed recording, starts the job, polls its state at most once per five seconds,
// downloads the result once the job has succeeded and cancels it on request. Failures are the
// sharing client's error texts, passed on unchanged.
//
// The job's record belongs to the message thread, which calls every operation; the requests run
// on worker threads, one at a time, so a request that waits for a slow or silent service never
// holds the host's window. A worker holds copies and the client (shared), never the job; its
// answer is posted back to the message thread, where it changes the record and then reaches the
// caller's callback, and where it does nothing once the job is gone. A cancel asked for while a
// request runs is sent when that request has answered.
//
// A request whose session is lost (answered 401 and no new sign-in could mend it, see
// SessionTraceJobRequests) leaves the record as it was, a cancel too: the job can be followed or
// deleted again once the user has signed in.
//
// The clock is injected (milliseconds, any origin) so that the polling rule is tested without
// waiting; the default is the steady clock. The worker too: by default the job's own threads,
// which its destruction waits for, a few seconds at most.

#include "Source/sharing/SharingJobs.h"
#include "Source/sharing/TraceJobRequests.h"

#include "framework/core/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    using Task = std::function<void()>;
    /** Runs a task on another thread (the worker), or on the message thread (the poster). */
    using Runner = std::function<void(Task)>;

    /** What a request gave: its error text (empty on success), and whether it failed because the
        service no longer accepts the session. */
    struct Outcome
    {
        std::string error;
        bool sessionLost = false;
    };
    using Done = std::function<void(const Outcome&)>;
    using ResultDone = std::function<void(const Outcome&, std::vector<uint8_t> bytes)>;

    /** A poll is due when more than this has passed since the last successful one. */
    static constexpr double pollIntervalMs = 5000.0;

    /** The client is shared with the workers (null: every request fails). post hands an answer
        to the message thread (empty: the answer is taken where the worker finished, for a
        worker that runs its task at once). The last poll time starts at the clock's value. */
    CloudTraceJob(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client, Runner post, Runner worker = {}, Clock clock = {});
    /** Answers still on their way find nobody; waits a few seconds at most for the workers. */
    ~CloudTraceJob();
    CloudTraceJob(const CloudTraceJob&) = delete;
    CloudTraceJob& operator=(const CloudTraceJob&) = delete;

    /** The client, for an owner that builds it after the job. */
    void setClient(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> sharingClient) { client = std::move(sharingClient); }

    /** Registers, uploads and starts a job. Refused while the present job runs (asked of the
        service first when a poll is due); a job that has ended is forgotten first (not deleted at
        the service). A failed start leaves no job. */
    void start(std::string name, std::vector<uint8_t> recording, Variant traceParameters, Done done);

    /** Refreshes the job from the service; a failure keeps the last known state. */
    void poll(Done done);

    /** Polls when one is due; else done runs at once with an empty outcome. */
    void pollIfDue(Done done);

    /** The last known status is "registered", "pending" or "inprogress" (no request). False
        without a job. */
    bool isRunning() const;

    /** The result bytes of a succeeded job (polled first when a poll is due), or the text of the
        job's state. A failed download keeps the job, so it can be fetched again. */
    void fetchResult(ResultDone done);

    /** Deletes the job at the service and forgets it whatever the answer, unless the session was
        lost (then it is kept for a later cancel). */
    void cancel(Done done);

    /** A request has not answered yet. */
    bool isRequesting() const noexcept { return requesting; }
    bool isPollDue() const { return job.has_value() && clock() - lastPollTime > pollIntervalMs; }
    const std::optional<TraceJobInfo>& getJob() const noexcept { return job; }
    double getLastPollTime() const noexcept { return lastPollTime; }

    static constexpr const char* noJobText = "No cloud trace job is running.";
    static constexpr const char* alreadyRunningText = "A cloud trace job is already running.";

private:
    using Apply = std::function<void(CloudTraceJob&)>;

    /** Runs the request on a worker; the step it returns is applied on the message thread. */
    void launch(std::function<Apply()> request);
    void answered(const Apply& apply);
    void takePoll(TraceJobInfo answer);

    std::shared_ptr<Rigvale::Sharing::TraceJobRequests> client;
    const Runner post;
    const Runner worker;
    const Clock clock;
    std::optional<TraceJobInfo> job;
    double lastPollTime;
    bool requesting = false;
    std::vector<Done> waitingCancels;
    Rigvale::Sharing::SharingJobs ownThreads;
    /** What a posted answer finds of the job: nothing once it is gone. */
    std::shared_ptr<CloudTraceJob*> self;
};

} // namespace Ostrum
