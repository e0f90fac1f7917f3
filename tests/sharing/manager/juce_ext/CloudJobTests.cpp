// The cloud training job through the real client against the local test service, with the
// message loop of the test thread as the host's window thread: a service that trickles, keeps
// silent or reads an upload slowly never holds that thread, and a job whose token the service
// refuses signs in again, or ends keeping the job for the next sign-in.

#include "Source/neural_mimeon/training/TrainingNames.h"
#include "Source/neural_mimeon/training/TrainingOrchestration.h"
#include "Source/sharing/AnswerRules.h"
#include "Source/sharing/SessionTraceJobRequests.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"
#include "tests/ui/harness/Heartbeat.h"

#include "framework/core/JSON.h"

#include <algorithm>
#include <optional>

namespace Rigvale::Sharing::test
{
namespace
{
using namespace std::chrono_literals;
using Ostrum::CloudTraceJob;
using Ostrum::TrainingOrchestration;
using UiHarness::MessageThreadHeartbeat;

// The longest the host's window may wait for a message while a request runs.
constexpr auto windowThreadLimit = 50ms;

void postToMessageThread(std::function<void()> call) { juce::MessageManager::callAsync(std::move(call)); }

class Ticker : public juce::Timer
{
public:
    void timerCallback() override
    {
        if (tick)
            tick();
    }
    std::function<void()> tick;
};

class CloudJobWithTheService : public SharingManagerTest
{
protected:
    void SetUp() override
    {
        SharingManagerTest::SetUp();
        ASSERT_TRUE(toneFolder.getFile().createDirectory());
        ASSERT_TRUE(fixture("reference.wav").copyFileTo(toneFolder.getFile().getChildFile("MimeonTone.wav")));
        signIn("alice");
    }

    void TearDown() override
    {
        ticker.stopTimer();
        training.reset(); // waits for its requests
        toneFolder.getFile().deleteRecursively();
        SharingManagerTest::TearDown();
    }

    static juce::File fixture(const char* name) { return juce::File(RIGVALE_CAPTURE_FIXTURES).getChildFile(name); }

    /** The job's requests as the plug-in makes them: the real client, signing in again with the
        fake account when the service refuses the token. */
    std::shared_ptr<TraceJobRequests> requests()
    {
        return std::make_shared<SessionTraceJobRequests>(std::shared_ptr<PatchmartClient>(makeTestClient(service.baseAddress())), &account);
    }

    /** The orchestration as the plug-in builds it, but its timer ticks every 20 ms and its clock
        runs 250 times as fast: a poll is due at every tick. */
    void makeTraining()
    {
        training = std::make_unique<TrainingOrchestration>(
            requests(), postToMessageThread,
            [this](bool run) {
                if (run)
                    ticker.startTimer(20);
                else
                    ticker.stopTimer();
            },
            [] { return juce::Time::getMillisecondCounterHiRes() * 250.0; });
        ticker.tick = [this] { training->timerTick(); };
    }

    Ostrum::CaptureTrainingRequest cloudRequest()
    {
        Ostrum::CaptureTrainingRequest r;
        r.referencePath = toneFolder.getFile().getChildFile("MimeonTone.wav").getFullPathName().toStdString();
        r.processedPath = fixture("good.wav").getFullPathName().toStdString();
        r.configurationName = "EWA_FEATHER";
        r.backendMode = static_cast<int32_t>(Ostrum::TrainingBackend::cloud);
        r.stoppingScenario = Ostrum::stoppingScenarioCloud;
        r.tellUser = [this](const std::string& message) { told.push_back(message); };
        return r;
    }

    Ostrum::TrainingJobState& state() { return training->getState(); }

    /** Pumps until the run has ended, keeping every status text it showed. */
    bool followToTheEnd(std::chrono::milliseconds limit = 20000ms)
    {
        return pumpUntil(
            [this] {
                const std::string text = state().getStatusText();
                if (shownTexts.empty() || shownTexts.back() != text)
                    shownTexts.push_back(text);
                return !state().busy.load();
            },
            limit);
    }

    int requestsTo(const std::string& method, const std::string& path)
    {
        int count = 0;
        for (const LoggedRequest& request : service.requests())
            count += request.method == method && request.path == path ? 1 : 0;
        return count;
    }

