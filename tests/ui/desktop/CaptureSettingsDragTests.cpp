// The capture settings page on a real desktop: the microphone pointer dragged with the display's
// own mouse moves the trace's microphone (and only it), the next refresh moves the picture, and
// the right button turns it.
#include "Source/ui/capture/juce_ext/NeuralMimeonPageSettingsComponent.h"
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/CaptureBench.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using UiHarness::XTestMouse;

TEST(DesktopCaptureSettings, ARealDragMovesTheTracesMicrophone)
{
    XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    UiHarness::CaptureBench bench;
    bench.setMetadata("TraceType", "Amp + Cab");
    NeuralMimeonPageSettingsComponent page(bench.processor, *bench.manager, {}, 0);
    page.setBounds(40, 40, 980, 517);
    page.addToDesktop(0);
    page.setVisible(true);
    page.toFront(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return page.isShowing() && page.getPeer() != nullptr; }));
    page.refreshView();
    bench.preview.clear();

    // The pointer is a picture: the page itself takes the presses on it.
    FilmStripKnob& pointer = page.getMicPointer();
    const juce::Point<int> start = pointer.localPointToGlobal(pointer.getLocalBounds().getCentre());
    const juce::Point<int> finish = start + juce::Point<int>(-66, -66); // a quarter of the pad up and left
    ASSERT_TRUE(mouse.drag(page, start, finish));

    const Ostrum::Program& trace = bench.manager->currentTrace;
    EXPECT_NEAR(trace.getParameter(8).value, 0.25f, 0.01f);
    EXPECT_NEAR(trace.getParameter(9).value, 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(trace.getParameter(10).value, 0.0f);
    EXPECT_FLOAT_EQ(trace.getParameter(11).value, 0.0f);
    ASSERT_FALSE(bench.preview.empty());
    for (const std::string& change : bench.preview)
        EXPECT_TRUE(change.rfind("P8=", 0) == 0 || change.rfind("P9=", 0) == 0) << change;

    page.refreshView();
    EXPECT_NEAR(pointer.getBoundsInParent().getCentreX(), 215 + 264 * 0.25, 2.0);
    EXPECT_NEAR(pointer.getBoundsInParent().getCentreY(), 232 + 264 * 0.25, 2.0);

    // The right button on the side view turns the microphone: half the range over 24 units up.
    FilmStripKnob& side = page.getMicSide();
    const juce::Point<int> sideCentre = side.localPointToGlobal(side.getLocalBounds().getCentre());
    ASSERT_TRUE(mouse.drag(page, sideCentre, sideCentre + juce::Point<int>(0, -24), 6, XTestMouse::rightButton));
    EXPECT_NEAR(trace.getParameter(11).value, 0.5f, 0.01f);
    EXPECT_NEAR(trace.getParameter(8).value, 0.25f, 0.01f);
    page.removeFromDesktop();
}
