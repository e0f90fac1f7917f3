// A session trains while another thread reads everything the session publishes and a third asks
// it to stop (run under the thread sanitizer in CI): the readers never see a torn value and the
// run ends once, after the epoch in progress.

#include "Source/neural_mimeon/training/TrainingSession.h"
#include "tests/training/SessionKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace Ostrum;

TEST(TrainingSessionConcurrency, ReadersAndAStopWhileTraining)
{
    training_test::RunRecorder recorder;
    TrainingSession session(2);
    session.setCaptureData(training_test::syntheticCapture(2 * 16 * training_test::smallSegment, 16 * training_test::smallSegment),
                           training_test::smallSegment);
    nlohmann::json settings = training_test::tinySettings();
    settings["override_stopping_criteria"] = { { "minimum_epochs", 100000 }, { "maximum_epochs", 100000 } };
    session.configure(settings, false);
    recorder.install(session);

    std::atomic<bool> reading{ true };
    std::atomic<uint64_t> reads{ 0 };
    std::thread reader([&] {
        while (reading.load())
        {
            const double epoch = session.getEpochProgress();
            const double overall = session.getOverallProgress();
            EXPECT_TRUE(epoch >= 0.0 && epoch <= 1.0);
            EXPECT_TRUE(overall >= 0.0 && overall <= 1.0);
            const std::string status = session.getStatusText();
            EXPECT_TRUE(status.empty() || status.find("seconds for step") != std::string::npos) << status;
            (void)session.getRunCount();
            (void)session.isFinished();
            (void)session.isOnGraphicsCard();
            reads.fetch_add(1);
        }
    });
    session.run(-1);
    std::thread stopper([&] {
        while (session.getEpochCount() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session.stop();
    });
    const bool ended = recorder.waitForEnd();
    stopper.join();
    reading.store(false);
    reader.join();

    ASSERT_TRUE(ended);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(recorder.ends(), 1);
    EXPECT_GE(session.getEpochCount(), 3u);
    EXPECT_EQ(session.getRunCount(), 0);
    EXPECT_FALSE(session.isFinished());
    EXPECT_GT(reads.load(), 0u);
    // Every epoch reported once; a stop that lands between two epochs adds the end's report.
    const std::vector<TrainingStatus> statuses = recorder.statusCopy();
    EXPECT_GE(statuses.size(), session.getEpochCount());
    EXPECT_LE(statuses.size(), session.getEpochCount() + 1);
    EXPECT_TRUE(statuses.back().runEnded);
}

} // namespace
