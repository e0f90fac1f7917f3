// The eleven stomp pedal faces on the stand-in processor: which parameter each control drives,
// its title and MIDI-learn target, the footswitch's gesture, refreshes that follow the host
// without writing back, the on/off threshold, the value labels' texts, the octaver's pair of
// shift knobs, placement at the editor's scales, and a face whose picture is missing.
#include "Source/ui/rig/juce_ext/PedalOctaverComponent.h"
#include "Source/ui/rig/juce_ext/StompPedalViews.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/RepaintProbe.h"
#include "tests/ui/harness/Snapshots.h"
#include "tests/ui/harness/StompPedalFaces.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using UiHarness::FakeRigProcessor;

namespace
{
/** A label's texts at the control positions 0, 0.5 and 1 (none for a control without a label). */
struct Texts
{
    // Also serves as the flag for a label: when this is null, the face must have no value label
    // for the control.
    const char* atZero = nullptr;
    const char* atHalf = nullptr;
    const char* atOne = nullptr;
};

struct ControlCase
{
    // The processor's own parameter name. The tests turn it into an index with
    // FakeRigProcessor::indexOf, so it has to match exactly, unlike the face's component name,
    // whose number may differ.
    const char* parameter;
    Texts texts;
};

struct PedalCase
{
    StompPedal pedal;
    const char* componentName;
    const char* status;
    // The tests use one index for this list and for getControl, getSlider and getValueLabel, so a
    // row out of order would compare a control with another one's parameter.
    std::vector<ControlCase> controls; // in the face's control order
    bool treadle = false;              // the volume and wah strips' frame orders are the other way round
};

// The framework's number texts write an exact zero as "0", whatever the decimals.
const Texts drive{ "0", "5.0", "10.0" };
const Texts percent{ "0 %", "50 %", "100 %" };
// The middle of -18 to 18 is exactly zero, which is why the half-way text has no decimals while
// both ends do.
const Texts eqBand{ "-18.0 dB", "0 dB", "18.0 dB" };

// Built on the first call and shared by the tests that loop over the faces. The half-way texts
// follow from the ends: the threshold gives (-24 + 6) / 2 = -9 dB and the release (50 + 500) / 2 =
// 275 ms.
const std::vector<PedalCase>& pedalCases()
{
    static const std::vector<PedalCase> cases{
        { StompPedal::compressor,
          "PedalCompressorView",
          "Comp Status",
          { { "Comp Threshold", { "-24.0 dB", "-9.0 dB", "6.0 dB" } },
            { "Comp Ratio", { "1.0 : 1", "2.5 : 1", "4.0 : 1" } },
            { "Comp Attack", { "1 ms", "10 ms", "20 ms" } },
            { "Comp Release", { "50 ms", "275 ms", "500 ms" } },
            { "Comp MakeupGain", eqBand } } },
        // The drive faces' numbering is not the parameters': the first face drives "Od2".
        { StompPedal::od1, "PedalOd1Component", "Od2 Status", { { "Od2 Gain", drive }, { "Od2 Tone", drive }, { "Od2 Level", drive } } },
        { StompPedal::od2,
          "PedalOd2Component",
          "Od3 Status",
          { { "Od3 Gain", drive }, { "Od3 Bass", drive }, { "Od3 Treble", drive }, { "Od3 Level", drive } } },
        { StompPedal::od3, "PedalOd3Component", "Od1 Status", { { "Od1 Gain", drive }, { "Od1 Tone", drive }, { "Od1 Level", drive } } },
        { StompPedal::od4, "PedalOd4Component", "Boost1 Status", { { "Boost1 Level", drive } } },
        { StompPedal::od5,
          "PedalOd5Component",
          "Od4 Status",
          { { "Od4 Gain", drive }, { "Od4 Bright", drive }, { "Od4 Attack", { "1", "4", "6" } }, { "Od4 Level", drive } } },
        { StompPedal::od6,
          "PedalOd6Component",
          "Dist1 Status",
          { { "Dist1 Gain", drive }, { "Dist1 Low", drive }, { "Dist1 High", drive }, { "Dist1 Level", drive } } },
        { StompPedal::graphicEq,
          "PedalGraphicEqComponent",
          "Boost2 Status",
          { { "Boost2 Band1 Level", eqBand },
            { "Boost2 Band2 Level", eqBand },
            { "Boost2 Band3 Level", eqBand },
            { "Boost2 Band4 Level", eqBand },
            { "Boost2 Band5 Level", eqBand },
            { "Boost2 Band6 Level", eqBand } } },
        { StompPedal::octaver,
          "PedalOctaverComponent",
          "Octaver Status",
          { { "Octaver Dry Level", percent },
            { "Octaver Wet Level", percent },
            { "Octaver Shift", { "-12.0", "-6.0", "0" } },
            { "Octaver Shift", { "-12", "-6", "0" } },
            { "Octaver Semitone Mode", {} } } },
        { StompPedal::volume, "PedalVolumeComponent", "Volume Pedal Status", { { "Volume Pedal Level", percent } }, true },
        { StompPedal::wah, "PedalWahComponent", "Wha1 Status", { { "Wha1 Level", percent }, { "Wha1 AutoBypass", {} } }, true },
    };
    return cases;
}

/** A face on its own stand-in processor. */
struct Face
{
    explicit Face(const PedalCase& c) : view(UiHarness::makeStompPedalFace(c.pedal, processor)) {}
    // Has to stay declared before the view. Members are built in this order, so the constructor
    // passes on a finished processor, and they are destroyed in reverse, so the view goes while
    // its processor still exists.
    FakeRigProcessor processor;
    std::unique_ptr<PedalView> view;
};

// A face's control learns the whole 0 to 1 range, with no extra data and not as a tap. Comparing
// the floats exactly is fine because 0 and 1 have exact representations.
bool sameTarget(const MidiLearnTarget& target, int index)
{
    return target.index == index && target.min == 0.0f && target.max == 1.0f && target.data.isNull() && !target.tap;
}

} // namespace

