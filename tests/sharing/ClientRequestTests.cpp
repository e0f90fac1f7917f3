// The client's requests as it hands them to its transport: what goes with each, and what is
// refused before anything is sent. (The end-to-end tests check the wire itself.)

#include "FakeTransport.h"

#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/PatchmartClient.h"
#include "Source/sharing/SharingSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

namespace
{

struct Fixture
{
    explicit Fixture(const std::string& base)
        : shared(std::make_shared<FakeTransport::Shared>())
        , client(makeClientConfig("rigvale", base, "Korvane Rigvale Sola", "2.0.1", "VST3||Unknown OS||Bitwig"),
                 std::make_unique<FakeTransport>(shared), tokens)
    {
    }

    std::shared_ptr<FakeTransport::Shared> shared;
    PatchmartTokenState tokens;
    PatchmartClient client;
};

using Call = std::function<std::string(PatchmartClient&, const std::string& name)>;

/** Every operation that takes an item, user or job name, with that name. */
std::vector<std::pair<const char*, Call>> namedOperations()
{
    return {
        { "like", [](PatchmartClient& c, const std::string& n) { return c.likeItem(n); } },
        { "unlike", [](PatchmartClient& c, const std::string& n) { return c.unlikeItem(n); } },
        { "download",
          [](PatchmartClient& c, const std::string& n) {
              PatchmartDownloadTicket t;
              return c.requestDownload(n, t);
          } },
        { "delete", [](PatchmartClient& c, const std::string& n) { return c.deleteItem(n, nullptr); } },
        { "follow", [](PatchmartClient& c, const std::string& n) { return c.followUser(n); } },
        { "unfollow", [](PatchmartClient& c, const std::string& n) { return c.unfollowUser(n); } },
        { "followers",
          [](PatchmartClient& c, const std::string& n) {
              PatchmartUserList l;
              return c.getFollowers(n, l);
          } },
        { "followees",
          [](PatchmartClient& c, const std::string& n) {
              PatchmartUserList l;
              return c.getFollowees(n, l);
          } },
        { "start job",
          [](PatchmartClient& c, const std::string& n) {
              PatchmartTraceJobState s;
              return c.startTraceJob(n, s);
          } },
        { "poll job",
          [](PatchmartClient& c, const std::string& n) {
              PatchmartTraceJobState s;
              return c.getTraceJob(n, s);
          } },
        { "delete job", [](PatchmartClient& c, const std::string& n) { return c.deleteTraceJob(n, nullptr); } },
    };
}

} // namespace

TEST(ClientRequests, HeaderLinesComeInTheirOrderWithTheOriginOfTheAddress)
{
    Fixture f("https://api.example.com:8443");
    f.tokens.store("eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo1fQ.c2ln");
    PatchmartSearchPage page;
    f.client.searchItems({}, page);
    PatchmartAuthResult auth;
    f.client.login("acct-1", auth);
    ASSERT_EQ(f.shared->sent.size(), 2u);

    const std::vector<HeaderLine> product = { { "Korvane-Product-Name", "Korvane Rigvale Sola" },
                                              { "Korvane-Product-Version", "2.0.1" },
                                              { "Korvane-System-Information", "VST3||Unknown OS||Bitwig" },
                                              { "Content-Type", "application/json" } };
    std::vector<HeaderLine> service = product;
    service.emplace_back("authorization", "Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo1fQ.c2ln");
    service.emplace_back("origin", "https://api.example.com:8443");
    EXPECT_EQ(f.shared->sent[0].headers, service);
    std::vector<HeaderLine> account = product;
    account.emplace_back("authorization", "Bearer acct-1");
    EXPECT_EQ(f.shared->sent[1].headers, account);
    EXPECT_TRUE(f.shared->sent[1].collectsAnswerHeaders);
    EXPECT_FALSE(f.shared->sent[1].readsAnswerBody);
}

TEST(ClientRequests, EveryRequestCarriesTheLimits)
{
    Fixture f("https://api.example.com");
    PatchmartSearchPage page;
    f.client.searchItems({}, page);
    std::vector<uint8_t> bytes;
    f.client.downloadFile("https://files.example.net/p1", bytes);
    int32_t status = 0;
    f.client.uploadFile({ "https://storage.example.net/job-1", { 1 } }, status);
    PatchmartTraceJobState job;
    f.client.getTraceJob("job-1", job);
    ASSERT_EQ(f.shared->sent.size(), 4u);
    for (const SharingRequest& request : f.shared->sent)
        EXPECT_EQ(request.connectTimeoutMs, SharingSettings::timeoutMs);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.shared->sent[i].timeLimitMs, SharingSettings::requestTimeLimitMs);
    // A cloud job's poll is given up within a few seconds: the training timer asks again.
    EXPECT_EQ(f.shared->sent[3].timeLimitMs, SharingSettings::pollTimeLimitMs);
    EXPECT_LE(SharingSettings::pollTimeLimitMs, 5000);
    EXPECT_EQ(f.shared->sent[0].answerLimitBytes, 4 * 1024 * 1024);
    EXPECT_EQ(f.shared->sent[1].answerLimitBytes, 64 * 1024 * 1024);
    // Storage and file addresses are outside the service: none of its lines go there.
    EXPECT_TRUE(f.shared->sent[1].headers.empty());
    EXPECT_TRUE(f.shared->sent[2].headers.empty());
    EXPECT_EQ(f.shared->sent[2].method, SharingRequest::Method::put);
}

