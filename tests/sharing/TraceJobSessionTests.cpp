// The cloud job's requests with their session: a request the service answers with 401 signs in
// again once (account, then login) and is sent again with the new token; a sign-in that fails, or
// a second 401, ends there with the status code 401 kept; nothing else signs in.

#include "FakeTransport.h"

#include "Source/sharing/AccountService.h"
#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/SessionTraceJobRequests.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

namespace
{

// A token whose claims can be read ("sub" 1, "exp" 5).
constexpr const char* renewedToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo1fQ.c2ln";

// An account steered by the test: signedIn and refreshError choose how a renewal goes, and
// refreshes counts how often one was asked for. The other methods return fixed values, so no
// account service is contacted.
class ScriptedAccount : public AccountSession
{
public:
    SignInOutcome signIn(const std::string&, const std::string&) override { return {}; }
    std::string rememberedEmail() const override { return {}; }
    bool isSignedIn() const override { return signedIn; }
    std::string refreshAccessToken() override
    {
        ++refreshes;
        return refreshError;
    }
    std::string getAccessToken() const override { return "acct-1"; }

    bool signedIn = true;
    // Empty means the renewal worked. Any other text is returned as the reason why it failed, and
    // the session is expected to pass it on unchanged.
    std::string refreshError;
    int refreshes = 0;
};

// A successful login as the client reads it: status 201 with the token in the authorization
// header, so the body can stay empty.
SharingResponse loggedIn() { return FakeTransport::answered(201, "", { { "authorization", std::string("Bearer ") + renewedToken } }); }

// Runs one getTraceJob for each case against a list of scripted answers, then compares the error
// text, the status code and the exact paths sent. The paths show whether a login took place and
// whether the job request was repeated.
TEST(TraceJobSession, A401SignsInAgainOnceAndSendsTheRequestAgain)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        std::string refreshError;
        // Used up in order, one for each request sent. In the first case the job request gets the
        // 401, the login gets the 201 and the repeated job request gets the 200.
        std::vector<SharingResponse> answers;
        std::string error;
        int32_t statusCode;
        std::vector<std::string> sent; // the paths, in order
    };
    const SharingResponse refused = FakeTransport::answered(401, R"({"detail":"Token expired"})");
    const SharingResponse state = FakeTransport::answered(200, R"({"id":"job-1","status":"inprogress","progress":40})");
    const std::string job = "/v1/trace_jobs/job-1";
    // The cases stop the renewal at a different step each: after the repeated request, at the
    // account (no login is sent), at a missing account sign-in, or at the service login. The 500
    // case shows that a failure other than 401 starts no renewal.
    const Case cases[] = {
        { "signed in again", true, "", { refused, loggedIn(), state }, "", 200, { job, "/v1/login", job } },
        { "refused again", true, "", { refused, loggedIn(), refused }, "Token expired", 401, { job, "/v1/login", job } },
        { "the account cannot renew its token",
          true,
          "The account service is unreachable.",
          { refused },
          "The account service is unreachable.",
          401,
          { job } },
        { "nobody signed in", false, "", { refused }, AccountService::notSignedInText, 401, { job } },
        { "the service login refuses",
          true,
          "",
          { refused, FakeTransport::answered(401, "") },
          ErrorTexts::loginFailed,
          401,
          { job, "/v1/login" } },
        { "another failure", true, "", { FakeTransport::answered(500, "") }, ErrorTexts::serverError, 500, { job } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto shared = std::make_shared<FakeTransport::Shared>();
        shared->answers.assign(c.answers.begin(), c.answers.end());
        PatchmartTokenState tokens;
        // This token differs from renewedToken, so the bearer check below can tell a repeat with
        // the new token from one with the old.
        tokens.store("eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIiwiZXhwIjo0fQ.c2ln");
        auto client = std::make_shared<PatchmartClient>(makeClientConfig("rigvale", "https://api.example.com", "n", "v", "s"),
                                                        std::make_unique<FakeTransport>(shared), tokens);
        // The session gets a plain pointer to the account, so the account is declared first and
        // outlives it.
        ScriptedAccount account;
        account.signedIn = c.signedIn;
        account.refreshError = c.refreshError;
        SessionTraceJobRequests requests(client, &account);

        PatchmartTraceJobState answer;
        EXPECT_EQ(requests.getTraceJob("job-1", answer), c.error);
        // The 401 must survive even where the error text comes from the account or from the login,
        // because callers read both.
        EXPECT_EQ(answer.statusCode, c.statusCode);
        std::vector<std::string> sent;
        // Cuts off the base address so that the cases can list bare paths.
        for (const SharingRequest& request : shared->sent)
            sent.push_back(request.url.substr(std::string("https://api.example.com").size()));
        EXPECT_EQ(sent, c.sent);
        if (c.error.empty())
        {
            // The progress of 40 comes from the body of the repeated request, so the second answer
            // was the one that was read.
            EXPECT_EQ(answer.progress, 40);
            const auto& headers = shared->sent.back().headers;
            const auto bearer =
                std::find_if(headers.begin(), headers.end(), [](const HeaderLine& h) { return h.first == "authorization"; });
            ASSERT_NE(bearer, headers.end());
            EXPECT_EQ(bearer->second, std::string("Bearer ") + renewedToken) << "sent again with the new token";
        }
    }
}

// Storage and result addresses are called without the service's token, so a 401 from them says
// nothing about the session and must not start a renewal.
TEST(TraceJobSession, TheStorageAndTheResultAddressesNeedNoSession)
{
    auto shared = std::make_shared<FakeTransport::Shared>();
    shared->answers = { FakeTransport::answered(401, ""), FakeTransport::answered(401, "") };
    PatchmartTokenState tokens;
    auto client = std::make_shared<PatchmartClient>(makeClientConfig("rigvale", "https://api.example.com", "n", "v", "s"),
                                                    std::make_unique<FakeTransport>(shared), tokens);
    ScriptedAccount account;
    SessionTraceJobRequests requests(client, &account);
    int32_t status = 0;
    // The 401 gives the general server error here, not the "detail" handling of the job requests.
    EXPECT_EQ(requests.uploadFile({ "https://api.example.com/storage/job-1", { 1 } }, status), ErrorTexts::serverError);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(requests.fetchTraceJobResult("https://api.example.com/results/job-1", bytes), ErrorTexts::serverError);
    // One upload and one fetch: a renewal or a repeat would raise this count or the count of
    // refreshes.
    EXPECT_EQ(shared->sent.size(), 2u);
    EXPECT_EQ(account.refreshes, 0);
}

} // namespace
