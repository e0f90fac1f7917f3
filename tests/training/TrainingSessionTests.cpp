// The training session: epochs on the capture fixtures, the stopping rule, the optimiser's
// schedule, the run's ends (numerical error, missing data, a failing callback, a stop between
// epochs) and the fall-back to the processor when the graphics back end cannot start.

#include "Source/neural_mimeon/training/TrainingSession.h"
#include "tests/training/SessionKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <regex>
#include <set>
#include <thread>

namespace
{
using namespace Ostrum;
using training_test::RunRecorder;
using training_test::smallSegment;
using training_test::syntheticCapture;
using training_test::tinySettings;

// Trains real sessions on their worker and judges them by what they publish. A typical case builds
// a session, connects a RunRecorder before run(), blocks in waitForEnd() and then reads statuses,
// results and counters, so the checks see a run that is over. Recorders are declared before the
// session they serve, so the session is destroyed first, while what its callbacks write to still
// exists. The expression here accepts an epoch's status line with nothing before or after it; the
// loss needs digits and six decimals, so a line with "nan" in place of the loss does not match.
const std::regex epochLine(R"(^\d+ seconds for step, validation loss: \d+\.\d{6}, steps: \d+$)");

std::string fixture(const std::string& name) { return std::string(RIGVALE_CAPTURE_FIXTURES) + "/" + name; }

/** A session on the synthetic capture (two batches a training epoch, one of validation). */
std::unique_ptr<TrainingSession> smallSession(nlohmann::json settings, int64_t trainingLength = 2 * 16 * smallSegment,
                                              int64_t validationLength = 16 * smallSegment)
{
    auto session = std::make_unique<TrainingSession>(1);
    // Batches hold 16 segments: the default lengths give 32 segments to train on and 16 to
    // validate with, and cases shorten one of them to fall below a batch.
    session->setCaptureData(syntheticCapture(trainingLength, validationLength), smallSegment);
    // The false keeps the session on the processor; the graphics cases below pass true.
    session->configure(std::move(settings), false);
    return session;
}

// The one case that reads its capture from recordings and trains a predefined configuration, so
// the segment length and the weight count come from the session and not from the small settings.
TEST(TrainingSession, SmallestConfigurationTrainsThreeEpochsOnTheCaptureFixtures)
{
    RunRecorder recorder;
    TrainingSession session;
    CaptureLevelReport report;
    // The data has to pass the level check first; the report's message explains a refusal when the
    // assertion stops the test.
    session.prepareCaptureData(report, fixture("reference.wav"), fixture("good.wav"), 48000);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(session.getSegmentLength(), 8192u);
    session.configure({ { "predefined_config", "EWA_FEATHER" } }, false);
    recorder.install(session);
    // A positive argument asks for that many epochs, and the run ends by itself after the third.
    session.run(3);
    ASSERT_TRUE(recorder.waitForEnd());

    const std::vector<TrainingStatus> statuses = recorder.statusCopy();
    ASSERT_EQ(statuses.size(), 3u);
    // Indices 0 to 2 are the three epochs: the last one alone carries runEnded, and finished stays
    // false because the count ended the run, not the stopping rule.
    for (size_t i = 0; i < statuses.size(); ++i)
    {
        EXPECT_TRUE(std::regex_match(statuses[i].text, epochLine)) << statuses[i].text;
        EXPECT_EQ(statuses[i].runEnded, i == 2);
        EXPECT_FALSE(statuses[i].finished);
    }
    // The comma and space are part of the ending, so a line with "steps: 13" would not pass.
    EXPECT_TRUE(statuses[2].text.ends_with(", steps: 3"));
    EXPECT_EQ(session.getRunCount(), 0);
    EXPECT_FALSE(session.isFinished());
    EXPECT_EQ(session.getEpochCount(), 3u);

    // Each result is a snapshot taken after its epoch, which is why the first holds one loss and
    // the last holds three.
    const std::vector<nlohmann::json> results = recorder.resultCopy();
    ASSERT_EQ(results.size(), 3u);
    const nlohmann::json& last = results.back();
    std::vector<std::string> keys;
    for (const auto& item : last.items())
        keys.push_back(item.key());
    // The JSON object iterates in key order, so the expected names are alphabetical whatever order
    // the session wrote them in.
    EXPECT_EQ(keys, (std::vector<std::string>{ "architecture", "config", "epochs", "proc_file_path", "ref_file_path", "samplerate",
                                               "validation_loss", "validation_loss_history", "version", "weights" }));
    EXPECT_EQ(last["epochs"], 3u);
    EXPECT_EQ(last["weights"].size(), 3026u);
    EXPECT_EQ(last["samplerate"].get<double>(), 48000.0);
    EXPECT_EQ(last["ref_file_path"], fixture("reference.wav"));
    EXPECT_EQ(last["proc_file_path"], fixture("good.wav"));
    EXPECT_EQ(results[0]["validation_loss_history"].size(), 1u);

    const std::vector<float> history = last["validation_loss_history"].get<std::vector<float>>();
    ASSERT_EQ(history.size(), 3u);
    for (float v : history)
        EXPECT_TRUE(std::isfinite(v) && v > 0.0f) << v;
    // Both later losses are compared with the first, not with each other, so a small rise from the
    // second epoch to the third is allowed.
    EXPECT_LT(history[2], history[0]);
    EXPECT_LT(history[1], history[0]);
    // The history was read back as float, so it is widened again before an exact comparison with
    // the stored double.
    EXPECT_EQ(last["validation_loss"].get<double>(), static_cast<double>(history[2]));
}

// One run of the stopping rule: the first four values after the name go into the session, the last
// two are what it must show afterwards.
struct StoppingCase
{
    const char* name;
    uint64_t minimumEpochs;
    uint64_t maximumEpochs;
    double minimumLoss;
    // -1 leaves the end to the stopping rule; a positive number is a count of epochs that replaces
    // it.
    int32_t runCount;
    uint64_t epochs;
    // True when the rule ended the run, false when the count did.
    bool finished;
};

// Each case gets a fresh session and recorder, so epoch counts and reports do not carry over.
TEST(TrainingSession, StoppingRule)
{
    // A loss limit of 1e9 is met from the first epoch, so the minimum decides: 3 in the first
    // case, 50 in the third. A limit of 0.0 is never met, so the second case runs to its maximum
    // of 4. The last case asks for 3 epochs with a maximum of 1 and still trains 3.
    const StoppingCase cases[] = {
        { "loss under the limit: stops at the minimum", 3, 6, 1e9, -1, 3, true },
        { "loss never under the limit: stops at the maximum", 2, 4, 0.0, -1, 4, true },
        { "default maximum, loss under the limit: trains on to the fiftieth epoch", 50, 170, 1e9, -1, 50, true },
        { "a count of epochs: the rule is not applied", 1, 1, 1e9, 3, 3, false },
    };
    for (const StoppingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        nlohmann::json settings = tinySettings();
        settings["override_stopping_criteria"] = { { "minimum_epochs", c.minimumEpochs },
                                                   { "maximum_epochs", c.maximumEpochs },
                                                   { "minimum_validation_loss", c.minimumLoss } };
        RunRecorder recorder;
        auto session = smallSession(settings);
        recorder.install(*session);
        session->run(c.runCount);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(session->getEpochCount(), c.epochs);
        EXPECT_EQ(session->isFinished(), c.finished);
        EXPECT_EQ(recorder.statusCopy().back().finished, c.finished);
        EXPECT_EQ(recorder.ends(), 1);
        // A run ended by the rule reports 1.0 even below its maximum, as with 50 epochs of 170. A
        // counted run reports the plain ratio, which for the last case is 3 / 1 = 3.0.
        EXPECT_DOUBLE_EQ(session->getOverallProgress(),
                         c.finished ? 1.0 : static_cast<double>(c.epochs) / static_cast<double>(c.maximumEpochs));
        EXPECT_EQ(session->getValidationLossHistory().size(), c.epochs);
    }
}

// The "epochs" setting seeds the epoch counter, and the optimiser's decay and bias corrections
// must continue from there instead of starting at step one.
TEST(TrainingSession, ResumedRunContinuesTheOptimiserSchedule)
{
    nlohmann::json settings = tinySettings();
    settings["epochs"] = 85;
    RunRecorder recorder;
    auto session = smallSession(settings);
    // 85 epochs of the default maximum of 170 are half the way, before anything has run.
    EXPECT_DOUBLE_EQ(session->getOverallProgress(), 0.5);

    // Configuring the same session again replaces the counter, so the run below starts at 100 and
    // ends at 101.
    settings["epochs"] = 100;
    session->configure(settings, false);
    recorder.install(*session);
    session->run(1);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(session->getEpochCount(), 101u);
    EXPECT_EQ(recorder.resultCopy().at(0)["epochs"], 101u);
    // The history holds the losses measured here, one entry, not one for each of the 101 epochs.
    EXPECT_EQ(session->getValidationLossHistory().size(), 1u);

    // Two batches an epoch: the last step of this epoch is t = 100 x 2 + 2.
    const float t = 202.0f;
    // The rate decays once an epoch: 0.993 to the power 100 is about 0.495, times 0.004 about
    // 0.00198; the first moment's correction is practically 1 at t = 202. The power is taken in
    // double from the float 0.993f, so that the rounding agrees with the engine's.
    const float alpha = static_cast<float>(std::pow(static_cast<double>(0.993f), 100.0)) * 0.004f / (1.0f - std::pow(0.9f, t));
    // The second moment's correction still matters at this step: 0.999 to the power 202 is about
    // 0.817, which gives 1 / 0.183, about 5.46.
    const float correction = 1.0f / (1.0f - std::pow(0.999f, t));
    const std::vector<ggml_tensor*> nodes = session->getEngine()->adamNodes();
    // Without a node the loop below would check nothing and pass.
    ASSERT_FALSE(nodes.empty());
    for (ggml_tensor* node : nodes)
    {
        EXPECT_FLOAT_EQ(ggml_get_op_params_f32(node, 2), alpha);
        EXPECT_FLOAT_EQ(ggml_get_op_params_f32(node, 3), correction);
        EXPECT_FLOAT_EQ(ggml_get_op_params_f32(node, 5), 1.0f);
    }
}

// Three lengths of missing data with three different ends: too little to validate, too little to
// train, and none.
TEST(TrainingSession, ShortDataEndsOrReportsAsTheRuleSays)
{
    {
        SCOPED_TRACE("validation shorter than one batch of segments: numerical error, no result");
        RunRecorder recorder;
        // 15 segments do not fill a batch of 16, so no validation loss can be formed and the
        // epoch's loss is NaN.
        auto session = smallSession(tinySettings(), 2 * 16 * smallSegment, 15 * smallSegment);
        recorder.install(*session);
        session->run(-1);
        ASSERT_TRUE(recorder.waitForEnd());
        ASSERT_EQ(recorder.statusCopy().size(), 1u);
        EXPECT_EQ(recorder.statusCopy()[0].text, "Numerical error occurred during tracing");
        EXPECT_TRUE(recorder.resultCopy().empty());
        // The failed epoch is still counted and its NaN stays in the history; what is held back is
        // the result.
        EXPECT_EQ(session->getEpochCount(), 1u);
        EXPECT_TRUE(std::isnan(session->getValidationLossHistory().at(0)));
        EXPECT_FALSE(session->isFinished());
    }
    {
        SCOPED_TRACE("training shorter than one batch: no step, yet the epoch validates, counts and reports");
        RunRecorder recorder;
        // A length of 100 gives no training batch, while the 16 validation segments fill one, so
        // the loss is a real number and the usual line is reported.
        auto session = smallSession(tinySettings(), 100, 16 * smallSegment);
        recorder.install(*session);
        session->run(1);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_TRUE(std::regex_match(recorder.statusCopy().at(0).text, epochLine));
        EXPECT_EQ(recorder.resultCopy().size(), 1u);
        EXPECT_EQ(session->getEpochCount(), 1u);
    }
    {
        SCOPED_TRACE("no capture data: the run ends before its first epoch");
        RunRecorder recorder;
        TrainingSession session(1);
        session.configure(tinySettings(), false);
        recorder.install(session);
        session.run(-1);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.statusCopy().at(0).text, "ERROR OCCURED");
        // Unlike the NaN case, the run stops before an epoch is counted.
        EXPECT_EQ(session.getEpochCount(), 0u);
        EXPECT_EQ(session.getRunCount(), 0);
    }
}

