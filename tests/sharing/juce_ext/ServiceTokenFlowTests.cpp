// The service token through the real client and service: read from the login answer, stored for
// the whole process, sent by every client, and cleared for all of them by one 401.

#include "ServiceKit.h"

#include "Source/sharing/AnswerRules.h"

#include <chrono>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

namespace
{

// Gives the values in log order. A request without the header adds nothing, so the count can be
// lower than the number of requests.
std::vector<std::string> authorizationsSent(TestService& service)
{
    std::vector<std::string> sent;
    for (const LoggedRequest& request : service.requests())
        for (const std::string& value : request.headerValues("authorization"))
            sent.push_back(value);
    return sent;
}

} // namespace

TEST_F(ServiceTest, ALoginTokenIsStoredWithItsClaimsAndSentWithEveryLaterRequest)
{
    PatchmartAuthResult result;
    ASSERT_EQ(client->login("acct-alice", result), "");
    EXPECT_EQ(result.statusCode, 201);
    // The service's tokens encode their claims with both "-" and "_" of base64url.
    const std::string payload = result.serviceToken.substr(0, result.serviceToken.rfind('.'));
    // The text before the last dot is searched, so a match in the signature does not count. A
    // decoder that knows only the + and / of standard base64 would fail on such a token.
    EXPECT_NE(payload.find('-'), std::string::npos);
    EXPECT_NE(payload.find('_'), std::string::npos);
    // The login alone stores nothing; the caller does.
    EXPECT_EQ(PatchmartTokenState::processWide().read().serviceToken, "");

    PatchmartClient::setServiceToken(result.serviceToken);
    const PatchmartTokenState::Snapshot stored = PatchmartTokenState::processWide().read();
    EXPECT_EQ(stored.serviceToken, result.serviceToken);
    EXPECT_EQ(stored.userId, "1001");
    const int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The expiry is in milliseconds and must lie 3000 to 4000 s ahead. A lifetime of 3600 s passes
    // with room for clock and run time, while a value left in seconds would fall far below.
    EXPECT_GT(stored.expiryMs, nowMs + 3000 * 1000);
    EXPECT_LT(stored.expiryMs, nowMs + 4000 * 1000);

    // Drops the login from the log, so the comparison below covers the user info request alone.
    service.clearLog();
    PatchmartUserInfoResult user;
    ASSERT_EQ(client->getUserInfo(user), "");
    EXPECT_EQ(user.user.name, "alice");
    EXPECT_EQ(authorizationsSent(service), std::vector<std::string>{ "Bearer " + result.serviceToken });
}

TEST_F(ServiceTest, AFailedLoginLeavesTheStoredTokenAsItWas)
{
    // A token must be stored first, or the comparison at the end would hold for two empty strings.
    signIn("alice");
    const PatchmartTokenState::Snapshot before = PatchmartTokenState::processWide().read();
    PatchmartAuthResult result;
    EXPECT_EQ(client->login("acct-unknown", result), ErrorTexts::loginFailed);
    EXPECT_EQ(result.statusCode, 401);
    EXPECT_EQ(PatchmartTokenState::processWide().read().serviceToken, before.serviceToken);
}

TEST_F(ServiceTest, A401ToOneClientClearsTheTokenForEveryClientOfTheProcess)
{
    const auto other = makeTestClient(service.baseAddress());
    signIn("alice");
    const std::string token = PatchmartTokenState::processWide().read().serviceToken;
    // signIn stored the token through a static call, without touching this client; the like
    // succeeds because both clients read the same state.
    EXPECT_EQ(other->likeItem("p1001"), "");

    // The path prefix limits the 401 to the user info request, so the likes of the other client
    // get the service's own answers.
    service.script({ { "path_prefix", "/v1/user_info" }, { "status", 401 }, { "body", R"({"detail":"Token expired"})" } });
    PatchmartUserInfoResult user;
    EXPECT_EQ(client->getUserInfo(user), "Token expired");
    EXPECT_EQ(user.statusCode, 401);
    const PatchmartTokenState::Snapshot cleared = PatchmartTokenState::processWide().read();
    EXPECT_EQ(cleared.serviceToken, "");
    EXPECT_EQ(cleared.userId, "");
    EXPECT_EQ(cleared.expiryMs, 0);

    // The other client's next request carries no token, and the service refuses it.
    EXPECT_EQ(other->likeItem("p1001"), "Not authenticated");
    const std::vector<std::string> sent = authorizationsSent(service);
    // The three are the first like, the refused user info request and the second like. signIn adds
    // none, since its token comes from the control endpoint. The assertion guards the indexing
    // below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "Bearer " + token);
    EXPECT_EQ(sent[1], "Bearer " + token);
    EXPECT_EQ(sent[2].substr(0, 6), "Bearer");
    // Accepts the bare word with or without trailing spaces: searching from index 6 finds nothing
    // in either case.
    EXPECT_EQ(sent[2].find_first_not_of(' ', 6), std::string::npos);
}
