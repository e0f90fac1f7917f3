// Answers a broken or hostile service could give: each ends in a clear error text, within the
// client's time limits, and never makes the client send a request anywhere but where it should.
// Every stalling answer here turns into a good one after the stall, so a client without its
// limits would succeed late and fail the row rather than pass it.

#include "ServiceKit.h"

#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/SharingSettings.h"

#include <functional>

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;
using nlohmann::json;

namespace
{

// One bad answer, the call that meets it, and both results that matter: the text the caller sees
// and the requests that reached the service.
struct Row
{
    const char* what;
    json fault;
    std::function<std::string(PatchmartClient&, const std::string& base)> call;
    std::string expected;
    // Compared in full and in order, so a repeated request or a followed redirect fails the row.
    // An empty list means that the client refused before sending.
    std::vector<std::string> requests; // method and path of everything the service received
};

std::string search(PatchmartClient& c, const std::string&)
{
    PatchmartSearchPage page;
    return c.searchItems({}, page);
}

// Used for files and for refused addresses alike; the caller passes the whole address.
std::string download(PatchmartClient& c, const std::string& url)
{
    std::vector<uint8_t> bytes;
    std::string error = c.downloadFile(url, bytes);
    // A download that failed must hand over no bytes, so that a caller cannot take part of a file
    // for the whole.
    EXPECT_TRUE(bytes.empty() || error.empty());
    return error;
}

// Creates a job, then starts it with whatever id the answer gave. The fault is used up by the
// first request, so the start request gets the service's own reply, such as "No such job" for an
// id it does not know.
std::string startAnsweredJob(PatchmartClient& c, const std::string&)
{
    PatchmartTraceJobTicket ticket;
    EXPECT_EQ(c.createTraceJob({ "x", Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind) }, ticket), "");
    PatchmartTraceJobState state;
    return c.startTraceJob(ticket.id, state);
}

// Creates a job and uploads to the address in its answer. If that address is refused, the log ends
// with the POST that created the job.
std::string uploadToAnsweredStorage(PatchmartClient& c, const std::string&)
{
    PatchmartTraceJobTicket ticket;
    EXPECT_EQ(c.createTraceJob({ "x", Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind) }, ticket), "");
    int32_t status = 0;
    return c.uploadFile({ ticket.url, { 1, 2, 3 } }, status);
}

// An answer that creates a job with a chosen id and storage address. Writing the body through json
// escapes line breaks, so the client's parser gives them back as real ones.
json jobAnswer(const std::string& id, const std::string& url)
{
    return { { "path_prefix", "/v1/trace_jobs" }, { "status", 201 }, { "body", json{ { "id", id }, { "url", url } }.dump() } };
}

// Holds back the whole answer for the given time and then sends an empty but valid search page.
json stall(const char* path, int delayMs)
{
    return { { "path_prefix", path }, { "delay_ms", delayMs }, { "status", 200 }, { "body", R"({"items":[]})" } };
}

// Takes the base address because some answers must point at the running service, for example the
// redirect and the addresses that differ from it in one detail.
std::vector<Row> rows(const std::string& base)
{
    using namespace ErrorTexts;
    // The path of a search with default values: page 1, 33 items a page, no sort and no filters.
    const std::string search0 = "GET /v1/presets?product_type=rigvale&page=1&page-size=33";
    // The two dripping bodies test two limits. One blank every 100 ms is 10 bytes a second for 20
    // seconds, which is too slow; 64 blanks every 100 ms is 640 bytes a second, fast enough, but
    // it goes on for 15 seconds. The bad ids show percent-encoding: "../presets/p1001" is sent as
    // the single segment "..%2Fpresets%2Fp1001", while ".." has nothing to encode and must be
    // refused.
    return {
        { "an answer that stalls before its head", stall("/v1/presets", 15000), search, connection, { search0 } },
        { "a login that stalls",
          stall("/v1/login", 15000),
          [](PatchmartClient& c, const std::string&) {
              PatchmartAuthResult result;
              return c.login("acct-alice", result);
          },
          connection,
          { "POST /v1/login" } },
        { "a body that drips below the stall limit",
          { { "path_prefix", "/v1/presets" },
            { "trickle", { { "text", " " }, { "count", 200 }, { "interval_ms", 100 } } },
            { "body", R"({"items":[]})" } },
          search,
          connection,
          { search0 } },
        { "a body that drips above the stall limit, for longer than the time limit",
          { { "path_prefix", "/v1/presets" },
            { "trickle", { { "text", std::string(64, ' ') }, { "count", 150 }, { "interval_ms", 100 } } },
            { "body", R"({"items":[]})" } },
          search,
          connection,
          { search0 } },
        { "a storage that stalls the upload",
          { { "path_prefix", "/storage/" }, { "delay_ms", 15000 }, { "status", 200 } },
          uploadToAnsweredStorage,
          connection,
          { "POST /v1/trace_jobs", "PUT /storage/job-2" } },
        { "a file over the file size limit",
          { { "path_prefix", "/files/" },
            { "status", 200 },
            { "body_repeat", { { "text", "x" }, { "count", SharingSettings::fileLimitBytes + 1 } } } },
          [](PatchmartClient& c, const std::string& b) { return download(c, b + "/files/p1001"); },
          answerTooLarge,
          { "GET /files/p1001" } },
        { "a redirect away from the service",
          { { "path_prefix", "/v1/presets" }, { "status", 302 }, { "headers", { { "Location", base + "/v1/user_info" } } } },
          search,
          unexpectedResponse,
          { search0 } },
        { "a job id that climbs out of its endpoint",
          jobAnswer("../presets/p1001", base + "/storage/x"),
          startAnsweredJob,
          "No such job",
          { "POST /v1/trace_jobs", "POST /v1/trace_jobs/..%2Fpresets%2Fp1001" } },
        { "a job id with a line break and a header after it",
          jobAnswer("job-1\r\nX-Injected: 1", base + "/storage/x"),
          startAnsweredJob,
          "No such job",
          { "POST /v1/trace_jobs", "POST /v1/trace_jobs/job-1%0D%0AX-Injected%3A%201" } },
        { "a job id that is the parent segment",
          jobAnswer("..", base + "/storage/x"),
          startAnsweredJob,
          identifierRefused,
          { "POST /v1/trace_jobs" } },
        { "a storage address on the local disk",
          jobAnswer("job-1", "file:///tmp/rigvale-sharing-upload"),
          uploadToAnsweredStorage,
          addressRefused,
          { "POST /v1/trace_jobs" } },
        { "a storage address of another scheme",
          jobAnswer("job-1", "ftp://127.0.0.1/storage/job-1"),
          uploadToAnsweredStorage,
          addressRefused,
          { "POST /v1/trace_jobs" } },
        { "a storage address at another port of this computer",
          jobAnswer("job-1", "http://127.0.0.1:9/storage/job-1"),
          uploadToAnsweredStorage,
          addressRefused,
          { "POST /v1/trace_jobs" } },
        { "a storage address with a user before the host",
          jobAnswer("job-1", base + "@127.0.0.2/storage/job-1"),
          uploadToAnsweredStorage,
          addressRefused,
          { "POST /v1/trace_jobs" } },
        { "a storage address with a line break",
          jobAnswer("job-1", base + "/storage/job-1\r\nX-Injected: 1"),
          uploadToAnsweredStorage,
          addressRefused,
          { "POST /v1/trace_jobs" } },
        { "a download address on the local disk",
          json(),
          [](PatchmartClient& c, const std::string&) { return download(c, "file:///etc/passwd"); },
          addressRefused,
          {} },
        { "a download address of another scheme",
          json(),
          [](PatchmartClient& c, const std::string&) { return download(c, "javascript:alert(1)"); },
          addressRefused,
          {} },
    };
}

} // namespace

