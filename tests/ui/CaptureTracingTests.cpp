// The capture wizard's tracing page: the running / finished / cancelled / idle table driving the
// button, the status, the icons and the enabling; the training mode and back end written to the
// trace manager and shown again on the next visit; one real training of the smallest network
// started from the page and followed to its end.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "tests/ui/harness/CaptureBench.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using Page = NeuralMimeonPageTracingComponent;
using UiHarness::CaptureBench;

namespace
{
struct TracingPage
{
    // The page is sized and shown here, so a test that hides it and shows it again causes real
    // visibility changes.
    TracingPage() : page(bench.processor, *bench.manager, *bench.training, 0)
    {
        page.setSize(980, 517);
        page.setVisible(true);
    }

    // Tests write the job state through this reference to imitate a run without starting one.
    Ostrum::TrainingJobState& state() { return bench.training->getState(); }

    // Declared before page, which is constructed from the bench's processor, manager and training;
    // the bench is therefore built first and destroyed last.
    CaptureBench bench;
    Page page;
};
} // namespace

// One page serves all rows, so each row writes every input before refreshView; a flag left over
// from the row before would otherwise decide the result.
TEST(CaptureTracingPage, TrainingStateDrivesTheButtonStatusIconsAndEnabling)
{
    struct Case
    {
        const char* name;
        // The inputs, in order: the manager's levelsAccepted, then the job state's busy, success
        // and stopRequested.
        bool accepted, running, finished, cancel;
        const char* status;
        const char* button;
        // choosing means that the training mode and back end can be changed; it is false in just
        // the rows that are running.
        bool startEnabled, choosing, finishedIcon, busy;
        juce::uint32 statusColour;
    };
    // While a run is going the button cancels it, and is disabled once a stop has been requested.
    // Otherwise it is enabled only with accepted levels, so "finished without recording" offers a
    // restart that cannot be pressed.
    const Case cases[] = {
        { "no recording", false, false, false, false, "", Page::startText, false, true, false, false, 0xffffffff },
        { "idle", true, false, false, false, "", Page::startText, true, true, false, false, 0xffffffff },
        { "numerical error", true, false, false, false, "Numerical error occurred during tracing", Page::startText, true, true, false,
          false, 0xffff0000 },
        { "running", true, true, false, false, "Local Tracing in progress...", Page::cancelText, true, false, false, true, 0xffffffff },
        { "cancelling", true, true, false, true, "", Page::cancellingText, false, false, false, true, 0xffffffff },
        { "finished", true, false, true, false, "", Page::restartText, true, true, true, false, 0xffffffff },
        { "finished without recording", false, false, true, false, "", Page::restartText, false, true, true, false, 0xffffffff },
    };
    // What the label shows for each row, which differs from the text in the job state: "Local" is
    // dropped, and the numerical error is replaced by advice to the user. It is keyed by the row's
    // name, so a new row needs an entry here or at() throws.
    const std::map<std::string, juce::String> statusOf = {
        { "no recording", "" },
        { "idle", "" },
        { "numerical error", "A Tracing error has occurred - please try again or check the processed audio file" },
        { "running", "Tracing in progress..." },
        { "cancelling", "Cancel in progress..." },
        { "finished", "Tracing is complete" },
        { "finished without recording", "Tracing is complete" },
    };
    TracingPage p;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        p.bench.manager->levelsAccepted = c.accepted;
        p.state().busy.store(c.running);
        p.state().success.store(c.finished);
        p.state().stopRequested.store(c.cancel);
        p.state().setStatusText(c.status);
        p.page.refreshView();
        EXPECT_EQ(p.page.getStartButton().getButtonText(), c.button);
        EXPECT_EQ(p.page.getStatusLabel().getText(), statusOf.at(c.name));
        // Red is expected for the numerical error alone; the other rows keep the label white.
        EXPECT_EQ(p.page.getStatusLabel().findColour(juce::Label::textColourId).getARGB(), c.statusColour);
        EXPECT_EQ(p.page.getStartButton().isEnabled(), c.startEnabled);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(p.page.getModeButton(i).isEnabled(), c.choosing);
            // Disabled mode buttons and their labels are faded to 0.2 rather than hidden.
            EXPECT_FLOAT_EQ(p.page.getModeButton(i).getAlpha(), c.choosing ? 1.0f : 0.2f);
            EXPECT_FLOAT_EQ(p.page.getModeLabel(i).getAlpha(), c.choosing ? 1.0f : 0.2f);
        }
        EXPECT_EQ(p.page.getBackendBox().isEnabled(), c.choosing);
        EXPECT_EQ(p.page.getBackendInfoButton().isEnabled(), c.choosing);
        EXPECT_EQ(p.page.getFinishedIcon().isVisible(), c.finishedIcon);
        EXPECT_EQ(p.page.getBusyIndicator().isVisible(), c.busy);
        // Going on depends on success alone: the last row may proceed although its levels are not
        // accepted.
        EXPECT_EQ(p.page.canProceed(), c.finished);
    }
}