// Checks the binding in both directions: titles, learn targets and defaults are compared with the
// processor's parameter, then each control is moved and the recorded events have to name that
// parameter alone.
TEST(StompPedalViews, EveryControlDrivesItsParameterUnderItsTitleAndLearnsIt)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        EXPECT_EQ(view.getName(), c.componentName);
        // Fatal, because the loop below runs to the view's count while indexing the table: a face
        // with more controls than rows would read past the end of the vector.
        ASSERT_EQ(view.getControlCount(), static_cast<int>(c.controls.size()));

        const int status = FakeRigProcessor::indexOf(c.status);
        // Stops at a misspelt name before a negative index is used to fetch the parameter.
        ASSERT_GE(status, 0);
        EXPECT_EQ(view.getFootswitch().getTitle(), face.processor.getHostParameter(status)->getName(72));
        EXPECT_TRUE(sameTarget(view.getFootswitch().getMidiLearnTarget(), status));
        EXPECT_EQ(view.getFootswitch().getMidiLearnListener(), &face.processor);
        // The LED only mirrors: no clicks, no menu.
        EXPECT_FALSE(view.getStatusLed().isEnabled());
        EXPECT_EQ(view.getStatusLed().getMidiLearnTarget().index, -1);
        EXPECT_EQ(view.getStatusLed().getMidiLearnListener(), nullptr);

        for (int i = 0; i < view.getControlCount(); ++i)
        {
            const ControlCase& control = c.controls[static_cast<size_t>(i)];
            SCOPED_TRACE(control.parameter);
            const int index = FakeRigProcessor::indexOf(control.parameter);
            ASSERT_GE(index, 0);
            EXPECT_EQ(view.getControl(i).getTitle(), face.processor.getHostParameter(index)->getName(72));
            // The learn target is asked of getLearnable and the title of getControl, both with the
            // same index, so the two views of one control have to agree on the parameter.
            EXPECT_TRUE(sameTarget(view.getLearnable(i).getMidiLearnTarget(), index));
            EXPECT_EQ(view.getLearnable(i).getMidiLearnListener(), &face.processor);
            // Works both ways: a label without texts in the table fails just as a missing label
            // does.
            EXPECT_EQ(view.getValueLabel(i) != nullptr, control.texts.atZero != nullptr);
            if (auto* slider = view.getSlider(i))
            {
                EXPECT_FLOAT_EQ(static_cast<float>(slider->getDoubleClickReturnValue()),
                                face.processor.getHostParameter(index)->getDefaultValue())
                    << "a double click returns to the parameter's default";
            }

            // Moving the control writes its own parameter and no other.
            face.processor.clearEvents();
            // The new value lies on the other side of one half, so it differs from the current
            // one: 0.75 goes to 0.25, and 0.5 or less goes to 0.75. A slider set to the value it
            // already has sends no notification, and no event would be recorded.
            if (auto* slider = view.getSlider(i))
                slider->setValue(slider->getValue() > 0.5 ? 0.25 : 0.75, juce::sendNotificationSync);
            else
                UiHarness::click(view.getControl(i), view.getControl(i).getLocalBounds().getCentre().toFloat());
            // Without this, a control that writes nothing would pass, since the loop over an empty
            // list checks nothing.
            ASSERT_FALSE(face.processor.events().empty());
            for (const auto& e : face.processor.events())
                EXPECT_EQ(e.index, index);
        }
    }
}

