#include "Source/content/SoftwareUpdateChecker.h"
#include "Source/content/UpdateVersionRule.h"
#include "Source/content/VersionServiceReply.h"

#include "tests/sharing/FakeTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace RigvaleUpdates;
using Rigvale::Sharing::SharingResponse;
using Rigvale::Sharing::test::FakeTransport;

namespace
{

TEST(UpdateVersionRule, OutcomeOfInstalledAgainstLatest)
{
    struct Case
    {
        const char* latest;
        Outcome expected;
    };
    const Case cases[] = {
        { "2.0.1", upToDate },         { "2.0.10", updateAvailable },     { "2.1", updateAvailable },
        { "2.0.0", betaVersion },      { "2.0.2", updateAvailable },      { "10.0", updateAvailable },
        { "2.0.01", betaVersion },     { "2.0.1 beta", updateAvailable }, { "", noResult },
        { "2.0.1a", updateAvailable }, { "1.9.99", betaVersion },
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeFor("2.0.1", c.latest), c.expected) << c.latest;
}

TEST(UpdateVersionRule, NaturalOrder)
{
    // The toolkit's natural order: numbers by value, a leading zero by digits, case ignored,
    // letters and digits after every other character, blank runs as one.
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        { "2.0.9", "2.0.10", -1 }, { "2.0.10", "2.0.9", 1 }, { "v2", "V2", 0 },       { "a", "B", -1 },
        { "2.05", "2.1", -1 },     { "2.0", "2.0.0", -1 },   { "x-1", "x1", -1 },     { "a  b", "a b", 0 },
        { "  2", "2", 0 },         { "007", "7", -1 },       { "", "", 0 },           { "", "1", -1 },
        { "2.0 ", "2.0", 1 },      { "2.0", "2.0a", -1 },    { "1.10b", "1.10a", 1 },
    };
    for (const Case& c : cases)
    {
        const int result = compareNaturally(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << c.a << "\" against \"" << c.b << '"';
    }
}

TEST(UpdateVersionRule, VersionTextPattern)
{
    for (const char* good : { "2.0.1", "2.1 beta", "10.2.3-rc_1", "V3", "2" })
        EXPECT_TRUE(isAcceptableVersionText(good)) << good;
    for (const char* hostile : { "", "2.1\"; rm -rf ~", "$(reboot)", "`id`", "2.1/../../x", "2.1%20", ".2", " 2.1", "-2", "2.1\n",
                                 "2.1\xc3\xa9", "123456789012345678901234567890123", "<b>2</b>", "2.1&x=1" })
        EXPECT_FALSE(isAcceptableVersionText(hostile)) << hostile;
}

TEST(VersionServiceReply, ReadingOfAnswers)
{
    struct Case
    {
        int status;
        const char* body;
        const char* version;
        const char* error;
    };
    const Case cases[] = {
        { 200, R"({"version":"2.0.1"})", "2.0.1", "" },
        { 200, R"({"version":2.1})", "2.1", "" },
        { 200, R"({"version":3})", "3", "" },
        { 200, R"({"other":"2.1"})", "", "" },
        { 200, "", "", "" },
        { 200, "  \n", "", "" },
        { 200, R"(["2.1"])", "", "" },
        { 200, R"({"version":{"major":2}})", "", "" },
        { 200, "<html>", "", unexpectedAnswerError },
        { 200, "2.1", "", unexpectedAnswerError },
        { 404, R"({"version":"2.1"})", "", unexpectedAnswerError },
        { 500, "", "", unexpectedAnswerError },
        { 200, R"({"version":"2.1\"; xdg-open evil"})", "", unexpectedAnswerError },
        { 200, R"j({"version":"$(touch x)"})j", "", unexpectedAnswerError },
    };
    for (const Case& c : cases)
    {
        const VersionReading reading = readVersionAnswer(c.status, c.body);
        EXPECT_EQ(reading.latestVersion, c.version) << c.status << " " << c.body;
        EXPECT_EQ(reading.error, c.error) << c.status << " " << c.body;
    }
}

