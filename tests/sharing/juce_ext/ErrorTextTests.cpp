// Every error text of the client, each produced by an answer the local service gives (its own,
// or one scripted into it), in one table.

#include "ServiceKit.h"

#include "Source/sharing/AnswerRules.h"

#include <functional>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;
using nlohmann::json;

namespace
{

// One error text and the way to provoke it: the fault is scripted, the call is made, and the text
// it returns is compared with the expected one.
struct Row
{
    const char* what;
    json fault; // scripted into the next matching answer; null for the service's own answer
    // Receives the base address of the running service, which the upload rows need to build a
    // storage address the client accepts.
    std::function<std::string(PatchmartClient&, const std::string& base)> call;
    // An empty text means that the call must succeed in spite of the odd answer.
    std::string expected;
};

// Stands for the plain service requests: a POST under /v1/, which matches the defaults of
// answer().
std::string like(PatchmartClient& c, const std::string&) { return c.likeItem("p1001"); }
std::string login(PatchmartClient& c, const std::string&)
{
    PatchmartAuthResult result;
    return c.login("acct-alice", result);
}
// The account has no user yet, so the name "bob", which the service already knows, is the one
// reason for the refusal.
std::string registerBob(PatchmartClient& c, const std::string&)
{
    PatchmartAuthResult result;
    return c.registerUser("acct-newcomer", "bob", result);
}
// Both the account and the name are free, so an error can come from nothing but the scripted
// fault.
std::string registerNew(PatchmartClient& c, const std::string&)
{
    PatchmartAuthResult result;
    return c.registerUser("acct-newcomer", "newcomer", result);
}
// A search with default values; it is a GET, so its faults have to name that method to match.
std::string search(PatchmartClient& c, const std::string&)
{
    PatchmartSearchPage page;
    return c.searchItems({}, page);
}
std::string followers(PatchmartClient& c, const std::string&)
{
    PatchmartUserList list;
    return c.getFollowers("alice", list);
}
// Sends one byte, since an upload without bytes is refused before the storage is reached.
std::string upload(PatchmartClient& c, const std::string& base)
{
    int32_t status = 0;
    return c.uploadFile({ base + "/storage/job-1", { 1 } }, status);
}

// Builds a fault with a given status and body. The defaults fit the like request; rows that use a
// search, a login or an upload pass their own method or path, or the fault would not match their
// request.
json answer(int status, std::string body, const char* method = "POST", const char* path = "/v1/")
{
    return { { "method", method }, { "path_prefix", path }, { "status", status }, { "body", std::move(body) } };
}

// Builds the table in groups: no answer, login, register, general service answers, answers that
// must be parsed, storage uploads and refusals made by the client itself. The same status can give
// different texts in different groups: a 500 is unexpectedError for a login but serverError for a
// register or a like.
std::vector<Row> rows()
{
    using namespace ErrorTexts;
    // A null value, which the test loop takes as "script nothing", so the service's own data
    // decides the answer.
    const json none;
    return {
        // No answer at all.
        { "service request, connection closed", { { "path_prefix", "/v1/" }, { "close", true } }, like, connection },
        { "login, connection closed", { { "path_prefix", "/v1/login" }, { "close", true } }, login, connection },
        { "register, connection closed", { { "path_prefix", "/v1/register" }, { "close", true } }, registerNew, connection },
        { "upload, connection closed", { { "path_prefix", "/storage/" }, { "close", true } }, upload, connection },
        // Login.
        { "login of an unknown account", none,
          [](PatchmartClient& c, const std::string&) {
              // The service knows no such account, so this is a failed login and not a call to
              // register.
              PatchmartAuthResult result;
              return c.login("acct-unknown", result);
          },
          loginFailed },
        { "login of an account without a user", none,
          [](PatchmartClient& c, const std::string&) {
              // The account is known but has no user at the service yet. That gets a text of its
              // own, so that the caller can offer the registration.
              PatchmartAuthResult result;
              return c.login("acct-newcomer", result);
          },
          registerUser },
        { "login answered 500", answer(500, R"({"detail":"down"})", "POST", "/v1/login"), login, unexpectedError },
        { "login answered 200", answer(200, "{}", "POST", "/v1/login"), login, unexpectedError },
        { "login 201 without authorization", answer(201, "", "POST", "/v1/login"), login, authorizationHeader },
        { "login 201 with a small-b bearer",
          { { "path_prefix", "/v1/login" }, { "status", 201 }, { "headers", { { "authorization", "bearer abc.def.ghi" } } } },
          login,
          authorizationHeader },
        { "login 201 with a token no header may carry",
          { { "path_prefix", "/v1/login" }, { "status", 201 }, { "headers", { { "authorization", "Bearer abc.d+f/g.h" } } } },
          login,
          authorizationHeader },
        { "login 201 with a capital-A Authorization",
          { { "path_prefix", "/v1/login" }, { "status", 201 }, { "headers", { { "Authorization", "Bearer abc.def.ghi" } } } },
          login,
          "" },
        // Register.
        { "register answered 500", answer(500, R"({"detail":"down"})", "POST", "/v1/register"), registerNew, serverError },
        { "register of a taken name", none, registerBob, "This user name is taken" },
        { "register answered 400 with no JSON", answer(400, "<html>", "POST", "/v1/register"), registerNew, unexpectedResponse },
        { "register 201 without authorization", answer(201, "", "POST", "/v1/register"), registerNew, authorizationHeader },
        // Rule C.
        { "service request answered 500", answer(500, R"({"detail":"down"})"), like, serverError },
        { "service request refused by the owner check", none,
          [](PatchmartClient& c, const std::string&) { return c.deleteItem("p1002", nullptr); }, "Not your item" },
        { "service request answered 403 with no JSON", answer(403, "<html>forbidden</html>"), like, unexpectedResponse },
        { "service request answered 404 without detail", answer(404, R"({"error":"gone"})"), like, unexpectedResponse },
        { "service request answered 409 with an empty detail", answer(409, R"({"detail":""})"), like, unexpectedResponse },
        { "service request answered 400 with an array", answer(400, R"(["detail"])"), like, unexpectedResponse },
        { "service request answered 302 (not followed)",
          { { "path_prefix", "/v1/" }, { "status", 302 }, { "headers", { { "Location", "/v1/user_info" } } }, { "body", "" } },
          like,
          unexpectedResponse },
        { "service request answered 200 with no JSON", answer(200, "not json"), like, "" },
        // Answers read after rule C.
        { "search answered with an array", answer(200, "[]", "GET"), search, invalidResponse },
        { "search answered with no JSON", answer(200, "<html>", "GET"), search, invalidResponse },
        { "search page without items", answer(200, R"({"current_page":1})", "GET"), search, invalidResponse },
        { "search page with an item that is no object", answer(200, R"({"items":[{"id":"a"},7]})", "GET"), search, invalidResponse },
        { "user info answered with an array", answer(200, "[{}]", "GET"),
          [](PatchmartClient& c, const std::string&) {
              // The body "[{}]" is valid JSON, but the result is read from an object, so a list is
              // refused even though it holds one.
              PatchmartUserInfoResult result;
              return c.getUserInfo(result);
          },
          invalidResponse },
        { "download ticket answered with a text", answer(200, R"("url")"),
          [](PatchmartClient& c, const std::string&) {
              // The body is the JSON text "url" and not an object with such a member, so there is
              // no ticket to read.
              PatchmartDownloadTicket ticket;
              return c.requestDownload("p1001", ticket);
          },
          invalidResponse },
        { "followers answered with an object", answer(200, R"({"name":"bob"})", "GET"), followers, failedParsing },
        { "followers with an element that is no object", answer(200, R"([{"name":"bob"},"carol"])", "GET"), followers, failedParsing },
        // Rule F.
        { "upload refused by the storage", answer(403, R"({"detail":"expired"})", "PUT", "/storage/"), upload, serverError },
        { "upload of no bytes", none,
          [](PatchmartClient& c, const std::string& base) {
              // The address is a good one, so the empty byte list is what gets refused.
              int32_t status = 0;
              return c.uploadFile({ base + "/storage/job-1", {} }, status);
          },
          noFileData },
        // The client's own refusals.
        { "answer over the size limit",
          { { "path_prefix", "/v1/" }, { "status", 200 }, { "body_repeat", { { "text", " " }, { "count", 4 * 1024 * 1024 + 1 } } } },
          search,
          answerTooLarge },
        { "storage address outside the service", none,
          [](PatchmartClient& c, const std::string&) {
              // One byte is given so that the refusal can come from the ftp address and not from
              // missing data.
              int32_t status = 0;
              return c.uploadFile({ "ftp://127.0.0.1/storage/job-1", { 1 } }, status);
          },
          addressRefused },
        { "an item id that names the endpoint's parent", none,
          [](PatchmartClient& c, const std::string&) { return c.deleteItem("..", nullptr); }, identifierRefused },
        { "an account token that would end its header line", none,
          [](PatchmartClient& c, const std::string&) {
              // The line break would end the authorization line and turn the rest into a header of
              // its own, so the client must refuse the token before it sends anything.
              PatchmartAuthResult result;
              return c.login("acct-alice\r\nX-Injected: 1", result);
          },
          accountTokenRefused },
    };
}

} // namespace