// Follows one pedal through off, on and off again. The switch changes with the click itself, while
// the LED takes its state from the processor and so changes only in refreshView.
TEST(StompPedalViews, TheFootswitchIsOneGestureAndTheLedFollowsAtTheNextRefresh)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        const int status = FakeRigProcessor::indexOf(c.status);
        // Starts from off whatever the parameter's default is, so the first click has to write 1.
        // The refresh brings the switch into line before the events are cleared.
        face.processor.automate(c.status, 0.0f);
        view.refreshView();
        face.processor.clearEvents();

        FilmStripToggleButton& footswitch = view.getFootswitch();
        UiHarness::click(footswitch, footswitch.getLocalBounds().getCentre().toFloat());
        const juce::String s(status);
        // The whole list is compared, so a second set or a missing begin or end fails. A host
        // needs the pair around the change to record it as one gesture.
        EXPECT_EQ(face.processor.eventLines(), (juce::StringArray{ "begin " + s, "set " + s + " 1.0000", "end " + s }));
        EXPECT_TRUE(footswitch.getToggleState());
        EXPECT_FALSE(view.getStatusLed().getToggleState()) << "the LED waits for the refresh";
        view.refreshView();
        EXPECT_TRUE(view.getStatusLed().getToggleState());

        // Clicking an LED changes nothing.
        face.processor.clearEvents();
        UiHarness::click(view.getStatusLed(), { 2.0f, 2.0f });
        UiHarness::click(view.getStatusLed(), { 2.0f, 2.0f }, 1, juce::ModifierKeys::rightButtonModifier);
        EXPECT_TRUE(face.processor.events().empty());
        EXPECT_TRUE(view.getStatusLed().getToggleState());

        // And a second click turns the pedal off again.
        UiHarness::click(footswitch, footswitch.getLocalBounds().getCentre().toFloat());
        // The list was cleared before the LED clicks and those recorded nothing, so it holds just
        // this second gesture.
        EXPECT_EQ(face.processor.eventLines(), (juce::StringArray{ "begin " + s, "set " + s + " 0.0000", "end " + s }));
    }
}

// The threshold belongs to on: 0.5 is on and 0.4999 is off. The toggle state and the film strip
// frame are checked separately, because the same state uses different frames on different strips.
TEST(StompPedalViews, StatusIsOnFromOneHalfInTheFramesOfEachStrip)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        struct Level
        {
            float value;
            bool on;
        };
        // The levels alternate between on and off, so from the second one onwards a refresh that
        // did nothing would leave the wrong state behind.
        for (const Level level : { Level{ 0.5f, true }, Level{ 0.4999f, false }, Level{ 1.0f, true }, Level{ 0.0f, false } })
        {
            face.processor.automate(c.status, level.value);
            view.refreshView();
            EXPECT_EQ(view.getFootswitch().getToggleState(), level.on) << level.value;
            EXPECT_EQ(view.getStatusLed().getToggleState(), level.on) << level.value;
            // The plain strips draw the lit switch second and the dark LED second; the treadle
            // pedals' strips are the other way round.
            EXPECT_EQ(view.getFootswitch().getFrameIndex(), level.on != c.treadle ? 1 : 0) << level.value;
            // The comparison binds before the ?:. With the pedal on, a plain face gives switch
            // frame 1 and LED frame 0, and a treadle face gives switch frame 0 and LED frame 1.
            // Switch and LED therefore never share a frame number.
            EXPECT_EQ(view.getStatusLed().getFrameIndex(), level.on != c.treadle ? 0 : 1) << level.value;
        }
    }
}