TEST(VersionServiceReply, RedirectsOnlyToHttpsOnTheSameHost)
{
    const char* from = "https://account.korvane.example/license_service/api/version/198";
    struct Case
    {
        const char* location;
        const char* target;
    };
    const Case cases[] = {
        { "https://account.korvane.example/v2/198", "https://account.korvane.example/v2/198" },
        { "https://ACCOUNT.korvane.example:8443/x", "https://ACCOUNT.korvane.example:8443/x" },
        { "/v2/198", "https://account.korvane.example/v2/198" },
        { "http://account.korvane.example/v2/198", "" },
        { "https://evil.example/198", "" },
        { "//evil.example/198", "" },
        { "https://account.korvane.example@evil.example/", "" },
        { "file:///etc/passwd", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(redirectTarget(from, c.location), c.target) << c.location;
    // A relative location keeps the scheme it came with: from plain http it is not followed.
    EXPECT_EQ(redirectTarget("http://127.0.0.1:8080/license_service/api/version/198", "/v2"), "");
    for (int status : { 301, 302, 303, 307, 308 })
        EXPECT_TRUE(isRedirectStatus(status));
    for (int status : { 200, 300, 304, 404 })
        EXPECT_FALSE(isRedirectStatus(status));
}

TEST(VersionServiceReply, ServiceAddressSetting)
{
    const char* product = "https://account.korvane.example/license_service/api/version/";
    const std::pair<const char*, const char*> cases[] = {
        { nullptr, product },
        { "https://staging.korvane.example/v/", "https://staging.korvane.example/v/" },
        { "http://127.0.0.1:8080/license_service/api/version/", "http://127.0.0.1:8080/license_service/api/version/" },
        { "http://evil.example/v/", "" },
        { "file:///tmp/version", "" },
        { "https://user:pw@host.example/", "" },
        { "none", "" },
        { "", "" },
    };
    for (const auto& [setting, expected] : cases)
        EXPECT_EQ(chooseServiceAddress(product, setting), expected) << (setting != nullptr ? setting : "(none)");
}

TEST(VersionServiceReply, InstallerLinkByPlatform)
{
    DownloadPlaces places;
    places.macHost = "https://mac.example";
    places.windowsHost = "https://win.example";
    places.productWebPage = "https://www.example/product page";
    EXPECT_EQ(downloadLink("2.1 beta", windowsBit, places), "https://win.example/Rigvale_Sola_PC_Installer_v2.1_beta.exe");
    EXPECT_EQ(downloadLink("2.1", macOSBit | 0x000a, places), "https://mac.example/Rigvale_Sola_Universal_Mac_Installer_v2.1.pkg");
    EXPECT_EQ(downloadLink("2.1", 0x2000, places), "https://www.example/product+page");
}

// ---- the checker over a scripted transport -------------------------------------------------------

struct CountingListener : SoftwareUpdateChecker::Listener
{
    std::atomic<int> told{ 0 };
    void updateCheckFinished() override { ++told; }
};

SoftwareUpdateChecker::Settings fakeSettings()
{
    SoftwareUpdateChecker::Settings settings;
    settings.serviceAddress = "https://account.korvane.example/license_service/api/version/";
    return settings;
}

bool waitUntilIdle(const SoftwareUpdateChecker& checker)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (checker.isChecking())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(SoftwareUpdateChecker, QueryAsksTheProductsVersionAddressAndFollowsAllowedRedirects)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    shared->answers.push_back(FakeTransport::answered(302, "", { { "location", "/moved/198" } }));
    shared->answers.push_back(FakeTransport::answered(200, R"({"version":"2.0.10"})"));
    SoftwareUpdateChecker checker(fakeSettings(), std::make_unique<FakeTransport>(shared), false);
    EXPECT_EQ(checker.getLatestVersion(), "2.0.1");
    EXPECT_EQ(checker.queryLatestVersion(), "");
    EXPECT_EQ(checker.getLatestVersion(), "2.0.10");
    EXPECT_EQ(checker.getOutcome(), updateAvailable);
    ASSERT_EQ(shared->sent.size(), 2u);
    EXPECT_EQ(shared->sent[0].url, "https://account.korvane.example/license_service/api/version/198");
    EXPECT_EQ(shared->sent[0].method, Rigvale::Sharing::SharingRequest::Method::get);
    EXPECT_EQ(shared->sent[0].headers.at(0), (Rigvale::Sharing::HeaderLine{ "Content-Type", "application/json" }));
    EXPECT_EQ(shared->sent[0].answerLimitBytes, 64 * 1024);
    EXPECT_EQ(shared->sent[1].url, "https://account.korvane.example/moved/198");
}

TEST(SoftwareUpdateChecker, FailuresForgetTheEarlierResult)
{
    struct Case
    {
        SharingResponse answer;
        const char* error;
    };
    SharingResponse tooLarge = FakeTransport::answered(200, "");
    tooLarge.outcome = SharingResponse::Outcome::tooLarge;
    const Case cases[] = {
        { SharingResponse{}, noStreamError },
        { tooLarge, unexpectedAnswerError },
        { FakeTransport::answered(302, "", { { "Location", "http://account.korvane.example/x" } }), unexpectedAnswerError },
        { FakeTransport::answered(200, R"({"version":"2.1' && id"})"), unexpectedAnswerError },
    };
    for (const Case& c : cases)
    {
        auto shared = std::make_shared<FakeTransport::Shared>();
        shared->answers.push_back(FakeTransport::answered(200, R"({"version":"2.1"})"));
        shared->answers.push_back(c.answer);
        SoftwareUpdateChecker checker(fakeSettings(), std::make_unique<FakeTransport>(shared), false);
        EXPECT_EQ(checker.queryLatestVersion(), "");
        EXPECT_EQ(checker.queryLatestVersion(), c.error);
        EXPECT_EQ(checker.getLatestVersion(), "");
        EXPECT_EQ(checker.getOutcome(), noResult);
        EXPECT_EQ(shared->sent.size(), 2u) << "a refused redirect is not followed";
    }
}

TEST(SoftwareUpdateChecker, WithoutAServiceAddressNothingIsAsked)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    SoftwareUpdateChecker::Settings settings = fakeSettings();
    settings.serviceAddress.clear();
    SoftwareUpdateChecker checker(settings, std::make_unique<FakeTransport>(shared), false);
    EXPECT_EQ(checker.queryLatestVersion(), noStreamError);
    EXPECT_EQ(checker.getOutcome(), noResult);
    EXPECT_TRUE(shared->sent.empty());
}

TEST(SoftwareUpdateChecker, EndlessRedirectsStopAfterFive)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    for (int i = 0; i < 10; ++i)
        shared->answers.push_back(FakeTransport::answered(307, "", { { "Location", "/again" } }));
    SoftwareUpdateChecker checker(fakeSettings(), std::make_unique<FakeTransport>(shared), false);
    EXPECT_EQ(checker.queryLatestVersion(), unexpectedAnswerError);
    EXPECT_EQ(shared->sent.size(), 6u);
}

/** A transport whose every answer takes longer than the check may wait in all. */
class SlowTransport : public FakeTransport
{
public:
    using FakeTransport::FakeTransport;
    SharingResponse send(const Rigvale::Sharing::SharingRequest& request) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        return FakeTransport::send(request);
    }
};

