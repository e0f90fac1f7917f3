// A real drag of a filter list's header on the display: the pointer presses on the first list's
// header, moves past its neighbour and lets go; the list now sits second, and a press on the
// resize grip followed by a move widens the list without moving it.
#include "Source/ui/browsers/juce_ext/BrowserFilterComponent.h"
#include "tests/ui/desktop/XTestMouse.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

using RigvaleBrowsers::BrowserFilterComponent;

TEST(DesktopFilterPanel, ARealHeaderDragMovesTheListAndAGripDragWidensIt)
{
    UiHarness::XTestMouse mouse;
    ASSERT_TRUE(mouse.isOpen()) << "no display: run through run-with-xvfb.sh";
    BrowserFilterComponent panel({ { 1, "Type" }, { 2, "Brand" }, { 3, "Model" } }, nullptr, nullptr, nullptr);
    panel.setTopLeftPosition(100, 100);
    panel.addToDesktop(0);
    panel.setVisible(true);
    panel.toFront(true);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return panel.isShowing() && panel.getPeer() != nullptr; }));

    // Moves the pointer in small steps, letting the toolkit see each position.
    juce::Point<int> pointer = panel.localPointToGlobal(juce::Point<int>(40, 10));
    const auto glide = [&](juce::Point<int> local) {
        const juce::Point<int> to = panel.localPointToGlobal(local);
        for (int i = 1; i <= 10; ++i)
        {
            mouse.moveTo(pointer + (to - pointer) * i / 10);
            UiHarness::pumpFor(std::chrono::milliseconds(15));
        }
        pointer = to;
    };
    mouse.moveTo(pointer);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return panel.getList(1)->getHeader().isMouseOver(); }, std::chrono::milliseconds(5000)));

    mouse.button(true);
    UiHarness::pumpFor(std::chrono::milliseconds(30));
    glide({ 230, 14 });
    EXPECT_NE(panel.getDragOverlay(), nullptr) << "the list's picture follows the pointer";
    mouse.button(false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return panel.getDraggedListId() == 0; }));
    EXPECT_EQ(panel.getListAt(0).getListId(), 2);
    EXPECT_EQ(panel.getListAt(1).getListId(), 1);
    EXPECT_TRUE(panel.getList(1)->isVisible());

    // The grip of the list now first (Brand, 0..150): a drag to the right widens it by as much.
    glide({ 148, 10 });
    mouse.button(true);
    UiHarness::pumpFor(std::chrono::milliseconds(30));
    glide({ 208, 10 });
    mouse.button(false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return panel.getList(2)->getListWidth() == 210; }));
    EXPECT_EQ(panel.getListAt(0).getListId(), 2);
    EXPECT_EQ(panel.getWidth(), 510);
    panel.removeFromDesktop();
}