// The faces poll: a host change has to stay unseen until refreshView, which then moves the
// controls silently. Sending the value back from a refresh would make the editor fight the host's
// automation.
TEST(StompPedalViews, HostChangesMoveTheControlsAtTheNextRefreshWithoutWritingBack)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        // Puts the controls on the processor's starting values, so the changes below are the only
        // difference a later refresh can find.
        view.refreshView();
        for (const ControlCase& control : c.controls)
            face.processor.automate(control.parameter, 0.3f);
        // The loop has just set these toggles to 0.3 as well, which reads as off. The explicit
        // values replace that for whichever toggle the face has and do not matter to the other
        // faces.
        face.processor.automate("Octaver Semitone Mode", 0.0f); // the toggles on, off and on
        face.processor.automate("Wha1 AutoBypass", 1.0f);
        // Cleared after the automation, so the final check sees only what the refresh itself
        // writes.
        face.processor.clearEvents();

        // Nothing moves before the refresh: the views hear no parameter.
        for (int i = 0; i < view.getControlCount(); ++i)
        {
            // Toggles are left out, as their state may already match the new host value. For
            // sliders the check relies on none of these parameters starting at 0.3.
            if (auto* slider = view.getSlider(i); slider != nullptr)
            {
                EXPECT_NE(slider->getValue(),
                          face.processor.getHostParameterValue(FakeRigProcessor::indexOf(c.controls[static_cast<size_t>(i)].parameter)));
            }
        }

        view.refreshView();
        for (int i = 0; i < view.getControlCount(); ++i)
        {
            // Read back from the processor instead of assuming 0.3, since the two toggles were
            // given other values.
            const float host =
                face.processor.getHostParameterValue(FakeRigProcessor::indexOf(c.controls[static_cast<size_t>(i)].parameter));
            if (auto* slider = view.getSlider(i))
                EXPECT_FLOAT_EQ(static_cast<float>(slider->getValue()), host) << c.controls[static_cast<size_t>(i)].parameter;
            else
                EXPECT_EQ(view.getToggle(i)->getToggleState(), host >= 0.5f) << c.controls[static_cast<size_t>(i)].parameter;
        }
        EXPECT_TRUE(face.processor.events().empty()) << face.processor.eventLines().joinIntoString(" | ").toStdString();
    }
}

// Guards the cost of polling: a refresh that finds nothing new must not ask for a repaint. The
// last step shows that the probe does notice a real change, so the zero before it means something.
TEST(StompPedalViews, AnIdleRefreshRepaintsNothing)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        juce::Component rack;
        rack.setSize(400, 400);
        rack.setVisible(true);
        // Added by reference, so the rack does not own the view; it is the parent in which
        // repaints are counted.
        rack.addAndMakeVisible(*face.view);
        // Fixed at 1 so that the later change to 0 is certain to be a change, whatever the default
        // is.
        face.processor.automate(c.status, 1.0f);
        face.processor.automate("Octaver Semitone Mode", 1.0f);
        face.view->refreshView();
        // Attached after the first refresh and then cleared, so repaints from building the rack
        // and from settling the controls are not counted.
        UiHarness::RepaintProbe& probe = UiHarness::RepaintProbe::attach(rack);
        probe.clear();
        // Refreshed twice, so a refresh that leaves some state behind for the next one to repaint
        // is caught as well.
        face.view->refreshView();
        face.view->refreshView();
        EXPECT_EQ(probe.count(), 0);
        // A change repaints what changed.
        face.processor.automate(c.status, 0.0f);
        face.view->refreshView();
        EXPECT_GT(probe.count(), 0);
    }
}