TEST(SoftwareUpdateChecker, TheTimeLimitCoversTheRedirectsAndEndsTheQuery)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    shared->answers.push_back(FakeTransport::answered(302, "", { { "Location", "/moved/198" } }));
    SoftwareUpdateChecker::Settings settings = fakeSettings();
    settings.timeLimitMs = 50;
    SoftwareUpdateChecker checker(settings, std::make_unique<SlowTransport>(shared), false);
    // The first request gets what is left of the limit; the redirect comes after it has run out.
    EXPECT_EQ(checker.queryLatestVersion(), noStreamError);
    EXPECT_EQ(checker.getOutcome(), noResult);
    ASSERT_EQ(shared->sent.size(), 1u);
    EXPECT_GT(shared->sent[0].timeLimitMs, 0);
    EXPECT_LE(shared->sent[0].timeLimitMs, 50);
}

/** A transport that holds its answer until the test lets it go. */
class GatedTransport : public Rigvale::Sharing::SharingTransport
{
public:
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> requests{ 0 };

    SharingResponse send(const Rigvale::Sharing::SharingRequest&) override
    {
        ++requests;
        std::unique_lock<std::mutex> guard(lock);
        opened.wait_for(guard, std::chrono::seconds(5), [this] { return open; });
        return FakeTransport::answered(200, R"({"version":"2.0.0"})");
    }
    void letGo()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        opened.notify_all();
    }
};

TEST(SoftwareUpdateCheckerConcurrency, OneCheckAtATimeAndEveryListenerHearsItsEnd)
{
    auto owned = std::make_unique<GatedTransport>();
    GatedTransport& gate = *owned;
    SoftwareUpdateChecker checker(fakeSettings(), std::move(owned), true);
    CountingListener early, late;
    checker.addListener(&early);
    checker.addListener(&early);
    EXPECT_EQ(early.told.load(), 0) << "a listener added while a check runs waits for its end";
    checker.checkForUpdate();
    checker.checkForUpdate();
    gate.letGo();
    ASSERT_TRUE(waitUntilIdle(checker));
    EXPECT_EQ(gate.requests.load(), 1);
    EXPECT_EQ(early.told.load(), 1);
    EXPECT_EQ(checker.getOutcome(), betaVersion);

    checker.addListener(&late);
    EXPECT_EQ(late.told.load(), 1) << "a listener added while idle is told at once";
    checker.removeListener(&early);
    checker.checkForUpdate();
    ASSERT_TRUE(waitUntilIdle(checker));
    EXPECT_EQ(early.told.load(), 1);
    EXPECT_EQ(late.told.load(), 2);
    checker.removeListener(&late);
}

/** Removes itself from another thread while it is being told: the removal waits for the walk. */
struct SlowListener : SoftwareUpdateChecker::Listener
{
    std::atomic<bool> inside{ false }, done{ false };
    void updateCheckFinished() override
    {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    }
};

TEST(SoftwareUpdateCheckerConcurrency, RemovingAListenerWaitsForTheNotificationWalk)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    SoftwareUpdateChecker checker(fakeSettings(), std::make_unique<FakeTransport>(shared), false);
    auto listener = std::make_unique<SlowListener>();
    checker.addListener(listener.get());
    listener->done = false;
    listener->inside = false;
    checker.checkForUpdate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!listener->inside.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(listener->inside.load());
    checker.removeListener(listener.get());
    EXPECT_TRUE(listener->done.load()) << "removeListener returned while the listener was being told";
    listener.reset();
    ASSERT_TRUE(waitUntilIdle(checker));
}

} // namespace
