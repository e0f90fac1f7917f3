// How the bindable controls route the mouse: the right button alone opens the MIDI-learn menu
// and never moves or presses the control, Ctrl with the right button opens a knob's value
// editor, every other press is the control's own.
#include "Source/ui/shell/juce_ext/FilmStripKickButton.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "Source/ui/shell/juce_ext/FilmStripMultiStateButton.h"
#include "Source/ui/shell/juce_ext/FilmStripToggleButton.h"
#include "Source/ui/shell/juce_ext/ImageSlider.h"
#include "Source/ui/shell/juce_ext/KnobListeningValueLabel.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
/** A control that counts the menus it would show (no window opens). */
template <class Control>
struct Probed : Control
{
    using Control::Control;
    void showMenu() override { ++menusShown; }
    int menusShown = 0;
};

juce::Image stripOf(int frames, int size = 40)
{
    juce::Image strip(juce::Image::ARGB, size, size * frames, true);
    juce::Graphics(strip).fillAll(juce::Colours::grey);
    return strip;
}

MidiLearnTarget target(int index)
{
    MidiLearnTarget t;
    t.index = index;
    return t;
}

/** Counts the drags the slider reports. */
struct DragLog : juce::Slider::Listener
{
    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override { ++started; }
    int started = 0;
};

const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST(MidiAwareMouse, KnobModifierTable)
{
    // One knob through all the gestures: a press the knob did not see must not let a later drag
    // move it.
    struct Case
    {
        int flags;
        bool withLabel;
        bool menu;   // the MIDI-learn menu opens on the release
        bool editor; // the value label's editor opens
        bool moves;  // the drag moves the knob (the slider's own handling)
    };
    const Case cases[] = {
        { 0x10, true, false, false, true },   // left button: the knob's own drag
        { 0x20, true, true, false, false },   // right button alone: the menu
        { 0x21, true, false, false, true },   // Shift and right: not the trigger
        { 0x22, false, false, false, false }, // Ctrl and right without a label: nothing
        { 0x22, true, false, true, false },   // Ctrl and right with a label: its editor
        { 0x23, true, false, false, true },   // Shift, Ctrl and right: not exactly Ctrl and right
        { 0x30, true, false, false, true },   // both buttons
    };
    for (const bool learnable : { true, false })
    {
        Probed<FilmStripKnob> labelled(stripOf(111), 111, false, "labelled");
        Probed<FilmStripKnob> bare(stripOf(111), 111, false, "bare");
        KnobListeningValueLabel label;
        juce::Component view;
        view.setSize(200, 200);
        view.addAndMakeVisible(labelled);
        view.addAndMakeVisible(bare);
        view.addChildComponent(label);
        labelled.setValueLabel(&label);
        DragLog drags;
        for (auto* knob : { &labelled, &bare })
        {
            if (learnable)
                knob->setMidiLearnTarget(nullptr, target(30));
            knob->addListener(&drags);
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << (learnable ? "" : " (no menu)")
                                            << (c.withLabel ? " (label)" : ""));
            Probed<FilmStripKnob>& knob = c.withLabel ? labelled : bare;
            label.hideEditor(true);
            label.setVisible(false);
            knob.setValue(0.25, juce::dontSendNotification);
            knob.menusShown = 0;
            drags.started = 0;

            UiHarness::drag(knob, { 20, 30 }, { 20, 0 }, 4, juce::ModifierKeys(c.flags));
            const bool menu = c.menu && learnable;
            const bool moves = c.moves || (c.flags == 0x20 && !learnable);
            EXPECT_EQ(knob.menusShown, menu ? 1 : 0);
            if (moves)
            {
                EXPECT_GT(knob.getValue(), 0.25);
            }
            else
            {
                EXPECT_EQ(knob.getValue(), 0.25);
            }
            EXPECT_EQ(drags.started, moves ? 1 : 0);
            EXPECT_EQ(label.isBeingEdited(), c.editor);
            EXPECT_EQ(label.isVisible(), c.editor);
        }
        for (auto* knob : { &labelled, &bare })
            knob->removeListener(&drags);
    }
}

TEST(MidiAwareMouse, OnlyALeftDoubleClickOrAnAltClickReturnsTheKnob)
{
    struct Case
    {
        const char* what;
        int flags;
        int clicks;
        bool returns;
    };
    for (const Case& c : { Case{ "left double click", 0x10, 2, true }, Case{ "right double click", 0x20, 2, false },
                           Case{ "Alt-click", 0x14, 1, true }, Case{ "left click", 0x10, 1, false } })
    {
        Probed<FilmStripKnob> knob(stripOf(111), 111, false, "knob");
        knob.setVisible(true);
        knob.setMidiLearnTarget(nullptr, target(30));
        knob.setValue(0.9, juce::dontSendNotification);
        UiHarness::click(knob, { 20, 20 }, c.clicks, juce::ModifierKeys(c.flags));
        EXPECT_EQ(knob.getValue() == 0.5, c.returns) << c.what << ": " << knob.getValue();
    }

    Probed<FilmStripKnob> disabled(stripOf(111), 111, false, "disabled");
    disabled.setEnabled(false);
    disabled.setValue(0.9, juce::dontSendNotification);
    UiHarness::click(disabled, { 20, 20 }, 2, left);
    EXPECT_EQ(disabled.getValue(), 0.9);
}