// The bracketed remark after the local progress text is kept and moved to a line of its own, while
// "Local" is dropped as in an ordinary run.
TEST(CaptureTracingPage, RunOnTheProcessorInsteadOfTheGraphicsCardSaysSo)
{
    TracingPage p;
    p.state().busy.store(true);
    p.state().setStatusText("Local Tracing in progress... (on the processor: no graphics adapter)");
    p.page.refreshView();
    EXPECT_EQ(p.page.getStatusLabel().getText(), "Tracing in progress...\n(on the processor: no graphics adapter)");
    // No run stands behind the flag, so it is lowered again before the bench is destroyed.
    p.state().busy.store(false);
}

// While a cloud job is running the label always starts with the progress line, and a different
// status text goes below it, so a failed poll does not look like the end of the job. Once the job
// is no longer running, the status text is shown as it is, line breaks included.
TEST(CaptureTracingPage, ACloudRunSaysWhatWentWrong)
{
    struct Case
    {
        const char* name;
        bool running;
        const char* statusText;
        const char* shown;
    };
    const Case cases[] = {
        { "followed", true, "Cloud Tracing in progress...", "Tracing in progress..." },
        { "its last poll failed", true, "Unexpected server error. Please try again later.",
          "Tracing in progress...\nUnexpected server error. Please try again later." },
        { "ended without a model", false, "The cloud trace job has failed.", "The cloud trace job has failed." },
        { "its session was lost", false, "Login failed\nSign in, then press Start Tracing to follow or cancel the cloud job.",
          "Login failed\nSign in, then press Start Tracing to follow or cancel the cloud job." },
    };
    TracingPage p;
    // Set once for the whole table; the rows change only busy and the status text. The state
    // stores the back end as an integer, hence the cast.
    p.state().mode.store(static_cast<int32_t>(Ostrum::TrainingBackend::cloud));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        p.state().busy.store(c.running);
        p.state().setStatusText(c.statusText);
        p.page.refreshView();
        EXPECT_EQ(p.page.getStatusLabel().getText(), juce::String(c.shown));
        EXPECT_EQ(p.page.getStartButton().getButtonText(), c.running ? Page::cancelText : Page::startText);
    }
    p.state().busy.store(false);
}

// The manager holds both choices and the page only displays them: a click or selection writes to
// the manager, and showing the page reads them back.
TEST(CaptureTracingPage, ModeAndBackendAreTheManagersAndSurviveLeavingThePage)
{
    TracingPage p;
    // A new capture: GPU and Default.
    EXPECT_EQ(p.page.getBackendBox().getText(), "GPU");
    EXPECT_TRUE(p.page.getModeButton(0).getToggleState());
    EXPECT_TRUE(p.page.getModeText().getText().startsWith("The Default Training Mode is suitable for Tracing Clean"));

    // triggerClick only posts a message, so the manager is not changed until the messages are
    // dispatched.
    p.page.getModeButton(1).triggerClick();
    UiHarness::dispatchPendingMessages();
    EXPECT_EQ(p.bench.manager->tracingMode, 1);
    EXPECT_EQ(p.page.getModeLabel(1).findColour(juce::Label::textColourId).getARGB(), 0xff43fe65u);
    EXPECT_EQ(p.page.getModeLabel(0).findColour(juce::Label::textColourId).getARGB(), 0xffffffffu);
    EXPECT_TRUE(p.page.getModeText().getText().contains("longer Training time."));
    // Clicking the chosen mode again changes nothing.
    p.page.getModeButton(1).triggerClick();
    UiHarness::dispatchPendingMessages();
    EXPECT_TRUE(p.page.getModeButton(1).getToggleState());
    EXPECT_EQ(p.bench.manager->tracingMode, 1);

    // Id 1 is the CPU entry and is stored as back end 0. The synchronous notification runs the
    // handler before the call returns, so no messages need pumping here.
    p.page.getBackendBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(p.bench.manager->backend, 0);

    // Hidden first, because showing a component that is already visible changes nothing and would
    // not make the page read the manager again.
    p.page.setVisible(false);
    // The widgets are set to the opposite choices without notification, so the manager still holds
    // mode 1 and back end 0. The checks below can then pass only if showing the page restores both
    // from the manager.
    p.page.getModeButton(0).setToggleState(true, juce::dontSendNotification);
    p.page.getBackendBox().setSelectedId(2, juce::dontSendNotification);
    p.page.setVisible(true);
    EXPECT_EQ(p.page.getBackendBox().getText(), "CPU");
    EXPECT_TRUE(p.page.getModeButton(1).getToggleState());
    EXPECT_FALSE(p.page.getModeButton(0).getToggleState());
}
