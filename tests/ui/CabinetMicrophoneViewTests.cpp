// The cabinet microphone view: where the microphone is drawn for stored positions (the unit
// circle and the lower limit), the pointer's size by distance, and the gestures: pointer drags,
// side-view drags, right drags for the angle, the position learn menu and the double-click reset,
// each write one complete change gesture.
#include "Source/ui/rig/juce_ext/CabinetV1View.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
/** Records what MIDI learn is armed for. */
class LearningProcessor : public FakeRigProcessor
{
public:
    // Flattens each call into one line of text, so a series of calls can be compared with a plain
    // string array. Scope 0 and target 41 over the range 0 to 1 become "0 41 0..1", with " tap"
    // added only for tap learning.
    void armMidiLearn(int32_t scope, int32_t target, float min, float max, const Ostrum::Variant&, bool tap,
                      std::optional<Ostrum::MidiBindingMessage>) override
    {
        armed.add(juce::String(scope) + " " + juce::String(target) + " " + juce::String(min) + ".." + juce::String(max)
                  + (tap ? " tap" : ""));
    }
    juce::StringArray armed;
};

class View : public CabinetV1View
{
public:
    using CabinetV1View::CabinetV1View;
    int menusShown = 0;

protected:
    void showPositionLearnMenu() override { ++menusShown; }
};

struct Cabinet
{
    Cabinet()
    {
        // The tests' pixel positions rely on this size, such as the height of 637 in the case of a
        // drag below the bottom edge.
        view.setSize(980, 637);
        place(0.5f, 0.5f, 0.0f, 0.2f);
    }

    // Sets all four microphone parameters, redraws the view from them and only then drops the
    // events, so whatever a test finds in the log afterwards comes from its own gestures.
    void place(float x, float y, float z, float angle)
    {
        processor.automate("Cab Mic X Position", x);
        processor.automate("Cab Mic Y Position", y);
        processor.automate("Cab Mic Z Position", z);
        processor.automate("Cab Mic Angle", angle);
        view.refreshView();
        processor.clearEvents();
    }

    float value(const char* id) { return processor.getHostParameterValue(FakeRigProcessor::indexOf(id)); }
    juce::Point<float> pointer() { return view.getMicrophonePointer().getBounds().getCentre().toFloat(); }
    juce::Point<float> sideView() { return view.getMicrophoneImage().getBounds().getCentre().toFloat(); }

    /** Every event is a complete gesture: begin, set, end on one parameter. */
    void expectCompleteGestures()
    {
        const auto& events = processor.events();
        // The loop reads three events at a time, so a count that is no multiple of three must stop
        // here before it reads past the end. An empty log passes, so a caller that expects writes
        // has to check the count itself.
        ASSERT_EQ(events.size() % 3, 0u);
        for (size_t i = 0; i < events.size(); i += 3)
        {
            EXPECT_EQ(events[i].kind, FakeRigProcessor::Event::Kind::gestureBegin);
            EXPECT_EQ(events[i + 1].kind, FakeRigProcessor::Event::Kind::parameterSet);
            EXPECT_EQ(events[i + 2].kind, FakeRigProcessor::Event::Kind::gestureEnd);
            EXPECT_EQ(events[i].index, events[i + 2].index);
        }
    }

    LearningProcessor processor;
    View view{ processor };
};
} // namespace

TEST(CabinetMicrophoneView, StoredPositionsAreDrawnInsideTheFaceAndAboveTheLowerEdge)
{
    struct Case
    {
        float x, y;
        float shownX, shownY;
        int pointerX, pointerY;
    };
    // The drawn position comes from limiting Y to 0.62 first and then pulling the result into the
    // circle of radius 0.5 around (0.5, 0.5). (1, 1) becomes (1, 0.62), which is 0.5142 from the
    // centre, and scaling by 0.5 / 0.5142 gives (0.9862, 0.6167). The other order would end at X =
    // 0.8536. The pointer's centre is X * 332 + 109 and Y * 332 + 424, so (0.5, 0.5) lands on
    // (275, 590).
    for (const Case c : { Case{ 1.0f, 1.0f, 0.9862f, 0.6167f, 436, 628 }, Case{ 0.5f, 0.62f, 0.5f, 0.62f, 275, 629 },
                          Case{ 0.5f, 0.5f, 0.5f, 0.5f, 275, 590 }, Case{ 0.0f, 0.5f, 0.0f, 0.5f, 109, 590 },
                          Case{ 0.0f, 0.0f, 0.1464f, 0.1464f, 157, 472 }, Case{ 0.5f, 0.7f, 0.5f, 0.62f, 275, 629 } })
    {
        SCOPED_TRACE(juce::String(c.x) + ", " + juce::String(c.y));
        Cabinet cab;
        cab.place(c.x, c.y, 0.0f, 0.0f);
        const juce::Point<float> shown = cab.view.displayPosition();
        EXPECT_NEAR(shown.x, c.shownX, 1e-4);
        EXPECT_NEAR(shown.y, c.shownY, 1e-4);
        EXPECT_NEAR(cab.pointer().x, c.pointerX, 1.0);
        EXPECT_NEAR(cab.pointer().y, c.pointerY, 1.0);
        EXPECT_NEAR(cab.sideView().x, static_cast<int>(c.shownX * 140.0f + 692.0f), 1.0);
    }
    float x = 0.3f, y = 0.4f; // inside: unchanged
    clampToUnitCircle(x, y);
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, 0.4f);
}

