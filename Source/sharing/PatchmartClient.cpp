/*
 * Turns each sharing operation into an HTTP request, and its answer into a filled record and an
 * error text. Service operations build their request with makeRequest, directly or through
 * childRequest, and hand it to sendRequest, which adds the stored token and applies the common
 * answer rules; a reader then fills the record if no error came back. Login and registration pass
 * through signIn with the account token instead, and the token they return must be stored before
 * sendRequest can use it. Plain file transfers carry no service headers. A refused base address
 * stops every request before it is sent.
 */
#include "Source/sharing/PatchmartClient.h"

#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/ServiceAddress.h"
#include "Source/sharing/ServiceToken.h"

#include "framework/core/JSON.h"

#include <algorithm>
#include <optional>

namespace Rigvale::Sharing
{

using Ostrum::Variant;
using Method = SharingRequest::Method;
using Body = SharingRequest::Body;

namespace
{

// Copies byte for byte, without a terminating zero, so the body length equals the text length.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string jsonText(const Variant& value) { return Ostrum::JSON::write(value).toStdString(); }

/** A JSON object body of the named values, in this order. */
std::vector<uint8_t> jsonBody(std::initializer_list<std::pair<const char*, Variant>> members)
{
    Variant object = Variant::makeEmpty(Variant::objectKind);
    for (const auto& [name, value] : members)
        object.getObject()->setProperty(Ostrum::String::fromUTF8(name), value);
    return bytesOf(jsonText(object));
}

Variant textValue(const std::string& text)
{
    return Variant::fromString(Ostrum::String::fromUTF8Bytes(text.data(), static_cast<int64_t>(text.size())));
}

/** The escaped path segment of an item id, user name or job id; nothing for a name that would
    name the endpoint itself or its parent ("", "." and "..", which escaping leaves as they are). */
std::optional<std::string> segmentOf(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return escapePathSegment(name);
}

/** A file name as it can stand between the quotes of a form part's header: quotes, backslashes
    and control characters become "_". */
std::string formFileName(std::string name)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
    // below 0x20, and turn every non-ASCII letter of a UTF-8 name into underscores.
    for (char& c : name)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return name;
}

// Lets callers that do not want the status pass null all the way down.
void setStatus(int32_t* slot, int32_t statusCode)
{
    if (slot != nullptr)
        *slot = statusCode;
}

} // namespace

// The client owns the transport but only refers to the token state, which must therefore outlive
// it.
PatchmartClient::PatchmartClient(PatchmartClientConfig clientConfig, std::unique_ptr<SharingTransport> sender,
                                 PatchmartTokenState& tokenState)
    : config(std::move(clientConfig)), transport(std::move(sender)), tokens(tokenState)
{
}

// Being static, this reaches the process-wide state; a client constructed with a different token
// state does not see the token.
void PatchmartClient::setServiceToken(std::string_view token) { PatchmartTokenState::processWide().store(token); }

// Fills in what the service requests have in common. The authorization line is left out here
// because signIn sends the account token and sendRequest the stored service token.
SharingRequest PatchmartClient::makeRequest(Method method, std::string url, Body body) const
{
    SharingRequest request;
    request.method = method;
    request.url = std::move(url);
    request.body = body;
    request.headers = { { "Korvane-Product-Name", config.productName },
                        { "Korvane-Product-Version", config.productVersion },
                        { "Korvane-System-Information", config.systemInformation } };
    // A multipart form names its own content type: a second Content-Type line would leave the
    // service to guess which one holds.
    if (body != Body::form)
        request.headers.emplace_back("Content-Type", "application/json");
    request.connectTimeoutMs = config.timeoutMs;
    request.timeLimitMs = config.requestTimeLimitMs;
    request.answerLimitBytes = config.answerLimitBytes;
    return request;
}

std::string PatchmartClient::sendRequest(SharingRequest request, Variant* answer, int32_t* statusCode)
{
    // Reset before the first return, so a request that is never sent reports 0 and not the status
    // of an earlier call.
    setStatus(statusCode, 0);
    if (!config.baseAddressError.empty())
        return config.baseAddressError;
    // The token is read anew for each request, so one stored between two calls is used by the
    // second without rebuilding the client.
    request.headers.emplace_back("authorization", "Bearer " + tokens.read().serviceToken);
    request.headers.emplace_back("origin", originOf(request.url));
    const SharingResponse response = transport->send(request);
    setStatus(statusCode, response.statusCode);
    // The answer reader needs a Variant to write to even when the caller wants only the error
    // text; this one takes the parsed body and is then dropped.
    Variant local;
    return readServiceAnswer(response, answer != nullptr ? *answer : local, tokens);
}

