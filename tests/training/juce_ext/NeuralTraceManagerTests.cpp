// The trace manager with a recording preview, a fake training and recorded alerts: the first
// values of a capture, what reaches the preview player and in which order, the runs it asks the
// training for, the level check over the generated capture recordings, and the user traces
// scanned into banks here or on the manager's thread.
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include "Source/processor/TraceVocabulary.h"
#include "tests/core/TemporaryFolder.h"
#include "tests/training/TraceFixtures.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
using namespace trace_test;
namespace tv = Ostrum::TraceVocabulary;
using Ostrum::Variant;

// Drives a manager whose collaborators are recorders owned by the fixture. make() gives it two
// preview callbacks that append to one list, so the order between parameters and keys can be
// checked, along with a fake training, a sign-in gate and an alert recorder. Cases set the
// manager's public fields, clear the list where earlier calls would disturb it, call one method
// and compare. Expected and received values both pass through this function, so doubles print with
// the same six decimals on either side.
std::string valueText(const Variant& value)
{
    if (value.isDouble())
        return std::to_string(value.getDouble());
    return text(value.toString());
}

/** The training the manager starts: it records each run and answers with its error text. */
class FakeTraining : public Ostrum::CaptureTraining
{
public:
    // The request is kept even when an error is returned, so a case can tell a refused run from
    // one that was not asked for.
    std::string start(const Ostrum::CaptureTrainingRequest& request) override
    {
        requests.push_back(request);
        return error;
    }
    void forgetRun() override { ++forgotten; }

    std::vector<Ostrum::CaptureTrainingRequest> requests;
    // Empty means the run started; a case sets it to make the following starts fail.
    std::string error;
    // Counts resets, since the manager calls forgetRun() on each of them, the one in its
    // constructor included.
    int forgotten = 0;
};

// The manager's callbacks capture the fixture, so managers are locals of the test bodies and are
// gone before these members are.
class TraceManager : public testing_support::TemporaryFolderTest
{
protected:
    std::unique_ptr<NeuralTraceManager> make(const std::string& tracesFolder = "traces")
    {
        auto training = std::make_unique<FakeTraining>();
        // Ownership moves into the manager below, so this pointer is good only while that manager
        // lives, and the next make() replaces it.
        fake = training.get();
        auto manager = std::make_unique<NeuralTraceManager>(
            juce::String(path(tracesFolder)), "kvntrc", "/installed/MimeonTone.wav",
            [this](int32_t index, float value) { preview.push_back("P" + std::to_string(index) + "=" + std::to_string(value)); },
            [this](const Ostrum::String& key, const Variant& value) { preview.push_back(text(key) + "=" + valueText(value)); },
            std::move(training),
            [this](juce::Component*, std::function<void()> job) {
                // Counts each request for a sign-in, granted or not; the job runs at once when
                // signed in and is dropped otherwise.
                ++signInRequests;
                if (signedIn)
                    job();
            });
        // Alerts are kept as "title: message" instead of opening a window.
        manager->setAlertPresenter([this](juce::Component*, const juce::String& title, const juce::String& message) {
            alerts.push_back(title.toStdString() + ": " + message.toStdString());
        });
        return manager;
    }

    /** What a capture's reset sends: every parameter's default, then every key's. */
    static std::vector<std::string> resetSequence()
    {
        // Built from the default trace, so the expectation follows a change of defaults and fixes
        // just the order and the format.
        const Ostrum::Program trace = Ostrum::makeDefaultTraceProgram();
        std::vector<std::string> sequence;
        for (int i = 0; i < trace.getParameterCount(); ++i)
            sequence.push_back("P" + std::to_string(i) + "=" + std::to_string(trace.getParameter(i).defaultValue));
        for (int key = 0; key < tv::traceKeyCount; ++key)
        {
            const Ostrum::String& k = tv::traceKey(static_cast<tv::TraceKey>(key));
            sequence.push_back(text(k) + "=" + valueText(trace.metadataValue(k)));
        }
        return sequence;
    }

    // A member, so the toolkit is running before a test body makes its manager and is shut down
    // after that manager is destroyed.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    FakeTraining* fake = nullptr;
    std::vector<std::string> preview;
    std::vector<std::string> alerts;
    int signInRequests = 0;
    bool signedIn = true;
};
} // namespace