// Runs the rows one after another against the same service and client. Each row begins from a
// reset service and a fresh sign-in, so a fault or a changed token of one row does not reach the
// next.
TEST_F(ServiceTest, EveryErrorTextComesFromItsAnswer)
{
    for (const Row& row : rows())
    {
        SCOPED_TRACE(row.what);
        service.reset();
        signIn("alice");
        service.clearLog();
        // Scripted after the sign-in, so that the sign-in cannot use up a fault meant for the
        // row's call.
        if (!row.fault.is_null())
            service.script(row.fault);
        EXPECT_EQ(row.call(*client, service.baseAddress()), row.expected);
    }
}

// Covers the login, the registration, a plain service request and an upload, which judge their
// answers by different rules but must agree when there is no answer.
TEST_F(ServiceTest, AServiceThatDoesNotListenGivesTheConnectionTextForEveryRule)
{
    // Nothing listens on port 1 of this computer.
    const std::string base = "http://127.0.0.1:1";
    // A client of its own, because the one of the test base talks to the running service.
    const auto dead = makeTestClient(base);
    PatchmartAuthResult auth;
    // Starts at -1 so that the 0 expected below proves that the call wrote it.
    int32_t status = -1;
    EXPECT_EQ(dead->login("acct-alice", auth), ErrorTexts::connection);
    EXPECT_EQ(dead->registerUser("acct-newcomer", "x", auth), ErrorTexts::connection);
    EXPECT_EQ(dead->likeItem("p1001", &status), ErrorTexts::connection);
    EXPECT_EQ(status, 0);
    // The storage address lies under this client's own base, so it passes the address check and
    // the failure comes from the connection.
    EXPECT_EQ(dead->uploadFile({ base + "/storage/job-1", { 1 } }, status), ErrorTexts::connection);
    // Without an answer there is no HTTP status, and 0 says so.
    EXPECT_EQ(auth.statusCode, 0);
}