TEST(ClientRequests, EndpointsAreTheBaseAddressFollowedByTheirPaths)
{
    // Nothing is added or removed: a base address ending in "/" gives "//v1".
    const PatchmartClientConfig config = makeClientConfig("rigvale", "https://h/", "n", "v", "s");
    EXPECT_EQ(config.loginUrl, "https://h//v1/login");
    EXPECT_EQ(config.followeesUrl, "https://h//v1/user_following/followees");
    EXPECT_EQ(config.traceJobsUrl, "https://h//v1/trace_jobs");
    EXPECT_EQ(config.baseAddressError, "");
}

TEST(ClientRequests, NamesThatWouldNameTheEndpointOrItsParentAreNeverSent)
{
    for (const auto& [what, call] : namedOperations())
    {
        for (const std::string name : { "", ".", ".." })
        {
            Fixture f("https://api.example.com");
            EXPECT_EQ(call(f.client, name), ErrorTexts::identifierRefused) << what << " " << name;
            EXPECT_TRUE(f.shared->sent.empty()) << what;
        }
        Fixture f("https://api.example.com");
        call(f.client, "../x y");
        ASSERT_EQ(f.shared->sent.size(), 1u) << what;
        const std::string& url = f.shared->sent[0].url;
        EXPECT_EQ(url.substr(url.rfind('/')), "/..%2Fx%20y") << what;
    }
}

TEST(ClientRequests, ARefusedBaseAddressSendsNothing)
{
    for (const std::string base : { "http://api.example.com", "ftp://127.0.0.1", "https://h\n" })
    {
        Fixture f(base);
        const std::string refusal = f.client.getConfig().baseAddressError;
        ASSERT_FALSE(refusal.empty()) << base;
        PatchmartAuthResult auth;
        PatchmartSearchPage page;
        PatchmartTraceJobTicket ticket;
        std::vector<uint8_t> bytes;
        int32_t status = -1;
        EXPECT_EQ(f.client.login("acct", auth), refusal);
        EXPECT_EQ(f.client.registerUser("acct", "name", auth), refusal);
        EXPECT_EQ(f.client.searchItems({}, page), refusal);
        EXPECT_EQ(f.client.createTraceJob({}, ticket), refusal);
        EXPECT_EQ(f.client.uploadFile({ "https://storage.example.net/x", { 1 } }, status), refusal);
        EXPECT_EQ(f.client.downloadFile("https://files.example.net/x", bytes), refusal);
        for (const auto& [what, call] : namedOperations())
            EXPECT_EQ(call(f.client, "x"), refusal) << what;
        EXPECT_TRUE(f.shared->sent.empty());
        EXPECT_EQ(status, 0);
    }
}

TEST(ClientRequests, AnswerAddressesOutsideTheRulesAreNeverRequested)
{
    Fixture f("https://api.example.com");
    std::vector<uint8_t> bytes = { 9 };
    int32_t status = -1;
    for (const std::string url : { "http://files.example.net/p1", "file:///etc/passwd", "ftp://files.example.net/p1", "p1",
                                   "https://files.example.net/p1\r\nX: 1" })
    {
        EXPECT_EQ(f.client.downloadFile(url, bytes), ErrorTexts::addressRefused) << url;
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(f.client.uploadFile({ url, { 1 } }, status), ErrorTexts::addressRefused) << url;
        EXPECT_EQ(f.client.fetchTraceJobResult(url, bytes), ErrorTexts::addressRefused) << url;
    }
    EXPECT_TRUE(f.shared->sent.empty());
}

TEST(ClientRequests, ATooLargeAnswerStillClearsTheTokenOn401)
{
    Fixture f("https://api.example.com");
    f.tokens.store("eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo1fQ.c2ln");
    SharingResponse huge = FakeTransport::answered(401, "");
    huge.outcome = SharingResponse::Outcome::tooLarge;
    f.shared->answers.push_back(huge);
    EXPECT_EQ(f.client.likeItem("p1"), ErrorTexts::answerTooLarge);
    EXPECT_EQ(f.tokens.read().serviceToken, "");
}
