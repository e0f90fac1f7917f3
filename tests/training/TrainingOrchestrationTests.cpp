// The training orchestration over the capture fixtures: the start's refusals, the settings of
// each backend mode, a local run to its stopping rule, a stop before the first epoch, the posted
// deletion of a finished session, and a cloud run followed by the timer to each of its ends,
// through failed polls, a lost session and a stop during its start.

#include "Source/neural_mimeon/training/TrainingNames.h"
#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "tests/training/FakeTraceJobService.h"
#include "tests/training/SessionKit.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
using namespace Ostrum;
using training_test::bytesOf;
using training_test::FakeTraceJobService;
using training_test::HeldRequests;
using training_test::runAtOnce;

std::string fixture(const std::string& name) { return std::string(RIGVALE_CAPTURE_FIXTURES) + "/" + name; }

/** The smallest network on the processor whatever the settings ask, recording what they asked. */
struct EngineLog
{
    // Guards the factory's own use of the log. The tests set refusal and clear or read builds
    // without it, so they do this only while no run is going on.
    std::mutex mutex;
    std::vector<std::pair<nlohmann::json, bool>> builds;
    // While this is not empty, each build throws it as std::invalid_argument, which start() is
    // expected to hand back as its answer.
    std::string refusal;

    TrainingSession::EngineFactory factory()
    {
        // The factory keeps a pointer to this log, so the log has to outlive every orchestration
        // and session built with it.
        return [this](const nlohmann::json& settings, int64_t length, int64_t batch, bool graphicsCard, int threads) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Recorded before the refusal is looked at, so a refused build shows up in the log
                // as well.
                builds.emplace_back(settings, graphicsCard);
                if (!refusal.empty())
                    throw std::invalid_argument(refusal);
            }
            nlohmann::json tiny = training_test::tinySettings();
            // Of the precision settings only the gradient scale reaches the tiny engine. The
            // request for low precision is dropped, because the engine below is built for the
            // processor in every mode.
            if (settings.contains("precision"))
                tiny["precision"] = { { "gradient_scale", settings["precision"]["gradient_scale"] } };
            return std::make_unique<TrainingWrapper>(tiny, length, batch, false, threads);
        };
    }
};

class OrchestrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = std::filesystem::path(testing::TempDir()) / ("orchestration-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The two names differ only in case. On a file system that ignores case they are one file,
        // and the second copy succeeds there only because overwriting is allowed.
        for (const char* name : { "MimeonTone.wav", "mimeontone.wav" })
            std::filesystem::copy_file(fixture("reference.wav"), folder / name, std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // Destroyed before the folder goes, so that no run is left that could still read the
        // recordings in it. A test that has already reset the pointer does no harm, as resetting
        // an empty one does nothing.
        orchestration.reset();
        std::filesystem::remove_all(folder);
    }

    CaptureTrainingRequest request(TrainingBackend mode, const char* reference = "reference.wav") const
    {
        CaptureTrainingRequest r;
        // The default reference is read from the fixtures. Any other name is looked up in this
        // test's folder, where only the two copies made by SetUp() exist.
        r.referencePath = std::string(reference) == "reference.wav" ? fixture(reference) : (folder / reference).string();
        r.processedPath = fixture("good.wav");
        r.sampleRate = 48000;
        r.configurationName = "EWA_FEATHER";
        r.backendMode = static_cast<int32_t>(mode);
        // A cloud run is refused with any other scenario than its own. Local runs take the one
        // that ends after 50 epochs, which the tests of finished runs count on.
        r.stoppingScenario = mode == TrainingBackend::cloud ? stoppingScenarioCloud : stoppingScenarioAlways50;
        return r;
    }

    /** Posted calls run when the test says, as the message thread would run them. */
    size_t runPosted()
    {
        // The queue is swapped out under the lock and run without it. A call that posts another
        // one would otherwise lock the mutex twice on the same thread, and what it posts now waits
        // for the next runPosted().
        std::deque<std::function<void()>> calls;
        {
            const std::lock_guard<std::mutex> lock(postedLock);
            calls.swap(posted);
        }
        for (auto& call : calls)
            call();
        return calls.size();
    }

    // Polls the busy flag and gives up with false at the limit instead of hanging. It runs no
    // posted calls, so after it returns a finished session is still there until runPosted()
    // deletes it.
    bool waitUntilIdle(std::chrono::seconds limit = std::chrono::seconds(500))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (orchestration->getState().busy.load())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TrainingJobState& state() { return orchestration->getState(); }

    /** A local run stopped at once, waited for until it has ended. */
    void stoppedRun()
    {
        // A failed ASSERT here returns from this helper only, and the calling test goes on with
        // its next line.
        ASSERT_EQ(orchestration->start(request(TrainingBackend::processor)), "");
        orchestration->requestStop();
        ASSERT_TRUE(waitUntilIdle());
    }

    std::filesystem::path folder;
    std::shared_ptr<FakeTraceJobService> service = std::make_shared<FakeTraceJobService>();
    EngineLog engines;
    double now = 0.0;
    bool timerRunning = false;
    // A local run posts from its worker thread while the test thread drains the queue, so both
    // sides take this lock.
    std::mutex postedLock;
    std::deque<std::function<void()>> posted;
    // Declared last because its initialiser copies the service and the log's factory and its
    // callbacks use the members above. Being destroyed first, it cannot call into members that are
    // already gone.
    std::unique_ptr<TrainingOrchestration> orchestration = std::make_unique<TrainingOrchestration>(
        service,
        [this](std::function<void()> call) {
            const std::lock_guard<std::mutex> lock(postedLock);
            posted.push_back(std::move(call));
        },
        [this](bool run) { timerRunning = run; }, [this] { return now; }, engines.factory(), 1, runAtOnce);
};

