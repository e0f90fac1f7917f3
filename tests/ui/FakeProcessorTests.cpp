// The harness's stand-in processor: the rig's named parameters, and the log of gestures and
// metadata that a view's actions leave, with their undo history.
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

using UiHarness::FakeRigProcessor;

namespace
{
// Checks the fake processor that the view tests depend on, so that their expectations about its
// log can be relied on. A small editor binds a knob and a switch to parameters, simulated input
// moves them, and the tests read the result as parameter values, log lines and undo steps.
// Automation changes a value without a log entry, while an undo is logged like any other change.
Ostrum::String str(const char* s) { return Ostrum::String::fromUTF8(s); }

/** A view with a knob and a switch bound to host parameters by name, as the rig views bind. */
class BoundControls : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    explicit BoundControls(FakeRigProcessor& processor) : AudioApplicationEditor(processor, "BoundControls")
    {
        knob.setSliderStyle(juce::Slider::LinearHorizontal);
        knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange(0.0, 1.0);
        attachKnobToParameter(&knob, FakeRigProcessor::indexOf("Preamp Gain"), -1);
        // Without this a click would not flip the button's state, and there would be no change to
        // pass to the parameter.
        footswitch.setClickingTogglesState(true);
        attachButtonToParameter(&footswitch, FakeRigProcessor::indexOf("Comp Status"), -1);
        setSize(200, 60);
        // The drag below runs at y = 15 from x = 10 to 170, so the knob must cover this area for
        // the gesture to reach it.
        knob.setBounds(0, 0, 200, 30);
        footswitch.setBounds(0, 30, 60, 30);
    }

    juce::Slider knob;
    juce::ToggleButton footswitch;
};
} // namespace

TEST(FakeRigProcessor, HoldsTheRigsParametersByName)
{
    FakeRigProcessor processor;
    EXPECT_EQ(processor.getParameters().size(), 180);
    struct Case
    {
        const char* id;
        int index;
        const char* shownName;
    };
    // The ID used for lookup and the name shown to a host can differ: "Preamp Gain" is shown as
    // "Amp Gain".
    for (const Case& c : { Case{ "Comp Status", 11, "Compressor Status" }, Case{ "Preamp Gain", 30, "Amp Gain" },
                           Case{ "PostEq Status", 9, "EQ Status" }, Case{ "Wha1 AutoBypass", 149, "UNUSED" } })
    {
        EXPECT_EQ(FakeRigProcessor::indexOf(c.id), c.index) << c.id;
        ASSERT_NE(processor.parameter(c.id), nullptr) << c.id;
        EXPECT_TRUE(processor.parameter(c.id)->getName(100).startsWith(c.shownName)) << processor.parameter(c.id)->getName(100);
    }
    EXPECT_EQ(processor.parameter("No Such Parameter"), nullptr);
    // Lookup is case-sensitive, and an unknown ID gives -1.
    EXPECT_EQ(FakeRigProcessor::indexOf("comp status"), -1);
}

TEST(FakeRigProcessor, RecordsTheGesturesOfAKnobDragAndASwitchClick)
{
    FakeRigProcessor processor;
    BoundControls view(processor);
    UiHarness::drag(view.knob, { 10.0f, 15.0f }, { 170.0f, 15.0f });
    view.footswitch.triggerClick(); // delivered as a message, as a real click is
    // The click is handled only when messages run, so the log is read after the switch's value has
    // arrived.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return processor.getHostParameterValue(11) == 1.0f; }));

    const juce::StringArray lines = processor.eventLines();
    // Two gestures of at least begin, set and end each. The drag may add further set lines.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "begin 30");
    EXPECT_TRUE(lines[1].startsWith("set 30 "));
    const int end = lines.indexOf("end 30");
    ASSERT_GT(end, 1);
    for (int i = 1; i < end; ++i)
        EXPECT_TRUE(lines[i].startsWith("set 30 ")) << lines[i];
    EXPECT_EQ(lines.joinIntoString(" | ").fromFirstOccurrenceOf("end 30 | ", false, false), "begin 11 | set 11 1.0000 | end 11");
    EXPECT_NEAR(processor.getHostParameterValue(30), view.knob.getValue(), 1e-6);
    // The drag ends at 170 of 200 pixels, about 0.85 of the way. The loose limit leaves room for
    // the slider's own margins.
    EXPECT_GT(view.knob.getValue(), 0.7);

    // Each gesture is one step of the undo history.
    auto& undo = processor.getUndoHandler();
    ASSERT_TRUE(undo.canUndo());
    // Newest first: this takes back the switch, and the next one takes back the whole drag,
    // however many values it set.
    undo.undo();
    EXPECT_EQ(processor.getHostParameterValue(11), 0.0f);
    undo.undo();
    EXPECT_NEAR(processor.getHostParameterValue(30), processor.parameter("Preamp Gain")->getDefaultValue(), 1e-6);
}

TEST(FakeRigProcessor, RecordsMetadataAndUndoesUndoableChanges)
{
    FakeRigProcessor processor;
    processor.automate("Comp Status", 1.0f); // a host's automation is not the view's doing
    EXPECT_EQ(processor.getHostParameterValue(11), 1.0f);
    EXPECT_TRUE(processor.events().empty());

    ASSERT_TRUE(processor.setProgramMetadataUndoable(str("AmpType"), Ostrum::Variant::fromString(str("MimeonAmp"))).ok);
    ASSERT_TRUE(processor.setSessionMetadata(str("GUITheme"), Ostrum::Variant::fromString(str("Light"))).ok);
    EXPECT_EQ(Ostrum::juce_ext::toJuceString(processor.getProgramMetadata(str("AmpType")).getString()), "MimeonAmp");
    processor.getUndoHandler().undo();
    // The last line comes from the undo, which writes the earlier value back through the same log.
    EXPECT_EQ(processor.eventLines(),
              juce::StringArray({ "program AmpType MimeonAmp", "session GUITheme Light", "program AmpType RigvaleAmp" }));
    // One undo empties the history after two changes, so the session change was not recorded as a
    // step.
    EXPECT_FALSE(processor.getUndoHandler().canUndo());
}
