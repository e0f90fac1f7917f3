// One real training from the capture wizard's tracing page: the smallest network on the
// capture fixtures' recording, on the default back end (the graphics card, or the processor where
// it has no adapter), followed from the page to its end. It takes minutes, so it runs apart from
// the other page tests with a longer time limit.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageTracingComponent.h"
#include "tests/ui/harness/CaptureBench.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using Page = NeuralMimeonPageTracingComponent;

namespace
{
struct TracingPage
{
    TracingPage() : page(bench.processor, *bench.manager, *bench.training, 0)
    {
        page.setSize(980, 517);
        page.setVisible(true);
    }

    Ostrum::TrainingJobState& state() { return bench.training->getState(); }

    UiHarness::CaptureBench bench;
    Page page;
};
} // namespace

TEST(CaptureTracingPage, TrainsTheSmallestNetworkForRealAndShowsProgressToTheEnd)
{
    TracingPage p;
    p.bench.importRecording("good.wav");
    ASSERT_TRUE(p.bench.manager->levelsAccepted);
    p.bench.manager->configIndex = 0; // the smallest network
    // The graphics card is the default back end: where it has no adapter the run goes to the
    // processor and the page says so.
    ASSERT_EQ(p.bench.manager->backend, 1);
    p.page.refreshView();
    ASSERT_EQ(p.page.getStartButton().getButtonText(), Page::startText);
    p.page.handleStartButton();
    p.page.refreshView();
    ASSERT_EQ(p.page.getStartButton().getButtonText(), Page::cancelText);
    EXPECT_FALSE(p.page.canProceed());
    const juce::String status = p.page.getStatusLabel().getText();
    EXPECT_TRUE(status == "Tracing in progress..." || status.startsWith("Tracing in progress...\n(on the processor: ")) << status;
    std::printf("status while running: %s\n", status.toRawUTF8());

    std::vector<double> seen;
    const bool ended = UiHarness::pumpUntil(
        [&] {
            p.page.refreshView();
            const double progress = Page::read(p.state()).progress;
            if (seen.empty() || seen.back() != progress)
                seen.push_back(progress);
            return p.page.getStartButton().getButtonText() != Page::cancelText;
        },
        std::chrono::minutes(10));
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.page.getStartButton().getButtonText(), Page::restartText);
    EXPECT_EQ(p.page.getStatusLabel().getText(), "Tracing is complete");
    EXPECT_TRUE(p.page.getFinishedIcon().isVisible());
    EXPECT_TRUE(p.page.canProceed());
    // The progress rose in steps to the end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
}