// The result callback throws after the epoch has been counted, which is why one epoch is expected
// although no result was stored.
TEST(TrainingSession, ExceptionInAnEpochEndsTheRunWithItsText)
{
    RunRecorder recorder;
    auto session = smallSession(tinySettings());
    // The status callback stays the recorder's, since the end of the run is learnt from it.
    session->setCallbacks([](nlohmann::json) { throw std::runtime_error("result store failed"); }, recorder.statuses());
    // Capturing starts before the run and ends once it is over, so the worker's message falls
    // inside.
    testing::internal::CaptureStdout();
    session->run(-1);
    ASSERT_TRUE(recorder.waitForEnd());
    // Ended, not retried: the worker stays idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Caught exception \"result store failed\""), std::string::npos) << printed;
    ASSERT_EQ(recorder.statusCopy().size(), 1u);
    EXPECT_EQ(recorder.statusCopy()[0].text, "ERROR OCCURED: result store failed");
    EXPECT_EQ(session->getEpochCount(), 1u);
    EXPECT_EQ(session->getRunCount(), 0);
}

// A stop has two places to land, before an epoch or within one, and each must give a single end
// report.
TEST(TrainingSession, StopEndsTheRunOnceWhereverItLands)
{
    {
        SCOPED_TRACE("stop right after the start, most often before the first epoch");
        RunRecorder recorder;
        auto session = smallSession(tinySettings());
        recorder.install(*session);
        session->run(-1);
        session->stop();
        ASSERT_TRUE(recorder.waitForEnd());
        // Leaves time for a second end report to arrive, which the count below would then show.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.ends(), 1);
        // Whether the worker had begun an epoch when the stop came is a race, so 0 and 1 are both
        // right.
        EXPECT_LE(session->getEpochCount(), 1u);
        EXPECT_FALSE(session->isFinished());
    }
    {
        SCOPED_TRACE("stop during an epoch: that epoch completes and ends the run");
        RunRecorder recorder;
        auto session = smallSession(tinySettings());
        // The callback is stored inside the session it stops, so it takes a plain pointer and no
        // ownership.
        TrainingSession* const running = session.get();
        // The stop comes from within the epoch it ends; if stop() waited for that epoch, it would
        // wait for itself.
        session->setCallbacks([running](nlohmann::json) { running->stop(); }, recorder.statuses());
        session->run(-1);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(session->getEpochCount(), 1u);
        EXPECT_EQ(recorder.ends(), 1);
        EXPECT_TRUE(recorder.statusCopy().at(0).runEnded);
    }
}

