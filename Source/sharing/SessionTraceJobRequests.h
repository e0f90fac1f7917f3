#pragma once

#include "Source/sharing/AccountSession.h"
#include "Source/sharing/PatchmartClient.h"
#include "Source/sharing/TraceJobRequests.h"

#include <functional>
#include <memory>

namespace Rigvale::Sharing
{

/** The requests of a cloud training job with the session they need. A job outlives the service
    token it was started with (a training takes longer than a token lives, and a 401 answer to any
    request of the process clears the token), so a service request answered with 401 signs in to
    the service again, once, with the account (signInToService), and is then sent again. When
    that sign-in fails, the request yields the sign-in's error text and its status code stays
    401: the caller keeps the job for a later sign-in. The upload and the download of the result
    go to addresses outside the service and are passed on as they are.

    Blocks for the requests (and the sign-in) on the calling thread: for worker threads only. Safe
    from several threads at once, as the client is. */
class SessionTraceJobRequests final : public TraceJobRequests
{
public:
    /** The account session is not owned (the process's, which outlives every job; null: a
        refused token cannot be renewed). */
    SessionTraceJobRequests(std::shared_ptr<PatchmartClient> client, AccountSession* account);

    std::string createTraceJob(const PatchmartTraceJobRequest& request, PatchmartTraceJobTicket& ticket) override;
    std::string uploadFile(const PatchmartFileUpload& upload, int32_t& statusCode) override;
    std::string startTraceJob(const std::string& jobId, PatchmartTraceJobState& state) override;
    std::string getTraceJob(const std::string& jobId, PatchmartTraceJobState& state) override;
    std::string deleteTraceJob(const std::string& jobId, int32_t* statusCode) override;
    std::string fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes) override;

private:
    /** Sends the request; after a 401 (read from statusCode, which the request fills) signs in
        and sends it once more. */
    std::string withSession(const std::function<std::string()>& request, const int32_t& statusCode);

    const std::shared_ptr<PatchmartClient> client;
    AccountSession* const account;
};

} // namespace Rigvale::Sharing
