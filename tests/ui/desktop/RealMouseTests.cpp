// Views on a real desktop (the virtual display the test command starts): a knob dragged with the
// display's own mouse, through the X server's test extension, records one gesture on the
// processor like a user's drag.
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;
using UiHarness::XTestMouse;

namespace
{
class KnobWindow : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    explicit KnobWindow(FakeRigProcessor& processor) : AudioApplicationEditor(processor, "KnobWindow")
    {
        knob.setSliderStyle(juce::Slider::LinearHorizontal);
        knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange(0.0, 1.0);
        attachKnobToParameter(&knob, FakeRigProcessor::indexOf("Preamp Gain"), -1);
        setBounds(120, 120, 300, 80);
        knob.setBounds(20, 20, 260, 40);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    juce::Slider knob;
};
} // namespace

TEST(DesktopMouse, ARealDragOfAKnobIsOneGestureOnTheProcessor)
{
    XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    FakeRigProcessor processor;
    KnobWindow window(processor);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }));

    // The window is mapped once the toolkit sees the pointer over the knob.
    const juce::Point<int> start = window.knob.localPointToGlobal(juce::Point<int>(20, 20));
    const juce::Point<int> finish = window.knob.localPointToGlobal(juce::Point<int>(230, 20));
    ASSERT_TRUE(UiHarness::pumpUntil(
        [&] {
            mouse.moveTo(start);
            return window.knob.isMouseOver();
        },
        std::chrono::milliseconds(5000)));

    mouse.button(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.knob.isMouseButtonDown(); }));
    for (int step = 1; step <= 10; ++step)
    {
        mouse.moveTo(start + (finish - start) * step / 10);
        UiHarness::dispatchPendingMessages();
    }
    mouse.button(false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return processor.eventLines().contains("end 30"); }));

    const juce::StringArray lines = processor.eventLines();
    EXPECT_EQ(lines[0], "begin 30");
    EXPECT_EQ(lines[lines.size() - 1], "end 30");
    EXPECT_GT(processor.getHostParameterValue(30), 0.7f);
    EXPECT_NEAR(processor.getHostParameterValue(30), window.knob.getValue(), 1e-6);
    window.removeFromDesktop();
}
