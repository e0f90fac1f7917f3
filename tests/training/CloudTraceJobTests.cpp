// The cloud training job against a scripted service and a clock the test moves: the start's three
// requests and their failures, the polling rule, the fetch texts of every state, the cancel, a
// lost session, and requests that leave the calling thread one at a time.

#include "Source/neural_mimeon/training/CloudTraceJob.h"
#include "tests/training/FakeTraceJobService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace Ostrum;
using training_test::bytesOf;
using training_test::FakeTraceJobService;
using training_test::HeldRequests;
using training_test::runAtOnce;

// Differs from the empty text, which means success, so a callback that has not run cannot pass for
// a good answer.
constexpr const char* noAnswer = "(no answer yet)";

Variant parameters()
{
    Variant v;
    JSON::parse(String::fromUTF8(R"({"samplerate": 48000})"), v);
    return v;
}

// The operations, with the answer they gave (their requests run at once unless the job's worker
// holds them).
CloudTraceJob::Outcome start(CloudTraceJob& job)
{
    CloudTraceJob::Outcome outcome{ noAnswer };
    job.start("capture", bytesOf("RIFF"), parameters(), [&outcome](const CloudTraceJob::Outcome& o) { outcome = o; });
    return outcome;
}

// Asks without regard to the time since the last poll; pollIfDue() is the call that applies the
// waiting rule.
CloudTraceJob::Outcome poll(CloudTraceJob& job)
{
    CloudTraceJob::Outcome outcome{ noAnswer };
    job.poll([&outcome](const CloudTraceJob::Outcome& o) { outcome = o; });
    return outcome;
}

// An answer replaces `bytes` even when it carries an error, so a caller's old contents do not
// survive a failed fetch.
std::string fetch(CloudTraceJob& job, std::vector<uint8_t>& bytes)
{
    std::string error = noAnswer;
    job.fetchResult([&](const CloudTraceJob::Outcome& o, std::vector<uint8_t> fetched) {
        error = o.error;
        bytes = std::move(fetched);
    });
    return error;
}

CloudTraceJob::Outcome cancel(CloudTraceJob& job)
{
    CloudTraceJob::Outcome outcome{ noAnswer };
    job.cancel([&outcome](const CloudTraceJob::Outcome& o) { outcome = o; });
    return outcome;
}

// The job reads the time through `now`, in milliseconds, so a test moves the clock by assigning to
// it. With runAtOnce as the worker and no runner for the answers, an operation has answered by the
// time its call returns. `service` and `now` are declared before `job` because the job's
// initializer uses them.
struct CloudJobTest : testing::Test
{
    std::string startJob() { return start(job).error; }

    std::shared_ptr<FakeTraceJobService> service = std::make_shared<FakeTraceJobService>();
    double now = 0.0;
    CloudTraceJob job{ service, {}, runAtOnce, [this] { return now; } };
};

TEST_F(CloudJobTest, StartRegistersUploadsAndStarts)
{
    // Set before the start because the job takes its first state from the answer to the start
    // request; the fake would otherwise say "pending".
    service->report("registered");
    EXPECT_EQ(startJob(), "");
    EXPECT_EQ(service->createdName, "capture");
    // Compared as parsed JSON, so the spacing and number format of the written text do not matter.
    EXPECT_EQ(service->createdParameters, (nlohmann::json{ { "samplerate", 48000 } }));
    // This address and the id below come from the answer to the create request, which ties the
    // three requests together: upload and start cannot be sent before it.
    EXPECT_EQ(service->uploadedTo, "https://storage.example/upload/job-7");
    EXPECT_EQ(service->uploadedBytes, bytesOf("RIFF"));
    EXPECT_EQ(service->startedId, "job-7");
    ASSERT_TRUE(job.getJob().has_value());
    EXPECT_EQ(job.getJob()->status, "registered");
    EXPECT_EQ(job.getLastPollTime(), 0.0) << "a start is no poll";

    // The job is running and no poll is due at time 0, so the second start is refused without a
    // request.
    EXPECT_EQ(startJob(), CloudTraceJob::alreadyRunningText);
    EXPECT_EQ(service->creates, 1);
}

