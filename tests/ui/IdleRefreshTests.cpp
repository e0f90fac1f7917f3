// An idle refresh (every control set to the value it holds, as a view's timer does when nothing
// changed) repaints nothing; a real change does.
#include "tests/ui/harness/ControlBoard.h"
#include "tests/ui/harness/RepaintProbe.h"

#include <gtest/gtest.h>

TEST(IdleRefresh, ControlsIgnoreTheValueTheyHold)
{
    UiHarness::ControlBoard board(27); // every kind three times
    UiHarness::RepaintProbe& probe = UiHarness::RepaintProbe::attach(board);
    board.refresh(0.37);
    EXPECT_GT(probe.count(), 0);
    probe.clear();
    board.refresh(0.37);
    EXPECT_EQ(probe.count(), 0);
    board.refresh(0.62);
    EXPECT_GE(probe.count(), 20) << "a change repaints the controls it moved";
}