// Moves the fields away from their first values, resets, and checks that each returns, apart from
// the two that are meant to survive.
TEST_F(TraceManager, ACaptureStartsFromTheDefaultTraceAndTheFirstValues)
{
    const auto manager = make();
    EXPECT_EQ(preview, resetSequence()) << "construction starts a capture";

    manager->currentTrace.setName(str("Named"));
    manager->currentTrace.bank = str("Folder");
    manager->setTraceParameter(0, 0.9f);
    manager->setTraceMetadata(str("Notes"), Variant::fromUTF8("notes"));
    manager->processedFilePath = "/recording.wav";
    manager->saveFolderName = "Folder";
    manager->saveTraceName = "Named";
    manager->newFolderName = "New Folder";
    manager->backend = 3;
    manager->tracingMode = 1;
    manager->sampleRate = 44100;
    manager->configIndex = 7;
    manager->levelsAccepted = true;
    manager->levelMessage = "advice";
    manager->levelStatus = 2;
    manager->previewEnabled = false;
    // Construction and the setters above have already sent to the preview; clearing leaves the
    // reset's own sequence.
    preview.clear();
    manager->resetCurrentTrace();

    EXPECT_EQ(preview, resetSequence());
    const Ostrum::Program& trace = manager->currentTrace;
    EXPECT_EQ(text(trace.name), "");
    EXPECT_EQ(text(trace.bank), "");
    EXPECT_EQ(trace.getParameter(0).value, 0.5f);
    // These are 0.088f and 0.335f widened to double, which is why the long decimals can be
    // compared exactly.
    EXPECT_EQ(trace.metadataValue(str("CabMatchingAudioFileStartTime")).getDouble(), 0.08799999952316284);
    EXPECT_EQ(trace.metadataValue(str("CabMatchingAudioFileEndTime")).getDouble(), 0.33500000834465027);
    EXPECT_EQ(text(trace.metadataValue(str("Notes")).getString()), "");
    EXPECT_EQ(manager->processedFilePath, "");
    EXPECT_EQ(manager->saveFolderName, "");
    EXPECT_EQ(manager->saveTraceName, "");
    EXPECT_EQ(manager->backend, 1);
    EXPECT_EQ(manager->tracingMode, 0);
    EXPECT_EQ(manager->sampleRate, 48000);
    EXPECT_EQ(manager->configIndex, 2);
    EXPECT_FALSE(manager->levelsAccepted);
    EXPECT_EQ(manager->levelMessage, "");
    EXPECT_EQ(manager->levelStatus, 0);
    EXPECT_TRUE(manager->previewEnabled);
    // Once for the construction and once for the reset above.
    EXPECT_EQ(fake->forgotten, 2) << "the training forgets its run at every reset";
    // The test tone stays for the next capture, and so does the last new folder's name.
    EXPECT_EQ(manager->referenceFilePath, "/installed/MimeonTone.wav");
    EXPECT_EQ(manager->newFolderName, "New Folder");
}

// The model is emptied in place and not set to null, so its JSON type survives the reset.
TEST_F(TraceManager, AResetEmptiesTheTrainedModelKeepingItsKind)
{
    const auto manager = make();
    // Each pair is a model and what remains of it: an object becomes {}, an array [], a text the
    // empty text, 3.5 becomes 0.0 and true becomes false.
    const std::pair<nlohmann::json, nlohmann::json> cases[] = {
        { nullptr, nullptr },
        { nlohmann::json{ { "version", "0.5.0" } }, nlohmann::json::object() },
        { nlohmann::json::array({ 1, 2 }), nlohmann::json::array() },
        { "text", "" },
        { 3.5, 0.0 },
        { true, false },
    };
    for (const auto& [model, emptied] : cases)
    {
        manager->trainedModel = model;
        manager->resetCurrentTrace();
        EXPECT_EQ(manager->trainedModel, emptied) << model.dump();
        // JSON numbers compare equal across types, 0 with 0.0 for instance, so the type is checked
        // separately.
        EXPECT_EQ(manager->trainedModel.type(), emptied.type()) << model.dump();
    }
}

