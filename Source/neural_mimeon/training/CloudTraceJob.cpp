#include "Source/neural_mimeon/training/CloudTraceJob.h"

#include <chrono>

namespace Ostrum
{
namespace
{

using Rigvale::Sharing::TraceJobPhase;
using Rigvale::Sharing::traceJobPhaseOf;

double steadyMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* noClientText = "The sharing service is not available.";
// Only a caller that does not wait for the answer of its last call meets it.
constexpr const char* waitingText = "The cloud trace job is still waiting for the service's answer.";

// How long the destruction waits for requests still running: a poll ends within its own limit;
// a longer request touches nothing of the job when it ends.
constexpr std::chrono::milliseconds workerWaitLimit{ 5000 };

/** The session is lost when a request failed on a 401 (the client then cleared the token). The
    status code is taken by reference, so it is read here, after the argument that makes the
    request has been evaluated. */
CloudTraceJob::Outcome outcomeOf(std::string error, const int32_t& statusCode)
{
    const bool lost = !error.empty() && statusCode == 401;
    return { std::move(error), lost };
}

/** What the fetch of a job in this state says; empty for "succeeded", whose result is read. */
std::string fetchTextOf(const std::string& status)
{
    if (status == "failed")
        return "The cloud trace job has failed.";
    if (status == "cancelled")
        return "The cloud trace job has been cancelled.";
    if (status == "deleted")
        return "The cloud trace job has been deleted.";
    if (status != "succeeded")
        return "The cloud trace job is not completed yet.";
    return {};
}

} // namespace

CloudTraceJob::CloudTraceJob(std::shared_ptr<Rigvale::Sharing::TraceJobRequests> sharingClient, Runner poster, Runner runner, Clock now)
    : client(std::move(sharingClient))
    , post(std::move(poster))
    , worker(std::move(runner))
    , clock(now ? std::move(now) : Clock(steadyMilliseconds))
    , lastPollTime(clock())
    , ownThreads(workerWaitLimit)
    , self(std::make_shared<CloudTraceJob*>(this))
{
}

CloudTraceJob::~CloudTraceJob() { self.reset(); }

void CloudTraceJob::launch(std::function<Apply()> request)
{
    requesting = true;
    Task task = [request = std::move(request), weak = std::weak_ptr<CloudTraceJob*>(self), poster = post] {
        Task answer = [weak, apply = request()] {
            if (const std::shared_ptr<CloudTraceJob*> alive = weak.lock())
                (*alive)->answered(apply);
        };
        if (poster)
            poster(std::move(answer));
        else
            answer();
    };
    if (worker)
        worker(std::move(task));
    else
        ownThreads.start(std::move(task));
}

void CloudTraceJob::answered(const Apply& apply)
{
    requesting = false;
    apply(*this);
    // Cancels asked for meanwhile go now, one after the other.
    std::vector<Done> cancels;
    cancels.swap(waitingCancels);
    for (Done& done : cancels)
        cancel(std::move(done));
}

void CloudTraceJob::takePoll(TraceJobInfo answer)
{
    job = std::move(answer);
    lastPollTime = clock();
}

void CloudTraceJob::start(std::string name, std::vector<uint8_t> recording, Variant traceParameters, Done done)
{
    if (requesting)
        return done({ waitingText });
    if (client == nullptr)
        return done({ noClientText });
    // Whether a job still runs is asked of the service when its last answer is old.
    const std::optional<TraceJobInfo> held = job;
    const bool refresh = isPollDue();
    launch([requests = client, held, refresh, name = std::move(name), recording = std::move(recording),
            parameters = std::move(traceParameters), done = std::move(done)]() mutable -> Apply {
        std::optional<TraceJobInfo> polled;
        if (held && refresh)
            if (TraceJobInfo answer; requests->getTraceJob(held->id, answer).empty())
                polled = std::move(answer);
        if (held && traceJobPhaseOf((polled ? *polled : *held).status) == TraceJobPhase::running)
            return [polled, done](CloudTraceJob& owner) {
                if (polled)
                    owner.takePoll(*polled);
                done({ alreadyRunningText });
            };

        Rigvale::Sharing::PatchmartTraceJobTicket ticket;
        TraceJobInfo started;
        int32_t uploadStatus = 0;
        Outcome outcome = outcomeOf(requests->createTraceJob({ name, parameters }, ticket), ticket.statusCode);
        if (outcome.error.empty())
            outcome = { requests->uploadFile({ ticket.url, std::move(recording) }, uploadStatus) }; // storage: no session
        if (outcome.error.empty())
            outcome = outcomeOf(requests->startTraceJob(ticket.id, started), started.statusCode);
        return [outcome, started, done](CloudTraceJob& owner) {
            // An ended job was forgotten; a job created or uploaded but not started is not kept.
            owner.job.reset();
            if (outcome.error.empty())
                owner.job = started;
            done(outcome);
        };
    });
}

void CloudTraceJob::poll(Done done)
{
    if (!job)
        return done({ noJobText });
    if (requesting)
        return done({ waitingText });
    if (client == nullptr)
        return done({ noClientText });
    launch([requests = client, id = job->id, done = std::move(done)]() -> Apply {
        TraceJobInfo answer;
        const Outcome outcome = outcomeOf(requests->getTraceJob(id, answer), answer.statusCode);
        return [outcome, answer, done](CloudTraceJob& owner) {
            if (outcome.error.empty())
                owner.takePoll(answer);
            done(outcome);
        };
    });
}

void CloudTraceJob::pollIfDue(Done done)
{
    if (isPollDue())
        poll(std::move(done));
    else
        done({});
}

bool CloudTraceJob::isRunning() const { return job.has_value() && traceJobPhaseOf(job->status) == TraceJobPhase::running; }

void CloudTraceJob::fetchResult(ResultDone done)
{
    if (!job)
        return done({ noJobText }, {});
    if (requesting)
        return done({ waitingText }, {});
    const bool refresh = isPollDue();
    // A state the job's record already answers needs no request.
    if (!refresh && job->status != "succeeded")
        return done({ fetchTextOf(job->status) }, {});
    if (client == nullptr)
        return done({ noClientText }, {});
    launch([requests = client, held = *job, refresh, done = std::move(done)]() -> Apply {
        std::optional<TraceJobInfo> polled;
        if (refresh)
        {
            TraceJobInfo answer;
            if (Outcome failed = outcomeOf(requests->getTraceJob(held.id, answer), answer.statusCode); !failed.error.empty())
                return [failed, done](CloudTraceJob&) { done(failed, {}); };
            polled = std::move(answer);
        }
        const TraceJobInfo& known = polled ? *polled : held;
        Outcome outcome{ fetchTextOf(known.status) };
        std::vector<uint8_t> bytes;
        if (outcome.error.empty() && !requests->fetchTraceJobResult(known.url, bytes).empty())
        {
            bytes.clear();
            outcome.error = "Failed to download the cloud trace result.";
        }
        return [polled, outcome, bytes = std::move(bytes), done](CloudTraceJob& owner) {
            if (polled)
                owner.takePoll(*polled);
            done(outcome, bytes);
        };
    });
}

void CloudTraceJob::cancel(Done done)
{
    if (requesting)
    {
        waitingCancels.push_back(std::move(done));
        return;
    }
    if (!job)
        return done({ noJobText });
    if (client == nullptr)
    {
        job.reset();
        return done({ noClientText });
    }
    launch([requests = client, id = job->id, done = std::move(done)]() -> Apply {
        int32_t statusCode = 0;
        const Outcome outcome = outcomeOf(requests->deleteTraceJob(id, &statusCode), statusCode);
        return [outcome, done](CloudTraceJob& owner) {
            // Forgotten whatever the answer, but for a lost session: the service still has the
            // job, which a cancel after the next sign-in deletes.
            if (!outcome.sessionLost)
                owner.job.reset();
            done(outcome);
        };
    });
}

} // namespace Ostrum
