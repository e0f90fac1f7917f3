#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Rigvale::Sharing
{

/** One header line: name and value. Values are sent without line breaks (the transport strips
    them), so no value can start another header line. */
using HeaderLine = std::pair<std::string, std::string>;

struct FormField
{
    std::string name;
    std::string value;
};

struct FormFile
{
    std::string fieldName;
    std::string fileName;
    std::string mimeType;
    std::vector<uint8_t> data;
};

/** A request as the client built it, before any HTTP library sees it. */
struct SharingRequest
{
    enum class Method
    {
        get,
        post,
        put,
        del
    };

    enum class Body
    {
        none,  // GET, DELETE
        empty, // a POST of no bytes, sent with "Content-Length: 0"
        bytes, // the bytes as the whole body (a JSON text, an uploaded file)
        form   // a multipart form: every field, then every file, each in order
    };

    Method method = Method::get;
    std::string url; // complete, escaped, with its query
    std::vector<HeaderLine> headers;
    Body body = Body::none;
    std::vector<uint8_t> bytes;
    std::vector<FormField> fields;
    std::vector<FormFile> files;

    bool collectsAnswerHeaders = false;
    bool readsAnswerBody = true;

    int32_t connectTimeoutMs = 0; // also the stall limit
    int32_t timeLimitMs = 0;      // the whole request at most
    int64_t answerLimitBytes = 0; // a longer answer body is refused
};

/** What came back. Followed redirects never happen: a 3xx is an answer like any other. */
struct SharingResponse
{
    enum class Outcome
    {
        answered, // a status, the headers asked for and the whole body (when it was read)
        noAnswer, // no connection, refused, closed, stalled or over the time limit
        tooLarge  // answered, but the body is longer than the request's limit
    };

    Outcome outcome = Outcome::noAnswer;
    int32_t statusCode = 0;
    std::vector<HeaderLine> headers;
    std::string body;

    /** The value of the first answer header of that name, compared without regard to case. */
    const std::string* findHeader(std::string_view name) const;
};

/** Sends requests: the only part of the client that touches the network. Implementations may be
    called from several threads at once. */
class SharingTransport
{
public:
    virtual ~SharingTransport() = default;
    virtual SharingResponse send(const SharingRequest& request) = 0;
};

} // namespace Rigvale::Sharing