// The compensation belongs to the previous model, so each change of model, even to none, must
// clear it in both the trace and the preview.
TEST_F(TraceManager, ATrainedModelReachesThePreviewAndDropsTheCompensation)
{
    const auto manager = make();
    const nlohmann::json model = { { "version", "0.5.0" }, { "weights", { 0.25, -1 } } };
    // A null model is sent as an empty text; its dump would be the word "null".
    const std::pair<nlohmann::json, std::string> cases[] = { { model, model.dump() }, { nullptr, "" } };
    for (const auto& [given, sent] : cases)
    {
        // Set again on each pass, so there is something to drop; the list is cleared afterwards
        // because this call reaches the preview too.
        manager->setTraceMetadata(str("CompensationSpectrum"), Variant::fromUTF8("AACAPw=="));
        preview.clear();
        manager->setTrainedModel(given);
        // The order matters here: the model goes out first, then the emptied compensation.
        EXPECT_EQ(preview, (std::vector<std::string>{ "TraceData=" + sent, "CompensationSpectrum=" }));
        EXPECT_EQ(manager->trainedModel, given);
        EXPECT_EQ(text(manager->currentTrace.metadataValue(str("CompensationSpectrum")).getString()), "");
        // The model text is not stored in the trace: the save step encodes it.
        EXPECT_EQ(text(manager->currentTrace.metadataValue(str("TraceData")).getString()), "");
    }
}

// A setter changes the current trace and forwards the same value; an index outside the trace does
// neither.
TEST_F(TraceManager, ParametersAndKeysOfTheTraceReachThePreview)
{
    const auto manager = make();
    preview.clear();
    manager->setTraceParameter(3, 0.25f);
    manager->setTraceParameter(15, 0.75f); // no such parameter
    manager->setTraceMetadata(str("TonestackModel"), Variant::fromUTF8("TonestackModelVoxAC30"));
    // Two entries for three setter calls and one parameter that does not exist: index 15 sends
    // nothing.
    EXPECT_EQ(preview, (std::vector<std::string>{ "P3=" + std::to_string(0.25f), "TonestackModel=TonestackModelVoxAC30" }));
    EXPECT_EQ(manager->currentTrace.getParameter(3).value, 0.25f);
    EXPECT_EQ(NeuralTraceManager::getTonestackModel(manager->currentTrace).id, 4);
    manager->setTraceMetadata(str("TonestackModel"), Variant::fromUTF8("TonestackModelUnknown"));
    // A name that is not known gives the model with id 0 instead of an error.
    EXPECT_EQ(NeuralTraceManager::getTonestackModel(manager->currentTrace).id, 0);

    // The save step's trace type rule, on the current trace.
    manager->setTraceMetadata(str("TraceType"), Variant::fromUTF8("Amp"));
    manager->setTraceMetadata(str("Cabinet"), Variant::fromUTF8("4x12"));
    // A trace of type "Amp" has no cabinet, so applying the rule empties a cabinet that was set
    // before.
    manager->setTraceType();
    EXPECT_EQ(text(manager->currentTrace.metadataValue(str("Cabinet")).getString()), "");
}

// One manager goes through the table, so each row also starts on what the row before it left
// behind.
TEST_F(TraceManager, StartingTracingAsksTheTrainingForTheCapturesRun)
{
    writeBytes("recording.wav", "recorded");
    // The three numbers are the manager's settings; the two texts are what the request must carry
    // for them.
    struct Case
    {
        int backend, mode, configIndex;
        const char* configuration;
        const char* scenario;
    };
    // On the local backends 0 to 2, mode 0 asks for the 50 scenario and mode 1 for the 170 one.
    // Index 11 gives the same configuration as index 2, the standard one.
    const Case cases[] = {
        { 0, 0, 2, "EWA_STANDARD", "ESC_SCENARIO_ALWAYS_50" },
        { 1, 1, 0, "EWA_FEATHER", "ESC_SCENARIO_ALWAYS_170" },
        { 2, 0, 10, "EWA_STANDARD_WITH_PRE_AND_POST_IR", "ESC_SCENARIO_ALWAYS_50" },
        { 1, 0, 11, "EWA_STANDARD", "ESC_SCENARIO_ALWAYS_50" },
        // The cloud trains with its one scenario, whatever the mode.
        { 3, 1, 5, "EWA_LONG", "ESC_SCENARIO_1" },
        { 3, 0, 2, "EWA_STANDARD", "ESC_SCENARIO_1" },
    };
    const auto manager = make();
    for (const Case& c : cases)
    {
        fake->requests.clear();
        manager->processedFilePath = juce::String(path("recording.wav"));
        manager->backend = c.backend;
        manager->tracingMode = c.mode;
        manager->configIndex = c.configIndex;
        manager->sampleRate = 44100;
        // An old model is planted in each row so that its removal can be seen.
        manager->trainedModel = { { "old", true } };
        preview.clear();
        manager->startTracing(nullptr);

        ASSERT_EQ(fake->requests.size(), 1u) << c.configuration;
        const Ostrum::CaptureTrainingRequest& r = fake->requests[0];
        EXPECT_EQ(r.referencePath, "/installed/MimeonTone.wav");
        EXPECT_EQ(r.processedPath, path("recording.wav"));
        EXPECT_EQ(r.sampleRate, 44100);
        EXPECT_EQ(r.configurationName, c.configuration);
        EXPECT_EQ(r.backendMode, c.backend);
        EXPECT_EQ(r.stoppingScenario, c.scenario);
        // The old model is gone before the run starts.
        EXPECT_TRUE(manager->trainedModel.is_null());
        // The emptied model must be the first thing the preview hears of the new run.
        EXPECT_EQ(preview.front(), "TraceData=");
    }
    // The table has two rows with backend 3, and each asks once.
    EXPECT_EQ(signInRequests, 2) << "only cloud runs go through the sign-in";
    EXPECT_TRUE(alerts.empty());
}

