// Real presses on the sidebar manager's tree: a right press on the empty area below the rows asks
// for the background menu (delivered later, on the message thread), a right press on a folder's
// row reaches the manager with that folder and leaves it as it was.
#include "tests/ui/ProgramTreeFixture.h"
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using namespace ProgramTreeFixture;

TEST(DesktopProgramTree, RightPressesOpenTheBackgroundOrTheRowsMenu)
{
    UiHarness::XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    Programs programs{ { "Rock", { "Lead", "Rhythm" } }, { "Jazz", { "Smooth" } } };
    UiHarness::FakeRigProcessor processor;
    RecordingManager manager(processor, programs, juce::File::getSpecialLocation(juce::File::tempDirectory));
    manager.setTopLeftPosition(100, 100);
    manager.addToDesktop(0);
    manager.setVisible(true);
    manager.toFront(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return manager.isShowing() && manager.getPeer() != nullptr; }));

    // Rows are 22 high below the 31-unit toolbar: Jazz at 31..53, Rock at 53..75; empty below.
    const auto rightPressAt = [&](juce::Point<int> local) {
        const juce::Point<int> at = manager.localPointToGlobal(local);
        ASSERT_TRUE(UiHarness::pumpUntil(
            [&] {
                mouse.moveTo(at);
                return manager.getTree().isMouseOver(true);
            },
            std::chrono::milliseconds(5000)));
        mouse.button(true, UiHarness::XTestMouse::rightButton);
        mouse.button(false, UiHarness::XTestMouse::rightButton);
    };

    rightPressAt({ 90, 250 });
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !manager.menus.empty(); }));
    EXPECT_EQ(manager.menus, (std::vector<std::pair<int, int>>{ { -1, -1 } }));

    const int jazzOpen = manager.getTree().isFolderOpen(programs.bank("Jazz"));
    rightPressAt({ 90, 42 });
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return manager.menus.size() == 2; }));
    EXPECT_EQ(manager.menus.back(), std::make_pair(programs.bank("Jazz"), -1));
    EXPECT_EQ(manager.getTree().isFolderOpen(programs.bank("Jazz")), jazzOpen) << "a right press does not toggle the folder";
    manager.removeFromDesktop();
}