// Each row starts from a reset service with alice signed in, makes its call and then compares the
// service's log with the expected requests. A right error text is not enough: a request too many
// also fails.
TEST_F(ServiceTest, HostileAnswersEndInAClearErrorWithinTheLimits)
{
    for (const Row& row : rows(service.baseAddress()))
    {
        SCOPED_TRACE(row.what);
        service.reset();
        signIn("alice");
        // A null fault belongs to the rows whose address is refused by the client, where no answer
        // is needed.
        if (!row.fault.is_null())
            service.script(row.fault);
        EXPECT_EQ(row.call(*client, service.baseAddress()), row.expected);
        // Method and path as received, still percent-encoded, so the rows can pin how an id was
        // written into the path.
        std::vector<std::string> received;
        for (const LoggedRequest& request : service.requests())
            received.push_back(request.method + " " + request.path);
        EXPECT_EQ(received, row.requests);
    }
}

// Wrong types inside a well-formed page are converted where a value can be made out and replaced
// by an empty one where not; the page as a whole still succeeds.
TEST_F(ServiceTest, AnswersOfTheWrongTypesAreReadAsFarAsTheyGo)
{
    signIn("alice");
    service.script({ { "path_prefix", "/v1/presets" },
                     { "status", 200 },
                     { "body", R"({"current_page":"2","page_size":33.9,"total_pages":-4,"items":[)"
                               R"({"id":12,"name":"a\r\nb","download_count":"7 downloads","like_count":true,"entity_metadata":[1,"x"],)"
                               R"("liked":"TRUE","downloaded":1,"belongs":"no","user_name":null}],"user_info":"bob"})" } });
    PatchmartSearchPage page;
    ASSERT_EQ(client->searchItems({}, page), "");
    // Numbers are read from text and cut to whole numbers: "2" gives 2 and 33.9 gives 33. A
    // negative value such as -4 is passed on, so code that uses these counts cannot rely on their
    // sign.
    EXPECT_EQ(page.current_page, 2);
    EXPECT_EQ(page.page_size, 33);
    EXPECT_EQ(page.total_pages, -4);
    // Stops the test here if the item is missing, since items[0] would then be read out of bounds.
    ASSERT_EQ(page.items.size(), 1u);
    const PatchmartItemInfo& item = page.items[0];
    EXPECT_EQ(item.id, "12");
    // The line break from the service survives in the name, so code that writes names into headers
    // or file names has to deal with it.
    EXPECT_EQ(item.name, "a\r\nb");
    // The leading digits of "7 downloads" count; for the likes below, true counts as 1.
    EXPECT_EQ(item.download_count, 7);
    EXPECT_EQ(item.like_count, 1);
    EXPECT_TRUE(item.entity_metadata.isArray());
    // "TRUE" is accepted whatever its case and the number 1 counts as true, while "no" counts as
    // false.
    EXPECT_TRUE(item.liked);
    EXPECT_TRUE(item.downloaded);
    EXPECT_FALSE(item.belongs);
    EXPECT_EQ(item.user_name, "");
    // The text "bob" is no object, so there is no user info at all rather than an empty one.
    EXPECT_EQ(page.user_info, nullptr);
}
