// Every request the client makes, as the local service received it: method, path and query,
// the header lines and the body. The service checks the form of each one itself (the test base
// fails on any violation it found); these rows pin the exact values.

#include "ServiceKit.h"

#include "framework/core/JSON.h"

#include <algorithm>
#include <functional>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

namespace
{

// Which group of header lines a request must carry. The point of the split is the token: account
// requests carry the account's, service requests the service's, and addresses outside the
// endpoints neither.
enum class Headers
{
    account, // the product lines, JSON content type, the account token, no origin
    service, // the product lines, JSON content type, the service token, the origin
    form,    // the product lines, one multipart content type, the service token, the origin
    none     // none of the service's lines: storage, file and result addresses
};

// One call with the exact form of the last request it makes. Requests that prepare it, such as
// creating a job before its upload, come earlier in the log and are not compared here.
struct Row
{
    const char* what;
    std::function<std::string(PatchmartClient&)> call;
    const char* method;
    // Path and query as received, before any decoding, so the percent-encoding is part of what is
    // checked.
    std::string path;
    Headers headers;
    std::function<void(const std::string& body)> checkBody;
};

// Turns JSON text into the value type that the client's requests take. A text that does not parse
// fails the running row, so a typing error in the table shows up.
Ostrum::Variant jsonValue(const char* text)
{
    Ostrum::Variant value;
    EXPECT_TRUE(Ostrum::JSON::parse(Ostrum::String::fromUTF8(text), value).ok);
    return value;
}

void expectBody(const std::string& expected, const std::string& body) { EXPECT_EQ(body, expected); }

// The received body is parsed without exceptions: one that is no JSON gives a discarded value,
// which compares unequal and fails the row instead of ending the test. Blanks and line breaks in
// the expected text do not matter.
void expectJson(const char* expected, const std::string& body)
{
    // Member order matters: the comparison is of the ordered member lists.
    EXPECT_EQ(nlohmann::ordered_json::parse(body, nullptr, false), nlohmann::ordered_json::parse(expected));
}

// Checks a multipart body by its parts, because the boundary between them is not known in advance.
// Each piece is searched for after the end of the one before, so the order of the fields is
// checked as well.
void expectPieces(std::vector<std::string> pieces, const std::string& body)
{
    size_t at = 0;
    for (const std::string& piece : pieces)
    {
        const size_t found = body.find(piece, at);
        EXPECT_NE(found, std::string::npos) << "missing (in this order): " << piece << "\nin: " << body;
        // A missing piece leaves the position where it was, so the pieces after it are still
        // looked for and reported on their own.
        at = found == std::string::npos ? at : found + piece.size();
    }
}

/** A JPEG head of 220 x 220 pixels, as far as the service reads it. */
std::vector<uint8_t> jpegHead220()
{
    return { 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0xDC, 0x00, 0xDC, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xFF, 0xD9 };
}

/** A created job with its recording uploaded: its id. */
std::string uploadedJob(PatchmartClient& client)
{
    // Uses the address from the ticket for the upload, as a real caller would, so the storage
    // request depends on the answer to the first one.
    PatchmartTraceJobTicket ticket;
    EXPECT_EQ(client.createTraceJob({ "Plexi", jsonValue(R"({"samplerate":48000})") }, ticket), "");
    int32_t status = 0;
    EXPECT_EQ(client.uploadFile({ ticket.url, { 1, 2, 3 } }, status), "");
    return ticket.id;
}

// Goes on from uploadedJob by starting the job. The calls are create, upload and start, so the
// start request is the last in the log when a row ends here.
std::string startedJob(PatchmartClient& client)
{
    PatchmartTraceJobState state;
    const std::string id = uploadedJob(client);
    EXPECT_EQ(client.startTraceJob(id, state), "");
    return id;
}

// Builds the table for a running service, whose address appears in the tickets it hands out. The
// rows rely on the service's starting data, such as the items p1001 and p1002 and the users alice,
// bob and "dee dee". Job paths can name job-2 because the service is reset before each row.
std::vector<Row> rows(const std::string& base)
{
    // For requests that must arrive with an empty body, POST requests among them.
    const auto noBody = [](const std::string& body) { expectBody("", body); };
    return {
        { "login",
          [](PatchmartClient& c) {
              PatchmartAuthResult r;
              return c.login("acct-alice", r);
          },
          "POST", "/v1/login", Headers::account, noBody },
        { "register",
          [](PatchmartClient& c) {
              PatchmartAuthResult r;
              return c.registerUser("acct-newcomer", "new user", r);
          },
          "POST", "/v1/register", Headers::account, [](const std::string& body) { expectJson(R"({"username":"new user"})", body); } },
        { "search with no sort and no filters",
          [](PatchmartClient& c) {
              PatchmartSearchPage page;
              // A sort value of 0 and empty filter texts leave their parameters out of the query
              // instead of sending them empty.
              return c.searchItems({ 2, 33, 0, "", "", "" }, page);
          },
          "GET", "/v1/presets?product_type=rigvale&page=2&page-size=33", Headers::service, noBody },
        { "search with every parameter",
          [](PatchmartClient& c) {
              PatchmartSearchPage page;
              // The sort value 5 is sent as desc_popularity. In the search text the blanks become
              // %20 and the ampersand %26; a bare ampersand would end the parameter and lose
              // "Plexi".
              std::string error = c.searchItems({ 1, 33, 5, "Crunch & Plexi", "bob", "entity_type_1" }, page);
              EXPECT_EQ(page.items.size(), 1u);
              // Filtering by a user name also brings that user's info, which is null when there is
              // none to read.
              EXPECT_TRUE(page.user_info != nullptr && page.user_info->name == "bob");
              return error;
          },
          "GET",
          "/v1/"
          "presets?product_type=rigvale&page=1&page-size=33&sort=desc_popularity&search=Crunch%20%26%20Plexi&user_name=bob&entity_type="
          "entity_type_1",
          Headers::service, noBody },
        { "like", [](PatchmartClient& c) { return c.likeItem("p1002"); }, "POST", "/v1/actions/like/p1002", Headers::service, noBody },
        { "unlike", [](PatchmartClient& c) { return c.unlikeItem("p1002"); }, "DELETE", "/v1/actions/like/p1002", Headers::service,
          noBody },
        { "download ticket of an id that holds ../",
          [base](PatchmartClient& c) {
              PatchmartDownloadTicket ticket;
              // The slashes of the id are encoded, so it stays one path segment and cannot lead to
              // /v1/user_info.
              std::string error = c.requestDownload("../../v1/user_info", ticket);
              // The service encodes the id in the ticket's address in the same way.
              EXPECT_EQ(ticket.url, base + "/files/..%2F..%2Fv1%2Fuser_info");
              return error;
          },
          "POST", "/v1/actions/download/..%2F..%2Fv1%2Fuser_info", Headers::service, noBody },
        { "download of the ticket's file",
          [](PatchmartClient& c) {
              PatchmartDownloadTicket ticket;
              std::vector<uint8_t> bytes;
              // The ticket request comes first and is checked through its error text; the row
              // itself pins the file request, which must go out without the service's lines.
              EXPECT_EQ(c.requestDownload("p1001", ticket), "");
              std::string error = c.downloadFile(ticket.url, bytes);
              EXPECT_EQ(std::string(bytes.begin(), bytes.end()).substr(0, 1), "{");
              return error;
          },
          "GET", "/files/p1001", Headers::none, noBody },
        { "upload",
          [](PatchmartClient& c) {
              int32_t status = 0;
              // The values are picked to be awkward: quotes in the name, an ampersand and plus
              // signs in the metadata, a zero byte in the file, and quotes with a line break in
              // the file name.
              PatchmartUploadRequest upload{ "entity_type_4",
                                             "My \"Rig\"",
                                             jsonValue(R"({"TraceType":"Stomp + Amp + Cab","Notes":"a & b"})"),
                                             { '{', '}', 0, 0xFF },
                                             "My \"Rig\"\r\n.ph" };
              std::string error = c.uploadItem(upload, &status);
              EXPECT_EQ(status, 201);
              return error;
          },
          "POST", "/v1/presets", Headers::form,
          [](const std::string& body) {
              // In the file name the quotes, the carriage return and the line feed each become an
              // underscore, so "My _Rig___.ph" cannot break out of its header line, while the name
              // field keeps its quotes. The last piece is given its length of 10, since a plain C
              // string would stop at the zero byte.
              expectPieces({ "name=\"product_type\"\r\n\r\nrigvale\r\n", "name=\"entity_type\"\r\n\r\nentity_type_4\r\n",
                             "name=\"name\"\r\n\r\nMy \"Rig\"\r\n", "name=\"entity_metadata\"\r\n\r\n{",
                             "\"TraceType\" : \"Stomp + Amp + Cab\"", "\"Notes\" : \"a & b\"",
                             "name=\"preset_file\"; filename=\"My _Rig___.ph\"\r\nContent-Type: application/octet-stream\r\n",
                             std::string("\r\n\r\n{}\0\xFF\r\n", 10) },
                           body);
          } },
        { "delete",
          [](PatchmartClient& c) {
              int32_t s = 0;
              return c.deleteItem("p1001", &s);
          },
          "DELETE", "/v1/presets/p1001", Headers::service, noBody },
        { "user info",
          [](PatchmartClient& c) {
              PatchmartUserInfoResult r;
              return c.getUserInfo(r);
          },
          "GET", "/v1/user_info", Headers::service, noBody },
        { "profile with a description and a picture",
          [](PatchmartClient& c) {
              int32_t status = 0;
              return c.updateUserInfo({ "Plays loud", jpegHead220() }, &status);
          },
          "POST", "/v1/user_info", Headers::form,
          [](const std::string& body) {
              // The placeholder part is empty: after its last header come the blank line and,
              // right away, the next boundary. The picture follows it, and its first two bytes
              // must arrive unchanged.
              expectPieces({ "name=\"bio\"\r\n\r\nPlays loud\r\n", "name=\"placeholder\"; filename=\"placeholder\"\r\n",
                             "Content-Transfer-Encoding: binary\r\n\r\n\r\n--",
                             "name=\"profile_pic\"; filename=\"profile_pic\"\r\nContent-Type: application/octet-stream\r\n", "\xFF\xD8" },
                           body);
          } },
        { "profile with nothing but the placeholder",
          [](PatchmartClient& c) {
              int32_t status = 0;
              return c.updateUserInfo({}, &status);
          },
          "POST", "/v1/user_info", Headers::form,
          [](const std::string& body) {
              // An empty update still sends the placeholder part, so the form has at least one
              // part.
              expectPieces({ "name=\"placeholder\"; filename=\"placeholder\"\r\n" }, body);
              // A missing description leaves out its field; sent empty, it could not be told from
              // a wish to clear the text.
              EXPECT_EQ(body.find("bio"), std::string::npos);
          } },
        { "follow a name with a blank", [](PatchmartClient& c) { return c.followUser("dee dee"); }, "POST",
          "/v1/user_actions/follow/dee%20dee", Headers::service, noBody },
        { "unfollow", [](PatchmartClient& c) { return c.unfollowUser("bob"); }, "DELETE", "/v1/user_actions/follow/bob", Headers::service,
          noBody },
        { "followers",
          [](PatchmartClient& c) {
              PatchmartUserList list;
              std::string error = c.getFollowers("alice", list);
              EXPECT_EQ(list.users.size(), 1u);
              return error;
          },
          "GET", "/v1/user_following/followers/alice", Headers::service, noBody },
        { "followees",
          [](PatchmartClient& c) {
              PatchmartUserList l;
              return c.getFollowees("dee dee", l);
          },
          "GET", "/v1/user_following/followees/dee%20dee", Headers::service, noBody },
        { "create a trace job",
          [](PatchmartClient& c) {
              PatchmartTraceJobTicket ticket;
              // The caller gives a name and parameters; the client adds the product type from its
              // configuration, as the expected body shows.
              return c.createTraceJob(
                  { "Plexi take 2",
                    jsonValue(
                        R"({"predefined_config":"standard","predefined_stopping_criteria":"ESC_SCENARIO_1","ref_file_name":"MimeonTone.wav","samplerate":48000})") },
                  ticket);
          },
          "POST", "/v1/trace_jobs", Headers::service,
          [](const std::string& body) {
              // The order name, product_type, trace_parameters is part of the check, and so is the
              // order inside the parameters.
              expectJson(R"({"name":"Plexi take 2","product_type":"rigvale","trace_parameters":{"predefined_config":"standard",
                            "predefined_stopping_criteria":"ESC_SCENARIO_1","ref_file_name":"MimeonTone.wav","samplerate":48000}})",
                         body);
          } },
        { "upload a recording", [](PatchmartClient& c) { return uploadedJob(c).empty() ? "no job" : ""; }, "PUT", "/storage/job-2",
          Headers::none, [](const std::string& body) { expectBody(std::string("\1\2\3"), body); } },
        { "start a trace job", [](PatchmartClient& c) { return startedJob(c).empty() ? "no job" : ""; }, "POST", "/v1/trace_jobs/job-2",
          Headers::service, noBody },
        { "poll a trace job",
          [](PatchmartClient& c) {
              PatchmartTraceJobState state;
              // The argument runs the whole preparation first, so the poll is the last request.
              return c.getTraceJob(startedJob(c), state);
          },
          "GET", "/v1/trace_jobs/job-2", Headers::service, noBody },
        { "delete a trace job", [](PatchmartClient& c) { return c.deleteTraceJob(startedJob(c), nullptr); }, "DELETE",
          "/v1/trace_jobs/job-2", Headers::service, noBody },
        { "fetch a trace job's result",
          [](PatchmartClient& c) {
              const std::string id = startedJob(c);
              PatchmartTraceJobState state;
              // A job takes several polls to finish. The limit of 8 keeps one that does not
              // succeed from looping without end.
              for (int poll = 0; poll < 8 && state.status != "succeeded"; ++poll)
                  EXPECT_EQ(c.getTraceJob(id, state), "");
              std::vector<uint8_t> result;
              // The result's address comes from the last state, so it is fetched after the job has
              // succeeded.
              std::string error = c.fetchTraceJobResult(state.url, result);
              EXPECT_NE(std::string(result.begin(), result.end()).find("\"esr\""), std::string::npos);
              return error;
          },
          "GET", "/results/job-2", Headers::none, noBody },
    };
}

