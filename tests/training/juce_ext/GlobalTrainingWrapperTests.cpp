// The orchestration inside the toolkit: a finished local session is deleted by a call posted to
// the message thread, and a cloud run is followed by the 5000 ms timer to its end.

#include "Source/neural_mimeon/training/juce_ext/GlobalTrainingWrapper.h"

#include "Source/neural_mimeon/training/TrainingNames.h"
#include "tests/training/FakeTraceJobService.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using namespace Ostrum;

// Runs the wrapper on a live message loop, since both of its endings arrive as messages. Each case
// starts a request, then pumps until the shared job state shows the end, and reads success and
// texts after that. The state is taken by reference from the orchestration, so it shows changes as
// they happen.
std::string fixture(const std::string& name) { return std::string(RIGVALE_CAPTURE_FIXTURES) + "/" + name; }

// The cloud has a scenario of its own; the local modes use the fixed fifty epochs.
CaptureTrainingRequest captureRequest(TrainingBackend mode, const std::string& referencePath)
{
    CaptureTrainingRequest r;
    r.referencePath = referencePath;
    r.processedPath = fixture("good.wav");
    r.configurationName = "EWA_FEATHER";
    r.backendMode = static_cast<int32_t>(mode);
    r.stoppingScenario = mode == TrainingBackend::cloud ? stoppingScenarioCloud : stoppingScenarioAlways50;
    return r;
}

TEST(GlobalTrainingWrapper, StoppedLocalRunIsDeletedOnTheMessageThread)
{
    // Declared first so that it is destroyed last, after the wrapper that posts messages and runs
    // a timer.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    GlobalTrainingWrapper training(nullptr);
    TrainingJobState& state = training.getOrchestration().getState();
    // An empty text means the run was accepted; otherwise it is the reason.
    ASSERT_EQ(training.start(captureRequest(TrainingBackend::processor, fixture("reference.wav"))), "");
    training.getOrchestration().requestStop();
    // A stop lets the epoch in progress complete, so the limit is generous.
    EXPECT_TRUE(UiHarness::pumpUntil([&] { return state.session == nullptr; }, std::chrono::seconds(60)));
    EXPECT_FALSE(state.busy.load());
    EXPECT_FALSE(state.success.load());
}

TEST(GlobalTrainingWrapper, CloudRunIsPolledByTheTimerUntilItEnds)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // The process id keeps parallel test processes out of each other's folder.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("wrapper-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path tone = folder / "MimeonTone.wav";
    std::filesystem::copy_file(fixture("reference.wav"), tone, std::filesystem::copy_options::overwrite_existing);

    auto service = std::make_shared<training_test::FakeTraceJobService>();
    // Prepared before the start, so the first poll already finds the job done.
    service->report("succeeded", 100);
    service->resultBytes = training_test::bytesOf(R"({"version": "0.5.0"})");
    GlobalTrainingWrapper training(nullptr);
    training.setSharingClient(service);
    TrainingJobState& state = training.getOrchestration().getState();
    ASSERT_EQ(training.start(captureRequest(TrainingBackend::cloud, tone.string())), "");
    EXPECT_TRUE(state.busy.load());
    // Twelve seconds leave room for two ticks of the timer.
    EXPECT_TRUE(UiHarness::pumpUntil([&] { return !state.busy.load(); }, std::chrono::seconds(12)));
    EXPECT_TRUE(state.success.load());
    EXPECT_EQ(state.getStatusText(), "Cloud Tracing finished");
    EXPECT_EQ(state.getResult(), (nlohmann::json{ { "version", "0.5.0" } }));
    std::filesystem::remove_all(folder);
}

} // namespace
