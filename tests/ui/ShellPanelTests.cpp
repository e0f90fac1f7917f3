// The icon text editor's layout by its height and its clear button, the close button's cross,
// and the concertina panel: the size table of the sidebar's stack, toggling, action pages, a
// header size change and the 150 ms animation.
#include "Source/ui/shell/juce_ext/CloseButtonX.h"
#include "Source/ui/shell/juce_ext/CustomConcertinaPanel.h"
#include "Source/ui/shell/juce_ext/IconTextEditor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
// A plain filled shape that stands in for an icon. The caller owns it and must keep it alive while
// a field uses it.
std::unique_ptr<juce::Drawable> square(juce::Colour colour)
{
    auto path = std::make_unique<juce::DrawablePath>();
    juce::Path p;
    p.addRectangle(0, 0, 10, 10);
    path->setPath(p);
    path->setFill(colour);
    return path;
}

/** The sidebar's stack: six pages with 32-pixel headers and a filler page with a 1-pixel header. */
struct SidebarStack
{
    // The panel gets its size first, so each added page is laid out in the full 565 pixels.
    // Passing true hands the page to the panel, which is why pages holds plain pointers and
    // nothing here deletes them.
    SidebarStack()
    {
        panel.setSize(180, 565);
        for (int i = 0; i < 7; ++i)
        {
            pages.push_back(new juce::Component());
            panel.addPanel(i, pages.back(), true);
            panel.setPanelHeaderSize(pages.back(), i < 6 ? 32 : 1);
        }
    }
    // A holder's height is its header plus the visible part of its page, so a closed page reports
    // just its header.
    std::vector<int> heights() const
    {
        std::vector<int> h;
        for (int i = 0; i < panel.getNumPanels(); ++i)
            h.push_back(panel.getPanelHolder(i)->getHeight());
        return h;
    }
    CustomConcertinaPanel panel;
    std::vector<juce::Component*> pages;
};
} // namespace

TEST(IconTextEditor, LayoutFollowsTheFieldsHeight)
{
    IconTextEditor field;
    field.setIndentedPlaceholderText("Search", juce::Colours::grey);
    EXPECT_EQ(field.getTextToShowWhenEmpty(), "Search"); // set before the icon: no blanks for it

    // One drawable serves as both icon and clear image and stays owned by the test, so the field
    // must not delete it.
    const auto icon = square(juce::Colours::black);
    field.setIcon(icon.get(), juce::Colours::black);
    field.setClearButtonImage(icon.get(), juce::Colours::black);
    field.extraLeftBorder = 4;
    field.extraRightBorder = 2;
    field.setSize(300, 30);
    // At height 30 the icon is half as high, 15, with a margin of a quarter, 7.5. The clear button
    // mirrors it on the right in whole pixels: 300 - 7.5 - 15 = 277.5, so 277. The extra borders
    // move neither; they only widen the text's border, to 30 + 4 = 34 and 30 + 2 = 32.
    EXPECT_EQ(field.getIconBounds(), juce::Rectangle<float>(7.5f, 7.5f, 15.0f, 15.0f));
    ASSERT_NE(field.getClearButton(), nullptr);
    EXPECT_EQ(field.getClearButton()->getBounds(), juce::Rectangle<int>(277, 7, 15, 15));
    EXPECT_EQ(field.getClearButton()->getName(), "buttonClear");
    EXPECT_FLOAT_EQ(field.getFont().getHeight(), 15.0f);
    EXPECT_EQ(field.getBorder(), juce::BorderSize<int>(0, 34, 0, 32));

    field.setIndentedPlaceholderText("Search", juce::Colours::grey);
    const int blank = static_cast<int>(std::ceil(field.getFont().getStringWidthFloat(" ")));
    // The placeholder is pushed past the icon with blanks, so their number depends on the font. If
    // a blank were 4 pixels wide, 34 / 4 + 3 would give 11 of them.
    EXPECT_EQ(field.getTextToShowWhenEmpty(), juce::String::repeatedString(" ", 34 / blank + 3) + "Search");

    // Without an image the button is gone, and the right border shrinks from 32 to the extra 2.
    field.setClearButtonImage(nullptr, {});
    EXPECT_EQ(field.getClearButton(), nullptr);
    EXPECT_EQ(field.getBorder().getRight(), 2);
}

