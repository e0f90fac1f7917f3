// The faces of the effects rack: which host parameter each control drives, the value texts of
// their read-outs, the delay's tap footswitch and its sync-swapped time and division knobs, the
// reverb's algorithm knob on the program's metadata, the space reverb's two-step knob, and the
// places of the controls the faces add to the common pattern.
#include "Source/ui/rig/juce_ext/EffectsComponent.h"
#include "Source/ui/shell/juce_ext/FilmStripKnob.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <vector>

using UiHarness::FakeRigProcessor;

namespace
{
// Looks the index up by the host parameter's id, so the tables below can be written with readable
// names and still be compared with the integer indices that faces and events carry.
int indexOf(const char* id) { return FakeRigProcessor::indexOf(id); }

/** The read-out of control i of the face for the knob at position p (moved as a user would). */
juce::String labelAt(PedalView& face, int i, float p)
{
    // The synchronous notification runs the slider's callbacks before setValue returns, so the
    // label can be read on the next line without pumping messages. A slider already at p sends
    // nothing; the label must then be right from before. The control must have a read-out: the
    // space reverb's two-step knob, for one, has none.
    face.getSlider(i)->setValue(p, juce::sendNotificationSync);
    return face.getValueLabel(i)->getText();
}

// Reads the name back from the program's metadata rather than from the knob, so a check sees what
// was really written. A value that is not a string comes back as "(none)", which matches no
// algorithm name and shows up plainly in a failure message.
juce::String algorithm(FakeRigProcessor& processor)
{
    const Ostrum::Variant& v = processor.getProgramMetadata(Ostrum::String::fromUTF8("ReverbAlgorithm"));
    return v.isString() ? Ostrum::juce_ext::toJuceString(v.getString()) : juce::String("(none)");
}

// Seeds the program before a check. The write is itself logged as an event, so the log is cleared
// afterwards; what a test then finds there comes from the face alone.
void setAlgorithm(FakeRigProcessor& processor, const char* name)
{
    processor.setProgramMetadata(Ostrum::String::fromUTF8("ReverbAlgorithm"), Ostrum::Variant::fromUTF8(name));
    processor.clearEvents();
}

/** The visual centre of a child, its transform included. */
juce::Point<int> visualCentre(const juce::Component& c) { return c.getBoundsInParent().getCentre(); }
} // namespace

