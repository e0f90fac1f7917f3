// The capture wizard's tracing page questions (on a display: they are alert windows): the
// missing test tone, "Restart Tracing" answered either way, and "Cancel Tracing" confirmed while
// the run goes on or after it ended by itself.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "tests/ui/harness/CaptureBench.h"

#include <gtest/gtest.h>

using Page = NeuralMimeonPageTracingComponent;

namespace
{
// The tracing page over a capture bench whose training state is set by hand. A test puts the state
// where it wants it, presses the start button's handler and answers the question that comes up.
struct TracingPage
{
    TracingPage() : page(bench.processor, *bench.manager, *bench.training, 0)
    {
        page.setSize(980, 517);
        page.setVisible(true);
        // Messages from the manager are collected here, apart from the page's own questions, which
        // go to the fake desktop. A test can therefore tell whether a start got as far as the
        // manager.
        bench.manager->setAlertPresenter(
            [this](juce::Component*, const juce::String& title, const juce::String& message) { alerts.add(title + ": " + message); });
    }

    /** The page shows the state as a run leaves it. */
    void runState(bool running, bool finished)
    {
        Ostrum::TrainingJobState& state = bench.training->getState();
        // No training is started. The flags are stored directly, and the refresh makes the page
        // read them.
        state.busy.store(running);
        state.success.store(finished);
        page.refreshView();
    }

    UiHarness::FakeDesktopServices& desktop() { return bench.desktop.fake; }

    UiHarness::CaptureBench bench;
    Page page;
    juce::StringArray alerts;
};

const nlohmann::json someModel = { { "version", "0.5.4" } };
} // namespace

TEST(CaptureTracingQuestions, StartWithoutTheToneIsAnError)
{
    TracingPage p;
    p.bench.manager->referenceFilePath = {};
    // With the levels accepted, the tone is the one thing this test takes away on purpose.
    p.bench.manager->levelsAccepted = true;
    p.page.refreshView();
    p.page.handleStartButton();
    ASSERT_EQ(p.desktop().dialogs().size(), 1u);
    EXPECT_EQ(p.desktop().dialogs().front().title(), "Error");
    EXPECT_EQ(p.desktop().dialogs().front().message(), "MimeonTone.wav does not exist. Please reinstall Rigvale.");
    EXPECT_TRUE(p.desktop().pressButton("OK"));
    EXPECT_TRUE(p.alerts.isEmpty()); // nothing was started
}

TEST(CaptureTracingQuestions, RestartAnsweredCancelKeepsTheTraceAndOkStartsAgain)
{
    TracingPage p;
    p.bench.manager->setTrainedModel(someModel);
    // A finished run together with a model turns the start button into the restart button.
    p.runState(false, true);
    ASSERT_EQ(p.page.getStartButton().getButtonText(), Page::restartText);
    p.page.handleStartButton();
    ASSERT_EQ(p.desktop().dialogs().size(), 1u);
    EXPECT_EQ(p.desktop().dialogs().front().title(), "Warning");
    EXPECT_EQ(p.desktop().dialogs().front().message(), "This will reset the current Trace. Do you wish to continue?");
    ASSERT_TRUE(p.desktop().pressButton("Cancel"));
    p.page.refreshView();
    // Neither the model nor the status text may change until the question is answered with OK.
    EXPECT_EQ(p.bench.manager->trainedModel, someModel);
    EXPECT_EQ(p.page.getStatusLabel().getText(), "Tracing is complete");
    EXPECT_TRUE(p.alerts.isEmpty());

    // "OK" starts through the manager, without the tone check (here it refuses: no recording).
    p.page.handleStartButton();
    ASSERT_TRUE(p.desktop().pressButton("OK"));
    // The whole list is compared, so the refused start must be reported exactly once, and the
    // Cancel before it must have added nothing.
    EXPECT_EQ(p.alerts, juce::StringArray("Error: Please load a processed audio file"));
}

TEST(CaptureTracingQuestions, CancelStopsOnlyARunThatIsStillGoing)
{
    // The run can end while the question is still open, so the page has to look at the state when
    // the answer comes, not when it asked.
    for (const bool endsWhileAsking : { false, true })
    {
        SCOPED_TRACE(endsWhileAsking ? "ended while asking" : "still running");
        TracingPage p;
        p.bench.manager->levelsAccepted = true;
        p.runState(true, false);
        ASSERT_EQ(p.page.getStartButton().getButtonText(), Page::cancelText);
        p.page.handleStartButton();
        // This flag is up for as long as the question is open; the wizard window reads it to stay
        // modal.
        EXPECT_TRUE(p.page.cancelPromptOpen);
        ASSERT_EQ(p.desktop().dialogs().size(), 1u);
        EXPECT_EQ(p.desktop().dialogs().front().message(), "This will reset the current Tracing session. Do you wish to continue?");
        if (endsWhileAsking)
            p.runState(false, true);
        ASSERT_TRUE(p.desktop().pressButton("OK"));
        EXPECT_FALSE(p.page.cancelPromptOpen);
        // A run that goes on gets the stop request. One that has already ended gets none, and its
        // result stays available.
        EXPECT_EQ(p.bench.training->getState().stopRequested.load(), !endsWhileAsking);
        p.page.refreshView();
        EXPECT_EQ(p.page.getStartButton().getButtonText(), endsWhileAsking ? Page::restartText : Page::cancellingText);
        // While the run is winding down the button is disabled, so a second cancel cannot be asked
        // for.
        EXPECT_EQ(p.page.getStartButton().isEnabled(), endsWhileAsking);
        // Puts the shared state back to idle before the page and the bench are destroyed.
        p.runState(false, false);
        p.bench.training->getState().stopRequested.store(false);
    }
}

TEST(CaptureTracingQuestions, CancelAnsweredCancelLeavesTheRunAlone)
{
    TracingPage p;
    p.runState(true, false);
    p.page.handleStartButton();
    ASSERT_TRUE(p.desktop().pressButton("Cancel"));
    // The prompt flag has to fall on this answer too, or the wizard would stay modal after the
    // run.
    EXPECT_FALSE(p.page.cancelPromptOpen);
    EXPECT_FALSE(p.bench.training->getState().stopRequested.load());
    p.runState(false, false);
}