// Refusals come from three places, the recording, the training and the sign-in, and the last of
// them raises no alert here.
TEST_F(TraceManager, StartingTracingTellsWhyItCannot)
{
    makeFolder("folder.wav");
    writeBytes("recording.wav", "recorded");
    const auto manager = make();
    // An empty path, a file that does not exist and a folder whose name ends in .wav: the path has
    // to name an actual file.
    for (const std::string& recording : { std::string(), path("missing.wav"), path("folder.wav") })
    {
        manager->processedFilePath = juce::String(recording);
        manager->startTracing(nullptr);
    }
    EXPECT_EQ(alerts, std::vector<std::string>(3, "Error: Please load a processed audio file"));
    EXPECT_TRUE(fake->requests.empty());

    alerts.clear();
    manager->processedFilePath = juce::String(path("recording.wav"));
    // The training's own reason is shown word for word under the title "Error".
    fake->error = "Tracing already in progress";
    manager->startTracing(nullptr);
    EXPECT_EQ(alerts, (std::vector<std::string>{ "Error: Tracing already in progress" }));

    // A cloud run without a sign-in waits for one: nothing starts and the sign-in speaks for
    // itself.
    alerts.clear();
    fake->requests.clear();
    manager->backend = 3;
    // The training's error is still set from above, so a run that started in spite of this would
    // show up as an alert.
    signedIn = false;
    manager->startTracing(nullptr);
    EXPECT_TRUE(fake->requests.empty());
    EXPECT_TRUE(alerts.empty());
}

// The request carries a callback that may be called long after startTracing() returned, when the
// window or the manager may be gone.
TEST_F(TraceManager, WhatARunSaysLaterReachesTheUserWhileTheManagerAndTheWindowExist)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    writeBytes("recording.wav", "recorded");
    auto manager = make();
    manager->processedFilePath = juce::String(path("recording.wav"));
    auto window = std::make_unique<juce::Component>();
    manager->startTracing(window.get());
    manager->startTracing(nullptr);
    ASSERT_EQ(fake->requests.size(), 2u);
    // Copied out of the requests, because the fake training that holds them is destroyed with the
    // manager further down.
    const auto overWindow = fake->requests[0].tellUser;
    const auto overNothing = fake->requests[1].tellUser;
    ASSERT_TRUE(overWindow && overNothing);
    overWindow("Invalid response");
    EXPECT_EQ(alerts, (std::vector<std::string>{ "Error: Invalid response" }));
    // The callback must notice that its window has closed and drop the message, rather than use
    // the component.
    window.reset();
    overWindow("Login failed");
    EXPECT_EQ(alerts.size(), 1u) << "the window it belonged to is closed";
    // A run started without a window has none to lose, so its messages arrive for as long as the
    // manager exists.
    overNothing("Login failed");
    EXPECT_EQ(alerts.size(), 2u);
    // After this the callback still exists while its manager does not, and calling it must do
    // nothing.
    manager.reset();
    overNothing("Login failed");
    EXPECT_EQ(alerts.size(), 2u) << "the manager is gone";
}

TEST_F(TraceManager, ACloudRunWithoutTheSharingServiceIsRefused)
{
    writeBytes("recording.wav", "recorded");
    // Built by hand instead of through make() because the sign-in function has to be empty, which
    // is how the manager knows that there is no sharing service. The preview callbacks are empty
    // too, so resetting and starting must work without them.
    NeuralTraceManager manager("", "kvntrc", "/tone.wav", {}, {}, std::make_unique<FakeTraining>(), {});
    manager.setAlertPresenter([this](juce::Component*, const juce::String& title, const juce::String& message) {
        alerts.push_back(title.toStdString() + ": " + message.toStdString());
    });
    manager.processedFilePath = juce::String(path("recording.wav"));
    manager.backend = 3;
    manager.startTracing(nullptr);
    EXPECT_EQ(alerts, (std::vector<std::string>{ "Error: Cloud training needs the sharing service, which is not available" }));
}