// Each row makes one of the three requests fail. The counts show that the sequence stops there: a
// failed create leaves 0 uploads and 0 starts, a failed upload 1 and 0, a failed start 1 and 1.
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
        // A new service per row keeps the request counts of the rows apart; the member pointer
        // picks the answer that fails.
        auto failing = std::make_shared<FakeTraceJobService>();
        (*failing).*c.error = std::string("Invalid response from ") + c.failing;
        CloudTraceJob refused(failing, {}, runAtOnce, [this] { return now; });
        EXPECT_EQ(start(refused).error, (*failing).*c.error);
        EXPECT_FALSE(refused.getJob().has_value());
        EXPECT_EQ(failing->uploads, c.uploads);
        EXPECT_EQ(failing->starts, c.starts);
        // With no job kept, a poll has nothing to ask about and answers with its own text, not
        // with the earlier error.
        EXPECT_EQ(poll(refused).error, CloudTraceJob::noJobText);
    }
}

TEST_F(CloudJobTest, APollIsDueOnlyFiveSecondsAfterTheLastGoodOne)
{
    struct Step
    {
        double now;
        const char* reported;
        bool running;
        int requests;
        const char* why;
    };
    // The job is built at time 0, and starting it at 1000 does not restart the wait. The poll at
    // 6000 becomes the new base: 9000 is 3000 ms later and sends nothing, 11000.5 is 5000.5 ms
    // later and does.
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
        service->report(step.reported, 30);
        // Starts the job in the first step alone, after the clock and the reported state are set.
        if (!job.getJob())
        {
            ASSERT_EQ(startJob(), "");
        }
        std::string answered = noAnswer;
        // The callback runs with an empty error whether or not a request was sent, so the request
        // count is what tells the two apart.
        job.pollIfDue([&answered](const CloudTraceJob::Outcome& o) { answered = o.error; });
        EXPECT_EQ(answered, "") << "a poll that is not due answers at once";
        EXPECT_EQ(job.isRunning(), step.running);
        EXPECT_EQ(service->gets, step.requests);
    }
    EXPECT_EQ(job.getLastPollTime(), 11000.5);
    EXPECT_EQ(job.getJob()->progress, 30);
}

TEST_F(CloudJobTest, FailedPollKeepsTheLastKnownStateAndSaysWhetherTheSessionIsLost)
{
    struct Case
    {
        int32_t status;
        bool sessionLost;
    };
    for (const Case c : { Case{ 500, false }, Case{ 401, true } })
    {
        SCOPED_TRACE(c.status);
        auto scripted = std::make_shared<FakeTraceJobService>();
        // The clock goes back before the job is built, since the wait for the first poll counts
        // from construction.
        now = 0.0;
        CloudTraceJob cloud(scripted, {}, runAtOnce, [this] { return now; });
        ASSERT_EQ(start(cloud).error, "");
        // A good poll comes first, so that the time checked below is 5001 and not merely the value
        // from construction.
        now = 5001.0;
        ASSERT_EQ(poll(cloud).error, "");
        // The fake fills in the state even when it reports an error, so "succeeded" does reach the
        // job here. The job must ignore it and stay at "pending".
        scripted->report("succeeded", 100);
        scripted->getError = "Request refused";
        scripted->errorStatus = c.status;
        now = 20000.0;
        const CloudTraceJob::Outcome failed = poll(cloud);
        EXPECT_EQ(failed.error, "Request refused");
        EXPECT_EQ(failed.sessionLost, c.sessionLost);
        EXPECT_EQ(cloud.getJob()->status, "pending");
        EXPECT_EQ(cloud.getLastPollTime(), 5001.0);
        EXPECT_TRUE(cloud.isRunning());
        // A failed poll leaves the time of the last good one alone: 20000 - 5001 = 14999 ms, so
        // the job is due again at once.
        EXPECT_TRUE(cloud.isPollDue()) << "the next tick tries again";
    }
}

// The state arrives with the start's answer and the clock stands at 0, so each fetch answers from
// what is already known. A status outside the known ones, such as "paused", counts as not running
// but still gets the "not completed" text.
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
        auto scripted = std::make_shared<FakeTraceJobService>();
        scripted->report(c.status);
        CloudTraceJob cloud(scripted, {}, runAtOnce, [this] { return now; });
        ASSERT_EQ(start(cloud).error, "");
        // Filled beforehand to show that a refused fetch empties the caller's bytes.
        std::vector<uint8_t> bytes{ 1, 2, 3 };
        EXPECT_EQ(fetch(cloud, bytes), c.text);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(cloud.isRunning(), c.running);
        EXPECT_EQ(scripted->fetches, 0);
    }
}