TEST(CabinetMicrophoneView, PointerGrowsWithDistanceAndFramesFollowTheAngle)
{
    Cabinet cab;
    const int natural = cab.view.getMicrophonePointer().getFrameWidth();
    // The scale rises linearly from 0.4 at distance 0 to 0.58 at distance 1, so halfway it is 0.4
    // + 0.09 = 0.49.
    for (const auto& [z, scale] : { std::pair{ 0.0f, 0.4f }, std::pair{ 1.0f, 0.58f }, std::pair{ 0.5f, 0.49f } })
    {
        cab.place(0.5f, 0.5f, z, 0.5f);
        EXPECT_EQ(cab.view.getMicrophonePointer().getWidth(), juce::roundToInt(natural * scale)) << z;
        EXPECT_NEAR(cab.sideView().y, static_cast<int>(z * 71.0f + 537.0f), 1.0);
    }
    cab.place(0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(cab.view.getMicrophonePointer().getFrameIndex(), 44);
    EXPECT_EQ(cab.view.getMicrophoneImage().getFrameIndex(), 0); // the side view's strip runs backwards
}

TEST(CabinetMicrophoneView, PointerDragMovesXAndYInCompleteGestures)
{
    struct Case
    {
        const char* what;
        juce::Point<float> by;
        float x, y;
    };
    // X and Y each span 332 pixels, so 33.2 pixels add 0.1. The upward drag goes past Y = 0 and is
    // held there. The downward drag counts only as far as the view's lower edge at 637, which
    // stores 213 / 332 = 0.6416.
    for (const Case c :
         { Case{ "right by 33 units", { 33.2f, 0.0f }, 0.6f, 0.5f }, Case{ "above the top edge", { 0.0f, -700.0f }, 0.5f, 0.0f },
           Case{ "below the bottom edge", { 0.0f, 300.0f }, 0.5f, (637.0f - 424.0f) / 332.0f } })
    {
        SCOPED_TRACE(c.what);
        Cabinet cab;
        const juce::Point<float> from = cab.pointer();
        UiHarness::drag(cab.view, from, from + c.by, 4);
        EXPECT_NEAR(cab.value("Cab Mic X Position"), c.x, 0.004);
        EXPECT_NEAR(cab.value("Cab Mic Y Position"), c.y, 0.004);
        cab.expectCompleteGestures();
        EXPECT_GE(cab.processor.events().size(), 6u);
        // The stored Y may exceed 0.62, as in the last case; only the drawn position is held, so
        // the view is refreshed from the parameters before the check.
        cab.view.refreshView();
        EXPECT_LE(cab.view.displayPosition().y, 0.62f);
    }
}

TEST(CabinetMicrophoneView, SideViewDragMovesXAndDistanceButNeverOffTheFace)
{
    Cabinet cab;
    cab.place(0.5f, 0.1f, 0.2f, 0.0f);
    const juce::Point<float> from = cab.sideView();
    // 140 units to the right would be X = 1, off the face at Y = 0.1: X stays, Z follows.
    UiHarness::drag(cab.view, from, from + juce::Point<float>(140.0f, 35.5f), 1); // one jump
    // At Y = 0.1 the circle leaves X only the span from 0.2 to 0.8. A single step has no position
    // inside it on the way, so X stays exactly at its start, while Z gains 35.5 / 71 = 0.5.
    EXPECT_FLOAT_EQ(cab.value("Cab Mic X Position"), 0.5f);
    EXPECT_NEAR(cab.value("Cab Mic Z Position"), 0.7f, 0.01);
    cab.expectCompleteGestures();

    cab.place(0.5f, 0.5f, 0.2f, 0.0f);
    const juce::Point<float> again = cab.sideView();
    UiHarness::drag(cab.view, again, again + juce::Point<float>(-35.0f, 0.0f), 4);
    EXPECT_NEAR(cab.value("Cab Mic X Position"), 0.25f, 0.01);
}

TEST(CabinetMicrophoneView, RightDragTurnsTheAngleAndOpensNoMenu)
{
    for (const bool onPointer : { true, false })
    {
        SCOPED_TRACE(onPointer ? "pointer" : "side view");
        Cabinet cab;
        cab.place(0.5f, 0.5f, 0.0f, 0.2f);
        const juce::Point<float> from = onPointer ? cab.pointer() : cab.sideView();
        // 71 pixels are the whole angle range, so the drag asks for 0.2 + 1 = 1.2 and is held at
        // 1.
        UiHarness::drag(cab.view, from, from.translated(0.0f, -71.0f), 6, juce::ModifierKeys::rightButtonModifier);
        EXPECT_FLOAT_EQ(cab.value("Cab Mic Angle"), 1.0f); // the full range up, held at the top
        EXPECT_FLOAT_EQ(cab.value("Cab Mic X Position"), 0.5f);
        // The same button opens the learn menu on a plain click, so the release that ends a drag
        // must not count as one.
        EXPECT_EQ(cab.view.menusShown, 0);
        cab.expectCompleteGestures();
    }
}

TEST(CabinetMicrophoneView, RightClickOnThePointerOffersPositionLearning)
{
    Cabinet cab;
    UiHarness::click(cab.view, cab.pointer(), 1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(cab.view.menusShown, 1);
    UiHarness::click(cab.view, cab.sideView(), 1, juce::ModifierKeys::rightButtonModifier);
    UiHarness::click(cab.view, cab.pointer(), 1); // left
    EXPECT_EQ(cab.view.menusShown, 1);

    const juce::PopupMenu menu = CabinetV1View::buildPositionLearnMenu();
    juce::PopupMenu::MenuItemIterator items(menu);
    juce::StringArray texts;
    while (items.next())
        texts.add(items.getItem().isSeparator ? juce::String("-") : juce::String(items.getItem().itemID) + " " + items.getItem().text);
    EXPECT_EQ(texts, juce::StringArray({ "1 X Position MIDI Learn - Preset", "2 X Position MIDI Learn - Global", "-",
                                         "3 Y Position MIDI Learn - Preset", "4 Y Position MIDI Learn - Global" }));
    // Results 1 and 2 learn X (target 41), 3 and 4 learn Y (target 42); the first of each pair
    // uses scope 0, the second scope 1. Result 0 is a menu closed without a choice and arms
    // nothing, so four entries remain.
    for (const int result : { 1, 2, 3, 4, 0 })
        cab.view.positionLearnMenuFinished(result);
    EXPECT_EQ(cab.processor.armed, juce::StringArray({ "0 41 0..1", "1 41 0..1", "0 42 0..1", "1 42 0..1" }));
}

TEST(CabinetMicrophoneView, DoubleClickReturnsTheMicrophoneToTheCentre)
{
    for (const bool onPointer : { true, false })
    {
        Cabinet cab;
        cab.place(0.8f, 0.3f, 0.6f, 0.7f);
        UiHarness::click(cab.view, onPointer ? cab.pointer() : cab.sideView(), 2);
        const juce::StringArray lines = cab.processor.eventLines();
        // The reset writes four parameters with three lines each, so the search starts twelve
        // lines before the end. A search from the top could find a gesture on parameter 41 that
        // the presses logged themselves.
        const int start = lines.indexOf("begin 41", false, lines.size() - 12); // after the clicks' own events
        ASSERT_GE(start, 0);
        juce::StringArray reset;
        for (int i = start; i < lines.size(); ++i)
            reset.add(lines[i]);
        EXPECT_EQ(reset, juce::StringArray({ "begin 41", "set 41 0.5000", "end 41", "begin 42", "set 42 0.5000", "end 42", "begin 43",
                                             "set 43 0.0000", "end 43", "begin 44", "set 44 0.0000", "end 44" }));
    }
    // Elsewhere on the view a double click does nothing.
    Cabinet cab;
    UiHarness::click(cab.view, { 900.0f, 30.0f }, 2);
    EXPECT_TRUE(cab.processor.events().empty());
}

TEST(CabinetMicrophoneView, KnobsDriveTheCabinetParameters)
{
    Cabinet cab;
    // Both lists are read by knob index, so their order has to match the view's knobs and neither
    // may be shorter than knobCount.
    const char* ids[] = { "Cab Mic Z Position", "Cab Mic Angle", "Cab Resonance", "Cab HPF Freq", "Cab LPF Freq" };
    const char* middle[] = { "50 %", "22 \xc2\xb0", "50 %", "205 Hz", "14.0 KHz" };
    for (int i = 0; i < CabinetV1View::knobCount; ++i)
    {
        SCOPED_TRACE(ids[i]);
        cab.view.getKnob(i).setValue(0.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(cab.value(ids[i]), 0.5f);
        EXPECT_EQ(cab.view.getValueLabel(i).getText(), juce::String::fromUTF8(middle[i]));
        EXPECT_EQ(cab.view.getKnob(i).getMidiLearnTarget().index, FakeRigProcessor::indexOf(ids[i]));
    }
}