// Shared by login and registerUser. It bypasses sendRequest, so neither the stored service token
// nor the 401 rule that clears it plays a part in signing in.
std::string PatchmartClient::signIn(SharingRequest request, const std::string& accountToken, bool isLogin, PatchmartAuthResult& result)
{
    result.statusCode = 0;
    if (!config.baseAddressError.empty())
        return config.baseAddressError;
    // Has to come before the token is joined into the header line below, since a line break inside
    // it could start another header.
    if (!isTokenTextSafe(accountToken))
        return ErrorTexts::accountTokenRefused;
    request.headers.emplace_back("authorization", "Bearer " + accountToken);
    // The service token arrives in an answer header, so without this the readers below would have
    // nothing to take it from.
    request.collectsAnswerHeaders = true;
    request.readsAnswerBody = !isLogin;
    const SharingResponse response = transport->send(request);
    result.statusCode = response.statusCode;
    return isLogin ? readLoginAnswer(response, result.serviceToken) : readRegisterAnswer(response, result.serviceToken);
}

std::string PatchmartClient::login(const std::string& accountToken, PatchmartAuthResult& result)
{
    return signIn(makeRequest(Method::post, config.loginUrl, Body::empty), accountToken, true, result);
}

std::string PatchmartClient::registerUser(const std::string& accountToken, const std::string& userName, PatchmartAuthResult& result)
{
    // The user name travels in the JSON body, not in the address, so it needs no path escaping and
    // the names childRequest refuses are not refused here.
    SharingRequest request = makeRequest(Method::post, config.registerUrl, Body::bytes);
    request.bytes = jsonBody({ { "username", textValue(userName) } });
    return signIn(std::move(request), accountToken, false, result);
}

// Builds the query string by hand: the two numbers are plain digits and go in as they are, while
// the texts are escaped. On an error only page.statusCode is written; the rest of the page keeps
// its former contents.
std::string PatchmartClient::searchItems(const PatchmartSearchQuery& query, PatchmartSearchPage& page)
{
    static constexpr const char* sortNames[] = { "desc_relevance", "asc_relevance", "desc_datetime", "asc_datetime", "desc_popularity" };
    std::string url = config.presetsUrl + "?product_type=" + escapeQueryComponent(config.productType)
                      + "&page=" + std::to_string(query.page) + "&page-size=" + std::to_string(query.pageSize);
    // The range check also guards the array index: code 3 reads sortNames[2], "desc_datetime",
    // while 0 or 6 adds no sort parameter.
    if (query.sortOrder >= 1 && query.sortOrder <= 5)
        url += std::string("&sort=") + sortNames[query.sortOrder - 1];
    // Holds pointers to the query's own strings, which stay valid because the list is used up
    // within this call.
    const std::pair<const char*, const std::string*> filters[] = { { "search", &query.searchText },
                                                                   { "user_name", &query.userName },
                                                                   { "entity_type", &query.entityType } };
    for (const auto& [name, value] : filters)
        if (!value->empty())
            url += std::string("&") + name + "=" + escapeQueryComponent(*value);

    Variant answer;
    const std::string error = sendRequest(makeRequest(Method::get, std::move(url), Body::none), &answer, &page.statusCode);
    return error.empty() ? readSearchPage(answer, page) : error;
}

// Common path of the requests that name one item, user or job below an endpoint. The name is
// checked and escaped before an address is made from it, and a refused name returns without
// sending anything.
std::string PatchmartClient::childRequest(Method method, const std::string& endpoint, const std::string& name, Variant* answer,
                                          int32_t* statusCode, int32_t timeLimitMs)
{
    // sendRequest resets the status too, but a refused name returns before reaching it.
    setStatus(statusCode, 0);
    const auto segment = segmentOf(name);
    if (!segment)
        return ErrorTexts::identifierRefused;
    // A POST without a body is sent as an empty body, so that it carries "Content-Length: 0".
    const Body body = method == Method::post ? Body::empty : Body::none;
    SharingRequest request = makeRequest(method, childAddress(endpoint, *segment), body);
    // The minimum means a caller can shorten the limit but not extend it: with 30000 configured,
    // 5000 gives 5000 and 40000 stays 30000. Zero keeps the configured limit.
    if (timeLimitMs > 0)
        request.timeLimitMs = std::min(request.timeLimitMs, timeLimitMs);
    return sendRequest(std::move(request), answer, statusCode);
}