TEST(IconTextEditor, ClearButtonShowsOnlyForEditableText)
{
    juce::Component parent;
    IconTextEditor field;
    parent.addAndMakeVisible(field);
    const auto icon = square(juce::Colours::black);
    field.setClearButtonImage(icon.get(), juce::Colours::black);
    field.setSize(300, 30);
    struct Case
    {
        const char* text;
        bool readOnly, parentEnabled, alwaysShow, shown;
    };
    // Without the focus (no display here): the focused rows are in the desktop tests.
    const Case cases[] = {
        { "", false, true, true, false },      { "Lead", false, true, true, true },   { "Lead", true, true, true, false },
        { "Lead", false, false, true, false }, { "Lead", false, true, false, false },
    };
    for (const Case& c : cases)
    {
        field.setReadOnly(c.readOnly);
        // A JUCE component counts as disabled when its parent is, so the field itself is never
        // switched off here.
        parent.setEnabled(c.parentEnabled);
        field.alwaysShowClearButton = c.alwaysShow;
        field.setText(c.text, juce::dontSendNotification);
        // The text is set without a notification, so the visibility has to be updated by hand
        // before it is checked.
        field.updateClearButtonVisibility();
        EXPECT_EQ(field.getClearButton()->isVisible(), c.shown)
            << '"' << c.text << "\" readOnly " << c.readOnly << " enabled " << c.parentEnabled << " always " << c.alwaysShow;
    }

    // The last row of the table leaves alwaysShowClearButton off, so the state is rebuilt in full
    // before the click.
    parent.setEnabled(true);
    field.setReadOnly(false);
    field.alwaysShowClearButton = true;
    field.setText("Lead", juce::dontSendNotification);
    field.updateClearButtonVisibility();
    int changes = 0;
    field.onTextChange = [&] { ++changes; };
    // triggerClick() only posts the click to the message loop, so nothing has changed when it
    // returns. The pump runs until the text change has been reported.
    field.getClearButton()->triggerClick();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return changes > 0; }));
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(field.getClearButton()->isVisible());
}

TEST(CloseButtonX, DrawsACrossOnItsBackground)
{
    CloseButtonX button("close");
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.setSize(23, 23);
    const juce::Image picture = UiHarness::snapshot(button);
    EXPECT_EQ(picture.getPixelAt(2, 11), juce::Colours::red);    // background off the cross
    EXPECT_EQ(picture.getPixelAt(11, 11), juce::Colours::white); // where the lines cross
    // At (7, 15) the coordinates add up to 22, which puts the pixel on the diagonal from bottom
    // left to top right. Red is 255 in both colours and says nothing about the line; green, 0 in
    // the background, does. The margin down to 200 leaves room for anti-aliasing.
    EXPECT_EQ(picture.getPixelAt(7, 15).getRed(), 255);          // on the rising line
    EXPECT_GT(picture.getPixelAt(7, 15).getGreen(), 200);
}

TEST(CustomConcertinaPanel, SidebarSizeTable)
{
    SidebarStack stack;
    // The filler takes what the six headers leave: 565 - 6 * 32 = 373.
    EXPECT_EQ(stack.heights(), (std::vector<int>{ 32, 32, 32, 32, 32, 32, 373 }));
    EXPECT_EQ(stack.pages[0]->getHeight(), 0);

    std::vector<juce::Component*> toggled;
    stack.panel.onPanelToggled = [&](juce::Component* c) { toggled.push_back(c); };
    // Passing false skips the animation, so the heights are final at once. The open page gets 565
    // - 5 * 32 - 1 = 404, of which its own header takes 32, leaving 372 for the content.
    stack.panel.togglePanel(stack.pages[2], false);
    EXPECT_EQ(stack.heights(), (std::vector<int>{ 32, 32, 404, 32, 32, 32, 1 }));
    EXPECT_EQ(stack.pages[2]->getHeight(), 372);

    // Another header: the first page closes, the second opens.
    UiHarness::click(*stack.panel.getPanelHolder(4), { 20, 10 });
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !stack.panel.isAnimating(); }));
    EXPECT_EQ(stack.heights(), (std::vector<int>{ 32, 32, 32, 32, 404, 32, 1 }));

    // The open page's header: it closes and the filler takes the free height again.
    UiHarness::click(*stack.panel.getPanelHolder(4), { 20, 10 });
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !stack.panel.isAnimating(); }));
    EXPECT_EQ(stack.heights(), (std::vector<int>{ 32, 32, 32, 32, 32, 32, 373 }));
    // The callback names the page that was toggled, whether by a call or by a click, and for
    // closing as well as opening. Page 2, closed because page 4 opened, is not reported a second
    // time.
    EXPECT_EQ(toggled, (std::vector<juce::Component*>{ stack.pages[2], stack.pages[4], stack.pages[4] }));

    // Shorter than the headers: every page keeps its header height and the stack overflows.
    stack.panel.setSize(180, 100);
    EXPECT_EQ(stack.heights(), (std::vector<int>{ 32, 32, 32, 32, 32, 32, 1 }));
}