TEST_F(OrchestrationTest, StartRefusals)
{
    struct Case
    {
        const char* name;
        CaptureTrainingRequest request;
        std::string text;
    };
    // The reference has an accepted name, so the stopping scenario is the only reason left to
    // refuse this request.
    CaptureTrainingRequest advanced = request(TrainingBackend::cloud, "MimeonTone.wav");
    advanced.stoppingScenario = stoppingScenarioAlways50;
    CaptureTrainingRequest shortRecording = request(TrainingBackend::processor);
    shortRecording.processedPath = fixture("short.wav");
    // The expected text is taken from the level check itself, run on the same two files, so the
    // test does not depend on the wording.
    const std::string levelMessage =
        check_capture_levels(shortRecording.referencePath, shortRecording.processedPath, 8192, 48000)->report.message;
    // An empty message would equal the answer of a start that succeeded, and the first case would
    // no longer show a refusal.
    ASSERT_FALSE(levelMessage.empty());
    const Case cases[] = {
        { "the level check fails", shortRecording, levelMessage },
        { "a cloud run in another mode than Auto", advanced, "Cloud training only supports Auto mode" },
        { "a cloud run with another reference", request(TrainingBackend::cloud), "Cloud training only supports v1_5_4.wav/MimeonTone.wav" },
        { "the reference's name compared exactly", request(TrainingBackend::cloud, "mimeontone.wav"),
          "Cloud training only supports v1_5_4.wav/MimeonTone.wav" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orchestration->start(c.request), c.text);
        EXPECT_FALSE(state().busy.load());
        EXPECT_FALSE(timerRunning);
        // The counter runs on over the cases, so it also shows that no earlier refusal reached the
        // service.
        EXPECT_EQ(service->creates, 0);
    }

    // The service's refusal comes after the start returned: the user is told then.
    service->createError = "Invalid response";
    std::vector<std::string> told;
    CaptureTrainingRequest refused = request(TrainingBackend::cloud, "MimeonTone.wav");
    refused.tellUser = [&told](const std::string& message) { told.push_back(message); };
    // The create request has already failed inside start(), since requests run at once here, but
    // its answer waits in the posted queue. The empty return value therefore means only that the
    // start was accepted, and the run stays busy until runPosted() delivers the answer.
    EXPECT_EQ(orchestration->start(refused), "");
    EXPECT_TRUE(state().busy.load()) << "busy while the job is being started";
    EXPECT_EQ(runPosted(), 1u);
    EXPECT_EQ(told, std::vector<std::string>{ "Invalid response" });
    EXPECT_FALSE(state().busy.load());
    EXPECT_FALSE(timerRunning);
    service->createError.clear();

    engines.refusal = "Training settings: low precision is not available";
    EXPECT_EQ(orchestration->start(request(TrainingBackend::processor)), engines.refusal) << "a failing configuration is reported";
    EXPECT_FALSE(state().busy.load());
    engines.refusal.clear();

    ASSERT_EQ(orchestration->start(request(TrainingBackend::processor)), "");
    // Kept to show that the refused second start neither replaces nor deletes the session of the
    // running one.
    const TrainingSession* running = state().session.get();
    EXPECT_EQ(orchestration->start(request(TrainingBackend::processor)), "Tracing already in progress");
    EXPECT_EQ(state().session.get(), running);
    // Ends the local run and drops its session directly, without waiting for a posted call as a
    // run that ends by itself does.
    orchestration->forgetRun();
    EXPECT_EQ(state().session, nullptr);
    EXPECT_FALSE(state().busy.load());
}

