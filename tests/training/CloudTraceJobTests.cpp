// The cloud training job against a scripted service and a clock the test moves: the start's three
// requests and their failures, the polling rule, the fetch texts of every state and the cancel.

#include "Source/neural_mimeon/training/CloudTraceJob.h"
#include "tests/training/FakeTraceJobService.h"

#include <gtest/gtest.h>

namespace
{
using namespace Ostrum;
using training_test::bytesOf;
using training_test::FakeTraceJobService;

struct CloudJobTest : testing::Test
{
    std::string startJob() { return job.start("capture", bytesOf("RIFF"), parameters()); }

    static Variant parameters()
    {
        Variant v;
        JSON::parse(String::fromUTF8(R"({"samplerate": 48000})"), v);
        return v;
    }

    FakeTraceJobService service;
    double now = 0.0;
    CloudTraceJob job{ &service, [this] { return now; } };
};

TEST_F(CloudJobTest, StartRegistersUploadsAndStarts)
{
    service.report("registered");
    EXPECT_EQ(startJob(), "");
    EXPECT_EQ(service.createdName, "capture");
    EXPECT_EQ(service.createdParameters, (nlohmann::json{ { "samplerate", 48000 } }));
    EXPECT_EQ(service.uploadedTo, "https://storage.example/upload/job-7");
    EXPECT_EQ(service.uploadedBytes, bytesOf("RIFF"));
    EXPECT_EQ(service.startedId, "job-7");
    ASSERT_TRUE(job.getJob().has_value());
    EXPECT_EQ(job.getJob()->status, "registered");
    EXPECT_EQ(job.getLastPollTime(), 0.0) << "a start is no poll";

    EXPECT_EQ(startJob(), "A cloud trace job is already running.");
    EXPECT_EQ(service.creates, 1);
}

TEST_F(CloudJobTest, FailedStartPassesTheTextOnAndLeavesNoJob)
{
    struct Case
    {
        const char* failing;
        std::string FakeTraceJobService::*error;
        int uploads;
        int starts;
    };
    const Case cases[] = {
        { "create", &FakeTraceJobService::createError, 0, 0 },
        { "upload", &FakeTraceJobService::uploadError, 1, 0 },
        { "start", &FakeTraceJobService::startError, 1, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        FakeTraceJobService failing;
        failing.*c.error = std::string("Invalid response from ") + c.failing;
        CloudTraceJob refused(&failing, [this] { return now; });
        EXPECT_EQ(refused.start("capture", bytesOf("RIFF"), parameters()), failing.*c.error);
        EXPECT_FALSE(refused.getJob().has_value());
        EXPECT_EQ(failing.uploads, c.uploads);
        EXPECT_EQ(failing.starts, c.starts);
        EXPECT_EQ(refused.poll(), CloudTraceJob::noJobText);
    }
}

TEST_F(CloudJobTest, PollsThroughIsRunningAtMostOncePerFiveSeconds)
{
    struct Step
    {
        double now;
        const char* reported;
        bool running;
        int requests;
        const char* why;
    };
    const Step steps[] = {
        { 1000.0, "pending", true, 0, "5 s have not passed since construction" },
        { 6000.0, "inprogress", true, 1, "more than 5 s since construction" },
        { 9000.0, "inprogress", true, 1, "3 s after the last poll" },
        { 11000.5, "succeeded", false, 2, "5.0005 s after the last poll" },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.why);
        now = step.now;
        service.report(step.reported, 30);
        if (!job.getJob())
            ASSERT_EQ(startJob(), "");
        EXPECT_EQ(job.isRunning(), step.running);
        EXPECT_EQ(service.gets, step.requests);
    }
    EXPECT_EQ(job.getLastPollTime(), 11000.5);
    EXPECT_EQ(job.getJob()->progress, 30);
}

TEST_F(CloudJobTest, FailedPollKeepsTheLastKnownState)
{
    ASSERT_EQ(startJob(), "");
    now = 5001.0;
    ASSERT_EQ(job.poll(), "");
    service.report("succeeded", 100);
    service.getError = "Request timed out";
    now = 20000.0;
    EXPECT_EQ(job.poll(), "Request timed out");
    EXPECT_EQ(job.getJob()->status, "pending");
    EXPECT_EQ(job.getLastPollTime(), 5001.0);
    EXPECT_TRUE(job.isRunning()) << "the failed poll inside is ignored";
}

TEST_F(CloudJobTest, FetchAnswersByState)
{
    struct Case
    {
        const char* status;
        const char* text;
        bool running;
    };
    const Case cases[] = {
        { "registered", "The cloud trace job is not completed yet.", true },
        { "pending", "The cloud trace job is not completed yet.", true },
        { "inprogress", "The cloud trace job is not completed yet.", true },
        { "failed", "The cloud trace job has failed.", false },
        { "cancelled", "The cloud trace job has been cancelled.", false },
        { "deleted", "The cloud trace job has been deleted.", false },
        { "paused", "The cloud trace job is not completed yet.", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        FakeTraceJobService scripted;
        scripted.report(c.status);
        CloudTraceJob cloud(&scripted, [this] { return now; });
        ASSERT_EQ(cloud.start("capture", bytesOf("RIFF"), parameters()), "");
        std::vector<uint8_t> bytes{ 1, 2, 3 };
        EXPECT_EQ(cloud.fetchResult(bytes), c.text);
        EXPECT_EQ(cloud.isRunning(), c.running);
        EXPECT_EQ(scripted.fetches, 0);
    }
}

TEST_F(CloudJobTest, SucceededJobWhoseResultCannotBeReadCanBeFetchedAgain)
{
    ASSERT_EQ(startJob(), "");
    now = 6000.0;
    service.report("succeeded", 100);
    service.fetchError = "HTTP status 404";
    std::vector<uint8_t> bytes;
    EXPECT_EQ(job.fetchResult(bytes), "Failed to download the cloud trace result.");
    EXPECT_EQ(service.gets, 1) << "the fetch polled first";
    EXPECT_EQ(service.fetchedFrom, "https://storage.example/result/job-7");
    EXPECT_TRUE(job.getJob().has_value());
    EXPECT_TRUE(bytes.empty());

    service.fetchError.clear();
    service.resultBytes = bytesOf(R"({"version": "0.5.0"})");
    EXPECT_EQ(job.fetchResult(bytes), "");
    EXPECT_EQ(bytes, service.resultBytes);
    EXPECT_EQ(service.gets, 1);
}

TEST_F(CloudJobTest, StartAfterAnEndedJobReplacesItWithoutDeletingIt)
{
    service.report("failed");
    ASSERT_EQ(startJob(), "");
    EXPECT_FALSE(job.isRunning());
    service.report("pending");
    EXPECT_EQ(startJob(), "");
    EXPECT_EQ(service.creates, 2);
    EXPECT_EQ(service.deletes, 0);
    EXPECT_TRUE(job.isRunning());
}

TEST_F(CloudJobTest, CancelForgetsTheJobWhateverTheServiceAnswers)
{
    EXPECT_EQ(job.cancel(), CloudTraceJob::noJobText);
    ASSERT_EQ(startJob(), "");
    service.deleteError = "Trace job not found";
    EXPECT_EQ(job.cancel(), "Trace job not found");
    EXPECT_EQ(service.deletedId, "job-7");
    EXPECT_FALSE(job.getJob().has_value());
    std::vector<uint8_t> bytes;
    EXPECT_EQ(job.fetchResult(bytes), CloudTraceJob::noJobText);
    EXPECT_FALSE(job.isRunning());
}

TEST(CloudTraceJob, WithoutAClientEveryRequestFails)
{
    CloudTraceJob job(nullptr, [] { return 0.0; });
    EXPECT_EQ(job.start("capture", { 1 }, Variant()), "The sharing service is not available.");
    EXPECT_FALSE(job.getJob().has_value());
}

} // namespace