TEST(CustomConcertinaPanel, HeaderClicksAnimateOverAHundredAndFiftyMilliseconds)
{
    SidebarStack stack;
    // The clock starts before the click, so the measured time cannot be shorter than the animation
    // itself. The check allows 140 ms to leave room for timer steps, and sets no tight upper limit
    // because a busy machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    UiHarness::click(*stack.panel.getPanelHolder(1), { 20, 10 });
    EXPECT_TRUE(stack.panel.isAnimating());
    EXPECT_EQ(stack.panel.getPanelHolder(1)->getHeight(), 32); // not there yet
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !stack.panel.isAnimating(); }, std::chrono::milliseconds(3000)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(140));
    EXPECT_EQ(stack.panel.getPanelHolder(1)->getHeight(), 404);

    // A layout without animation cancels a running one at once.
    UiHarness::click(*stack.panel.getPanelHolder(1), { 20, 10 });
    // The click has started the closing animation; laying the panel out again must end it without
    // the message loop running.
    stack.panel.resized();
    EXPECT_FALSE(stack.panel.isAnimating());
}

TEST(CustomConcertinaPanel, ActionPagesRunInsteadOfOpening)
{
    SidebarStack stack;
    int runs = 0;
    // Inserting at index 3 moves the later pages up by one, so the filler is now at 7 and seven
    // headers of 32 lie above it. An action page has no content supplied by the test, so its
    // header size is set through getPanel(3).
    stack.panel.addActionPanel(3, [&] { ++runs; });
    stack.panel.setPanelHeaderSize(stack.panel.getPanel(3), 32);
    for (int i = 0; i < 3; ++i)
        UiHarness::click(*stack.panel.getPanelHolder(3), { 20, 10 });
    // The wait is longer than the 150 ms animation, so a page that had wrongly begun to open would
    // show a changed height by now.
    UiHarness::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(stack.panel.getPanelHolder(3)->getHeight(), 32);
    EXPECT_EQ(stack.panel.getPanelHolder(7)->getHeight(), 565 - 7 * 32);

    CustomConcertinaPanel empty;
    empty.setSize(100, 100);
    empty.addActionPanel(0, {});
    // Calling an empty std::function throws. The exception passes through the panel's mouse
    // handling to the caller, so an action page needs a real function before it can be clicked.
    EXPECT_THROW(UiHarness::click(*empty.getPanelHolder(0), { 5, 5 }), std::bad_function_call);
}

TEST(CustomConcertinaPanel, HeaderSizeChangeKeepsAPageOpenOrClosed)
{
    SidebarStack stack;
    auto* extra = new juce::Component();
    // The new page goes in at index 0, so pages[0] is at holder 1 from here on.
    stack.panel.addPanel(0, extra, true); // a 20-pixel header
    EXPECT_EQ(stack.panel.getPanelHolder(0)->getHeight(), 20);
    stack.panel.setPanelHeaderSize(extra, 32);
    EXPECT_EQ(stack.panel.getPanelHolder(0)->getHeight(), 32);
    EXPECT_EQ(extra->getHeight(), 0); // still closed

    stack.panel.togglePanel(stack.pages[0], false);
    // Six closed headers of 32 and the filler's 1 leave 565 - 193 = 372 for the open page. A
    // 44-pixel header then takes its extra 12 from the content, which ends at 328, and not from
    // the other pages.
    const int open = stack.panel.getPanelHolder(1)->getHeight();
    stack.panel.setPanelHeaderSize(stack.pages[0], 44);
    EXPECT_EQ(stack.panel.getPanelHolder(1)->getHeight(), open); // refitted into the same height
    EXPECT_EQ(stack.pages[0]->getHeight(), open - 44);           // still open

    stack.panel.setPanelHeaderSize(new juce::Component(), 10); // no page's content: nothing
    // The stray component never becomes a page, so it stays with the test, which deletes it; the
    // header is different, as true hands it over whether or not a page is found.
    auto* stray = new juce::Component();
    stack.panel.setCustomPanelHeader(stray, new juce::Component(), true); // the header is deleted
    delete stray;
}
