// The update checker through the real transport against the local test service, which plays the
// version service's answers (scripted faults on the version path).

#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"

#include "tests/sharing/juce_ext/ServiceKit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{

using Rigvale::Sharing::test::TestService;
using namespace RigvaleUpdates;

constexpr const char* versionPath = "/license_service/api/version/";

SoftwareUpdateChecker::Settings localSettings()
{
    SoftwareUpdateChecker::Settings settings;
    settings.serviceAddress = TestService::get().baseAddress() + versionPath;
    settings.connectTimeoutMs = 1500;
    settings.timeLimitMs = 2500;
    return settings;
}

/** Waits (bounded) until the checker says its check has ended. */
class EndListener : public SoftwareUpdateChecker::Listener
{
public:
    void updateCheckFinished() override
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++ends;
        }
        ended.notify_all();
    }
    bool waitForEnds(int n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return ended.wait_for(guard, std::chrono::seconds(15), [&] { return ends >= n; });
    }

private:
    std::mutex lock;
    std::condition_variable ended;
    int ends = 0;
};

class UpdateService : public ::testing::Test
{
protected:
    void SetUp() override { service.reset(); }
    void TearDown() override { service.reset(); }

    /** The next answer of the version path. */
    void answerWith(nlohmann::json fault)
    {
        fault["method"] = "GET";
        fault["path_prefix"] = versionPath;
        service.script(fault);
    }

    /** A whole check as the views run it: queued, answered, every listener told. */
    Outcome check()
    {
        SoftwareUpdateChecker checker(localSettings(), std::make_unique<Rigvale::Sharing::JuceSharingTransport>(), false);
        EndListener listener;
        checker.addListener(&listener); // idle: told at once
        checker.checkForUpdate();
        EXPECT_TRUE(listener.waitForEnds(2));
        checker.removeListener(&listener);
        return checker.getOutcome();
    }

    TestService& service = TestService::get();
};

TEST_F(UpdateService, OutcomesOfVersionAnswers)
{
    struct Case
    {
        nlohmann::json fault;
        Outcome expected;
    };
    const Case cases[] = {
        { { { "body", R"({"version":"2.0.1"})" } }, upToDate },
        { { { "body", R"({"version":"2.0.10"})" } }, updateAvailable },
        { { { "body", R"({"version":"2.1"})" } }, updateAvailable },
        { { { "body", R"({"version":2.1})" } }, updateAvailable },
        { { { "body", R"({"version":"2.0.0"})" } }, betaVersion },
        { { { "status", 404 }, { "body", R"({"version":"2.1"})" } }, noResult },
        { { { "body", "" } }, noResult },
        { { { "body", R"(["2.1"])" } }, noResult },
        { { { "body", "<html>version 2.1</html>" } }, noResult },
        { { { "body", R"j({"version":"2.1\"; $(touch /tmp/x)"})j" } }, noResult },
        { { { "body_repeat", { { "text", "{\"version\":\"2.1\"}" }, { "count", 10 * 1024 * 1024 / 16 } } } }, noResult },
    };
    for (const Case& c : cases)
    {
        answerWith(c.fault);
        EXPECT_EQ(check(), c.expected) << c.fault.dump().substr(0, 120);
    }
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/license_service/api/version/198");
    EXPECT_EQ(requests[0].headerValues("Content-Type"), std::vector<std::string>{ "application/json" });
}

TEST_F(UpdateService, StalledServerEndsWithinTheTimeLimit)
{
    // A head that never comes, then a body that trickles in forever.
    const nlohmann::json faults[] = {
        { { "delay_ms", 15000 }, { "body", R"({"version":"2.1"})" } },
        { { "trickle", { { "text", " " }, { "count", 1000 }, { "interval_ms", 20 } } }, { "body", R"({"version":"2.1"})" } },
    };
    for (const nlohmann::json& fault : faults)
    {
        answerWith(fault);
        SoftwareUpdateChecker checker(localSettings(), std::make_unique<Rigvale::Sharing::JuceSharingTransport>(), false);
        const auto start = std::chrono::steady_clock::now();
        const std::string error = checker.queryLatestVersion();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(error, noStreamError) << fault.dump();
        EXPECT_EQ(checker.getOutcome(), noResult);
        EXPECT_LT(elapsed, localSettings().timeLimitMs + 1500) << fault.dump();
        service.reset(); // ends the stalled answer
    }
}

TEST_F(UpdateService, RedirectsAwayFromHttpsAreNotFollowed)
{
    const std::string elsewhere = service.baseAddress() + "/elsewhere";
    for (const std::string& location : { elsewhere, std::string("https://evil.example/v"), std::string("/elsewhere") })
    {
        service.clearLog();
        answerWith({ { "status", 302 }, { "headers", { { "Location", location } } } });
        EXPECT_EQ(check(), noResult) << location;
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u) << location;
        EXPECT_EQ(requests[0].path, "/license_service/api/version/198");
    }
}

} // namespace
