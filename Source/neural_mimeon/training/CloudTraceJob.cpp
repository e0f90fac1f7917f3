#include "Source/neural_mimeon/training/CloudTraceJob.h"

#include <chrono>

namespace Ostrum
{
namespace
{

using Rigvale::Sharing::TraceJobPhase;

double steadyMilliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* noClientText = "The sharing service is not available.";

} // namespace

CloudTraceJob::CloudTraceJob(Rigvale::Sharing::TraceJobRequests* sharingClient, Clock now)
    : client(sharingClient), clock(now ? std::move(now) : Clock(steadyMilliseconds)), lastPollTime(clock())
{
}

std::string CloudTraceJob::start(const std::string& name, std::vector<uint8_t> recording, const Variant& traceParameters)
{
    if (job)
    {
        if (isRunning())
            return "A cloud trace job is already running.";
        job.reset();
    }
    if (client == nullptr)
        return noClientText;
    Rigvale::Sharing::PatchmartTraceJobTicket ticket;
    if (std::string error = client->createTraceJob({ name, traceParameters }, ticket); !error.empty())
        return error;
    int32_t uploadStatus = 0;
    if (std::string error = client->uploadFile({ ticket.url, std::move(recording) }, uploadStatus); !error.empty())
        return error;
    TraceJobInfo started;
    if (std::string error = client->startTraceJob(ticket.id, started); !error.empty())
        return error;
    job = std::move(started);
    return {};
}

std::string CloudTraceJob::poll()
{
    if (!job)
        return noJobText;
    if (client == nullptr)
        return noClientText;
    TraceJobInfo answer;
    if (std::string error = client->getTraceJob(job->id, answer); !error.empty())
        return error;
    job = std::move(answer);
    lastPollTime = clock();
    return {};
}

void CloudTraceJob::pollIfDue()
{
    if (job && pollDue())
        poll();
}

bool CloudTraceJob::isRunning()
{
    if (!job)
        return false;
    pollIfDue();
    return Rigvale::Sharing::traceJobPhaseOf(job->status) == TraceJobPhase::running;
}

std::string CloudTraceJob::fetchResult(std::vector<uint8_t>& bytes)
{
    if (!job)
        return noJobText;
    if (pollDue())
        if (std::string error = poll(); !error.empty())
            return error;
    const std::string& status = job->status;
    if (status == "failed")
        return "The cloud trace job has failed.";
    if (status == "cancelled")
        return "The cloud trace job has been cancelled.";
    if (status == "deleted")
        return "The cloud trace job has been deleted.";
    if (status != "succeeded")
        return "The cloud trace job is not completed yet.";
    bytes.clear();
    if (client == nullptr || !client->fetchTraceJobResult(job->url, bytes).empty())
    {
        bytes.clear();
        return "Failed to download the cloud trace result.";
    }
    return {};
}

std::string CloudTraceJob::cancel()
{
    if (!job)
        return noJobText;
    const std::string id = job->id;
    job.reset();
    if (client == nullptr)
        return noClientText;
    int32_t statusCode = 0;
    return client->deleteTraceJob(id, &statusCode);
}

} // namespace Ostrum
