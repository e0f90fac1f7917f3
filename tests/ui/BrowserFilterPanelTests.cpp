// The filter panel: which layout it starts from (instance memory, saved defaults, factory), a
// saved layout that lacks a column, header drags that move a list or give up past 50 pixels,
// resizes held within their limits, the right button doing neither, the header menu's entries and
// results, the instance memory written when the panel goes, and the viewport's sideways wheel.
// The gestures are delivered to the panel as its header listener receives them.
#include "Source/ui/browsers/juce_ext/BrowserFilterComponent.h"

#include "framework/core/File.h"

#include <gtest/gtest.h>

#include <initializer_list>

using RigvaleBrowsers::BrowserFilterComponent;
using RigvaleBrowsers::BrowserFilterViewport;
using ListSettings = BrowserFilterComponent::ListSettings;

namespace
{
const std::vector<BrowserFilterComponent::Column> columns{ { 1, "Type" }, { 2, "Brand" }, { 3, "Model" }, { 4, "Style" } };

/** The panel's lists left to right as "id:width" ("id:width hidden" for a hidden one). */
juce::String layoutOf(const BrowserFilterComponent& panel)
{
    juce::StringArray lists;
    // Places are counted over all lists, hidden ones included, so a hidden list keeps its position
    // in the text and in the saved layouts.
    for (int i = 0; i < panel.getNumLists(); ++i)
    {
        const auto& list = panel.getListAt(i);
        lists.add(juce::String(list.getListId()) + ":" + juce::String(list.getListWidth()) + (list.isShown() ? "" : " hidden"));
    }
    return lists.joinIntoString(" ");
}

/** Gestures on a list's header as the panel hears them (it listens to its nested children). */
struct HeaderMouse
{
    BrowserFilterComponent& panel;

    // Builds an event whose positions are relative to the header, as JUCE delivers them, from
    // points given in panel coordinates. The conversion uses the header's place at the time of the
    // call, so each event has to be built just before it is delivered: a header that has moved or
    // grown meanwhile gives other local values for the same panel point.
    juce::MouseEvent event(int listId, juce::Point<float> panelAt, juce::Point<float> panelDown, juce::ModifierKeys mods,
                           bool dragged) const
    {
        auto& header = panel.getList(listId)->getHeader();
        const juce::Point<float> at = header.getLocalPoint(&panel, panelAt);
        const juce::Point<float> down = header.getLocalPoint(&panel, panelDown);
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &header, &header,
                                now, down, now, 1, dragged);
    }

    /** Presses on the list's header at x (panel coordinates, y 10), moves through the points,
        releases at the last. */
    void drag(int listId, float x, std::initializer_list<juce::Point<float>> path,
              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) const
    {
        // x must lie on the header of the list named, at its present place. It also decides the
        // gesture: near the right edge of the header the left button resizes, further in it moves
        // the list.
        const juce::Point<float> down(x, 10.0f);
        panel.mouseMove(event(listId, down, down, {}, false));
        panel.mouseDown(event(listId, down, down, mods, false));
        // Starting from the press point means that an empty path releases where the button went
        // down.
        juce::Point<float> last = down;
        for (const auto& at : path)
        {
            panel.mouseDrag(event(listId, at, down, mods, true));
            last = at;
        }
        panel.mouseUp(event(listId, last, down, mods, true));
    }
};

/** A panel whose header menu is only counted (a real menu needs a display). */
struct QuietPanel : BrowserFilterComponent
{
    using BrowserFilterComponent::BrowserFilterComponent;
    void showLayoutMenu() override { ++menus; }
    int menus = 0;
};

struct PanelTest : testing::Test
{
    // The order of these members matters. The settings are built from the temporary file's path
    // and "saved" refers into the settings, so each must be declared after the one it needs;
    // destruction then runs the other way round.
    juce::TemporaryFile settingsFile{ ".json" };
    PluginGlobalSettings settings{ Ostrum::File(Ostrum::String::fromJuceString(settingsFile.getFile().getFullPathName())) };
    BrowserFilterComponentSettings& saved =
        *dynamic_cast<BrowserFilterComponentSettings*>(settings.getSubSettings(PluginGlobalSettings::presetFilterId));
    // Outlives every panel a test makes, as it must: a panel writes its layout here when it is
    // destroyed, and the next panel made from the same fixture starts from that.
    BrowserFilterComponent::Layout memory{ 16, 0.75f };