// Drives each labelled slider to both ends and the middle and compares the text. The positions are
// the parameter's 0 to 1 range; turning them into units or steps is the label's part.
TEST(StompPedalViews, ValueLabelsReadTheirMappersAndSteps)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        for (int i = 0; i < view.getControlCount(); ++i)
        {
            const Texts& texts = c.controls[static_cast<size_t>(i)].texts;
            KnobListeningValueLabel* label = view.getValueLabel(i);
            if (label == nullptr)
                continue;
            // Looked at before the slider is moved, and only for controls that have a label.
            EXPECT_FALSE(label->isVisible()) << "hidden until the control is handled";
            EXPECT_EQ(label->getParentComponent(), &view);
            struct Probe
            {
                double position;
                const char* text;
            };
            for (const Probe p : { Probe{ 0.0, texts.atZero }, Probe{ 0.5, texts.atHalf }, Probe{ 1.0, texts.atOne } })
            {
                // The synchronous notification reaches the slider's listeners before setValue
                // returns, so the text can be read at once. A slider already at the position sends
                // none, so its label has to hold the right text beforehand.
                view.getSlider(i)->setValue(p.position, juce::sendNotificationSync);
                EXPECT_EQ(label->getText(), juce::String(p.text)) << c.controls[static_cast<size_t>(i)].parameter << " at " << p.position;
            }
        }
    }
    // The six-step attack reaches its last step before the end of the travel.
    EXPECT_EQ(PedalOd5Component::attackStepText(0.99f), "6");
    // Six equal steps are 1/6 wide, about 0.167, so 0.16 is still in the first. In the same way
    // 0.5 is where the fourth begins, which gives the table's "4" for the half-way position.
    EXPECT_EQ(PedalOd5Component::attackStepText(0.16f), "1");
    // The stepped shift also reaches its top text, 0, just short of the end of the travel.
    EXPECT_EQ(PedalOctaverComponent::semitoneStepText(0.99f), "0");
}

// Uses the compressor, the first row of the table: control 0 is the threshold, moved by a drag,
// and control 1 is the ratio, set by typing.
TEST(StompPedalViews, ALabelShowsWhileItsKnobIsDraggedAndTypedValuesSkipTheGesture)
{
    Face face(pedalCases()[0]);
    PedalView& view = *face.view;
    view.refreshView();
    SliderMidiAware& threshold = *view.getSlider(0);
    KnobListeningValueLabel& label = *view.getValueLabel(0);

    // What the label shows while the knob moves under the mouse.
    struct Watch : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override
        {
            // Once false it stays false, so a label hidden during a single move is still reported
            // after the drag.
            visibleWhileMoving = visibleWhileMoving && label->isVisible();
            ++moves;
        }
        KnobListeningValueLabel* label = nullptr;
        bool visibleWhileMoving = true;
        int moves = 0;
    } watch;
    // Set before the listener is added, because the callback uses the pointer without a null
    // check.
    watch.label = &label;
    threshold.addListener(&watch);
    // Silent on purpose of the count: the watch is already listening, and a notification now, with
    // the label still hidden, would clear its flag. Starting at 0 leaves the whole travel for the
    // drag.
    threshold.setValue(0.0, juce::dontSendNotification);
    const auto mid = threshold.getLocalBounds().getCentre().toFloat();
    // 400 pixels upwards is enough to reach the end of the travel, which is why the label then
    // reads the top of the threshold's range.
    UiHarness::drag(threshold, mid, mid.translated(0.0f, -400.0f));
    // The watch is destroyed before the face, so the slider must not be left holding a pointer to
    // it.
    threshold.removeListener(&watch);
    // The flag starts as true, so it only counts as evidence if the knob really moved, and in
    // several steps.
    EXPECT_GT(watch.moves, 2);
    EXPECT_TRUE(watch.visibleWhileMoving);
    EXPECT_EQ(label.getText(), "6.0 dB");
    EXPECT_FALSE(label.isVisible()) << "hidden again when the button is released";

    // Ctrl and the right button open the label for typing; Return sets the parameter outside any
    // gesture.
    SliderMidiAware& ratio = *view.getSlider(1);
    KnobListeningValueLabel& ratioLabel = *view.getValueLabel(1);
    face.processor.clearEvents();
    UiHarness::click(ratio, ratio.getLocalBounds().getCentre().toFloat(), 1,
                     juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));
    // Fatal, because a label that is not being edited has no text editor and the next lines would
    // use a null pointer.
    ASSERT_TRUE(ratioLabel.isBeingEdited());
    // The comma has to be read as a decimal point. The ratio runs from 1 to 4, so 3.1 becomes (3.1
    // - 1) / (4 - 1) = 0.7, the value in the event below.
    ratioLabel.getCurrentTextEditor()->setText("3,1", false);
    ratioLabel.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // Lets the message loop run until the label has left its editor, so the event and the text are
    // read after the edit is complete.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !ratioLabel.isBeingEdited(); }));
    EXPECT_EQ(face.processor.eventLines(), juce::StringArray({ "set 13 0.7000" }));
    EXPECT_EQ(ratioLabel.getText(), "3.1 : 1");
}