std::string PatchmartClient::likeItem(const std::string& itemId, int32_t* statusCode)
{
    return childRequest(Method::post, config.likeUrl, itemId, nullptr, statusCode);
}

std::string PatchmartClient::unlikeItem(const std::string& itemId, int32_t* statusCode)
{
    // Same address as likeItem; only the method tells the two apart. followUser and unfollowUser
    // work the same way.
    return childRequest(Method::del, config.likeUrl, itemId, nullptr, statusCode);
}

// Yields only an address. The file itself is fetched by passing ticket.url to downloadFile, which
// checks that address before using it.
std::string PatchmartClient::requestDownload(const std::string& itemId, PatchmartDownloadTicket& ticket)
{
    Variant answer;
    const std::string error = childRequest(Method::post, config.downloadUrl, itemId, &answer, &ticket.statusCode);
    return error.empty() ? readDownloadTicket(answer, ticket) : error;
}

std::string PatchmartClient::uploadItem(const PatchmartUploadRequest& upload, int32_t* statusCode)
{
    SharingRequest request = makeRequest(Method::post, config.presetsUrl, Body::form);
    // The metadata is a structured value, so it is written as JSON text to fit into a single form
    // field.
    request.fields = { { "product_type", config.productType },
                       { "entity_type", upload.entityType },
                       { "name", upload.name },
                       { "entity_metadata", jsonText(upload.entityMetadata) } };
    request.files = { { "preset_file", formFileName(upload.fileName), "application/octet-stream", upload.fileData } };
    return sendRequest(std::move(request), nullptr, statusCode);
}

std::string PatchmartClient::deleteItem(const std::string& itemId, int32_t* statusCode)
{
    return childRequest(Method::del, config.presetsUrl, itemId, nullptr, statusCode);
}

// Fetches from an address that came from outside, for downloadFile and fetchTraceJobResult.
// Clearing the bytes first means that a failure leaves them empty and not holding an earlier file.
std::string PatchmartClient::plainGet(const std::string& url, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!config.baseAddressError.empty())
        return config.baseAddressError;
    if (!isAnswerAddressAllowed(url, config.baseAddress))
        return ErrorTexts::addressRefused;
    // Built from scratch and not by makeRequest, so that neither the product headers nor the
    // service token reach the host that stores the file.
    SharingRequest request;
    request.url = url;
    request.connectTimeoutMs = config.timeoutMs;
    request.timeLimitMs = config.requestTimeLimitMs;
    // Files have their own size limit, separate from the one for service answers.
    request.answerLimitBytes = config.fileLimitBytes;
    const SharingResponse response = transport->send(request);
    std::string error = readDownloadAnswer(response);
    // An error answer's body is not passed on, so callers cannot mistake it for file contents.
    if (error.empty())
        bytes.assign(response.body.begin(), response.body.end());
    return error;
}

std::string PatchmartClient::downloadFile(const std::string& url, std::vector<uint8_t>& bytes) { return plainGet(url, bytes); }

std::string PatchmartClient::getUserInfo(PatchmartUserInfoResult& result)
{
    Variant answer;
    const std::string error = sendRequest(makeRequest(Method::get, config.userInfoUrl, Body::none), &answer, &result.statusCode);
    return error.empty() ? readUserInfo(answer, result.user) : error;
}

std::string PatchmartClient::updateUserInfo(const PatchmartProfileUpdate& update, int32_t* statusCode)
{
    SharingRequest request = makeRequest(Method::post, config.userInfoUrl, Body::form);
    // The empty "placeholder" part keeps the body a multipart form when nothing else is sent.
    request.files.push_back({ "placeholder", "placeholder", "application/octet-stream", {} });
    // An absent value leaves its part out of the form, while a present but empty one is still
    // sent.
    if (update.bio)
        request.fields.push_back({ "bio", *update.bio });
    if (update.profilePicture)
        request.files.push_back({ "profile_pic", "profile_pic", "application/octet-stream", *update.profilePicture });
    return sendRequest(std::move(request), nullptr, statusCode);
}