    std::unique_ptr<QuietPanel> make() { return std::make_unique<QuietPanel>(columns, nullptr, &saved, &memory); }
};
} // namespace

TEST_F(PanelTest, LayoutComesFromMemoryElseSavedDefaultsElseTheFactory)
{
    // Memory and saved defaults are both empty here, so this is the factory layout: four lists of
    // 150 in column order, 600 wide together.
    auto first = make();
    EXPECT_EQ(layoutOf(*first), "1:150 2:150 3:150 4:150");
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(0, 0, 600, 146));
    EXPECT_EQ(first->getListAt(1).getBounds(), juce::Rectangle<int>(150, 0, 150, 136));
    first.reset();

    // Saved defaults that lack column 3 (and hold a width out of range): 3 comes last, shown, 150.
    memory.clear();
    // An entry holds the id, the place, the width and whether the list is shown. Places 0, 1 and 2
    // give the order 4, 1, 2; the widths 2000 and 20 are brought to the limits 1000 and 50.
    saved.lists.set(4, { 4, 0, 2000, true });
    saved.lists.set(1, { 1, 1, 20, false });
    saved.lists.set(2, { 2, 2, 90, true });
    auto fromSaved = make();
    EXPECT_EQ(layoutOf(*fromSaved), "4:1000 1:50 hidden 2:90 3:150");
    // 1000 + 90 + 150 = 1240: the hidden list 1 keeps its width of 50 but takes no room.
    EXPECT_EQ(fromSaved->getWidth(), 1240);
    EXPECT_FALSE(fromSaved->getList(1)->isVisible());
    fromSaved.reset();

    // The panel went: the instance memory holds its layout, which now wins over the defaults.
    ASSERT_TRUE(memory.contains(1));
    EXPECT_EQ(memory.findEntry(3)->value.index, 3);
    // These four entries differ from the saved defaults in order and widths, so the result shows
    // which of the two sources was read. The places give 2, 4, 1, 3.
    memory.set(2, { 2, 0, 70, true });
    memory.set(4, { 4, 1, 80, true });
    memory.set(1, { 1, 2, 60, true });
    memory.set(3, { 3, 3, 50, false });
    EXPECT_EQ(layoutOf(*make()), "2:70 4:80 1:60 3:50 hidden");
}