// Compares the header lines in two passes: first the values of each line, then the order of the
// lines. Both depend on the kind of request, and for Headers::none the first pass demands that the
// service's lines are absent, which keeps the token away from storage, file and result addresses.
void expectHeaders(const LoggedRequest& request, Headers kind, const std::string& serviceToken, const std::string& base)
{
    const bool service = kind != Headers::none;
    // A list with one element: comparing whole lists catches a line sent twice as well as one that
    // is missing.
    const auto only = [](std::string value) { return std::vector<std::string>{ std::move(value) }; };
    using Values = std::vector<std::string>;
    EXPECT_EQ(request.headerValues("Korvane-Product-Name"), service ? only("Korvane Rigvale Sola") : Values{});
    EXPECT_EQ(request.headerValues("Korvane-Product-Version"), service ? only("2.0.1") : Values{});
    EXPECT_EQ(request.headerValues("Korvane-System-Information"), service ? only("Undefined||Unknown OS||Unknown") : Values{});
    // The origin is the service's own base address; login and register go out without it.
    EXPECT_EQ(request.headerValues("origin"), kind == Headers::service || kind == Headers::form ? only(base) : Values{});
    // The two account rows use different accounts, so the path decides which token to expect. For
    // Headers::none this value is built but not used.
    const Values bearer = kind == Headers::account ? only(request.path == "/v1/login" ? "Bearer acct-alice" : "Bearer acct-newcomer")
                                                   : only("Bearer " + serviceToken);
    EXPECT_EQ(request.headerValues("authorization"), service ? bearer : Values{});
    const Values types = request.headerValues("Content-Type");
    if (kind == Headers::form)
    {
        // The boundary is not known in advance, so the start of the line is compared, and a second
        // content type would fail the size check.
        EXPECT_TRUE(types.size() == 1 && types[0].rfind("multipart/form-data; boundary=", 0) == 0) << types.size();
    }
    else
    {
        // An upload to the storage is expected with the form-urlencoded type, while a GET of a
        // file or a result has no content type.
        EXPECT_EQ(types, service                   ? only("application/json")
                         : request.method == "PUT" ? only("application/x-www-form-urlencoded")
                                                   : Values{});
    }
    // The length must be stated even for a POST with an empty body, such as a like.
    if (request.method == "POST" || request.method == "PUT")
    {
        EXPECT_TRUE(request.hasContentLength);
    }

    // The service's lines keep their order: product name, version, system, content type,
    // authorization, origin.
    std::vector<std::string> order;
    // Other header lines are skipped, so they may stand anywhere. The names are compared with
    // their case, so a line spelled "Authorization" would be left out and fail the comparison.
    for (const std::string& name : request.headerNames())
        if (name.rfind("Korvane-", 0) == 0 || name == "authorization" || name == "origin" || (name == "Content-Type" && service))
            order.push_back(name);
    Values expected = { "Korvane-Product-Name", "Korvane-Product-Version", "Korvane-System-Information",
                        "Content-Type",         "authorization",           "origin" };
    // Account requests have no origin, which is the last entry.
    if (kind == Headers::account)
        expected.pop_back();
    if (kind == Headers::form) // the form's own content type comes after the given lines
        std::rotate(expected.begin() + 3, expected.begin() + 4, expected.end());
    if (service)
    {
        EXPECT_EQ(order, expected);
    }
}

} // namespace

// Each row starts from a reset service with alice signed in. The call must succeed, and then the
// last request in the log is compared with the row: method, path, headers and body.
TEST_F(ServiceTest, EveryRequestOfTheTableReachesTheServiceAsSpecified)
{
    for (const Row& row : rows(service.baseAddress()))
    {
        SCOPED_TRACE(row.what);
        service.reset();
        signIn("alice");
        // Read after the sign-in and before the call, so that it is the token the request was
        // built with, even if the call itself stores a new one.
        const std::string serviceToken = PatchmartTokenState::processWide().read().serviceToken;
        EXPECT_EQ(row.call(*client), "");
        const std::vector<LoggedRequest> requests = service.requests();
        // Ends the test if nothing arrived, because back() on an empty list is undefined.
        ASSERT_FALSE(requests.empty());
        const LoggedRequest& request = requests.back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, row.path);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(request.violations.empty()) << request.violations.front();
        expectHeaders(request, row.headers, serviceToken, service.baseAddress());
        row.checkBody(request.body);
    }
}