std::string PatchmartClient::followUser(const std::string& userName, int32_t* statusCode)
{
    return childRequest(Method::post, config.followUrl, userName, nullptr, statusCode);
}

std::string PatchmartClient::unfollowUser(const std::string& userName, int32_t* statusCode)
{
    return childRequest(Method::del, config.followUrl, userName, nullptr, statusCode);
}

// Followers and followees differ only in the endpoint, so both use this one reader path.
std::string PatchmartClient::followList(const std::string& endpoint, const std::string& userName, PatchmartUserList& list)
{
    Variant answer;
    const std::string error = childRequest(Method::get, endpoint, userName, &answer, &list.statusCode);
    return error.empty() ? readUserList(answer, list.users) : error;
}

std::string PatchmartClient::getFollowers(const std::string& userName, PatchmartUserList& list)
{
    return followList(config.followersUrl, userName, list);
}

std::string PatchmartClient::getFollowees(const std::string& userName, PatchmartUserList& list)
{
    return followList(config.followeesUrl, userName, list);
}

// First step of a training job. The ticket's url is where uploadFile sends the recording, and its
// id is what startTraceJob, getTraceJob and deleteTraceJob take.
std::string PatchmartClient::createTraceJob(const PatchmartTraceJobRequest& request, PatchmartTraceJobTicket& ticket)
{
    SharingRequest post = makeRequest(Method::post, config.traceJobsUrl, Body::bytes);
    post.bytes = jsonBody({ { "name", textValue(request.name) },
                            { "product_type", textValue(config.productType) },
                            { "trace_parameters", request.traceParameters } });
    Variant answer;
    const std::string error = sendRequest(std::move(post), &answer, &ticket.statusCode);
    return error.empty() ? readTraceJobTicket(answer, ticket) : error;
}

// Checks run from cheapest to last gate, and each refusal leaves statusCode at 0 with nothing
// sent.
std::string PatchmartClient::uploadFile(const PatchmartFileUpload& upload, int32_t& statusCode)
{
    statusCode = 0;
    if (upload.fileData.empty())
        return ErrorTexts::noFileData;
    if (!config.baseAddressError.empty())
        return config.baseAddressError;
    if (!isAnswerAddressAllowed(upload.url, config.baseAddress))
        return ErrorTexts::addressRefused;
    // A storage address is outside the service: the bytes go with none of its headers.
    SharingRequest request;
    request.method = Method::put;
    request.url = upload.url;
    request.body = Body::bytes;
    request.bytes = upload.fileData;
    // The upload rule looks at the status code alone, so the body is not needed.
    request.readsAnswerBody = false;
    request.connectTimeoutMs = config.timeoutMs;
    request.timeLimitMs = config.requestTimeLimitMs;
    request.answerLimitBytes = config.answerLimitBytes;
    const SharingResponse response = transport->send(request);
    statusCode = response.statusCode;
    return readUploadAnswer(response);
}

// Starting and polling a job use the same address and the same answer record; POST starts it and
// GET reads its state.
std::string PatchmartClient::traceJobState(Method method, const std::string& jobId, PatchmartTraceJobState& state, int32_t timeLimitMs)
{
    Variant answer;
    const std::string error = childRequest(method, config.traceJobsUrl, jobId, &answer, &state.statusCode, timeLimitMs);
    return error.empty() ? readTraceJobState(answer, state) : error;
}

std::string PatchmartClient::startTraceJob(const std::string& jobId, PatchmartTraceJobState& state)
{
    return traceJobState(Method::post, jobId, state);
}

std::string PatchmartClient::getTraceJob(const std::string& jobId, PatchmartTraceJobState& state)
{
    // A poll is given up soon: the next tick of the training timer asks again.
    return traceJobState(Method::get, jobId, state, config.pollTimeLimitMs);
}

std::string PatchmartClient::deleteTraceJob(const std::string& jobId, int32_t* statusCode)
{
    return childRequest(Method::del, config.traceJobsUrl, jobId, nullptr, statusCode);
}

// Takes the result address from a job state and puts it through the same address check and file
// limit as any download.
std::string PatchmartClient::fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes)
{
    return plainGet(resultUrl, bytes);
}

} // namespace Rigvale::Sharing
