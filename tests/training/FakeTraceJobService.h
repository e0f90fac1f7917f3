#pragma once

// The sharing service's trace job requests as the cloud job tests script them: each answer is set
// beforehand, each request counted and its arguments kept. No network. The job's requests reach
// it through a worker the test runs (at once, or when it says).

#include "Source/sharing/TraceJobRequests.h"

#include "framework/core/JSON.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace training_test
{

class FakeTraceJobService : public Rigvale::Sharing::TraceJobRequests
{
public:
    std::string createTraceJob(const Rigvale::Sharing::PatchmartTraceJobRequest& request,
                               Rigvale::Sharing::PatchmartTraceJobTicket& ticket) override
    {
        counted(creates);
        createdName = request.name;
        const Ostrum::String text = Ostrum::JSON::write(request.traceParameters);
        createdParameters = nlohmann::json::parse(std::string(text.toUTF8()));
        ticket.statusCode = statusFor(createError);
        ticket.id = "job-7";
        ticket.url = "https://storage.example/upload/job-7";
        return createError;
    }

    std::string uploadFile(const Rigvale::Sharing::PatchmartFileUpload& upload, int32_t& statusCode) override
    {
        counted(uploads);
        uploadedTo = upload.url;
        uploadedBytes = upload.fileData;
        statusCode = uploadError.empty() ? 200 : 500;
        return uploadError;
    }

    std::string startTraceJob(const std::string& jobId, Rigvale::Sharing::PatchmartTraceJobState& state) override
    {
        counted(starts);
        startedId = jobId;
        state = answer(jobId, startError);
        return startError;
    }

    std::string getTraceJob(const std::string& jobId, Rigvale::Sharing::PatchmartTraceJobState& state) override
    {
        counted(gets);
        state = answer(jobId, getError);
        return getError;
    }

    std::string deleteTraceJob(const std::string& jobId, int32_t* statusCode) override
    {
        counted(deletes);
        deletedId = jobId;
        if (statusCode != nullptr)
            *statusCode = statusFor(deleteError);
        return deleteError;
    }

    std::string fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes) override
    {
        counted(fetches);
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
    /** The status code of a request that fails (401: the session is lost). */
    int32_t errorStatus = 404;
    std::string status = "pending";
    int32_t progress = 0;
    std::vector<uint8_t> resultBytes;

    // Requests.
    int creates = 0, uploads = 0, starts = 0, gets = 0, deletes = 0, fetches = 0;
    std::thread::id lastRequestThread;
    std::string createdName, uploadedTo, startedId, deletedId, fetchedFrom;
    nlohmann::json createdParameters;
    std::vector<uint8_t> uploadedBytes;

private:
    void counted(int& requests)
    {
        ++requests;
        lastRequestThread = std::this_thread::get_id();
    }

    int32_t statusFor(const std::string& error) const { return error.empty() ? 200 : errorStatus; }

    Rigvale::Sharing::PatchmartTraceJobState answer(const std::string& jobId, const std::string& error) const
    {
        Rigvale::Sharing::PatchmartTraceJobState state;
        state.statusCode = statusFor(error);
        state.id = jobId;
        state.name = createdName;
        state.status = status;
        state.progress = progress;
        state.url = status == "succeeded" ? "https://storage.example/result/" + jobId : "";
        return state;
    }
};

inline std::vector<uint8_t> bytesOf(const std::string& text) { return { text.begin(), text.end() }; }

/** A worker that runs each request at once, on the calling thread: the answer arrives before the
    call that asked for it returns. */
inline void runAtOnce(std::function<void()> request) { request(); }

/** A worker that keeps the requests until the test runs them, as a slow service would. */
struct HeldRequests
{
    std::function<void(std::function<void()>)> worker()
    {
        return [this](std::function<void()> request) { waiting.push_back(std::move(request)); };
    }

    /** Runs the oldest request (and with it its answer); false when none waits. */
    bool runNext()
    {
        if (waiting.empty())
            return false;
        std::function<void()> request = std::move(waiting.front());
        waiting.pop_front();
        request();
        return true;
    }

    std::deque<std::function<void()>> waiting;
};

} // namespace training_test