TEST_F(CloudJobTest, SucceededJobWhoseResultCannotBeReadCanBeFetchedAgain)
{
    ASSERT_EQ(startJob(), "");
    // Makes a poll due, so the fetch first learns that the job has succeeded and where its result
    // lies, and then downloads it.
    now = 6000.0;
    service->report("succeeded", 100);
    service->fetchError = "HTTP status 404";
    std::vector<uint8_t> bytes;
    // The caller gets a fixed text; the service's own "HTTP status 404" is not passed on.
    EXPECT_EQ(fetch(job, bytes), "Failed to download the cloud trace result.");
    EXPECT_EQ(service->gets, 1) << "the fetch polled first";
    EXPECT_EQ(service->fetchedFrom, "https://storage.example/result/job-7");
    EXPECT_TRUE(job.getJob().has_value());
    EXPECT_TRUE(bytes.empty());

    // The job was kept with its succeeded state, so the second fetch goes straight to the download
    // and the poll count stays at 1.
    service->fetchError.clear();
    service->resultBytes = bytesOf(R"({"version": "0.5.0"})");
    EXPECT_EQ(fetch(job, bytes), "");
    EXPECT_EQ(bytes, service->resultBytes);
    EXPECT_EQ(service->gets, 1);
}

TEST_F(CloudJobTest, StartAfterAnEndedJobReplacesItWithoutDeletingIt)
{
    // The start's own answer already says "failed", so the job has ended without a single poll.
    service->report("failed");
    ASSERT_EQ(startJob(), "");
    EXPECT_FALSE(job.isRunning());
    service->report("pending");
    EXPECT_EQ(startJob(), "");
    EXPECT_EQ(service->creates, 2);
    EXPECT_EQ(service->deletes, 0);
    EXPECT_TRUE(job.isRunning());

    // A job known as running whose last answer is old is asked about first: it has ended.
    now = 6000.0;
    // At 6000 ms a poll is due, so the start asks first, learns of the end and goes on. Without
    // that request the stale "pending" would have it refused as already running.
    service->report("succeeded", 100);
    EXPECT_EQ(startJob(), "");
    EXPECT_EQ(service->gets, 1);
    EXPECT_EQ(service->creates, 3);
}

TEST_F(CloudJobTest, CancelForgetsTheJobUnlessTheSessionIsLost)
{
    EXPECT_EQ(cancel(job).error, CloudTraceJob::noJobText);
    struct Case
    {
        int32_t status;
        bool kept;
    };
    for (const Case c : { Case{ 404, false }, Case{ 401, true } })
    {
        SCOPED_TRACE(c.status);
        auto scripted = std::make_shared<FakeTraceJobService>();
        CloudTraceJob cloud(scripted, {}, runAtOnce, [this] { return now; });
        ASSERT_EQ(start(cloud).error, "");
        // The error is passed on in both cases. With 404 the service no longer knows the job, so
        // keeping it would serve nothing; with 401 the deletion is still to be done.
        scripted->deleteError = "Trace job not found";
        scripted->errorStatus = c.status;
        const CloudTraceJob::Outcome deleted = cancel(cloud);
        EXPECT_EQ(deleted.error, "Trace job not found");
        EXPECT_EQ(deleted.sessionLost, c.kept);
        EXPECT_EQ(scripted->deletedId, "job-7");
        EXPECT_EQ(cloud.getJob().has_value(), c.kept) << "a lost session keeps the job for a cancel after the next sign-in";
        if (c.kept)
            continue;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(fetch(cloud, bytes), CloudTraceJob::noJobText);
        EXPECT_FALSE(cloud.isRunning());
    }
}

TEST(CloudTraceJob, RequestsLeaveTheCallingThreadOneAtATime)
{
    auto service = std::make_shared<FakeTraceJobService>();
    HeldRequests worker;
    // Held by pointer so that the test can destroy the job while a request is still waiting in the
    // worker.
    auto job = std::make_unique<CloudTraceJob>(service, CloudTraceJob::Runner{}, worker.worker(), [] { return 0.0; });

    const CloudTraceJob::Outcome started = start(*job);
    EXPECT_EQ(started.error, noAnswer) << "the start answers later";
    EXPECT_EQ(service->creates, 0) << "nothing was sent on the calling thread";
    EXPECT_TRUE(job->isRequesting());
    // A second start is refused immediately and not queued, unlike the cancel below.
    EXPECT_EQ(start(*job).error, "The cloud trace job is still waiting for the service's answer.");
    std::string cancelled = noAnswer;
    job->cancel([&cancelled](const CloudTraceJob::Outcome& o) { cancelled = o.error; });
    EXPECT_EQ(worker.waiting.size(), 1u) << "the cancel waits for the start";

    // Create, upload and start travel as one piece of work, so a single run carries out all three
    // and delivers the answer.
    ASSERT_TRUE(worker.runNext());
    EXPECT_EQ(service->starts, 1);
    EXPECT_TRUE(job->getJob().has_value());
    EXPECT_EQ(service->deletes, 0);
    EXPECT_TRUE(job->isRequesting()) << "the waiting cancel went out after the start's answer";
    ASSERT_TRUE(worker.runNext());
    EXPECT_EQ(service->deletedId, "job-7");
    EXPECT_EQ(cancelled, "");
    EXPECT_FALSE(job->getJob().has_value());
    EXPECT_FALSE(job->isRequesting());

    // An answer that comes after its job is gone finds nobody.
    std::string late = noAnswer;
    job->start("capture", bytesOf("RIFF"), parameters(), [&late](const CloudTraceJob::Outcome& o) { late = o.error; });
    // The request is already with the worker and still runs, but it must not touch the destroyed
    // job or call its callback.
    job.reset();
    ASSERT_TRUE(worker.runNext());
    EXPECT_EQ(service->starts, 2) << "the request itself ran";
    EXPECT_EQ(late, noAnswer);
}

