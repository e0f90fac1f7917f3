#include "Source/sharing/juce_ext/JuceSharingTransport.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Rigvale::Sharing
{

namespace
{

juce::String juceText(const std::string& text) { return juce::String::fromUTF8(text.data(), static_cast<int>(text.size())); }

juce::MemoryBlock memoryOf(const std::vector<uint8_t>& bytes) { return juce::MemoryBlock(bytes.data(), bytes.size()); }

/** The extra-header text: one line per header, joined by line feeds. JUCE splits the text at
    line breaks, so any in a value are taken out first: a value can never add a header line. */
juce::String headerText(const std::vector<HeaderLine>& headers)
{
    juce::StringArray lines;
    for (const auto& [name, value] : headers)
        lines.add(juceText(name) + ": " + juceText(value).removeCharacters("\r\n"));
    return lines.joinIntoString("\n");
}

/** The request's address with its body: raw bytes as the post data, form fields and files as a
    multipart form (JUCE writes every field before every file). */
juce::URL addressWithBody(const SharingRequest& request)
{
    juce::URL url = juce::URL::createWithoutParsing(juceText(request.url));
    if (request.body == SharingRequest::Body::bytes)
        return url.withPOSTData(memoryOf(request.bytes));
    for (const FormField& field : request.fields)
        url = url.withParameter(juceText(field.name), juceText(field.value));
    for (const FormFile& file : request.files)
        url = url.withDataToUpload(juceText(file.fieldName), juceText(file.fileName), memoryOf(file.data), juceText(file.mimeType));
    return url;
}

/** Cancels a stream that is still running when the time limit passes; joined on destruction. */
class Watchdog
{
public:
    Watchdog(juce::WebInputStream& stream, int32_t limitMs)
        : thread([this, &stream, limitMs] {
            std::unique_lock<std::mutex> guard(lock);
            if (limitMs <= 0)
                woken.wait(guard, [this] { return finished; });
            else if (!woken.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return finished; }))
            {
                expired = true;
                stream.cancel();
            }
        })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            finished = true;
        }
        woken.notify_one();
        thread.join();
    }

    bool hasExpired()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return expired;
    }

private:
    std::mutex lock;
    std::condition_variable woken;
    bool finished = false;
    bool expired = false;
    std::thread thread;
};

/** The whole body, or false when it is longer than the limit. */
bool readBody(juce::WebInputStream& stream, int64_t limit, std::string& body)
{
    if (stream.getTotalLength() > limit)
        return false;
    char buffer[16384];
    while (!stream.isExhausted())
    {
        const int n = stream.read(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        if (static_cast<int64_t>(body.size()) + n > limit)
            return false;
        body.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

SharingResponse JuceSharingTransport::send(const SharingRequest& request)
{
    using Body = SharingRequest::Body;
    // An empty POST goes as an empty form in the body, which JUCE sends with "Content-length: 0";
    // a POST without any body data would go without a length, which some servers refuse.
    const bool parametersInBody = request.body == Body::empty || request.body == Body::form;
    juce::WebInputStream stream(addressWithBody(request), parametersInBody);
    if (!request.headers.empty())
        stream.withExtraHeaders(headerText(request.headers));
    stream.withConnectionTimeout(request.connectTimeoutMs);
    stream.withNumRedirectsToFollow(0);
    if (request.method == SharingRequest::Method::put)
        stream.withCustomRequestCommand("PUT");
    else if (request.method == SharingRequest::Method::del)
        stream.withCustomRequestCommand("DELETE");

    SharingResponse response;
    Watchdog watchdog(stream, request.timeLimitMs);
    if (!stream.connect(nullptr) || stream.isError() || watchdog.hasExpired())
        return response;

    response.statusCode = stream.getStatusCode();
    if (request.collectsAnswerHeaders)
    {
        const juce::StringPairArray headers = stream.getResponseHeaders();
        for (int i = 0; i < headers.size(); ++i)
            response.headers.emplace_back(headers.getAllKeys()[i].toStdString(), headers.getAllValues()[i].toStdString());
    }
    response.outcome = SharingResponse::Outcome::answered;
    if (!request.readsAnswerBody)
        return response;
    if (!readBody(stream, request.answerLimitBytes, response.body))
    {
        response.outcome = SharingResponse::Outcome::tooLarge;
        response.body.clear();
        return response;
    }
    // A body cut short (closed connection, stall, time limit) is no answer.
    if (stream.isError() || watchdog.hasExpired())
        return SharingResponse{};
    return response;
}

} // namespace Rigvale::Sharing