// Destroying a session in the middle of a callback must block until that epoch has also reported
// its status.
TEST(TrainingSession, DestructorWaitsForTheRunningEpochAndItsCallbacks)
{
    std::atomic<bool> entered{ false };
    std::atomic<bool> completed{ false };
    auto session = smallSession(tinySettings());
    session->setCallbacks(
        [&](nlohmann::json) {
            // Signals that the epoch is in its result callback, then holds it there for 300 ms so
            // that the destructor starts meanwhile.
            entered.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        },
        [&](const TrainingStatus&) { completed.store(true); });
    session->run(-1);
    // Without this wait the session could be destroyed before its first epoch, and the status flag
    // would prove nothing.
    while (!entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    session.reset();
    EXPECT_TRUE(completed.load());
}

// A start failure is settled inside configure(): the session stays usable and says in its status
// why it runs on the processor.
TEST(TrainingSession, GraphicsBackEndThatCannotStartFallsBackToTheProcessor)
{
    RunRecorder recorder;
    // The second argument is the function that builds the engine; this one stands for a machine
    // without a graphics adapter.
    TrainingSession session(1, training_test::noAdapterEngine);
    session.setCaptureData(syntheticCapture(2 * 16 * smallSegment, 16 * smallSegment), smallSegment);
    nlohmann::json settings = tinySettings();
    settings["precision"] = { { "low", true }, { "gradient_scale", 4.0 } };
    session.configure(settings, true);
    EXPECT_FALSE(session.isOnGraphicsCard());
    EXPECT_EQ(session.getStatusText(), "on the processor: the graphics back end is not available (no graphics adapter)");
    // The processor trains at full precision with the settings' loss scale.
    EXPECT_FLOAT_EQ(session.getEngine()->gradientScale(), 4.0f);

    recorder.install(session);
    session.run(1);
    ASSERT_TRUE(recorder.waitForEnd());
    const std::string line = recorder.statusCopy().at(0).text;
    const std::string note = " (on the processor: the graphics back end is not available (no graphics adapter))";
    // The reason follows each epoch's line in brackets; cut off by its length, it must leave an
    // ordinary epoch line.
    ASSERT_TRUE(line.ends_with(note)) << line;
    EXPECT_TRUE(std::regex_match(line.substr(0, line.size() - note.size()), epochLine)) << line;

    // Settings the processor cannot build either are refused with their own error.
    nlohmann::json shortWeights = tinySettings();
    shortWeights["weights"] = { 0.5, 0.5 };
    // Here the processor's attempt fails as well, so configure() throws, and the text must be
    // about the weights rather than the missing adapter.
    try
    {
        session.configure(shortWeights, true);
        ADD_FAILURE() << "configured";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_NE(std::string(e.what()).find("\"weights\" holds 2 values"), std::string::npos) << e.what();
    }
}

// Configuring succeeds here and the failure comes with the first batch, so the change of engine
// happens in the middle of a run.
TEST(TrainingSession, GraphicsBackEndThatFailsDuringAnEpochHandsTheRunToTheProcessor)
{
    // The "device" engine holds half the session's batch, so its first batch fails as a device
    // error would.
    const auto failingDevice = [](const nlohmann::json& settings, int64_t length, int64_t batch, bool graphicsCard, int threads) {
        // With batches of 16 the "device" engine is built for 8. Its own graphics flag stays
        // false, so the case needs no graphics hardware.
        return std::make_unique<TrainingWrapper>(settings, length, graphicsCard ? batch / 2 : batch, false, threads);
    };
    RunRecorder recorder;
    TrainingSession session(1, failingDevice);
    session.setCaptureData(syntheticCapture(2 * 16 * smallSegment, 16 * smallSegment), smallSegment);
    session.configure(tinySettings(), true);
    EXPECT_TRUE(session.isOnGraphicsCard());
    // Empty, because nothing has failed yet; the note appears once a batch has been tried.
    EXPECT_EQ(session.getStatusText(), "");

    recorder.install(session);
    session.run(2);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_FALSE(session.isOnGraphicsCard());
    EXPECT_EQ(session.getEpochCount(), 2u) << "the failed epoch is run again";
    const std::vector<TrainingStatus> statuses = recorder.statusCopy();
    ASSERT_EQ(statuses.size(), 2u);
    // Matches up to the opening bracket, leaving the engine's own error text free.
    for (const TrainingStatus& status : statuses)
        EXPECT_NE(status.text.find(" (on the processor: the graphics back end failed ("), std::string::npos) << status.text;
}

// Covers both directions: fewer segments wanted than exist, and more.
TEST(TrainingSession, ShuffledSegmentOrder)
{
    TrainingSession a(1);
    TrainingSession b(1);
    // 8 of 10 segments: the order is cut short, and the set below shows that no segment is drawn
    // twice.
    const std::vector<int64_t> cut = a.shuffledSegmentOrder(10, 8);
    EXPECT_EQ(cut, b.shuffledSegmentOrder(10, 8)) << "the generator starts from its fixed seed";
    EXPECT_EQ(cut.size(), 8u);
    EXPECT_EQ(std::set<int64_t>(cut.begin(), cut.end()).size(), 8u);
    EXPECT_TRUE(std::all_of(cut.begin(), cut.end(), [](int64_t i) { return i >= 0 && i < 10; }));

    // 6 wanted of 4: the four indices come first in shuffled order, then index 0 fills the rest,
    // as in 2, 0, 3, 1, 0, 0. The first four are sorted before comparing because their order is
    // not fixed here.
    std::vector<int64_t> extended = a.shuffledSegmentOrder(4, 6);
    EXPECT_EQ(extended[4], 0);
    EXPECT_EQ(extended[5], 0);
    extended.resize(4);
    std::sort(extended.begin(), extended.end());
    EXPECT_EQ(extended, (std::vector<int64_t>{ 0, 1, 2, 3 }));
}

} // namespace
