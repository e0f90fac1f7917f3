#pragma once

// The kit of the tests that run the real client against the local test service: where the
// service listens, its control endpoints (reset, scripted faults, the request log) and a test
// base that checks, after every test, that the service found nothing wrong in any request.

#include "Source/sharing/PatchmartClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Rigvale::Sharing::test
{

/** One request as the service received it. */
struct LoggedRequest
{
    std::string method;
    std::string path; // raw, with its query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasContentLength = false;
    std::vector<std::string> violations;

    /** Every value of the header of that name (compared without regard to case), in order. */
    std::vector<std::string> headerValues(const std::string& name) const;
    std::vector<std::string> headerNames() const;
};

class TestService
{
public:
    /** The service the fixture started (its folder from RIGVALE_SHARING_SERVICE_DIR). */
    static TestService& get();

    int port() const { return portNumber; }
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(portNumber); }

    void reset();
    /** A token as a login of the user would issue it (without a request of the client). */
    std::string tokenFor(const std::string& user);
    /** Forgets the requests logged so far (the data and the tokens stay). */
    void clearLog();
    /** Scripts the next answers (see the service's control endpoint). */
    void script(const nlohmann::json& fault);
    std::vector<LoggedRequest> requests();
    /** The requests received with that method whose path starts with the prefix. */
    std::vector<LoggedRequest> requestsTo(const std::string& method, const std::string& prefix);

private:
    explicit TestService(int port) : portNumber(port) {}
    std::string control(const char* method, const std::string& path, const std::string& body);

    int portNumber = 0;
};

/** Time limits the tests use, so a stalled answer fails within a few seconds. The stall limit
    leaves room for a machine loaded by a parallel test run (at one second a good answer
    occasionally missed it there). */
inline constexpr int32_t testTimeoutMs = 2500;
inline constexpr int32_t testTimeLimitMs = 6000;

/** A configuration for the test service's base address with the product's texts and the tests'
    short time limits. */
PatchmartClientConfig testConfig(const std::string& baseAddress);

/** A client through the real transport, on the process's token state. */
std::unique_ptr<PatchmartClient> makeTestClient(const std::string& baseAddress);

/** A scripted answer that keeps a request waiting past the tests' time limits. */
struct SlowAnswer
{
    const char* name;
    nlohmann::json fault;
};

/** The two slow answers: trickled at 200 bytes per second, and one that does not come in time.
    `fields` (the request it is for, the status and body of the late answer) are in both. */
std::vector<SlowAnswer> slowAnswers(const nlohmann::json& fields);

/** The base of the end-to-end tests: a fresh service and an empty token state before each test,
    and no violation in any request the service received after it. */
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Stores a service token the service issued for the user, as the product's session does
        after a login. */
    void signIn(const std::string& user = "alice");

    TestService& service = TestService::get();
    std::unique_ptr<PatchmartClient> client;
};

} // namespace Rigvale::Sharing::test
