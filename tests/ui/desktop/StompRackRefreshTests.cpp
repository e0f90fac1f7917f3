// The stomp rack in a window on the virtual display, seen through a viewport as the main area
// shows it: one tick refreshes every face, also those scrolled out of sight.
#include "Source/ui/rig/juce_ext/StompsComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
class RackWindow : public juce::Component
{
public:
    RackWindow()
    {
        viewport.setViewedComponent(&rack, false);
        viewport.setScrollBarsShown(true, false);
        addAndMakeVisible(viewport);
        setBounds(50, 50, 980, 637);
        addToDesktop(0);
        setVisible(true);
    }
    ~RackWindow() override { removeFromDesktop(); }
    void resized() override { viewport.setBounds(getLocalBounds()); }

    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    StompsComponent rack{ processor, &host, "StompsView" };
    juce::Viewport viewport;
};
} // namespace

TEST(StompRackRefresh, OneTickReachesEveryFaceInAndOutOfSight)
{
    RackWindow window;
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return window.rack.isShowing(); }));
    for (PedalView* face : window.rack.faces())
        window.processor.getHostParameter(face->getDescription().statusParameter)->setValueNotifyingHost(1.0f);
    window.rack.timerCallback();
    for (PedalView* face : window.rack.faces())
        EXPECT_TRUE(face->getFootswitch().getToggleState()) << face->getName();
    EXPECT_FALSE(window.viewport.getViewArea().intersects(window.rack.faces().back()->getBounds())) << "the wah is out of sight";
}
