// The effects rack: where its faces and controls sit, the spill-over menu, the tempo controls of
// the standalone application (absent in a host), the tempo typed into the field, and taps on the
// tap button with times the test gives.
#include "Source/ui/rig/juce_ext/EffectsComponent.h"
#include "Source/ui/rig/juce_ext/TempoEntry.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using UiHarness::FakeRigProcessor;

namespace
{
// Drives a real EffectsComponent over a fake processor and checks both what it shows and what it
// stores. Each test builds a Rack, whose constructor stores a tempo of 100.0 and then empties the
// event log, so later entries come from the actions under test. Values go from the processor to
// the view through refreshView(), and come back as logged parameter gestures or "TempoBpm"
// metadata. Tap times are the one state shared between racks, so tests that tap take their
// starting time from freshSeriesStart().
const Ostrum::String tempoKey = Ostrum::String::fromUTF8("TempoBpm");

struct Rack
{
    explicit Rack(bool standalone = true) : rack(processor, "EffectsView", standalone)
    {
        // A tempo no test stores, so that any store shows.
        processor.setProgramMetadata(tempoKey, Ostrum::Variant::fromDouble(100.0));
        // Storing the tempo above is itself a metadata change. Without this, tempoWrites() would
        // not start from zero and the checks for an empty log would fail.
        processor.clearEvents();
    }

    // Empty when no number is stored. The tests dereference the result directly, which relies on
    // the constructor having stored 100.0.
    std::optional<double> tempo() { return processor.getProgramMetadata(tempoKey).getDouble(); }

    /** How many tempo changes the view made. */
    int tempoWrites() const
    {
        // Filters on kind and key, so parameter gestures and other metadata in the same log do not
        // count as tempo writes.
        int n = 0;
        for (const auto& e : processor.events())
            n += e.kind == FakeRigProcessor::Event::Kind::programMetadata && e.key == "TempoBpm" ? 1 : 0;
        return n;
    }

    // Must stay declared before rack: members are built in this order and rack's initializer takes
    // the processor. Destruction runs the other way, so the view goes first.
    FakeRigProcessor processor;
    EffectsComponent rack;
};

/** The start of a tap series far from every earlier one: the tap history lives for the process. */
int64_t freshSeriesStart()
{
    // Static, so that successive calls keep moving forward. A step of 1,000,000 ms is far above
    // both the 3000 ms gap that ends a series and the longest series here (9003 ms), so a new
    // series cannot join an old one.
    static int64_t start = 1'700'000'000'000;
    start += 1'000'000;
    return start;
}
} // namespace

// Resizes one rack through three scales and compares the faces with their design sizes and
// centres, and the other controls with positions worked out from the rack's actual width and
// height.
TEST(EffectsRack, FacesSitOnTheirCentresAtEveryScale)
{
    Rack r;
    struct Place
    {
        const char* name;
        int x, y;
    };
    // Must be in the order getFaces() returns, because faces and places are matched by index. The
    // coordinates are face centres in the 980 x 927 design.
    const Place places[] = { { "PedalDelayComponent", 244, 154 },     { "PedalReverbComponent", 732, 154 },
                             { "PedalChorusComponent", 366, 462 },    { "PedalFlangerComponent", 610, 462 },
                             { "PedalPhaserComponent", 854, 462 },    { "PedalTremoloComponent", 122, 462 },
                             { "PedalZuzederuvComponent", 244, 770 }, { "PedalDoublerComponent", 732, 770 } };
    // Taken before the first setSize(), so these are the sizes at scale 1 that the expected widths
    // are multiplied from.
    std::vector<juce::Rectangle<int>> designBounds;
    for (PedalView* face : r.rack.getFaces())
        designBounds.push_back(face->getBounds());
    // Finishing at 1.0 after two other scales shows that a resize starts from the design size:
    // rounding carried over from earlier sizes would show here.
    for (const double scale : { 1.25, 0.75, 1.0 })
    {
        r.rack.setSize(juce::roundToInt(980 * scale), juce::roundToInt(927 * scale));
        const auto faces = r.rack.getFaces();
        for (size_t i = 0; i < faces.size(); ++i)
        {
            SCOPED_TRACE(juce::String(places[i].name) + " at " + juce::String(scale));
            EXPECT_EQ(faces[i]->getName(), places[i].name);
            EXPECT_EQ(faces[i]->getWidth(), juce::roundToInt(designBounds[i].getWidth() * scale));
            // One pixel of tolerance, because a scaled centre need not be whole: 154 * 1.25 is
            // 192.5.
            EXPECT_NEAR(faces[i]->getBounds().getCentreX(), places[i].x * scale, 1.0);
            EXPECT_NEAR(faces[i]->getBounds().getCentreY(), places[i].y * scale, 1.0);
        }
        // Top-left placements: x over the width, y over the height, truncated; sizes rounded.
        const int w = r.rack.getWidth(), h = r.rack.getHeight();
        EXPECT_EQ(r.rack.getOptionsButton().getBounds(),
                  juce::Rectangle<int>(8 * w / 980, 8 * h / 927, juce::roundToInt(16 * scale), juce::roundToInt(16 * scale)));
        // The multiplication has to come before the integer division. At width 1225, 499 * 1225 /
        // 980 is 623.75 and gives 623, while 499 / 980 alone would be 0.
        EXPECT_EQ(r.rack.getTapButton().getBounds(),
                  juce::Rectangle<int>(499 * w / 980, 26 * h / 927, juce::roundToInt(42 * scale), juce::roundToInt(26 * scale)));
        EXPECT_EQ(r.rack.getTempoField().getBounds().getTopLeft(), juce::Point<int>(439 * w / 980, 26 * h / 927));
        EXPECT_EQ(r.rack.getTempoCaption().getBounds().getTopLeft(), juce::Point<int>(440 * w / 980, 0));
    }
}

