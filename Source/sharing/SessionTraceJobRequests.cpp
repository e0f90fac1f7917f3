/*
 * Wraps the client's job requests so that an expired service token is renewed in passing. Requests
 * to the service run through withSession, which looks at the status code the request wrote and
 * decides whether to sign in and repeat; uploads and result downloads go straight to the client.
 */
#include "Source/sharing/SessionTraceJobRequests.h"

#include "Source/sharing/ServiceSignIn.h"

namespace Rigvale::Sharing
{

SessionTraceJobRequests::SessionTraceJobRequests(std::shared_ptr<PatchmartClient> sharingClient, AccountSession* accountSession)
    : client(std::move(sharingClient)), account(accountSession)
{
}

// The status code is a reference because the request fills it while it runs; a copy would still
// hold the value from before the call. The request may run twice, so its captures must stay valid
// until this returns.
std::string SessionTraceJobRequests::withSession(const std::function<std::string()>& request, const int32_t& statusCode)
{
    std::string error = request();
    if (statusCode != 401)
        return error;
    PatchmartAuthResult signedIn;
    if (std::string signInError = signInToService(*client, account, signedIn); !signInError.empty())
        return signInError;
    // The second answer is final: another 401 goes back to the caller without a further sign-in.
    return request();
}

std::string SessionTraceJobRequests::createTraceJob(const PatchmartTraceJobRequest& request, PatchmartTraceJobTicket& ticket)
{
    return withSession([&] { return client->createTraceJob(request, ticket); }, ticket.statusCode);
}

std::string SessionTraceJobRequests::uploadFile(const PatchmartFileUpload& upload, int32_t& statusCode)
{
    return client->uploadFile(upload, statusCode);
}

std::string SessionTraceJobRequests::startTraceJob(const std::string& jobId, PatchmartTraceJobState& state)
{
    return withSession([&] { return client->startTraceJob(jobId, state); }, state.statusCode);
}

std::string SessionTraceJobRequests::getTraceJob(const std::string& jobId, PatchmartTraceJobState& state)
{
    return withSession([&] { return client->getTraceJob(jobId, state); }, state.statusCode);
}

std::string SessionTraceJobRequests::deleteTraceJob(const std::string& jobId, int32_t* statusCode)
{
    int32_t local = 0;
    // withSession needs a status even when the caller wants none, so a null pointer is replaced by
    // a local slot and a 401 is still noticed.
    int32_t& slot = statusCode != nullptr ? *statusCode : local;
    return withSession([&] { return client->deleteTraceJob(jobId, &slot); }, slot);
}

std::string SessionTraceJobRequests::fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes)
{
    return client->fetchTraceJobResult(resultUrl, bytes);
}

} // namespace Rigvale::Sharing