TEST_F(PanelTest, HeaderDragsMoveListsOrGiveUpFarFromThePanel)
{
    auto panel = make();
    HeaderMouse mouse{ *panel };

    // Pressed at 40 and released at 220, the list is carried 180 to the right, beyond the 150
    // where its neighbour began.
    mouse.drag(1, 40.0f, { { 120.0f, 12.0f }, { 220.0f, 12.0f } });
    EXPECT_EQ(layoutOf(*panel), "2:150 1:150 3:150 4:150") << "past the neighbour's place";
    EXPECT_EQ(panel->getDragOverlay(), nullptr);
    EXPECT_TRUE(panel->getList(1)->isVisible());

    // List 4 lies from 450 to 600, so 500 is on its header. One jump to 60 passes three
    // neighbours: a drag may cross several places in a single event.
    mouse.drag(4, 500.0f, { { 60.0f, 20.0f } });
    EXPECT_EQ(layoutOf(*panel), "4:150 2:150 1:150 3:150") << "all the way to the start";

    // The panel is 146 high, so with 50 pixels on either side a drag holds from -50 up to but not
    // including 146 + 50 = 196. These are the first values outside at the top and at the bottom.
    for (const float y : { -51.0f, 196.0f })
    {
        // The first point is inside the panel and well to the right of the list's place; the
        // second leaves the allowed area. The order from before the press must come out, whatever
        // the first point had begun.
        mouse.drag(2, 200.0f, { { 400.0f, 10.0f }, { 420.0f, y } });
        EXPECT_EQ(layoutOf(*panel), "4:150 2:150 1:150 3:150") << "given up at y " << y;
        EXPECT_EQ(panel->getDragOverlay(), nullptr);
    }
    // The pointer at 302 has just entered the place of list 1, which starts at 300, while the list
    // itself has been carried only from 150 to 252. That is enough to change places.
    mouse.drag(2, 200.0f, { { 300.0f, 10.0f }, { 302.0f, -50.0f } });
    EXPECT_EQ(layoutOf(*panel), "4:150 1:150 2:150 3:150") << "50 above is still inside";

    // The same path with the left button would carry list 3 from 450 towards the front, so an
    // unchanged order shows that the button made the difference.
    mouse.drag(3, 500.0f, { { 100.0f, 10.0f } }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(layoutOf(*panel), "4:150 1:150 2:150 3:150") << "the right button neither moves nor resizes";
    EXPECT_EQ(panel->menus, 1) << "it opens the header menu";
}

TEST_F(PanelTest, ADragShowsTheListsPictureInItsPlace)
{
    auto panel = make();
    HeaderMouse mouse{ *panel };
    // 10 pixels into list 2, which starts at 150, and so far from the right edge where a press
    // would resize.
    const juce::Point<float> down(160.0f, 10.0f);
    panel->mouseMove(mouse.event(2, down, down, {}, false));
    panel->mouseDown(mouse.event(2, down, down, juce::ModifierKeys::leftButtonModifier, false));
    panel->mouseDrag(mouse.event(2, { 175.0f, 12.0f }, down, juce::ModifierKeys::leftButtonModifier, true));
    ASSERT_NE(panel->getDragOverlay(), nullptr);
    // The picture follows the pointer sideways only: 150 + (175 - 160) = 165, while the 2 pixels
    // moved down leave it at y 0. It is as wide as the list and as high as the panel.
    EXPECT_EQ(panel->getDragOverlay()->getBounds(), juce::Rectangle<int>(165, 0, 150, 146));
    EXPECT_EQ(panel->getDragOverlay()->getImage().getWidth(), 300) << "taken at scale 2";
    EXPECT_FALSE(panel->getList(2)->isVisible()) << "the list's place stays empty";
    EXPECT_TRUE(panel->getDragOverlay()->isAlwaysOnTop());
    panel->mouseUp(mouse.event(2, { 175.0f, 12.0f }, down, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_TRUE(panel->getList(2)->isVisible());
}

TEST_F(PanelTest, ResizesOnTheGripStayWithinTheirLimitsAndNeverMove)
{
    auto panel = make();
    HeaderMouse mouse{ *panel };
    struct Case
    {
        float to;
        int width;
    };
    // The press at 147 is 3 pixels inside the right edge at 150, and this distance is kept: at 300
    // the width is 300 + 3 = 303. At 1200 it would be 1203 and is held at 1000; at -500 it would
    // be -497 and is held at 50.
    for (const Case c : { Case{ 300.0f, 303 }, Case{ 1200.0f, 1000 }, Case{ -500.0f, 50 } })
    {
        // Each case needs the edge back at 150. After the first one the list is 303 wide, and a
        // press at 147 would be in the middle of the header and move the list. Setting the width
        // does not place the lists, so the panel is laid out again.
        panel->getList(1)->setListWidth(150);
        panel->resized();
        mouse.drag(1, 147.0f, { { c.to, 10.0f } });
        EXPECT_EQ(panel->getList(1)->getListWidth(), c.width) << c.to;
        EXPECT_EQ(panel->getListAt(0).getListId(), 1) << "a resize does not move the list";
        EXPECT_EQ(panel->getWidth(), c.width + 450);
        // The release must end the resize, or later pointer moves would still count as part of it.
        EXPECT_FALSE(panel->getList(1)->getHeader().isResizing());
    }
    mouse.drag(1, 20.0f, { { 25.0f, 10.0f } }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(panel->getList(1)->getListWidth(), 50);
}

TEST_F(PanelTest, MenuHidesShowsRestoresAndSaves)
{
    auto panel = make();
    // The menu's entry for a list has the list's own id as its result, and choosing it switches
    // that list between shown and hidden.
    for (int id : { 2, 3, 4 })
        panel->handleLayoutMenuResult(id);
    EXPECT_EQ(layoutOf(*panel), "1:150 2:150 hidden 3:150 hidden 4:150 hidden");
    EXPECT_EQ(panel->getWidth(), 150);

    juce::StringArray entries;
    const juce::PopupMenu menu = panel->buildLayoutMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // A tick is written as " *" and a disabled entry as " off". Type has both, as the only
        // list shown; the hidden lists carry neither and can be brought back.
        entries.add(item.isSeparator ? "---" : item.text + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " off"));
    }
    EXPECT_EQ(entries.joinIntoString("|"), "Type * off|Brand|Model|Style|---|Restore factory settings|---|Save as default settings")
        << "the last shown list cannot be hidden";

    // Together with the hidden lists this changes order, width and visibility, so the restore has
    // to undo all three.
    panel->moveList(1, 3);
    panel->getList(2)->setListWidth(300);
    panel->handleLayoutMenuResult(BrowserFilterComponent::restoreFactoryId);
    EXPECT_EQ(layoutOf(*panel), "1:150 2:150 3:150 4:150");
    EXPECT_EQ(saved.lists.getCount(), 0) << "the saved defaults are not touched";

    panel->moveList(4, 0);
    // Hides list 4 after it was moved to the front, so the entry saved next must keep place 0 for
    // a list that is not shown.
    panel->handleLayoutMenuResult(4);
    panel->handleLayoutMenuResult(BrowserFilterComponent::saveAsDefaultId);
    ASSERT_EQ(saved.lists.getCount(), 4);
    EXPECT_EQ(saved.lists.findEntry(4)->value.index, 0);
    EXPECT_FALSE(saved.lists.findEntry(4)->value.visible);
    // Saving as default also writes the settings file at once, without waiting for the settings
    // object to go.
    EXPECT_TRUE(settingsFile.getFile().loadFileAsString().contains("Preset Filter Component Settings"));
    // JUCE gives 0 for a menu closed without a choice; the layout must stay as it is.
    panel->handleLayoutMenuResult(0);
    EXPECT_EQ(layoutOf(*panel), "4:150 hidden 1:150 2:150 3:150");
}

TEST_F(PanelTest, ListsAreReachedByIdAndUnknownIdsDoNothing)
{
    auto panel = make();
    // Begin and end run over the panel's lists together, while values go to one list by id. No
    // column has the id 9, so calls with it have no effect.
    panel->beginListRebuild({});
    panel->addListValues(2, "Fender, Marshall", false);
    panel->addListValues(9, "Ignored", false);
    panel->addExcludedValue(9, "x");
    panel->endListRebuild({});
    EXPECT_EQ(panel->getList(2)->getValues().joinIntoString("|"), "Fender|Marshall");
    EXPECT_TRUE(panel->getSelectedValues(9).isEmpty());
    EXPECT_FALSE(panel->hasAnySelection());
    panel->getList(2)->getListBox().selectRow(1);
    EXPECT_TRUE(panel->hasAnySelection());
    EXPECT_EQ(panel->getSelectedValues(2).joinIntoString("|"), "Marshall");
    // Makes one list active by its id and leaves the others inactive.
    panel->setActiveList(2);
    EXPECT_TRUE(panel->getList(2)->isActive());
    EXPECT_FALSE(panel->getList(1)->isActive());
    panel->clearAllSelections();
    EXPECT_FALSE(panel->hasAnySelection());
}

TEST(FilterViewport, SidewaysWheelScrollsByFourteenStepsAndPassesTheRestOn)
{
    BrowserFilterComponent panel(columns, nullptr, nullptr, nullptr);
    BrowserFilterViewport viewport;
    // The false leaves ownership with the test, as the panel is a local object. It is declared
    // before the viewport, so the viewport is destroyed first and does not refer to a panel that
    // is gone.
    viewport.setViewedComponent(&panel, false);
    viewport.setBounds(0, 0, 300, 160);
    // The panel is 600 wide and the viewport 300, so positions run from 0 to 300 and 200 leaves
    // room to scroll both ways.
    viewport.setViewPosition(200, 0);
    // The view position carries over from one call to the next, so the expectations below form a
    // chain: 200, 144, 145, and then no further change.
    auto wheel = [&](float dx, float dy, juce::ModifierKeys mods) {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &viewport, &viewport, juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 0,
                                 false);
        juce::MouseWheelDetails details{};
        details.deltaX = dx;
        details.deltaY = dy;
        viewport.mouseWheelMove(e, details);
        return viewport.getViewPositionX();
    };
    EXPECT_EQ(wheel(0.25f, 0.0f, {}), 144) << "0.25 x 14 x 16 = 56 to the left";
    // 0.001 x 14 x 16 = 0.224 would round to no movement, so the smallest step of one pixel
    // applies. A negative delta scrolls to the right.
    EXPECT_EQ(wheel(-0.001f, 0.0f, {}), 145) << "at least one pixel";
    // With ctrl held the viewport does not scroll, although the same delta moved it by 56 before.
    EXPECT_EQ(wheel(0.25f, 0.0f, juce::ModifierKeys::ctrlModifier), 145);
    EXPECT_EQ(wheel(0.0f, 1.0f, {}), 145) << "no vertical wheel scrolling";
    EXPECT_FALSE(viewport.isVerticalScrollBarShown());
}