// Runs the same checks in both modes. In a host the three tempo controls still exist as objects
// and can be asked for, but they have no parent, are not visible and carry no text.
TEST(EffectsRack, TempoControlsExistOnlyInTheStandaloneApplication)
{
    for (const bool standalone : { true, false })
    {
        Rack r(standalone);
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        // Called in both modes, so a refresh in a host must also leave the tempo field empty
        // although the processor holds a tempo of 100.0.
        r.rack.refreshView();
        for (juce::Component* c :
             { static_cast<juce::Component*>(&r.rack.getTempoCaption()), static_cast<juce::Component*>(&r.rack.getTempoField()),
               static_cast<juce::Component*>(&r.rack.getTapButton()) })
        {
            EXPECT_EQ(c->getParentComponent() == &r.rack, standalone);
            EXPECT_EQ(c->isVisible(), standalone);
        }
        EXPECT_EQ(r.rack.getTempoField().getText(), standalone ? "100.0" : "");
        EXPECT_EQ(r.rack.getTapButton().getButtonText(), standalone ? "TAP" : "");
        EXPECT_EQ(r.rack.getTempoCaption().getText(), standalone ? "TEMPO (BPM)" : "");
        // The faces and the options button are there either way.
        EXPECT_EQ(r.rack.getOptionsButton().getParentComponent(), &r.rack);
        EXPECT_TRUE(r.rack.isOpaque());
    }
}

// Checks the menu built for each state of the spill-over, then passes menu results straight to
// optionsMenuFinished(), so no menu has to open on screen.
TEST(EffectsRack, OptionsMenuTurnsTheSpilloverTheOtherWayInOneGesture)
{
    const int spillover = FakeRigProcessor::indexOf("Effects Tail Spillover");
    for (const bool on : { true, false })
    {
        Rack r;
        SCOPED_TRACE(on ? "ticked" : "unticked");
        // Automation leaves no entry in the event log, so the empty log expected after the
        // dismissal still holds.
        r.processor.automate("Effects Tail Spillover", on ? 1.0f : 0.0f);
        const juce::PopupMenu menu = r.rack.buildOptionsMenu();
        juce::PopupMenu::MenuItemIterator items(menu);
        // The iterator stands before the first item until next() is called, so getItem() is valid
        // only after this succeeds.
        ASSERT_TRUE(items.next());
        EXPECT_EQ(items.getItem().text, "FX Tail Spillover");
        EXPECT_EQ(items.getItem().itemID, EffectsComponent::spilloverItem);
        EXPECT_TRUE(items.getItem().isEnabled);
        EXPECT_EQ(items.getItem().isTicked, on);
        EXPECT_FALSE(items.next());

        // JUCE reports 0 when a menu closes without a choice, so no item may use that ID.
        r.rack.optionsMenuFinished(0, on); // dismissed
        EXPECT_TRUE(r.processor.events().empty());
        r.rack.optionsMenuFinished(EffectsComponent::spilloverItem, on);
        const juce::String s(spillover);
        // The new value is the opposite of the state passed in: with on true the line is "set"
        // with 0.0000. Begin and end around it make the change a single gesture for the host.
        const juce::StringArray expected{ "begin " + s, "set " + s + (on ? " 0.0000" : " 1.0000"), "end " + s };
        EXPECT_EQ(r.processor.eventLines(), expected);
    }
}