// Both shift knobs are bound to one parameter and the mode decides which is visible. The mode is
// switched there and back, so a knob that is shown but never hidden again would fail.
TEST(StompPedalViews, TheOctaverShowsTheShiftKnobOfItsMode)
{
    FakeRigProcessor processor;
    PedalOctaverComponent octaver(processor, "PedalOctaverComponent");
    using O = PedalOctaverComponent;
    processor.automate("Octaver Shift", 0.5f);
    processor.automate("Octaver Semitone Mode", 0.0f);
    octaver.refreshView();
    EXPECT_TRUE(octaver.getControl(O::continuousShiftKnob).isVisible());
    EXPECT_FALSE(octaver.getControl(O::steppedShiftKnob).isVisible());

    processor.automate("Octaver Semitone Mode", 1.0f);
    octaver.refreshView();
    EXPECT_FALSE(octaver.getControl(O::continuousShiftKnob).isVisible());
    EXPECT_TRUE(octaver.getControl(O::steppedShiftKnob).isVisible());
    EXPECT_TRUE(octaver.getToggle(O::semitoneToggle)->getToggleState());
    // The hidden knob has to hold the shift too, or changing the mode would bring up a knob at an
    // old position.
    const float shift = processor.getHostParameterValue(FakeRigProcessor::indexOf("Octaver Shift"));
    EXPECT_FLOAT_EQ(static_cast<float>(octaver.getSlider(O::continuousShiftKnob)->getValue()), shift);
    EXPECT_FLOAT_EQ(static_cast<float>(octaver.getSlider(O::steppedShiftKnob)->getValue()), shift);
    // The refresh moves the stepped knob silently, yet its label follows the shift.
    EXPECT_EQ(octaver.getValueLabel(O::steppedShiftKnob)->getText(), semitoneStepText(shift));
    // The mode stays the same here, so the label has to follow the shift alone, down from the
    // middle to its lowest step.
    processor.automate("Octaver Shift", 0.0f);
    octaver.refreshView();
    EXPECT_EQ(octaver.getValueLabel(O::steppedShiftKnob)->getText(), "-12");

    processor.automate("Octaver Semitone Mode", 0.0f);
    octaver.refreshView();
    EXPECT_TRUE(octaver.getControl(O::continuousShiftKnob).isVisible());
    EXPECT_FALSE(octaver.getControl(O::steppedShiftKnob).isVisible());
}

