// The requests of a cloud training job through the real client and service.

#include "ServiceKit.h"

#include "Source/sharing/AnswerRules.h"

#include "framework/core/JSON.h"

using namespace Rigvale::Sharing;
using namespace Rigvale::Sharing::test;

namespace
{

PatchmartTraceJobRequest jobRequest()
{
    // The two adjacent raw literals join into one JSON text, so the comma at the end of the first
    // is needed.
    Ostrum::Variant settings;
    Ostrum::JSON::parse(Ostrum::String::fromUTF8(R"({"predefined_config":"standard","predefined_stopping_criteria":"ESC_SCENARIO_1",)"
                                                 R"("ref_file_name":"MimeonTone.wav","samplerate":48000})"),
                        settings);
    return { "Plexi", settings };
}

std::vector<std::string> methodsAndPaths(TestService& service)
{
    std::vector<std::string> seen;
    for (const LoggedRequest& request : service.requests())
        seen.push_back(request.method + " " + request.path);
    return seen;
}

} // namespace

// Walks one job through creation, upload, start, polling, result and deletion. Each step uses the
// id or address that an earlier answer gave.
TEST_F(ServiceTest, ACloudJobGoesFromCreationToItsResultAndIsDeleted)
{
    signIn("alice");
    TraceJobRequests& jobs = *client;
    PatchmartTraceJobTicket ticket;
    ASSERT_EQ(jobs.createTraceJob(jobRequest(), ticket), "");
    // A fixed id can be expected because SetUp resets the service before each test.
    EXPECT_EQ(ticket.id, "job-2");
    EXPECT_EQ(ticket.url, service.baseAddress() + "/storage/job-2");

    int32_t status = 0;
    ASSERT_EQ(jobs.uploadFile({ ticket.url, std::vector<uint8_t>(50000, 7) }, status), "");
    EXPECT_EQ(status, 200);

    PatchmartTraceJobState state;
    ASSERT_EQ(jobs.startTraceJob(ticket.id, state), "");
    EXPECT_EQ(state.statusCode, 200);
    EXPECT_EQ(state.id, "job-2");
    EXPECT_EQ(state.name, "Plexi");
    EXPECT_EQ(state.status, "registered");
    // A registered job must already count as running, or the polling loop below would not be
    // entered.
    EXPECT_EQ(traceJobPhaseOf(state.status), TraceJobPhase::running);

    std::vector<std::pair<std::string, int32_t>> seen;
    // Polls without a pause. The bound of 10 makes a job that never ends fail the comparison below
    // instead of hanging the test; the expected run leaves the loop after five polls.
    for (int poll = 0; poll < 10 && traceJobPhaseOf(state.status) == TraceJobPhase::running; ++poll)
    {
        ASSERT_EQ(jobs.getTraceJob(ticket.id, state), "");
        seen.emplace_back(state.status, state.progress);
    }
    const std::vector<std::pair<std::string, int32_t>> expected = {
        { "pending", 0 }, { "inprogress", 25 }, { "inprogress", 50 }, { "inprogress", 75 }, { "succeeded", 100 }
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(state.url, service.baseAddress() + "/results/job-2");

    std::vector<uint8_t> result;
    ASSERT_EQ(jobs.fetchTraceJobResult(state.url, result), "");
    Ostrum::Variant parsed;
    // Checks only that the fetched bytes are a JSON object, not what the object holds.
    ASSERT_TRUE(
        Ostrum::JSON::parse(
            Ostrum::String::fromUTF8Bytes(reinterpret_cast<const char*>(result.data()), static_cast<int64_t>(result.size())), parsed)
            .ok);
    EXPECT_TRUE(parsed.isObject());

    EXPECT_EQ(jobs.deleteTraceJob(ticket.id, &status), "");
    EXPECT_EQ(status, 200);
    // Asking for a deleted job is no error: the service still answers, and the status tells that
    // it is gone.
    ASSERT_EQ(jobs.getTraceJob(ticket.id, state), "");
    EXPECT_EQ(state.status, "deleted");
    EXPECT_EQ(traceJobPhaseOf(state.status), TraceJobPhase::ended);
}

TEST_F(ServiceTest, ARecordingOfNoBytesIsNeverUploaded)
{
    signIn("alice");
    PatchmartTraceJobTicket ticket;
    ASSERT_EQ(client->createTraceJob(jobRequest(), ticket), "");
    // Starts at -1 so that the 0 expected below proves that uploadFile wrote it even though it
    // sent nothing.
    int32_t status = -1;
    EXPECT_EQ(client->uploadFile({ ticket.url, {} }, status), ErrorTexts::noFileData);
    EXPECT_EQ(status, 0);
    // The log holds the creation alone, which shows that the client itself stopped the empty
    // upload.
    EXPECT_EQ(methodsAndPaths(service), std::vector<std::string>{ "POST /v1/trace_jobs" });
    // The job was registered but has no recording: the service refuses to start it.
    PatchmartTraceJobState state;
    EXPECT_EQ(client->startTraceJob(ticket.id, state), "No recording uploaded");
    EXPECT_EQ(state.statusCode, 409);
}

TEST_F(ServiceTest, AnotherUsersJobIsRefusedByTheServiceItself)
{
    signIn("alice");
    PatchmartTraceJobTicket ticket;
    int32_t status = 0;
    ASSERT_EQ(client->createTraceJob(jobRequest(), ticket), "");
    // The recording is uploaded before the user changes, so the start is refused for its owner and
    // not with the 409 of a job without a recording.
    ASSERT_EQ(client->uploadFile({ ticket.url, { 1, 2 } }, status), "");
    // Replaces the token of the whole process, so the same client now acts as bob on the job alice
    // created.
    signIn("bob");
    PatchmartTraceJobState state;
    EXPECT_EQ(client->startTraceJob(ticket.id, state), "Not your job");
    EXPECT_EQ(state.statusCode, 403);
    EXPECT_EQ(client->deleteTraceJob(ticket.id, &status), "Not your job");
    EXPECT_EQ(status, 403);
}

TEST_F(ServiceTest, TraceJobAnswersThatAreNoObjectsAreInvalid)
{
    signIn("alice");
    PatchmartTraceJobTicket ticket;
    // An array is valid JSON but no object. The error is about the body only, so the ticket still
    // reports the 201.
    service.script({ { "path_prefix", "/v1/trace_jobs" }, { "status", 201 }, { "body", R"(["job-9"])" } });
    EXPECT_EQ(client->createTraceJob(jobRequest(), ticket), ErrorTexts::invalidResponse);
    EXPECT_EQ(ticket.statusCode, 201);

    PatchmartTraceJobState state;
    service.script({ { "path_prefix", "/v1/trace_jobs/" }, { "status", 200 }, { "body", "[]" } });
    EXPECT_EQ(client->startTraceJob("job-1", state), ErrorTexts::invalidResponse);
    // This object lacks a progress field, which reads as 0. A status the client does not know is
    // no error either; it maps to the unknown phase.
    service.script({ { "path_prefix", "/v1/trace_jobs/" }, { "status", 200 }, { "body", R"({"id":"job-1","status":"queued"})" } });
    EXPECT_EQ(client->getTraceJob("job-1", state), "");
    EXPECT_EQ(state.progress, 0);
    EXPECT_EQ(traceJobPhaseOf(state.status), TraceJobPhase::unknown);
}

TEST_F(ServiceTest, CancellingWhileTheServiceIsUnreachableGivesTheConnectionText)
{
    // Nothing is expected to listen on port 1, so the connection fails and no HTTP status exists.
    // The 0 must replace the -1 set below.
    const auto dead = makeTestClient("http://127.0.0.1:1");
    int32_t status = -1;
    EXPECT_EQ(dead->deleteTraceJob("job-1", &status), ErrorTexts::connection);
    EXPECT_EQ(status, 0);
}
