#pragma once

#include "Source/sharing/PatchmartClientConfig.h"
#include "Source/sharing/PatchmartRecords.h"
#include "Source/sharing/PatchmartTokenState.h"
#include "Source/sharing/SharingTransport.h"
#include "Source/sharing/TraceJobRequests.h"

#include "framework/core/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Rigvale::Sharing
{

/** The sharing service's client: one operation per request, each taking plain arguments and a
    record to fill, and returning one error text (empty on success); nothing is thrown. Every
    request is synchronous on the calling thread. Any thread may call the operations, several at
    once: the client is read-only after construction and shares only the token state.

    Outside input never steers a request: item, user and job names are escaped as one path segment
    (and "", "." and ".." refused), tokens that could break a header line are refused, addresses
    taken from answers must be https (http only for a local test service at its own address),
    redirects are not followed, and every answer is read to a size and time limit. */
class PatchmartClient : public TraceJobRequests
{
public:
    PatchmartClient(PatchmartClientConfig config, std::unique_ptr<SharingTransport> transport,
                    PatchmartTokenState& tokens = PatchmartTokenState::processWide());

    /** Stores a service token (with its user id and expiry) in the process's token state, or
        empties the state when the token's claims cannot be read. */
    static void setServiceToken(std::string_view token);

    const PatchmartClientConfig& getConfig() const noexcept { return config; }
    PatchmartTokenState& getTokenState() const noexcept { return tokens; }

    // ---- sign-in: the account token, answered with a service token the caller stores ---------

    std::string login(const std::string& accountToken, PatchmartAuthResult& result);
    std::string registerUser(const std::string& accountToken, const std::string& userName, PatchmartAuthResult& result);

    // ---- shared items ------------------------------------------------------------------------

    std::string searchItems(const PatchmartSearchQuery& query, PatchmartSearchPage& page);
    std::string likeItem(const std::string& itemId, int32_t* statusCode = nullptr);
    std::string unlikeItem(const std::string& itemId, int32_t* statusCode = nullptr);
    std::string requestDownload(const std::string& itemId, PatchmartDownloadTicket& ticket);
    std::string uploadItem(const PatchmartUploadRequest& upload, int32_t* statusCode);
    std::string deleteItem(const std::string& itemId, int32_t* statusCode);

    /** The file at an address a download ticket gave, with a plain GET (none of the service's
        headers), to the file size limit. */
    std::string downloadFile(const std::string& url, std::vector<uint8_t>& bytes);

    // ---- users -------------------------------------------------------------------------------

    std::string getUserInfo(PatchmartUserInfoResult& result);
    std::string updateUserInfo(const PatchmartProfileUpdate& update, int32_t* statusCode);
    std::string followUser(const std::string& userName, int32_t* statusCode = nullptr);
    std::string unfollowUser(const std::string& userName, int32_t* statusCode = nullptr);
    std::string getFollowers(const std::string& userName, PatchmartUserList& list);
    std::string getFollowees(const std::string& userName, PatchmartUserList& list);

    // ---- cloud training jobs -----------------------------------------------------------------

    std::string createTraceJob(const PatchmartTraceJobRequest& request, PatchmartTraceJobTicket& ticket) override;
    std::string uploadFile(const PatchmartFileUpload& upload, int32_t& statusCode) override;
    std::string startTraceJob(const std::string& jobId, PatchmartTraceJobState& state) override;
    std::string getTraceJob(const std::string& jobId, PatchmartTraceJobState& state) override;
    std::string deleteTraceJob(const std::string& jobId, int32_t* statusCode) override;
    std::string fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes) override;

    /** The common routine of every service request but login and register: adds the stored
        service token (read under the token lock now) and the origin of the request's address to
        its header lines, sends it and reads the answer by rule C into answer when given. */
    std::string sendRequest(SharingRequest request, Ostrum::Variant* answer, int32_t* statusCode);

private:
    SharingRequest makeRequest(SharingRequest::Method method, std::string url, SharingRequest::Body body) const;
    /** A request on one item, user or job; a time limit above 0 shortens the client's own. */
    std::string childRequest(SharingRequest::Method method, const std::string& endpoint, const std::string& name, Ostrum::Variant* answer,
                             int32_t* statusCode, int32_t timeLimitMs = 0);
    std::string signIn(SharingRequest request, const std::string& accountToken, bool isLogin, PatchmartAuthResult& result);
    std::string followList(const std::string& endpoint, const std::string& userName, PatchmartUserList& list);
    std::string traceJobState(SharingRequest::Method method, const std::string& jobId, PatchmartTraceJobState& state,
                              int32_t timeLimitMs = 0);
    std::string plainGet(const std::string& url, std::vector<uint8_t>& bytes);

    const PatchmartClientConfig config;
    const std::unique_ptr<SharingTransport> transport;
    PatchmartTokenState& tokens;
};

} // namespace Rigvale::Sharing
