// The arrows beside a combo box: which item each click selects (wrapping, within a range, with
// nothing selected, with too few items), that the selection is announced as the combo box does,
// and the theme's colours.
#include "Source/ui/rig/juce_ext/ComboBoxCycleButtons.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Items are "A", "B", "C" and so on with ids from 10, so index, id and text all differ: item 0 is
// "A" with id 10. A test that mixed up index and id would fail.
struct Chooser
{
    explicit Chooser(int items)
    {
        for (int i = 0; i < items; ++i)
            box.addItem(juce::String::charToString(static_cast<juce::juce_wchar>('A' + i)), 10 + i);
    }

    /** The item text selected after one click, or "-" for none. */
    juce::String click(bool next)
    {
        // The handler is called directly, without a mouse event, and the box is read as soon as it
        // returns, so the new selection must already be in place by then.
        arrows.buttonClicked(next ? &arrows.getNextButton() : &arrows.getPreviousButton());
        return box.getSelectedItemIndex() < 0 ? juce::String("-") : box.getText();
    }

    // The arrows hold on to this box, so it is declared before them: it is built first and
    // destroyed last.
    juce::ComboBox box;
    ComboBoxCycleButtons arrows{ box };
};
} // namespace

TEST(ComboBoxCycleButtons, ArrowsStepAndWrapWithinTheirRange)
{
    struct Case
    {
        const char* what;
        int items;
        int selected; // -1 for none
        // Zero-based and inclusive, with -1 leaving that end open to the whole list.
        int first, last;
        bool next;
        const char* expected;
    };
    // The numbers are indexes and the expected values are texts. With bounds 1..3, next from index
    // 3 ("D") wraps to index 1 ("B"). With only a lower bound of 2 among five items, previous from
    // "C" wraps to the last item, "E".
    const Case cases[] = {
        { "next from B", 3, 1, -1, -1, true, "C" },
        { "next from C wraps", 3, 2, -1, -1, true, "A" },
        { "previous from A wraps", 3, 0, -1, -1, false, "C" },
        { "previous from B", 3, 1, -1, -1, false, "A" },
        { "one item: next changes nothing", 1, 0, -1, -1, true, "A" },
        { "one item: previous changes nothing", 1, 0, -1, -1, false, "A" },
        { "bounds 1..3: next from 3 goes to 1", 6, 3, 1, 3, true, "B" },
        { "bounds 1..3: previous from 1 goes to 3", 6, 1, 1, 3, false, "D" },
        { "bounds 1..3: next from 2", 6, 2, 1, 3, true, "D" },
        { "nothing selected: next is the first", 3, -1, -1, -1, true, "A" },
        { "nothing selected: previous is the last", 3, -1, -1, -1, false, "C" },
        { "only a lower bound: previous from it goes to the end", 5, 2, 2, -1, false, "E" },
        { "only an upper bound: next past it goes to the start", 5, 1, -1, 1, true, "A" },
        { "below the range: next steps into it", 6, 0, 2, 4, true, "B" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Chooser chooser(c.items);
        // A fresh box has nothing selected, so the -1 cases simply leave it alone.
        if (c.selected >= 0)
            chooser.box.setSelectedItemIndex(c.selected, juce::dontSendNotification);
        chooser.arrows.firstIndex = c.first;
        chooser.arrows.lastIndex = c.last;
        EXPECT_EQ(chooser.click(c.next), c.expected);
    }
}

TEST(ComboBoxCycleButtons, SelectionIsAnnouncedAsTheComboBoxDoes)
{
    Chooser chooser(3);
    int changes = 0;
    chooser.box.onChange = [&changes] { ++changes; };
    // Nothing is selected yet, so this picks the first item, which is why id 10 is expected at the
    // end.
    chooser.click(true);
    EXPECT_EQ(changes, 0); // announced later, from the message loop
    // The counter must be exactly 1. The assertion stops the test if the announcement never
    // arrives.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return changes == 1; }));
    EXPECT_EQ(chooser.box.getSelectedId(), 10);
}

TEST(ComboBoxCycleButtons, HalvesSplitTheWidthAndFollowTheTheme)
{
    Chooser chooser(2);
    // An odd width shows the rounding: 41 / 2 gives 20 for each half, and the last pixel column
    // belongs to neither button.
    chooser.arrows.setSize(41, 20);
    EXPECT_EQ(chooser.arrows.getPreviousButton().getBounds(), juce::Rectangle<int>(0, 0, 20, 20));
    EXPECT_EQ(chooser.arrows.getNextButton().getBounds(), juce::Rectangle<int>(20, 0, 20, 20));

    auto& look = RigvaleLookAndFeel::getInstance();
    // Going dark, light and dark again checks the change in both directions, and leaves the shared
    // look on the dark theme for the tests that follow.
    for (const bool dark : { true, false, true })
    {
        look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        // The buttons carry their own colours and images, so they are refreshed after the theme
        // changes and before anything is read back.
        chooser.arrows.updateIcons();
        for (juce::DrawableButton* b : { &chooser.arrows.getPreviousButton(), &chooser.arrows.getNextButton() })
        {
            EXPECT_EQ(b->findColour(juce::TextButton::buttonColourId), juce::Colour(dark ? 0xff161616 : 0xffb6b6b6));
            EXPECT_EQ(b->findColour(juce::ComboBox::outlineColourId), juce::Colour(dark ? 0x80ffffff : 0x80000000));
            ASSERT_NE(b->getNormalImage(), nullptr);
        }
    }
}