// Resizes each face through three scales, three times over. Positions have to come from the design
// points at every size; taking them from the previous bounds would let rounding errors add up.
TEST(StompPedalViews, ControlsStayCentredOnTheirScaledPointsThroughRepeatedResizes)
{
    for (const PedalCase& c : pedalCases())
    {
        SCOPED_TRACE(c.componentName);
        Face face(c);
        PedalView& view = *face.view;
        const PedalDescription& d = view.getDescription();
        const juce::Image& background = view.getBackground();
        ASSERT_TRUE(background.isValid());
        // The cast truncates instead of rounding. The asserts below hold the view to the same
        // rule, since a design size one pixel off would shift the ratios used further down.
        const int designWidth = static_cast<int>(static_cast<float>(background.getWidth()) * d.designScale);
        const int designHeight = static_cast<int>(static_cast<float>(background.getHeight()) * d.designScale);
        ASSERT_EQ(view.getWidth(), designWidth);
        ASSERT_EQ(view.getHeight(), designHeight);

        // Every child with its design point, its own size at design scale and its transform scale.
        struct Placed
        {
            juce::Component* child;
            PedalDesignPoint centre;
            // Taken while the view still has its design size; the expected sizes at other scales
            // are worked out from it.
            juce::Point<int> frame;
            float scale; // 0 for a label: no transform, fixed size
        };
        std::vector<Placed> placed{
            { &view.getFootswitch(),
              d.footswitch.centre,
              { view.getFootswitch().getWidth(), view.getFootswitch().getHeight() },
              d.footswitch.scale },
            { &view.getStatusLed(), d.led.centre, { view.getStatusLed().getWidth(), view.getStatusLed().getHeight() }, d.led.scale },
        };
        for (int i = 0; i < view.getControlCount(); ++i)
        {
            // The description lists its controls in the same order as the view, so one index
            // serves both.
            const PedalControlSpec& spec = d.controls[static_cast<size_t>(i)];
            placed.push_back(
                { &view.getControl(i), spec.centre, { view.getControl(i).getWidth(), view.getControl(i).getHeight() }, spec.scale });
            if (auto* label = view.getValueLabel(i))
                placed.push_back({ label, spec.labelCentre, { 48, 20 }, 0.0f });
        }

        // The bounds at scale 1 from the first round, pushed in the order of placed so that k
        // finds the same child later.
        std::vector<juce::Rectangle<int>> first;
        // In the second and third rounds scale 1 is reached from 1.25, so its bounds are compared
        // after growing and shrinking.
        for (int round = 0; round < 3; ++round)
            for (const double r : { 1.0, 0.75, 1.25 })
            {
                view.setSize(juce::roundToInt(designWidth * r), juce::roundToInt(designHeight * r));
                // Taken from the rounded width, not from r. A design width of 170 at 0.75, for
                // example, gives 127.5, rounded to 128, and so a ratio of 0.753.
                const double ratio = static_cast<double>(view.getWidth()) / designWidth;
                for (size_t k = 0; k < placed.size(); ++k)
                {
                    const Placed& p = placed[k];
                    const juce::Point<int> point = view.resolve(p.centre);
                    const juce::Rectangle<int> shown = p.child->getBoundsInParent();
                    SCOPED_TRACE("child " + juce::String(static_cast<int>(k)) + " at scale " + juce::String(r));
                    // The shown bounds are the transformed ones rounded outwards.
                    EXPECT_NEAR(shown.getCentreX(), point.x * ratio, 1.5);
                    EXPECT_NEAR(shown.getCentreY(), point.y * ratio, 1.5);
                    if (p.scale > 0.0f)
                    {
                        // The two scales stay apart: the child's own size follows the view, while
                        // its transform keeps the fixed scale of its table entry. The size on
                        // screen is the product of both.
                        EXPECT_EQ(p.child->getWidth(), juce::roundToInt(p.frame.x * ratio));
                        EXPECT_EQ(p.child->getHeight(), juce::roundToInt(p.frame.y * ratio));
                        EXPECT_TRUE(p.child->getTransform() == juce::AffineTransform::scale(p.scale));
                        // Wider than the tolerance for the centre, because the child's size is
                        // rounded first and the transformed bounds are then rounded outwards at
                        // both edges.
                        EXPECT_NEAR(shown.getWidth(), p.frame.x * ratio * p.scale, 2.0);
                    }
                    else
                    {
                        EXPECT_EQ(p.child->getWidth(), 48);
                        EXPECT_EQ(p.child->getHeight(), 20);
                    }
                    if (r == 1.0)
                    {
                        if (round == 0)
                            first.push_back(p.child->getBounds());
                        else
                            EXPECT_EQ(p.child->getBounds(), first[k]) << "no drift";
                    }
                }
            }
    }
}

// The test above compares the faces with their own descriptions, so a wrong number in a table
// would pass there. Here the expected places are written out as numbers.
TEST(StompPedalViews, PlacesTheTableGivesInDesignUnits)
{
    // A few places read straight off the faces' tables: c is half the design width, m half the
    // design height.
    struct Case
    {
        StompPedal pedal;
        int control; // -1 the LED
        int dx, dy;
        // Decides what dy is measured from: the middle of the face when true, its top edge when
        // false. dx is measured from the middle in both cases.
        bool fromMiddle;
    };
    // The first row, for example, puts the compressor's control 1, the ratio knob, 2 to the right
    // of the middle and 110 down; the volume row puts its control 5 above the middle.
    for (const Case k : { Case{ StompPedal::compressor, 1, 2, 110, false }, Case{ StompPedal::graphicEq, -1, 0, 32, false },
                          Case{ StompPedal::graphicEq, 3, 12, 124, false }, Case{ StompPedal::od1, -1, 1, 32, false },
                          Case{ StompPedal::volume, 0, 0, -5, true }, Case{ StompPedal::wah, -1, 73, 80, false },
                          Case{ StompPedal::wah, 1, 73, 241, false } })
    {
        FakeRigProcessor processor;
        auto view = UiHarness::makeStompPedalFace(k.pedal, processor);
        juce::Component& child = k.control < 0 ? static_cast<juce::Component&>(view->getStatusLed()) : view->getControl(k.control);
        // Integer halves lose half a pixel on an odd size; the tolerance of 1 below covers that
        // and the rounding of the bounds.
        const int c = view->getWidth() / 2, m = view->getHeight() / 2;
        // Bounds in the parent include the child's transform, which getBounds would leave out.
        const juce::Point<int> centre = child.getBoundsInParent().getCentre();
        EXPECT_NEAR(centre.x, c + k.dx, 1) << static_cast<int>(k.pedal) << " " << k.control;
        EXPECT_NEAR(centre.y, (k.fromMiddle ? m : 0) + k.dy, 1) << static_cast<int>(k.pedal) << " " << k.control;
    }
}

