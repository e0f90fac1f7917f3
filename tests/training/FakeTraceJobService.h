#pragma once

// The sharing service's trace job requests as the cloud job tests script them: each answer is set
// beforehand, each request counted and its arguments kept. No network.

#include "Source/sharing/TraceJobRequests.h"

#include "framework/core/JSON.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace training_test
{

class FakeTraceJobService : public Rigvale::Sharing::TraceJobRequests
{
public:
    std::string createTraceJob(const Rigvale::Sharing::PatchmartTraceJobRequest& request,
                               Rigvale::Sharing::PatchmartTraceJobTicket& ticket) override
    {
        ++creates;
        createdName = request.name;
        const Ostrum::String text = Ostrum::JSON::write(request.traceParameters);
        createdParameters = nlohmann::json::parse(std::string(text.toUTF8()));
        ticket.id = "job-7";
        ticket.url = "https://storage.example/upload/job-7";
        return createError;
    }

    std::string uploadFile(const Rigvale::Sharing::PatchmartFileUpload& upload, int32_t& statusCode) override
    {
        ++uploads;
        uploadedTo = upload.url;
        uploadedBytes = upload.fileData;
        statusCode = uploadError.empty() ? 200 : 500;
        return uploadError;
    }

    std::string startTraceJob(const std::string& jobId, Rigvale::Sharing::PatchmartTraceJobState& state) override
    {
        ++starts;
        startedId = jobId;
        state = answer(jobId);
        return startError;
    }

    std::string getTraceJob(const std::string& jobId, Rigvale::Sharing::PatchmartTraceJobState& state) override
    {
        ++gets;
        state = answer(jobId);
        return getError;
    }

    std::string deleteTraceJob(const std::string& jobId, int32_t* statusCode) override
    {
        ++deletes;
        deletedId = jobId;
        if (statusCode != nullptr)
            *statusCode = deleteError.empty() ? 200 : 404;
        return deleteError;
    }

    std::string fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes) override
    {
        ++fetches;
        fetchedFrom = resultUrl;
        if (fetchError.empty())
            bytes = resultBytes;
        return fetchError;
    }

    /** The state the service reports from now on. */
    void report(const std::string& newStatus, int32_t newProgress = 0)
    {
        status = newStatus;
        progress = newProgress;
    }

    // Answers.
    std::string createError, uploadError, startError, getError, deleteError, fetchError;
    std::string status = "pending";
    int32_t progress = 0;
    std::vector<uint8_t> resultBytes;

    // Requests.
    int creates = 0, uploads = 0, starts = 0, gets = 0, deletes = 0, fetches = 0;
    std::string createdName, uploadedTo, startedId, deletedId, fetchedFrom;
    nlohmann::json createdParameters;
    std::vector<uint8_t> uploadedBytes;

private:
    Rigvale::Sharing::PatchmartTraceJobState answer(const std::string& jobId) const
    {
        Rigvale::Sharing::PatchmartTraceJobState state;
        state.statusCode = 200;
        state.id = jobId;
        state.name = createdName;
        state.status = status;
        state.progress = progress;
        state.url = status == "succeeded" ? "https://storage.example/result/" + jobId : "";
        return state;
    }
};

inline std::vector<uint8_t> bytesOf(const std::string& text) { return { text.begin(), text.end() }; }

} // namespace training_test