// Walks the faces of one rack against a table of parameter ids. The position of an id in the table
// is the control's index on the face, so reordering a face's controls means reordering its row
// here as well.
TEST(EffectFaces, EveryControlDrivesItsOwnHostParameter)
{
    FakeRigProcessor processor;
    EffectsComponent rack(processor, "EffectsView", false);
    struct Face
    {
        // A reference member keeps the view itself non-const even though the table is const, which
        // lets the loop move its sliders.
        PedalView& view;
        const char* status;
        std::vector<const char*> controls; // in the face's order
    };
    const Face faces[] = {
        { rack.getDelay(),
          "Delay Status",
          { "Delay BPM Sync", "Delay Position", "Delay Mix", "Delay Delay Time", "Delay Delay Tempo", "Delay Feedback", "Delay Mod Depth",
            "Delay Mod Rate", "Delay HPF", "Delay LPF" } },
        { rack.getReverb(),
          "Reverb Status",
          { "Reverb Position", "Reverb Wet Level", "Reverb Dry Level", "Reverb Pre Delay", "Reverb Time", "Reverb Mod Depth",
            "Reverb Mod Rate", "Reverb HPF", "Reverb LPF" } },
        { rack.getChorus(), "Chorus Status", { "Chorus Rate", "Chorus Depth", "Chorus Level" } },
        { rack.getFlanger(), "Flanger Status", { "Flanger Rate", "Flanger Depth", "Flanger Feedback", "Flanger Level" } },
        { rack.getPhaser(), "Phaser Status", { "Phaser Rate", "Phaser Depth", "Phaser Level" } },
        { rack.getTremolo(), "Tremolo Status", { "Tremolo Rate", "Tremolo Depth" } },
        { rack.getZuzederuv(),
          "Zuzederuv Status",
          { "Zuzederuv Wet Level", "Zuzederuv Dry Level", "Zuzederuv Pre Delay", "Zuzederuv Time", "Zuzederuv Mod Depth",
            "Zuzederuv Mod Rate", "Zuzederuv HPF", "Zuzederuv LPF", "Zuzederuv Shimmer Level", "Zuzederuv Shimmer Mode",
            "Zuzederuv Shimmer Delay" } },
        { rack.getDoubler(),
          "Doubler Status",
          { "Doubler Balance", "Doubler Tightness", "Doubler Focus", "Doubler Stability", "Doubler Spread" } },
    };
    for (const Face& f : faces)
    {
        SCOPED_TRACE(f.view.getName());
        EXPECT_EQ(f.view.getDescription().statusParameter, indexOf(f.status));
        // The status footswitch has to learn the same parameter the face describes as its status;
        // otherwise a learnt pedal would switch something other than the face shows.
        EXPECT_EQ(f.view.getFootswitch().getMidiLearnTarget().index, indexOf(f.status));
        // The count is asserted, not just expected, because the loop below indexes the table with
        // the face's control numbers. A face with one control more would read past the end of its
        // row.
        ASSERT_EQ(f.view.getControlCount(), static_cast<int>(f.controls.size()));
        for (int i = 0; i < f.view.getControlCount(); ++i)
        {
            const int parameter = indexOf(f.controls[static_cast<size_t>(i)]);
            SCOPED_TRACE(f.controls[static_cast<size_t>(i)]);
            const MidiLearnTarget& target = f.view.getLearnable(i).getMidiLearnTarget();
            EXPECT_EQ(target.index, parameter);
            // Ordinary controls are learnt over the full normalised range, 0 to 1. Only a tap
            // target differs, as the delay's tap footswitch shows further down.
            EXPECT_EQ(target.min, 0.0f);
            EXPECT_EQ(target.max, 1.0f);
            EXPECT_FALSE(target.tap);
            // Controls that are not sliders return null here, so for them only the learn target
            // above is checked.
            if (auto* slider = f.view.getSlider(i))
            {
                // Moving the control writes its parameter and no other.
                processor.clearEvents();
                // The value must reach the host unrounded. This holds for the two-step shimmer
                // mode knob too: it shows one of two pictures but still writes 0.37 as it is.
                slider->setValue(0.37, juce::sendNotificationSync);
                EXPECT_NEAR(processor.getHostParameterValue(parameter), 0.37f, 1e-6);
                for (const auto& e : processor.events())
                    EXPECT_EQ(e.index, parameter);
            }
        }
    }
    // The flanger's delay has no control: automating it moves nothing on the face.
    PedalView& flanger = rack.getFlanger();
    // The loop above has left the flanger's sliders moved, so they are brought in line with the
    // host before their values are noted. Any difference after the second refresh can then come
    // only from the automated delay.
    flanger.refreshView();
    std::vector<double> before;
    for (int i = 0; i < flanger.getControlCount(); ++i)
        before.push_back(flanger.getSlider(i)->getValue());
    processor.automate("Flanger Delay", 0.91f);
    flanger.refreshView();
    for (int i = 0; i < flanger.getControlCount(); ++i)
        EXPECT_EQ(flanger.getSlider(i)->getValue(), before[static_cast<size_t>(i)]);
}

TEST(EffectFaces, ReadOutsShowTheRealValueWithItsUnit)
{
    FakeRigProcessor processor;
    EffectsComponent rack(processor, "EffectsView", false);
    // One control with its text at positions 0, 0.5 and 1. With the shaped curve the chorus middle
    // is 0.1 + 0.1 * 4.9 = 0.59, shown as 0.6 Hz, and the flanger's is 0.01 + 0.1 * 9.99 = 1.009,
    // shown as 1.01 Hz. The tremolo rate is linear: 1 + 0.5 * 9 = 5.50 Hz.
    struct Case
    {
        PedalView& face;
        int control;
        const char* atStart;
        const char* atMiddle;
        const char* atEnd;
    };
    // The chorus, flanger and phaser rates follow the shaped curve: the middle of the travel is a
    // tenth of the range.
    const Case cases[] = {
        { rack.getChorus(), 0, "0.1 Hz", "0.6 Hz", "5.0 Hz" },
        { rack.getFlanger(), 0, "0.01 Hz", "1.01 Hz", "10.00 Hz" },
        { rack.getPhaser(), 0, "0.01 Hz", "2.01 Hz", "20.00 Hz" },
        { rack.getTremolo(), 0, "1.00 Hz", "5.50 Hz", "10.00 Hz" },
        { rack.getDoubler(), 4, "0 %", "50 %", "100 %" },
        { rack.getZuzederuv(), 2, "0 ms", "100 ms", "200 ms" },
        { rack.getZuzederuv(), 7, "1.0 KHz", "11.5 KHz", "22.0 KHz" },
        { rack.getReverb(), 7, "20 Hz", "510 Hz", "1000 Hz" },
        { rack.getDelay(), PedalDelayComponent::modRate, "0.1 Hz", "5.0 Hz", "10.0 Hz" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face.getName() + " " + juce::String(c.control));
        EXPECT_EQ(labelAt(c.face, c.control, 0.0f), c.atStart);
        EXPECT_EQ(labelAt(c.face, c.control, 0.5f), c.atMiddle);
        EXPECT_EQ(labelAt(c.face, c.control, 1.0f), c.atEnd);
    }
}