// The picture gives the face its size and its look, but the parameters do not depend on it: host
// changes still arrive and a moved control still writes.
TEST(StompPedalViews, AFaceWithoutItsPictureIsStillBoundAndRefreshed)
{
    FakeRigProcessor processor;
    PedalDescription description = describeStompPedal(StompPedal::od1);
    description.background = "NoSuchPedal.png";
    PedalView view(processor, "PedalOd1Component", description);
    EXPECT_FALSE(view.getBackground().isValid());
    // The design size is derived from the picture, so without one both sides are 0.
    EXPECT_EQ(view.getWidth(), 0);
    EXPECT_EQ(view.getHeight(), 0);
    view.setSize(170, 290); // placement is skipped without design units
    // Painting has to get by without a picture to draw, at a size that was set by hand.
    EXPECT_NO_FATAL_FAILURE(UiHarness::snapshot(view));

    processor.automate("Od2 Gain", 0.8f);
    processor.automate("Od2 Status", 1.0f);
    view.refreshView();
    EXPECT_FLOAT_EQ(static_cast<float>(view.getSlider(0)->getValue()), 0.8f);
    EXPECT_TRUE(view.getStatusLed().getToggleState());
    processor.clearEvents();
    view.getSlider(1)->setValue(0.1, juce::sendNotificationSync);
    // One set and no begin or end, because the slider was moved by code and not by the mouse. The
    // index is that of this face's second control, the Od2 tone.
    EXPECT_EQ(processor.eventLines(), juce::StringArray({ "set 23 0.1000" }));
}

// Adds one knob with an index past the processor's last parameter to an otherwise normal face. The
// face must still be built, and its valid knob must keep following the host.
TEST(StompPedalViews, AControlOnAParameterTheProcessorLacksIsLeftAlone)
{
    FakeRigProcessor processor;
    PedalDescription description = describeStompPedal(StompPedal::od4);
    description.controls.push_back(pedalKnob(processor.getHostParameterCount() + 5, PedalValueText::mapped(0.0f, 1.0f, 2), 0, 150));
    PedalView view(processor, "PedalOd4Component", description);
    // A marker value set silently: if the refresh wrote anything to the unbound knob, the exact
    // comparison below would no longer find 0.3.
    view.getSlider(1)->setValue(0.3, juce::dontSendNotification);
    processor.automate("Boost1 Level", 0.9f);
    view.refreshView();
    EXPECT_FLOAT_EQ(static_cast<float>(view.getSlider(0)->getValue()), 0.9f);
    EXPECT_DOUBLE_EQ(view.getSlider(1)->getValue(), 0.3);
    EXPECT_EQ(view.getSlider(1)->getParentComponent(), nullptr) << "a control bound to nothing is not shown";
}

TEST(StompPedalViews, DrawsItsPictureOverTheWholeFace)
{
    FakeRigProcessor processor;
    PedalOd4Component boost(processor, "PedalOd4Component");
    const juce::Image shot = UiHarness::snapshot(boost);
    const juce::Image& picture = boost.getBackground();
    // A point of the face away from the controls shows the picture's pixel there.
    const juce::Point<int> probe(boost.getWidth() / 2, boost.getHeight() - 6);
    const juce::Colour shown = shot.getPixelAt(probe.x, probe.y);
    // Maps the face's point to the picture's own pixels. Multiplying before dividing matters with
    // integers: dividing first would give 0 for a point inside the face and read the picture's
    // corner.
    const juce::Colour source =
        picture.getPixelAt(probe.x * picture.getWidth() / boost.getWidth(), probe.y * picture.getHeight() / boost.getHeight());
    // Drawing the picture at another size blends neighbouring pixels, so each channel may differ a
    // little.
    EXPECT_NEAR(shown.getRed(), source.getRed(), 24);
    EXPECT_NEAR(shown.getGreen(), source.getGreen(), 24);
    EXPECT_NEAR(shown.getBlue(), source.getBlue(), 24);
}