TEST(EffectsRack, MenuItemsFollowTheRackWidth)
{
    Rack r;
    // The heights are 22 scaled by width / 980 and cut to whole pixels: 1225 gives 27.5 and so 27,
    // 735 gives 16.5 and so 16.
    for (const auto& [width, height] : { std::pair{ 980, 22 }, std::pair{ 1225, 27 }, std::pair{ 735, 16 } })
    {
        r.rack.setSize(width, width * 927 / 980);
        EXPECT_EQ(r.rack.optionsMenuItemHeight(), height) << width;
    }
}

// Types each text through the field's real editor and reads back both the stored tempo and the
// text shown after a refresh.
TEST(EffectsRack, TypedTempoIsRoundedHalfAwayFromZeroAndHeldToItsRange)
{
    struct Case
    {
        const char* typed;
        double stored;
    };
    // Tempos are kept to one decimal between 2.0 and 960.0. 95.25 lies halfway and goes up to
    // 95.3, 960.04 rounds to 960.0, and text without a number ends at the lowest tempo.
    for (const Case c : { Case{ "95.25", 95.3 }, Case{ "1", 2.0 }, Case{ "2000", 960.0 }, Case{ "1.2.3", 2.0 }, Case{ "", 2.0 },
                          Case{ ".", 2.0 }, Case{ "120.05", 120.1 }, Case{ "960.04", 960.0 }, Case{ "33.333", 33.3 } })
    {
        SCOPED_TRACE(c.typed);
        Rack r;
        r.rack.refreshView(); // the field shows the stored tempo
        auto& field = r.rack.getTempoField();
        field.showEditor();
        ASSERT_NE(field.getCurrentTextEditor(), nullptr);
        field.getCurrentTextEditor()->setText(c.typed, false);
        field.hideEditor(false); // Return or a focus loss
        EXPECT_DOUBLE_EQ(*r.tempo(), c.stored);
        r.rack.refreshView();
        EXPECT_EQ(field.getText(), juce::String(c.stored, 1));
    }
    // "1.2.3" reads as 1.2, which is below the lowest tempo.
    EXPECT_DOUBLE_EQ(TempoEntry::readTempoText("1.2.3"), 1.2);
    // Not-a-number fails every ordering comparison, so a plain range limit could let it through.
    // It has to come out as the lowest tempo.
    EXPECT_DOUBLE_EQ(TempoEntry::storableTempo(std::nan("")), 2.0);
}

TEST(EffectsRack, TempoFieldTakesOnlyDigitsAndPointsAndEscapeStoresNothing)
{
    Rack r;
    r.rack.refreshView();
    auto& field = r.rack.getTempoField();
    field.showEditor();
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // Selects the "100.0" already in the field, so that the insertion replaces it.
    editor->selectAll();
    // insertTextAtCaret() passes through the editor's input filter, which setText() does not.
    // Letters, comma, minus and space drop out, leaving 845.5.
    editor->insertTextAtCaret("8a4,-5.5 bpm");
    EXPECT_EQ(editor->getText(), "845.5");
    field.hideEditor(true); // Escape
    EXPECT_EQ(r.tempoWrites(), 0);
    EXPECT_EQ(field.getText(), "100.0");

    // Typing the tempo that is stored already records no undo step.
    field.showEditor();
    // Hiding the editor destroyed it, so the earlier editor pointer is no longer valid and the new
    // one is fetched.
    field.getCurrentTextEditor()->setText("100", false);
    field.hideEditor(false);
    EXPECT_EQ(r.tempoWrites(), 0);
    EXPECT_FALSE(r.processor.getUndoHandler().canUndo());
}

