/*
 * Talks to the local test service over plain HTTP and builds real clients that point at it. Each
 * request of the kit itself goes through control, which returns the body of a 200 answer, or
 * records a test failure and returns an empty string that the parsing callers turn into empty
 * results. The fixture resets the service and the process-wide token state before it creates its
 * client, and afterwards reads the request log to fail the test for any violation.
 */
#include "ServiceKit.h"

#include "Source/sharing/juce_ext/JuceSharingTransport.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace Rigvale::Sharing::test
{

namespace
{

// The four-iterator std::equal is false for different lengths, so a name never matches its own
// prefix. The unsigned char parameters keep std::tolower defined for bytes above 127.
bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

std::vector<std::string> LoggedRequest::headerValues(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            values.push_back(value);
    return values;
}

std::vector<std::string> LoggedRequest::headerNames() const
{
    std::vector<std::string> names;
    for (const auto& [key, value] : headers)
        names.push_back(key);
    return names;
}

TestService& TestService::get()
{
    // Runs once per process, at the first call, so a service restarted on another port is not
    // noticed until the next run.
    static TestService service = [] {
        const char* folder = std::getenv("RIGVALE_SHARING_SERVICE_DIR");
        std::ifstream portFile(std::string(folder != nullptr ? folder : RIGVALE_SHARING_SERVICE_DIR) + "/port");
        // Stays 0 when the port file is missing or holds no number, which the check below reports.
        // ADD_FAILURE does not stop the test, so a service object is returned even then.
        int port = 0;
        portFile >> port;
        if (port <= 0)
            ADD_FAILURE() << "the sharing test service is not running: start it with tests/sharing/server/fixture.py start "
                          << RIGVALE_SHARING_SERVICE_DIR << " (ctest does)";
        return TestService(port);
    }();
    return service;
}

std::string TestService::control(const char* method, const std::string& path, const std::string& body)
{
    // The tests' own requests to the service go around the client, over a plain socket: JUCE's
    // web streams spend 100 ms before their first transfer step, which would add up here.
    juce::StreamingSocket socket;
    std::string answer;
    if (socket.connect("127.0.0.1", portNumber, 5000))
    {
        const std::string request = std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                    + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        socket.write(request.data(), static_cast<int>(request.size()));
        char buffer[65536];
        // Connection: close lets the end of the stream mark the end of the answer. The 5 seconds
        // limit each wait for data, not the whole answer.
        for (int n; socket.waitUntilReady(true, 5000) == 1 && (n = socket.read(buffer, sizeof(buffer), false)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
    }
    const size_t headEnd = answer.find("\r\n\r\n");
    // A failed connection leaves the answer empty and ends here too. Only status 200 passes; a 201
    // would count as a failure.
    if (answer.rfind("HTTP/1.1 200", 0) != 0 || headEnd == std::string::npos)
    {
        ADD_FAILURE() << "the test service did not answer " << method << " " << path << ": " << answer.substr(0, 200);
        return {};
    }
    return answer.substr(headEnd + 4);
}

void TestService::reset() { control("POST", "/__reset", "{}"); }

std::string TestService::tokenFor(const std::string& user)
{
    // With exceptions switched off, the empty text of a failed request parses to a discarded
    // value, which is no object and so gives an empty token.
    const auto answer =
        nlohmann::json::parse(control("POST", "/__control/token", nlohmann::json{ { "user", user } }.dump()), nullptr, false);
    return answer.is_object() ? answer.value("token", "") : "";
}

void TestService::clearLog() { control("POST", "/__clear_log", "{}"); }

void TestService::script(const nlohmann::json& fault) { control("POST", "/__control/next", fault.dump()); }

std::vector<LoggedRequest> TestService::requests()
{
    const auto log = nlohmann::json::parse(control("GET", "/__requests", ""), nullptr, false);
    std::vector<LoggedRequest> requests;
    if (!log.is_array())
        return requests;
    for (const auto& entry : log)
    {
        LoggedRequest request;
        // Each entry must carry every field read here, because operator[] on a const json has no
        // fallback for a missing key.
        request.method = entry["method"];
        request.path = entry["path"];
        for (const auto& header : entry["headers"])
            request.headers.emplace_back(header[0], header[1]);
        // Bodies are logged as Base64; assigning the decoded bytes with their length keeps zero
        // bytes of binary uploads.
        const juce::String body = entry["body"].get<std::string>();
        juce::MemoryOutputStream decoded;
        juce::Base64::convertFromBase64(decoded, body);
        request.body.assign(static_cast<const char*>(decoded.getData()), decoded.getDataSize());
        request.hasContentLength = entry["has_content_length"];
        for (const auto& violation : entry["violations"])
            request.violations.push_back(violation);
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<LoggedRequest> TestService::requestsTo(const std::string& method, const std::string& prefix)
{
    std::vector<LoggedRequest> found;
    // Fetches the whole log anew on each call. A prefix such as /v1/trace_jobs also matches
    // /v1/trace_jobs/job-2 and paths with a query.
    for (auto& request : requests())
        if (request.method == method && request.path.rfind(prefix, 0) == 0)
            found.push_back(request);
    return found;
}

PatchmartClientConfig testConfig(const std::string& baseAddress)
{
    PatchmartClientConfig config =
        makeClientConfig("rigvale", baseAddress, "Korvane Rigvale Sola", "2.0.1", "Undefined||Unknown OS||Unknown");
    config.timeoutMs = testTimeoutMs;
    config.requestTimeLimitMs = testTimeLimitMs;
    return config;
}

std::unique_ptr<PatchmartClient> makeTestClient(const std::string& baseAddress)
{
    return std::make_unique<PatchmartClient>(testConfig(baseAddress), std::make_unique<JuceSharingTransport>());
}

std::vector<SlowAnswer> slowAnswers(const nlohmann::json& fields)
{
    // Twenty spaces every 100 ms make 200 bytes per second, and 100 pieces last about 10 s: no gap
    // reaches the 2500 ms stall limit, but the total passes the 6000 ms limit. The 8000 ms delay
    // exceeds both.
    std::vector<SlowAnswer> answers = {
        { "answered at 200 bytes per second",
          { { "trickle", { { "text", std::string(20, ' ') }, { "count", 100 }, { "interval_ms", 100 } } } } },
        { "never answered", { { "delay_ms", 8000 } } },
    };
    // update overwrites equal keys, so a delay_ms or trickle in the fields would replace the one
    // set above.
    for (SlowAnswer& answer : answers)
        answer.fault.update(fields);
    return answers;
}

void ServiceTest::SetUp()
{
    service.reset();
    PatchmartTokenState::processWide().clear();
    client = makeTestClient(service.baseAddress());
}

void ServiceTest::TearDown()
{
    // Sees only what is still in the log: requests made before a clearLog or reset within the test
    // are not checked.
    for (const LoggedRequest& request : service.requests())
        for (const std::string& violation : request.violations)
            ADD_FAILURE() << "the service found in " << request.method << " " << request.path << ": " << violation;
}

void ServiceTest::signIn(const std::string& user)
{
    PatchmartClient::setServiceToken(service.tokenFor(user));
    // An empty user id means the token was not taken over. The assertion leaves only this method,
    // so the calling test still goes on.
    ASSERT_FALSE(PatchmartTokenState::processWide().read().userId.empty());
}

} // namespace Rigvale::Sharing::test