TEST_F(OrchestrationTest, SettingsOfEachBackendMode)
{
    const nlohmann::json common{ { "predefined_config", "EWA_FEATHER" },
                                 { "samplerate", 48000 },
                                 { "predefined_stopping_criteria", stoppingScenarioAlways50 },
                                 { "ref_file_name", "reference.wav" } };
    struct Case
    {
        TrainingBackend mode;
        bool graphicsCard;
        bool precision;
    };
    const Case cases[] = { { TrainingBackend::processor, false, false },
                           { TrainingBackend::graphicsCard, true, false },
                           { TrainingBackend::graphicsCardLowPrecision, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Emptied for each mode, so that the one entry expected below belongs to this start.
        engines.builds.clear();
        ASSERT_EQ(orchestration->start(request(c.mode)), "");
        EXPECT_EQ(state().mode.load(), static_cast<int32_t>(c.mode));
        // The engines of this test compute on the processor whatever the mode asks: the run says so.
        EXPECT_EQ(state().getStatusText(), c.graphicsCard
                                               ? "Local Tracing in progress... (on the processor: the graphics back end is not available)"
                                               : "Local Tracing in progress...");
        // The run is ended before the log is read, as the reads below take no lock.
        orchestration->forgetRun();
        // One start builds exactly one engine. The check has to stop the test, since the next line
        // would otherwise index an empty list.
        ASSERT_EQ(engines.builds.size(), 1u);
        const auto& [settings, graphicsCard] = engines.builds[0];
        EXPECT_EQ(graphicsCard, c.graphicsCard);
        for (const auto& item : common.items())
            EXPECT_EQ(settings.at(item.key()), item.value()) << item.key();
        EXPECT_EQ(settings.contains("precision"), c.precision);
        if (c.precision)
        {
            EXPECT_EQ(settings["precision"], (nlohmann::json{ { "low", true }, { "gradient_scale", 2560000.0 } }));
            // The JSON library compares numbers by value, so the integer 2560000 would pass the
            // comparison above. The type is therefore checked separately.
            EXPECT_TRUE(settings["precision"]["gradient_scale"].is_number_float());
        }
    }

    ASSERT_EQ(orchestration->start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
    nlohmann::json cloud = common;
    cloud["predefined_stopping_criteria"] = stoppingScenarioCloud;
    cloud["ref_file_name"] = "MimeonTone.wav";
    // The whole object is compared, so an additional key, such as a path of one of the recordings,
    // would fail the test as well.
    EXPECT_EQ(service->createdParameters, cloud) << "only the reference's name leaves the machine";
    EXPECT_EQ(service->createdName, "good");
}

TEST_F(OrchestrationTest, LocalRunEndsByItsStoppingRuleAndItsSessionIsDeletedOnTheMessageThread)
{
    ASSERT_EQ(orchestration->start(request(TrainingBackend::processor)), "");
    EXPECT_TRUE(state().busy.load());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(state().success.load());
    EXPECT_DOUBLE_EQ(state().progress.load(), 1.0);
    EXPECT_FALSE(state().stopRequested.load());
    // The stopping rule of the request ends the run after 50 epochs. Progress reaches 1 and the
    // run counts as a success, unlike one that is stopped.
    EXPECT_EQ(state().getResult()["epochs"], 50u);
    EXPECT_TRUE(state().getStatusText().ends_with(", steps: 50")) << state().getStatusText();
    // The run is over but its session still exists: its end only posts the deletion, and the
    // pointer becomes null when that one call runs.
    EXPECT_NE(state().session, nullptr);
    EXPECT_EQ(runPosted(), 1u);
    EXPECT_EQ(state().session, nullptr);
}

TEST_F(OrchestrationTest, StopBeforeTheFirstEpochEndsTheRun)
{
    stoppedRun();
    EXPECT_FALSE(state().success.load());
    EXPECT_FALSE(state().stopRequested.load());

    // A later run's session is not the one the end of the first run deletes.
    ASSERT_EQ(orchestration->start(request(TrainingBackend::processor)), "");
    // The deletion posted by the first run is still queued while the second run has its own
    // session. Running it now must leave this pointer as it is, so the call has to recognise the
    // session it was posted for.
    const TrainingSession* second = state().session.get();
    runPosted();
    EXPECT_EQ(state().session.get(), second);
    orchestration->requestStop();
    // The worker may already have ended the run and cleared the flag by the time it is read, so
    // either a pending stop or an idle run is right.
    EXPECT_TRUE(state().stopRequested.load() || !state().busy.load());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(state().stopRequested.load());
}

TEST_F(OrchestrationTest, ConcurrencyWizardReadsAndStopsWhileTheWorkerWrites)
{
    ASSERT_EQ(orchestration->start(request(TrainingBackend::processor)), "");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(500);
    uint64_t seenEpochs = 0;
    // Reads progress, status and result as fast as it can while the worker writes them. The time
    // limit turns a run that hangs into a failure of the busy check below.
    while (state().busy.load() && std::chrono::steady_clock::now() < limit)
    {
        const double progress = state().progress.load();
        EXPECT_TRUE(progress >= 0.0 && progress <= 1.0);
        const std::string status = state().getStatusText();
        EXPECT_FALSE(status.empty());
        const nlohmann::json result = state().getResult();
        // Until the first epoch has been reported, the result is not an object and has no fields
        // to read.
        if (result.is_object())
        {
            seenEpochs = result["epochs"].get<uint64_t>();
            // Both values come from one copy of the result. They agree only if the worker
            // publishes the epoch count and the loss history together, so setting them in two
            // steps would fail here now and then.
            EXPECT_EQ(result["validation_loss_history"].size(), seenEpochs);
        }
        if (seenEpochs >= 2 && !state().stopRequested.load())
            orchestration->requestStop();
    }
    EXPECT_FALSE(state().busy.load());
    // The worker may finish further epochs before it notices the stop, so the count has only a
    // lower bound.
    EXPECT_GE(seenEpochs, 2u);
    EXPECT_FALSE(state().success.load());
    EXPECT_FALSE(state().stopRequested.load());
    EXPECT_EQ(runPosted(), 1u);
    EXPECT_EQ(state().session, nullptr);
}

TEST_F(OrchestrationTest, PostedDeletionOutlivingTheOrchestrationDoesNothing)
{
    stoppedRun();
    orchestration.reset();
    // The call is still in the queue, as the count of 1 shows, and runs when its orchestration no
    // longer exists. It must find that out by itself and touch neither the state nor the session.
    EXPECT_EQ(runPosted(), 1u);
}

/** A cloud run: the job's requests run at once (unless the worker holds them), their answers are
    taken at once, the clock is the test's and what the run tells the user is kept. */
struct CloudRun
{
    // The empty second argument means that there is no queue to post to, so answers are taken on
    // the spot and no runPosted() is needed. In the fixture's own orchestration they wait for that
    // call.
    explicit CloudRun(TrainingSession::EngineFactory factory, CloudTraceJob::Runner worker = runAtOnce)
        : run(
            service, {}, [this](bool on) { timer = on; }, [this] { return clock; }, std::move(factory), 1, std::move(worker))
    {
    }

    std::string start(CaptureTrainingRequest request)
    {
        // Replaces whatever callback the request had. It points to this object, as the timer and
        // clock callbacks do, so a CloudRun must stay where it was built.
        request.tellUser = [this](const std::string& message) { told.push_back(message); };
        return run.start(request);
    }
    // Nothing ticks by itself in these tests: the timer flag only records whether the run wants
    // ticks, and the time, in milliseconds, moves only here.
    void tickAt(double ms)
    {
        clock = ms;
        run.timerTick();
    }
    TrainingJobState& state() { return run.getState(); }

    std::shared_ptr<FakeTraceJobService> service = std::make_shared<FakeTraceJobService>();
    double clock = 0.0;
    bool timer = false;
    std::vector<std::string> told;
    TrainingOrchestration run; // last: built over the members above
};

TEST_F(OrchestrationTest, CloudRunIsFollowedByTheTimerToEachEnd)
{
    struct Case
    {
        const char* name;
        std::string endStatus;
        std::string fetchError;
        std::string download;
        bool cancel;
        bool success;
        std::string text;
    };
    const Case cases[] = {
        { "succeeded", "succeeded", "", R"({"version": "0.5.0"})", false, true, "Cloud Tracing finished" },
        { "failed", "failed", "", "", false, false, "The cloud trace job has failed." },
        { "download failed", "succeeded", "HTTP status 403", "", false, false, "Failed to download the cloud trace result." },
        { "download not JSON", "succeeded", "", "<html>", false, false, "The cloud trace result could not be read" },
        { "cancelled by the user", "inprogress", "", "", true, false, "No cloud trace job is running." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CloudRun cloud(engines.factory());
        FakeTraceJobService& scripted = *cloud.service;
        TrainingJobState& s = cloud.state();
        // A result left from an earlier run shows who writes it: a successful download replaces
        // it, while the other ends must leave it alone.
        s.setResult(nlohmann::json{ { "earlier", true } });
        ASSERT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
        EXPECT_TRUE(s.busy.load());
        EXPECT_TRUE(cloud.timer);
        EXPECT_EQ(s.mode.load(), static_cast<int32_t>(TrainingBackend::cloud));
        EXPECT_EQ(s.getStatusText(), "Cloud Tracing in progress...");
        std::ifstream file(fixture("good.wav"), std::ios::binary);
        EXPECT_EQ(scripted.uploadedBytes, std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));

        // Two seconds after the start no poll is due yet, but at 7000 the first one is. The last
        // tick at 13000 leaves six seconds after that poll, enough for the next.
        cloud.tickAt(2000.0);
        EXPECT_EQ(scripted.gets, 0);
        EXPECT_TRUE(s.busy.load());

        scripted.report("inprogress", 40);
        cloud.tickAt(7000.0);
        EXPECT_EQ(scripted.gets, 1);
        EXPECT_DOUBLE_EQ(s.progress.load(), 0.4);
        EXPECT_TRUE(s.busy.load());

        if (c.cancel)
        {
            // The delete request goes out at once, but the run stays busy with its stop pending.
            // The tick at 13000 then finds no job and ends it.
            cloud.run.requestStop();
            EXPECT_TRUE(s.stopRequested.load());
            EXPECT_EQ(scripted.deletes, 1);
        }
        // In the cancelled case the service would still report a job in progress, so that run can
        // end only through the deletion.
        scripted.report(c.endStatus, 100);
        scripted.fetchError = c.fetchError;
        scripted.resultBytes = bytesOf(c.download);
        cloud.tickAt(13000.0);
        EXPECT_FALSE(s.busy.load());
        EXPECT_FALSE(s.stopRequested.load());
        EXPECT_EQ(s.success.load(), c.success);
        EXPECT_EQ(s.getStatusText(), c.text);
        const nlohmann::json expected = c.success ? nlohmann::json{ { "version", "0.5.0" } } : nlohmann::json{ { "earlier", true } };
        EXPECT_EQ(s.getResult(), expected);
        EXPECT_FALSE(cloud.timer);
        EXPECT_TRUE(cloud.told.empty()) << "the end of a run is the wizard's to show";
    }
}

TEST_F(OrchestrationTest, AFailedPollIsShownAndTriedAgainAtTheNextTick)
{
    CloudRun cloud(engines.factory());
    ASSERT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
    cloud.service->report("inprogress", 40);
    cloud.service->getError = "Request timed out";
    // Status 0 stands for a request that got no answer. Unlike the 401 of the lost session, it
    // leaves the run busy and the timer on.
    cloud.service->errorStatus = 0;
    cloud.tickAt(7000.0);
    EXPECT_EQ(cloud.service->gets, 1);
    EXPECT_TRUE(cloud.state().busy.load());
    EXPECT_EQ(cloud.state().getStatusText(), "Request timed out");
    // Only one second has passed since the last poll, yet another is sent: a failed poll does not
    // restart the waiting time.
    cloud.tickAt(8000.0);
    EXPECT_EQ(cloud.service->gets, 2) << "the missed poll is due at once";

    cloud.service->getError.clear();
    cloud.tickAt(9000.0);
    EXPECT_EQ(cloud.service->gets, 3);
    // The next poll that succeeds also replaces the error text, so the user sees the run as in
    // progress again.
    EXPECT_EQ(cloud.state().getStatusText(), "Cloud Tracing in progress...");
    EXPECT_DOUBLE_EQ(cloud.state().progress.load(), 0.4);
    EXPECT_TRUE(cloud.told.empty());
}

TEST_F(OrchestrationTest, ALostSessionEndsTheRunAndKeepsTheJobForTheNextStart)
{
    const std::string signIn = "Please log-in through the account section first.";
    const std::string ended = signIn + "\n" + TrainingOrchestration::jobKeptText;
    for (const bool newCapture : { false, true })
    {
        SCOPED_TRACE(newCapture ? "a new capture starts" : "the same capture starts again");
        CloudRun cloud(engines.factory());
        TrainingJobState& s = cloud.state();
        ASSERT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
        cloud.service->getError = signIn;
        // Status 401 ends the run at the first failed poll instead of trying again. The job is not
        // deleted with it and can still be found in the state under its id.
        cloud.service->errorStatus = 401;
        cloud.tickAt(7000.0);
        EXPECT_FALSE(s.busy.load());
        EXPECT_FALSE(s.success.load());
        EXPECT_FALSE(cloud.timer);
        EXPECT_EQ(s.getStatusText(), ended);
        EXPECT_EQ(cloud.told, std::vector<std::string>{ ended });
        ASSERT_TRUE(s.cloudJob.getJob().has_value());
        EXPECT_EQ(s.cloudJob.getJob()->id, "job-7");

        // Signed in again.
        cloud.service->getError.clear();
        if (newCapture)
        {
            // Its recording is another: the kept job is no run of it, and it still runs.
            cloud.run.forgetRun();
            // The request is the same in both passes. Only the forgetRun() before it makes this a
            // new capture, which may not take over the kept job.
            EXPECT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
            EXPECT_EQ(cloud.told.back(), CloudTraceJob::alreadyRunningText);
            EXPECT_FALSE(s.busy.load());
            // The count stays at the one job of the first start: while the kept job may still run,
            // a second one is not created.
            EXPECT_EQ(cloud.service->creates, 1);
            continue;
        }
        EXPECT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
        EXPECT_TRUE(s.busy.load());
        EXPECT_TRUE(cloud.timer);
        EXPECT_EQ(cloud.service->creates, 1) << "the kept job is followed, no other started";
        cloud.service->report("succeeded", 100);
        cloud.service->resultBytes = bytesOf(R"({"version": "0.5.0"})");
        // The run that took up the kept job is polled and downloaded like any other, so its end
        // sets the same status, success flag and result.
        cloud.tickAt(13000.0);
        EXPECT_FALSE(s.busy.load());
        EXPECT_TRUE(s.success.load());
        EXPECT_EQ(s.getStatusText(), "Cloud Tracing finished");
        EXPECT_EQ(s.getResult(), (nlohmann::json{ { "version", "0.5.0" } }));
    }
}

TEST_F(OrchestrationTest, AStopDuringTheCloudStartDeletesTheJobOnceItIsStarted)
{
    // Holds each request until runNext() lets it go, which opens the gap between the start and its
    // answer that this test needs. Declared before the run that uses its worker, so it is
    // destroyed after it.
    HeldRequests requests;
    CloudRun cloud(engines.factory(), requests.worker());
    TrainingJobState& s = cloud.state();
    ASSERT_EQ(cloud.start(request(TrainingBackend::cloud, "MimeonTone.wav")), "");
    EXPECT_TRUE(s.busy.load());
    EXPECT_EQ(cloud.service->creates, 0);
    // No job exists yet that could be deleted, so the stop can only be noted and has to wait for
    // the answer to the start.
    cloud.run.requestStop();
    EXPECT_TRUE(s.stopRequested.load());
    cloud.tickAt(1000.0);
    EXPECT_TRUE(s.busy.load()) << "a tick leaves a request that is out alone";

    // The first held request carries the whole start of the job. Its answer finds the stop pending
    // and queues the deletion, which is the second request.
    ASSERT_TRUE(requests.runNext());
    EXPECT_EQ(cloud.service->starts, 1);
    ASSERT_TRUE(requests.runNext());
    EXPECT_EQ(cloud.service->deletedId, "job-7");
    // The deletion alone does not end the run. The next tick sees that no job is left, clears both
    // flags and switches the timer off.
    cloud.tickAt(2000.0);
    EXPECT_FALSE(s.busy.load());
    EXPECT_FALSE(s.stopRequested.load());
    EXPECT_FALSE(s.success.load());
    EXPECT_EQ(s.getStatusText(), CloudTraceJob::noJobText);
    EXPECT_FALSE(cloud.timer);
}

} // namespace