TEST(EffectsRack, WhileTheFieldIsEditedTheRefreshLeavesItsText)
{
    Rack r;
    auto& field = r.rack.getTempoField();
    field.showEditor();
    field.getCurrentTextEditor()->setText("13", false);
    // The stored tempo changes underneath while "13" is half typed. The refresh must not overwrite
    // the typing, and closing the editor then replaces 88.0 with 13.0.
    r.processor.setProgramMetadata(tempoKey, Ostrum::Variant::fromDouble(88.0));
    r.rack.refreshView();
    EXPECT_EQ(field.getCurrentTextEditor()->getText(), "13");
    field.hideEditor(false);
    EXPECT_DOUBLE_EQ(*r.tempo(), 13.0);
}

TEST(EffectsRack, TapsMakeATempoFromTheirLastThree)
{
    struct Case
    {
        const char* what;
        std::vector<int64_t> taps; // milliseconds after the series' start
        double stored;
        int writes;
    };
    // The tempo is 60000 divided by the mean of the last two gaps. Taps at 0, 1000 and 1500
    // average 750 ms and give 80.0; the tap at 2000 leaves two gaps of 500 and gives 120.0. A gap
    // of 3000 ms still counts and 3001 starts a new series. Gaps of 10 ms would be 6000 and are
    // held at 960.0.
    const Case cases[] = {
        { "three taps 500 ms apart", { 0, 500, 1000 }, 120.0, 1 },
        { "three taps 250 ms apart", { 0, 250, 500 }, 240.0, 1 },
        { "taps 3001 ms apart", { 0, 3001, 6002, 9003 }, 100.0, 0 },
        { "two taps", { 0, 500 }, 100.0, 0 },
        { "a fourth tap uses the last three", { 0, 1000, 1500, 2000 }, 120.0, 2 }, // 80.0, then 120.0
        { "gaps of exactly 3000 ms", { 0, 3000, 6000 }, 20.0, 1 },
        { "after a pause two more taps are needed", { 0, 500, 1000, 5000, 5400, 5800 }, 150.0, 2 },
        { "very fast taps hold at the highest tempo", { 0, 10, 20 }, 960.0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rack r;
        // A new rack does not clear the tap history, so without a fresh start the taps of the
        // previous case could count here.
        const int64_t start = freshSeriesStart();
        for (const int64_t t : c.taps)
            r.rack.processTap(start + t);
        EXPECT_DOUBLE_EQ(*r.tempo(), c.stored);
        EXPECT_EQ(r.tempoWrites(), c.writes);
    }
}

TEST(EffectsRack, TapHistoryOutlivesTheRack)
{
    const int64_t start = freshSeriesStart();
    {
        Rack first;
        first.rack.processTap(start);
        first.rack.processTap(start + 400);
    }
    // One tap here is enough for a tempo only because the two from the destroyed rack still count:
    // gaps of 400 ms give 150.0.
    Rack second;
    second.rack.processTap(start + 800);
    EXPECT_DOUBLE_EQ(*second.tempo(), 150.0);
}

TEST(EffectsRack, TapButtonPostsTheTapWithTheTimeOfTheClick)
{
    Rack r;
    int64_t now = freshSeriesStart();
    // Replaces the rack's time source with a variable the test moves by hand, captured by
    // reference so that each click reads the current value.
    r.rack.clock = [&now] { return now; };
    for (int i = 0; i < 3; ++i)
    {
        r.rack.getTapButton().onClick();
        now += 500; // handled later, all at once: the click times count
    }
    EXPECT_EQ(r.tempoWrites(), 0); // posted, not yet handled
    // Runs the waiting messages. Had the taps read the clock on handling, all three would see the
    // same time, 1500 ms after the start, rather than 0, 500 and 1000.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return r.tempoWrites() == 1; }));
    EXPECT_DOUBLE_EQ(*r.tempo(), 120.0);
}

TEST(EffectsRack, TapButtonLearnsOnlyTheGlobalTapAction)
{
    Rack r;
    const MidiLearnTarget& target = r.rack.getTapButton().getMidiLearnTarget();
    EXPECT_EQ(target.index, Ostrum::GlobalMidiAction::TapTempo);
    // The number is checked beside the name, so renumbering the enumeration fails here.
    EXPECT_EQ(target.index, 0x10004);
    EXPECT_EQ(target.min, 0.0f);
    EXPECT_EQ(target.max, 1.0f);
    EXPECT_FALSE(target.tap);
    EXPECT_EQ(r.rack.getTapButton().getMidiLearnListener(), &r.processor);
}