    juce::TemporaryFile toneFolder;
    Ticker ticker;
    std::unique_ptr<TrainingOrchestration> training;
    std::vector<std::string> told;
    std::vector<std::string> shownTexts;
};

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(CloudJobWithTheService, APollTheServiceTricklesOrKeepsSilentLeavesTheWindowThreadFreeAndIsTriedAgain)
{
    for (const SlowAnswer& c :
         slowAnswers({ { "method", "GET" }, { "path_prefix", "/v1/trace_jobs/" }, { "status", 200 }, { "body", "{}" } }))
    {
        SCOPED_TRACE(c.name);
        service.reset();
        signIn("alice");
        shownTexts.clear();
        makeTraining();
        service.script(c.fault);
        ASSERT_EQ(training->start(cloudRequest()), "");

        const MessageThreadHeartbeat heartbeat;
        ASSERT_TRUE(followToTheEnd());
        EXPECT_LT(heartbeat.longestWait(), windowThreadLimit);
        EXPECT_GT(heartbeat.beats(), 100);
        EXPECT_TRUE(contains(shownTexts, ErrorTexts::connection)) << "the missed poll is shown while the job goes on";
        EXPECT_TRUE(state().success.load());
        EXPECT_EQ(state().getStatusText(), "Cloud Tracing finished");
        EXPECT_TRUE(state().getResult().contains("model"));
        EXPECT_TRUE(told.empty());
        ticker.stopTimer();
        training.reset();
    }
}

TEST_F(CloudJobWithTheService, AnUploadTheStorageReadsAtOneMegabytePerSecondLeavesTheWindowThreadFree)
{
    service.script({ { "method", "PUT" }, { "path_prefix", "/storage/" }, { "read_bytes_per_second", 1000 * 1000 } });
    CloudTraceJob job(requests(), postToMessageThread);
    Ostrum::Variant settings;
    Ostrum::JSON::parse(Ostrum::String::fromUTF8(R"({"samplerate":48000})"), settings);
    std::vector<uint8_t> recording(20 * 1024 * 1024, 7);
    const MessageThreadHeartbeat heartbeat;
    std::optional<CloudTraceJob::Outcome> started;
    // Started from a message, as a click starts it.
    postToMessageThread([&] {
        job.start("Plexi", std::move(recording), settings, [&started](const CloudTraceJob::Outcome& outcome) { started = outcome; });
    });
    ASSERT_TRUE(pumpUntil([&] { return started.has_value(); }, 20000ms));
    EXPECT_LT(heartbeat.longestWait(), windowThreadLimit);
    // The tests' time limit (6 s) ends the upload of what takes 20 s at that rate.
    EXPECT_EQ(started->error, ErrorTexts::connection);
    EXPECT_FALSE(job.getJob().has_value());
    EXPECT_EQ(requestsTo("POST", "/v1/trace_jobs"), 1);
}

TEST_F(CloudJobWithTheService, APollAnswered401SignsInAgainOrEndsKeepingTheJob)
{
    for (const bool signInWorks : { true, false })
    {
        SCOPED_TRACE(signInWorks ? "the sign-in works" : "the sign-in fails");
        service.reset();
        signIn("alice");
        account.set(true, "acct-alice", signInWorks ? "" : "The account service is unreachable.");
        told.clear();
        makeTraining();
        service.script(
            { { "method", "GET" }, { "path_prefix", "/v1/trace_jobs/" }, { "status", 401 }, { "body", R"({"detail":"Token expired"})" } });
        ASSERT_EQ(training->start(cloudRequest()), "");
        ASSERT_TRUE(followToTheEnd());
        EXPECT_EQ(requestsTo("POST", "/v1/login"), signInWorks ? 1 : 0);

        if (!signInWorks)
        {
            const std::string ended = std::string("The account service is unreachable.\n") + TrainingOrchestration::jobKeptText;
            EXPECT_EQ(told, std::vector<std::string>{ ended });
            EXPECT_EQ(state().getStatusText(), ended);
            EXPECT_FALSE(state().success.load());
            ASSERT_TRUE(state().cloudJob.getJob().has_value());
            EXPECT_EQ(state().cloudJob.getJob()->id, "job-2") << "the job's id is kept";
            // Signed in again (the start of the capture's tracing signs in first): the same job
            // is followed to its end.
            account.set(true, "acct-alice");
            signIn("alice");
            ASSERT_EQ(training->start(cloudRequest()), "");
            ASSERT_TRUE(followToTheEnd());
        }
        EXPECT_EQ(requestsTo("POST", "/v1/trace_jobs"), 1) << "one job only";
        EXPECT_TRUE(state().success.load());
        EXPECT_EQ(state().getStatusText(), "Cloud Tracing finished");
        EXPECT_TRUE(state().getResult().contains("model"));
        EXPECT_EQ(requestsTo("GET", "/results/job-2"), 1);
        ticker.stopTimer();
        training.reset();
    }
}

} // namespace
} // namespace Rigvale::Sharing::test