// Goes through three recordings with one manager: one that is missing, one that is accepted with
// advice and one that is refused.
TEST_F(TraceManager, TheLevelCheckJudgesTheRecordingAgainstTheTestTone)
{
    const auto manager = make();
    const std::string fixtures = RIGVALE_CAPTURE_FIXTURES;
    // The path that make() sets is just a name to compare with; the check has to read a real tone.
    manager->referenceFilePath = juce::String(fixtures + "/reference.wav");

    // Without a recording only the verdict is cleared.
    manager->levelsAccepted = true;
    // Values the check would not produce, so it is visible that the message and status are left as
    // they were.
    manager->levelMessage = "earlier";
    manager->levelStatus = 2;
    manager->processedFilePath = juce::String(fixtures + "/missing.wav");
    manager->checkTracingLevels();
    EXPECT_FALSE(manager->levelsAccepted);
    EXPECT_EQ(manager->levelMessage, "earlier");
    EXPECT_EQ(manager->levelStatus, 2);
    EXPECT_EQ(text(manager->currentTrace.metadataValue(str("ProcessedMimeonAudioFileHeadroomDb")).getString()), "");

    manager->processedFilePath = juce::String(fixtures + "/hot.wav");
    manager->checkTracingLevels();
    EXPECT_TRUE(manager->levelsAccepted);
    // Status 1 goes together with an accepted recording that still gets advice.
    EXPECT_EQ(manager->levelStatus, 1);
    EXPECT_TRUE(manager->levelMessage.startsWith("We recommended to REDUCE the level")) << manager->levelMessage;
    const std::string headroom = text(manager->currentTrace.metadataValue(str("ProcessedMimeonAudioFileHeadroomDb")).getString());
    // Fixes the headroom to 1.938 and asks for six decimals, leaving the last three digits free.
    EXPECT_TRUE(std::regex_match(headroom, std::regex("1\\.938[0-9]{3}"))) << headroom;

    manager->processedFilePath = juce::String(fixtures + "/short.wav");
    manager->checkTracingLevels();
    EXPECT_FALSE(manager->levelsAccepted);
    EXPECT_TRUE(manager->levelMessage.isNotEmpty());
    // The one call is from the manager's construction.
    EXPECT_EQ(fake->forgotten, 1) << "the check leaves the training alone";
}