// Drives the tap directly with a clock set by hand, so the intervals are exact. The host value is
// the interval divided by 2000 ms and capped at 1: 500 ms gives 0.25, while 2500 ms gives 1.
TEST(EffectFaces, DelayTapFootswitchSetsTheTimeSinceThePreviousPress)
{
    struct Case
    {
        const char* what;
        std::vector<int64_t> presses;
        float time;
        const char* label;
    };
    // The last case tells the previous press from the first one: 6600 - 6500 = 100 ms gives 0.05,
    // whereas measuring from 5000 would give 1600 ms and 0.8.
    const Case cases[] = {
        { "the first press sets the longest time", { 5000 }, 1.0f, "2000 ms" },
        { "presses 500 ms apart", { 5000, 5500 }, 0.25f, "500 ms" },
        { "presses at one instant", { 5000, 5000 }, 0.0f, "1 ms" },
        { "a press more than 2 s later", { 5000, 7500 }, 1.0f, "2000 ms" },
        { "each press measures from the one before", { 5000, 6500, 6600 }, 0.05f, "100 ms" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new processor and a new face, because the face remembers the last
        // press. With a shared face the first press of a case would be measured from the end of
        // the case before.
        FakeRigProcessor processor;
        processor.automate("Delay BPM Sync", 0.0f);
        PedalDelayComponent delay(processor, "PedalDelayComponent");
        int64_t now = 0;
        // The lambda holds now by reference, so assigning now before a tap decides the time that
        // tap sees.
        delay.clock = [&now] { return now; };
        for (const int64_t t : c.presses)
        {
            now = t;
            delay.tapDelayTime();
        }
        EXPECT_FLOAT_EQ(processor.getHostParameterValue(indexOf("Delay Delay Time")), c.time);
        // The tap writes the host parameter; the refresh then carries the host's value to the
        // read-out, so it comes before the label is read.
        delay.refreshView();
        EXPECT_EQ(delay.getValueLabel(PedalDelayComponent::time)->getText(), c.label);
        // Every press is one gesture of its own.
        const juce::StringArray lines = processor.eventLines();
        // A press logs three lines, begin, set and end, so two presses make six. The count also
        // relies on automate leaving no event of its own, since the log is not cleared after the
        // sync parameter is set.
        EXPECT_EQ(lines.size(), 3 * static_cast<int>(c.presses.size()));
        EXPECT_EQ(lines[0], "begin 76");
        EXPECT_EQ(lines[2], "end 76");
    }
}

TEST(EffectFaces, DelayTapFootswitchClickIsHeardAndLearntAsATap)
{
    FakeRigProcessor processor;
    PedalDelayComponent delay(processor, "PedalDelayComponent");
    processor.automate("Delay BPM Sync", 1.0f);
    delay.refreshView();
    EXPECT_FLOAT_EQ(delay.getTapFootswitch().getAlpha(), 0.4f);
    delay.getTapFootswitch().triggerClick();
    // triggerClick only posts a message, so the click happens once the message loop runs. Without
    // the pump the event log would still be empty at the next check.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !processor.events().empty(); }));
    // Dimmed while synchronised, it still sets the free time.
    EXPECT_EQ(processor.eventLines(), juce::StringArray({ "begin 76", "set 76 1.0000", "end 76" }));

    const MidiLearnTarget& target = delay.getTapFootswitch().getMidiLearnTarget();
    EXPECT_EQ(target.index, 76);
    // Unlike the other controls, the tap target carries its range in milliseconds, 1 to 2000, and
    // is flagged as a tap.
    EXPECT_EQ(target.min, 1.0f);
    EXPECT_EQ(target.max, 2000.0f);
    EXPECT_TRUE(target.tap);
}

// Runs both knobs through the sync switch. The cases near the ends pin where the divisions change:
// a tempo of 0.04 still reads 1/32 T and 0.05 already reads 1/32, while 0.97 reads the same 2 D as
// 1.0.
TEST(EffectFaces, DelaySyncShowsEitherTheTimeOrTheDivision)
{
    FakeRigProcessor processor;
    PedalDelayComponent delay(processor, "PedalDelayComponent");
    delay.setSize(delay.getWidth(), delay.getHeight());
    struct Case
    {
        float sync, time, tempo;
        const char* shownText;
        float tapAlpha;
    };
    for (const Case c :
         { Case{ 0.0f, 0.25f, 0.5f, "500 ms", 1.0f }, Case{ 1.0f, 0.25f, 0.5f, "1/4", 0.4f }, Case{ 1.0f, 0.0f, 0.0f, "1/32 T", 0.4f },
           Case{ 1.0f, 0.0f, 1.0f, "2 D", 0.4f }, Case{ 1.0f, 0.0f, 0.04f, "1/32 T", 0.4f }, Case{ 1.0f, 0.0f, 0.97f, "2 D", 0.4f },
           Case{ 1.0f, 0.0f, 0.05f, "1/32", 0.4f }, Case{ 0.0f, 0.0f, 0.0f, "1 ms", 1.0f }, Case{ 0.0f, 1.0f, 0.0f, "2000 ms", 1.0f } })
    {
        SCOPED_TRACE(c.shownText);
        processor.automate("Delay BPM Sync", c.sync);
        processor.automate("Delay Delay Time", c.time);
        processor.automate("Delay Delay Tempo", c.tempo);
        // The face takes up the three automated values together here, so all of them must be set
        // before this call.
        delay.refreshView();
        // Sync is a normalised host value, on from 0.5 upwards. The shown and hidden indices are
        // derived from it, so one set of checks serves both states.
        const bool sync = c.sync >= 0.5f;
        const int shown = sync ? PedalDelayComponent::tempo : PedalDelayComponent::time;
        const int hidden = sync ? PedalDelayComponent::time : PedalDelayComponent::tempo;
        EXPECT_TRUE(delay.getControl(shown).isVisible());
        EXPECT_TRUE(delay.getValueLabel(shown)->isVisible());
        EXPECT_FALSE(delay.getControl(hidden).isVisible());
        EXPECT_FALSE(delay.getValueLabel(hidden)->isVisible());
        EXPECT_EQ(delay.getValueLabel(shown)->getText(), c.shownText);
        EXPECT_FLOAT_EQ(delay.getTapFootswitch().getAlpha(), c.tapAlpha);
        // Both share one place.
        EXPECT_EQ(visualCentre(delay.getControl(shown)), visualCentre(delay.getControl(hidden)));
    }
    // A drag keeps the read-out up and in the refresh's rule.
    auto& timeLabel = *delay.getValueLabel(PedalDelayComponent::time);
    processor.automate("Delay BPM Sync", 0.0f);
    delay.refreshView();
    // No refresh follows the move, so the text comes from the slider's own callback and must agree
    // with what a refresh gives for 0.25.
    delay.getSlider(PedalDelayComponent::time)->setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(timeLabel.getText(), "500 ms");
    EXPECT_TRUE(timeLabel.isVisible());
    EXPECT_FALSE(timeLabel.isEditableOnSingleClick() || timeLabel.isEditableOnDoubleClick());
}

// Covers both directions. On a refresh LongPlate puts the knob at 0 and Hall at 1, while a name
// the knob does not know leaves it where it was: Plate keeps 1 from 1 and 0 from 0. Names are
// case-sensitive, so "hall" does not move it to 1.
TEST(EffectFaces, ReverbAlgorithmKnobFollowsAndWritesTheProgramsAlgorithm)
{
    struct Case
    {
        const char* stored;
        double knobBefore;
        double knobAfter;
    };
    for (const Case c : { Case{ "LongPlate", 1.0, 0.0 }, Case{ "", 1.0, 0.0 }, Case{ "Hall", 0.0, 1.0 }, Case{ "Plate", 1.0, 1.0 },
                          Case{ "Plate", 0.0, 0.0 }, Case{ "hall", 0.0, 0.0 } })
    {
        SCOPED_TRACE(juce::String(c.stored) + " from " + juce::String(c.knobBefore));
        FakeRigProcessor processor;
        PedalReverbComponent reverb(processor, "PedalReverbComponent");
        setAlgorithm(processor, c.stored);
        // Placed without notification, because a notified change would write the metadata,
        // overwrite the stored name and fill the event log.
        reverb.getAlgorithmKnob().setValue(c.knobBefore, juce::dontSendNotification);
        reverb.refreshView();
        EXPECT_EQ(reverb.getAlgorithmKnob().getValue(), c.knobAfter);
        EXPECT_TRUE(processor.events().empty()); // a refresh never writes the metadata
    }

    FakeRigProcessor processor;
    PedalReverbComponent reverb(processor, "PedalReverbComponent");
    auto& knob = reverb.getAlgorithmKnob();
    for (const auto& [value, name] :
         { std::pair{ 0.49, "LongPlate" }, std::pair{ 0.5, "Hall" }, std::pair{ 1.0, "Hall" }, std::pair{ 0.2, "LongPlate" } })
    {
        // The knob turns continuously but stores only two names, split at 0.5: 0.49 still gives
        // LongPlate and 0.5 gives Hall.
        knob.setValue(value, juce::sendNotificationSync);
        EXPECT_EQ(algorithm(processor), name) << value;
    }
    // It is not a host parameter: nothing to learn, no parameter moved.
    EXPECT_EQ(knob.getMidiLearnListener(), nullptr);
    for (const auto& e : processor.events())
        EXPECT_EQ(e.kind, FakeRigProcessor::Event::Kind::programMetadata);
}

// Checks that a drag through many positions leaves one metadata write and one undo step, as the
// stored name changes only once on the way from 0 to 1.
TEST(EffectFaces, ReverbAlgorithmDragIsOneUndoStep)
{
    FakeRigProcessor processor;
    PedalReverbComponent reverb(processor, "PedalReverbComponent");
    setAlgorithm(processor, "LongPlate");
    // Puts the knob at 0 to match LongPlate, so the upward drag has the whole range to cross. Its
    // 60 pixels exceed the 40 needed, and the value stops at 1.
    reverb.refreshView();
    auto& knob = reverb.getAlgorithmKnob();
    const juce::Point<float> centre(knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
    // 40 pixels turn it over its whole range.
    UiHarness::drag(knob, centre, centre.translated(0.0f, -60.0f), 12);
    EXPECT_EQ(knob.getValue(), 1.0);
    EXPECT_EQ(processor.eventLines(), juce::StringArray({ "program ReverbAlgorithm Hall" }));

    processor.getUndoHandler().undo();
    EXPECT_EQ(algorithm(processor), "LongPlate");
    // Nothing is left to undo, so neither the seeding write nor the moves within the drag added a
    // step.
    EXPECT_FALSE(processor.getUndoHandler().canUndo());
    // Undo restores the metadata; the refresh makes the knob follow it back to 0, which also gives
    // the double click below a change to make.
    reverb.refreshView();
    EXPECT_EQ(knob.getValue(), 0.0);

    // A double click returns every knob to the middle, which is the hall.
    UiHarness::click(knob, centre, 2);
    EXPECT_EQ(algorithm(processor), "Hall");
}

// Unlike the reverb's algorithm knob, this one drives a host parameter, so it is automated, learnt
// and logged as a gesture under its index, 144.
TEST(EffectFaces, ShimmerModeIsATwoStepKnobOnItsHostParameter)
{
    FakeRigProcessor processor;
    PedalZuzederuvComponent face(processor, "PedalZuzederuvComponent");
    // The position of "Zuzederuv Shimmer Mode" in that face's row of the first test, counted from
    // 0.
    constexpr int mode = 9;
    auto* knob = dynamic_cast<FilmStripKnob*>(face.getSlider(mode));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getFrameCount(), 2);
    EXPECT_EQ(face.getValueLabel(mode), nullptr);
    // The picture changes at exactly 0.5. The last two pairs also check that the knob goes back to
    // the first picture and on to the second again.
    for (const auto& [value, frame] : { std::pair{ 0.49f, 0 }, std::pair{ 0.5f, 1 }, std::pair{ 0.0f, 0 }, std::pair{ 1.0f, 1 } })
    {
        processor.automate("Zuzederuv Shimmer Mode", value);
        face.refreshView();
        EXPECT_EQ(knob->getFrameIndex(), frame) << value;
    }

    // The loop above ends at 1.0, where an upward drag could change nothing, so the knob is first
    // returned to 0.
    processor.automate("Zuzederuv Shimmer Mode", 0.0f);
    face.refreshView();
    const juce::Point<float> centre(knob->getWidth() / 2.0f, knob->getHeight() / 2.0f);
    UiHarness::drag(*knob, centre, centre.translated(0.0f, -45.0f), 9);
    EXPECT_EQ(knob->getFrameIndex(), 1);
    const juce::StringArray lines = processor.eventLines();
    // A drag may log several sets between its begin and its end. Only the two ends are fixed, and
    // at least one line must lie between them.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "begin 144");
    EXPECT_EQ(lines[lines.size() - 1], "end 144");
    EXPECT_EQ(face.getLearnable(mode).getMidiLearnTarget().index, 144);
}

// The expected points are given in design pixels, horizontally as offsets from the middle of the
// face, and are multiplied by the face's ratio.
TEST(EffectFaces, ExtraControlsSitOnTheirPointsAtEveryScale)
{
    FakeRigProcessor processor;
    PedalDelayComponent delay(processor, "PedalDelayComponent");
    PedalReverbComponent reverb(processor, "PedalReverbComponent");
    PedalDoublerComponent doubler(processor, "PedalDoublerComponent");
    // The design sizes are taken before any resize. Every scale is computed from them and not from
    // the size before, so rounding does not build up from one pass to the next.
    const juce::Rectangle<int> delayDesign = delay.getBounds(), reverbDesign = reverb.getBounds(), doublerDesign = doubler.getBounds();
    for (const double r : { 1.0, 1.25, 0.75 })
    {
        SCOPED_TRACE(r);
        delay.setSize(juce::roundToInt(delayDesign.getWidth() * r), juce::roundToInt(delayDesign.getHeight() * r));
        reverb.setSize(juce::roundToInt(reverbDesign.getWidth() * r), juce::roundToInt(reverbDesign.getHeight() * r));
        doubler.setSize(juce::roundToInt(doublerDesign.getWidth() * r), juce::roundToInt(doublerDesign.getHeight() * r));
        const int dc = delayDesign.getWidth() / 2, rc = reverbDesign.getWidth() / 2;
        // The faces' own ratios (their widths are rounded); a transformed child's bounds round
        // once more.
        const double dr = delay.getWidth() / static_cast<double>(delayDesign.getWidth());
        // Uses the width the face really has. A design width of 301, for instance, would become
        // 376 at 1.25, a ratio of about 1.249. The same ratio serves the vertical checks too.
        const double rr = reverb.getWidth() / static_cast<double>(reverbDesign.getWidth());
        EXPECT_NEAR(visualCentre(delay.getTapFootswitch()).x, (dc + 100) * dr, 1.5);
        EXPECT_NEAR(visualCentre(delay.getTapFootswitch()).y, 245 * dr, 1.5);
        EXPECT_NEAR(visualCentre(delay.getFootswitch()).x, (dc - 97) * dr, 1.5);
        EXPECT_NEAR(visualCentre(reverb.getAlgorithmKnob()).x, (rc + 1) * rr, 1.5);
        EXPECT_NEAR(visualCentre(reverb.getAlgorithmKnob()).y, 121 * rr, 1.5);
        // The tap footswitch is drawn as large as the status footswitch; the spread knob smaller
        // than its neighbours.
        EXPECT_EQ(delay.getTapFootswitch().getBoundsInParent().getWidth(), delay.getFootswitch().getBoundsInParent().getWidth());
        // Control 4 is the spread and control 0 the balance, in the order of the doubler's row in
        // the first test. The widths are compared in the parent, so a transform that shrinks the
        // knob counts.
        EXPECT_LT(doubler.getControl(4).getBoundsInParent().getWidth(), doubler.getControl(0).getBoundsInParent().getWidth());
    }
}