TEST(CloudTraceJobConcurrency, RequestsRunOnTheJobsThreadsAndAnswerOnTheOwnersThread)
{
    auto service = std::make_shared<FakeTraceJobService>();
    std::mutex lock;
    std::deque<CloudTraceJob::Task> posted;
    // The owner's thread (the test's) takes the answers when it comes round to them.
    const auto deliverUntil = [&](const std::function<bool()>& done, int rounds = 5000) {
        // The limit turns an answer that never comes into a failed assertion after some seconds,
        // not a hang.
        for (int round = 0; round < rounds && !done(); ++round)
        {
            std::deque<CloudTraceJob::Task> now;
            {
                // The lock covers just the swap. The tasks run after it is released, because a
                // callback may lead to another post, which takes the same lock.
                const std::lock_guard<std::mutex> hold(lock);
                now.swap(posted);
            }
            for (CloudTraceJob::Task& task : now)
                task();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    const std::thread::id owner = std::this_thread::get_id();
    double clock = 0.0;
    // The second argument carries answers to the owner's queue; the empty worker makes the job use
    // threads of its own.
    auto job = std::make_unique<CloudTraceJob>(
        service,
        [&](CloudTraceJob::Task task) {
            const std::lock_guard<std::mutex> hold(lock);
            posted.push_back(std::move(task));
        },
        CloudTraceJob::Runner{}, [&clock] { return clock; });

    std::optional<CloudTraceJob::Outcome> started;
    std::thread::id answeredOn;
    job->start("capture", bytesOf("RIFF"), parameters(), [&](const CloudTraceJob::Outcome& outcome) {
        started = outcome;
        answeredOn = std::this_thread::get_id();
    });
    ASSERT_TRUE(deliverUntil([&] { return started.has_value(); }));
    EXPECT_EQ(started->error, "");
    EXPECT_EQ(answeredOn, owner);
    // Readable here because the answer came through the locked queue after the request had written
    // this field.
    EXPECT_NE(service->lastRequestThread, owner);
    for (int step = 1; step <= 20; ++step)
    {
        // Each step moves the clock past the 5 s wait. The reported state can be changed because
        // the previous answer has been delivered and no request is out.
        clock += 6000.0;
        service->report(step < 20 ? "inprogress" : "succeeded", step * 5);
        bool answered = false;
        job->poll([&answered](const CloudTraceJob::Outcome&) { answered = true; });
        // Holds even if the request has already finished: the job counts as requesting until its
        // answer is delivered on this thread, which happens in the next line.
        EXPECT_TRUE(job->isRequesting());
        ASSERT_TRUE(deliverUntil([&] { return answered; }));
        EXPECT_EQ(job->getJob()->progress, step * 5);
    }
    EXPECT_FALSE(job->isRunning());

    // A job destroyed while its request is out waits for it; the answer then finds nobody.
    job->poll([](const CloudTraceJob::Outcome&) { ADD_FAILURE() << "a job that is gone was answered"; });
    job.reset();
    // 20 polls in the loop and the one above. The count is final because the destructor waited for
    // the request.
    EXPECT_EQ(service->gets, 21);
    // Runs whatever was posted for about 20 ms, so that a wrongly delivered answer would reach the
    // failing callback above.
    deliverUntil([] { return false; }, 20);
}

// A null service is a permitted state: the start answers with an error text and leaves no job
// behind.
TEST(CloudTraceJob, WithoutAClientEveryRequestFails)
{
    CloudTraceJob job(nullptr, {}, runAtOnce, [] { return 0.0; });
    EXPECT_EQ(start(job).error, "The sharing service is not available.");
    EXPECT_FALSE(job.getJob().has_value());
}

} // namespace