TEST(MidiAwareMouse, RightClicksOpenTheMenuAndNeverPressAButton)
{
    Probed<FilmStripToggleButton> toggle(stripOf(2), 0, "toggle");
    Probed<FilmStripKickButton> kick(stripOf(2), "kick");
    int kicks = 0;
    kick.onClick = [&] { ++kicks; };
    for (juce::Button* button : { static_cast<juce::Button*>(&toggle), static_cast<juce::Button*>(&kick) })
        button->setVisible(true);

    // Before its view gives it a target the menu is empty and a right click is a click.
    UiHarness::click(toggle, { 5, 5 }, 1, right);
    UiHarness::click(kick, { 5, 5 }, 1, right);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(toggle.menusShown + kick.menusShown, 0);

    toggle.setMidiLearnTarget(nullptr, target(11));
    kick.setMidiLearnTarget(nullptr, target(12));
    UiHarness::click(toggle, { 5, 5 }, 1, right);
    UiHarness::click(kick, { 5, 5 }, 1, right);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(toggle.menusShown, 1);
    EXPECT_EQ(kick.menusShown, 1);

    UiHarness::click(toggle, { 5, 5 }, 1, left);
    UiHarness::click(kick, { 5, 5 }, 1, left);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(kicks, 2);
    EXPECT_FALSE(kick.getToggleState()) << "a kick button does not toggle";
}

namespace
{
/** A three-way switch bound to a host parameter as the footer binds its routing switch. */
class SwitchView : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    explicit SwitchView(FakeRigProcessor& processor) : AudioApplicationEditor(processor, "SwitchView")
    {
        attachKnobToParameter(&routing, FakeRigProcessor::indexOf("Preamp Gain"), -1);
        routing.setMidiLearnTarget(&processor, target(FakeRigProcessor::indexOf("Preamp Gain")));
        setSize(100, 100);
    }
    Probed<FilmStripMultiStateButton> routing{ stripOf(3), 3, "routing" };
};
} // namespace

TEST(MidiAwareMouse, AMultiStateSwitchStepsThroughItsStatesOneGestureAClick)
{
    FakeRigProcessor processor;
    SwitchView view(processor);
    view.routing.setValue(0.5, juce::dontSendNotification);
    processor.clearEvents();

    UiHarness::click(view.routing, { 10, 10 });
    EXPECT_NEAR(view.routing.getValue(), 5.0 / 6.0, 1e-12);
    EXPECT_EQ(view.routing.getFrameIndex(), 2);
    UiHarness::click(view.routing, { 10, 10 });
    EXPECT_NEAR(view.routing.getValue(), 1.0 / 6.0, 1e-12);
    EXPECT_EQ(processor.eventLines().joinIntoString(" | "), "begin 30 | set 30 0.8333 | end 30 | begin 30 | set 30 0.1667 | end 30");

    // Drags, double clicks and right clicks leave the state; the right click shows the menu.
    processor.clearEvents();
    UiHarness::drag(view.routing, { 10, 40 }, { 10, 0 });
    view.routing.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 10, 10 }, left, 0, 0, 0, 0, 0,
                                                   &view.routing, &view.routing, juce::Time(), { 10, 10 }, juce::Time(), 2, false));
    const double afterDrag = view.routing.getValue();
    EXPECT_NEAR(afterDrag, 3.0 / 6.0, 1e-12) << "the drag's release is one click";
    UiHarness::click(view.routing, { 10, 10 }, 1, right);
    EXPECT_EQ(view.routing.getValue(), afterDrag);
    EXPECT_EQ(view.routing.menusShown, 1);

    view.routing.setEnabled(false);
    UiHarness::click(view.routing, { 10, 10 });
    EXPECT_EQ(view.routing.getValue(), afterDrag);
}

TEST(MidiAwareMouse, AFaderOpensItsEditorWheneverCtrlAndTheRightButtonAreHeld)
{
    for (const int flags : { 0x22, 0x23, 0x26 })
    {
        Probed<ImageSlider> fader(stripOf(1, 14), "fader");
        KnobListeningValueLabel label;
        juce::Component view;
        view.addAndMakeVisible(fader);
        view.addChildComponent(label);
        fader.setMidiLearnTarget(nullptr, target(60));
        fader.setValueLabel(&label);
        UiHarness::click(fader, { 5, 100 }, 1, juce::ModifierKeys(flags));
        EXPECT_TRUE(label.isBeingEdited()) << flags;
        EXPECT_EQ(fader.menusShown, 0);
    }
}