// Registration happens once in a manager's life, whichever of the two calls is used, and it
// changes the contents of the banks but not their address.
TEST_F(TraceManager, UserTracesAreRegisteredOnceIntoBanks)
{
    writeBytes("traces/Trace 10/A.kvntrc", traceJson({ "A", "Trace 10" }));
    writeBytes("traces/Trace 2/B.kvntrc", traceJson({ "B", "Trace 2" }));
    const auto manager = make();
    // Before a scan there is just the built-in bank with the default trace.
    EXPECT_EQ(contentsOf(manager->getTraceBanks()), (BankContents{ { "Default", { "Default" } } }));
    EXPECT_FALSE(manager->areUserTracesRegistered());
    const Ostrum::ProgramBankAggregator* held = &manager->getTraceBanks();
    // The counter tells holders of the set that its contents changed; a registration raises it by
    // exactly one.
    const int generation = manager->getTraceBanksGeneration();

    manager->registerUserTraces();
    EXPECT_TRUE(manager->areUserTracesRegistered());
    // Views hold the set: its banks change, the set stays where they point.
    EXPECT_EQ(&manager->getTraceBanks(), held);
    EXPECT_EQ(manager->getTraceBanksGeneration(), generation + 1);
    const BankContents scanned{ { "Trace 10", { "A", "Default" } }, { "Trace 2", { "B", "Default" } }, { "Default", { "Default" } } };
    EXPECT_EQ(contentsOf(manager->getTraceBanks()), scanned);
    // The folder names are sorted by the numbers in them, so 2 comes before 10, and the built-in
    // bank is left out.
    EXPECT_EQ(manager->getUserTraceFolderNames(), (juce::StringArray{ "Trace 2", "Trace 10" }));

    // Later calls do nothing, even with files added.
    writeBytes("traces/Later/C.kvntrc", traceJson({ "C", "Later" }));
    manager->registerUserTraces();
    bool finished = false;
    // Once the traces are registered there is nothing to wait for, so the callback runs before the
    // call returns and no message has to be dispatched.
    manager->registerUserTracesInBackground([&finished] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(contentsOf(manager->getTraceBanks()), scanned);
    EXPECT_EQ(manager->getTraceBanksGeneration(), generation + 1);
}

// The name "Default" is reserved for the built-in bank by exact spelling, so a folder "default" is
// still offered as a place to save.
TEST_F(TraceManager, AUserDefaultFolderIsNoFolderNameInItsOwnCaseOnly)
{
    for (const char* folder : { "Default", "default" })
    {
        // Each spelling has a root of its own, as the two would be one folder on a file system
        // that ignores case.
        const std::string root = std::string("traces-") + folder;
        writeBytes(root + "/" + folder + "/Mine.kvntrc", traceJson({ "Mine", folder }));
        writeBytes(root + "/Other/Theirs.kvntrc", traceJson({ "Theirs", "Other" }));
        const auto manager = make(root);
        manager->registerUserTraces();
        const juce::StringArray expected =
            std::string(folder) == "Default" ? juce::StringArray{ "Other" } : juce::StringArray{ "default", "Other" };
        EXPECT_EQ(manager->getUserTraceFolderNames(), expected) << folder;
    }
}

// The scan runs on another thread, but the banks change on the message thread, so code running
// there does not see a half-filled set.
TEST_F(TraceManager, ABackgroundScanReplacesTheBanksWhole)
{
    writeBytes("traces/Clean/Twin.kvntrc", traceJson({ "Twin", "Clean" }));
    const auto manager = make();
    const Ostrum::ProgramBankAggregator* before = &manager->getTraceBanks();
    int finished = 0;
    // A request made while a scan is running joins it, and each caller's callback still has to
    // run; the counter must reach 2.
    manager->registerUserTracesInBackground([&finished] { ++finished; });
    manager->registerUserTracesInBackground([&finished] { ++finished; }); // served by the same scan

    // Until the message thread takes the new set, readers see the old one as it was.
    EXPECT_EQ(contentsOf(manager->getTraceBanks()), (BankContents{ { "Default", { "Default" } } }));
    // The new banks arrive with a message, so nothing changes until the loop is pumped.
    ASSERT_TRUE(UiHarness::pumpUntil([&finished] { return finished == 2; }));
    EXPECT_TRUE(manager->areUserTracesRegistered());
    EXPECT_EQ(&manager->getTraceBanks(), before) << "the banks are replaced in the set the views hold";
    EXPECT_EQ(contentsOf(manager->getTraceBanks()), (BankContents{ { "Clean", { "Default", "Twin" } }, { "Default", { "Default" } } }));
}

// Destroying the manager waits for its thread, but a message with the result may still be in the
// queue and must then find no manager to call.
TEST_F(TraceManager, AManagerGoneBeforeItsScanEndsIsNotCalledBack)
{
    writeBytes("traces/Clean/Twin.kvntrc", traceJson({ "Twin", "Clean" }));
    // Outside the inner scope, because the callback refers to it and might run after the manager
    // is gone.
    bool finished = false;
    {
        const auto manager = make();
        manager->registerUserTracesInBackground([&finished] { finished = true; });
    } // waits for the scan, whose result is posted by then
    // Delivers the message left in the queue; without this the check below would pass with nothing
    // tried.
    UiHarness::dispatchPendingMessages();
    EXPECT_FALSE(finished);
}

// The text comes back unchanged when it is a JSON object, and there is no value for anything else
// tried here.
TEST_F(TraceManager, AStoredTraceFileIsATraceProgramsJsonText)
{
    const std::string json = traceJson({ "A", "B" });
    // The block carries the bytes by size, without a closing zero, so the reader must not rely on
    // one.
    const auto decoded = NeuralTraceManager::decryptTraceData(juce::MemoryBlock(json.data(), json.size()));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->toStdString(), json);
    // An empty file, valid JSON that is an array and not an object, and bytes that are no JSON
    // text.
    for (const std::string& notTrace : { std::string(), std::string("[]"), std::string("\x1f\x8b compressed") })
        EXPECT_FALSE(NeuralTraceManager::decryptTraceData(juce::MemoryBlock(notTrace.data(), notTrace.size())).has_value()) << notTrace;
}
