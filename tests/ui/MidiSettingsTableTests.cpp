// The MIDI settings tables: their cells, and the actions their buttons and sliders send to the
// processor's MIDI learn handler (the harness's processor, whose learn requests are recorded).
#include "Source/ui/shell/juce_ext/MidiSettingsTables.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"
#include "framework/core/juce_ext/JuceString.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Ostrum::MidiBinding;
using UiHarness::FakeRigProcessor;

namespace
{
/** Records the learns the tables arm instead of arming them. */
struct LearnRecordingProcessor : FakeRigProcessor
{
    // The base method is not called, so the handler never starts learning and its bindings stay as
    // the test set them up. The Variant is left out of the recorded line.
    void armMidiLearn(int32_t scope, int32_t target, float min, float max, const Ostrum::Variant&, bool tap,
                      std::optional<Ostrum::MidiBindingMessage> source) override
    {
        juce::String line;
        line << "arm " << scope << " " << target << " " << min << " " << max << (tap ? " tap" : "");
        // The source is present when an existing binding is learned again. With it a line reads
        // "arm 1 65540 0 1 tap from 0 64", where the last two numbers are the message's kind and
        // number.
        if (source)
            line << " from " << source->kind << " " << int(source->number);
        arms.add(line);
    }
    juce::StringArray arms;
};

/** Records what the handler tells its listeners. */
struct ChangeLog : Ostrum::MidiBindingChangeListener
{
    void programBindingChanged(Ostrum::MidiLearnHandler&, const MidiBinding& b, int32_t code) override { add("P", b, code); }
    void globalBindingChanged(Ostrum::MidiLearnHandler&, const MidiBinding& b, int32_t code) override { add("G", b, code); }
    // A line holds scope letter, change code, target and lower limit, for example "G 4 65540 0".
    // The upper limit is not recorded, so a change to it alone would not show in the text.
    void add(const char* scope, const MidiBinding& b, int32_t code)
    {
        lines.add(juce::String(scope) + " " + juce::String(code) + " " + juce::String(b.target) + " " + juce::String(b.min));
    }
    juce::StringArray lines;
};

// Makes a real binding by arming the handler and feeding it the message that completes the learn.
// It goes straight to the handler and not through the processor's armMidiLearn, so nothing is
// added to arms. The limits keep their defaults, which appear as 0 and 1 in the recorded lines.
void learn(Ostrum::MidiLearnHandler& handler, int32_t scope, int32_t target, int32_t kind, int number, bool tap = false)
{
    MidiBinding b;
    b.scope = scope;
    b.target = target;
    b.tap = tap;
    handler.armLearn(b, MidiBinding());
    handler.handleLearnMessage({ kind, static_cast<uint8_t>(number) });
}

// Passing nullptr as the existing component makes the table create a new one, which the caller
// then owns. A component of another type fails the test and is deleted here, and the caller gets
// null. A temporary result lives until the end of the full statement, long enough for
// buttonClicked(cell(...).get()).
template <typename T>
std::unique_ptr<T> cell(juce::TableListBoxModel& table, int row, int column)
{
    juce::Component* made = table.refreshComponentForCell(row, column, false, nullptr);
    auto* typed = dynamic_cast<T*>(made);
    EXPECT_NE(typed, nullptr) << "row " << row << " column " << column;
    if (typed == nullptr)
        delete made;
    return std::unique_ptr<T>(typed);
}

struct MidiSettingsTables : testing::Test
{
    // The processor has to be declared before handler, since the reference is initialised from it.
    LearnRecordingProcessor processor;
    Ostrum::MidiLearnHandler& handler = *processor.getMidiLearnHandler();
    // indexOf gives a negative value when there is no such parameter; index 1 is used then.
    int gain = FakeRigProcessor::indexOf("Amp Gain") >= 0 ? FakeRigProcessor::indexOf("Amp Gain") : 1;
};
} // namespace

TEST_F(MidiSettingsTables, FeatureTableWithoutBindingsShowsTwoRowsWithoutAMessage)
{
    MidiSettingsSpecialBindingsTableListBox table(processor);
    ASSERT_EQ(table.getNumRows(), 2);
    EXPECT_EQ(cell<juce::Label>(table, 0, 1)->getText(), "Preset - Next");
    EXPECT_EQ(cell<juce::Label>(table, 1, 1)->getText(), "Preset - Previous");
    auto message = cell<MidiBindingActionButton>(table, 0, 2);
    EXPECT_EQ(message->getButtonText(), "None");
    EXPECT_EQ(message->getTooltip(), "Click to bind a different MIDI message");
    auto remove = cell<MidiBindingActionButton>(table, 1, 4);
    EXPECT_EQ(remove->getButtonText(), "Remove");
    // A row without a binding has nothing to remove, so its button is disabled and drawn at half
    // strength. Half of 255 is 127.5, and a stored 127 or 128 reads back as about 0.498 or 0.502,
    // inside the tolerance.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_NEAR(remove->getAlpha(), 0.5f, 0.01f); // kept as a byte
    EXPECT_EQ(cell<juce::Label>(table, 0, 3)->getText(), " -");
    // A column or a row outside the table gives null instead of a component, so there is nothing
    // to own or delete here.
    EXPECT_EQ(table.refreshComponentForCell(0, 9, false, nullptr), nullptr);
    EXPECT_EQ(table.refreshComponentForCell(5, 1, false, nullptr), nullptr);
}

TEST_F(MidiSettingsTables, ParameterCellsShowTapRowsWithoutLimits)
{
    learn(handler, MidiBinding::ScopeGlobal, gain, 0, 7);
    learn(handler, MidiBinding::ScopeGlobal, gain + 1, 0, 8, true);
    MidiSettingsTableListBox table(processor, true, 220);
    // Sorting fixes the row numbers used below: row 0 is the plain binding on number 7 and row 1
    // the tap binding on number 8.
    table.sortOrderChanged(2, true); // by message: CC # 007 first
    ASSERT_EQ(table.getNumRows(), 2);
    // The name is read from the row because the parameter after gain depends on the processor's
    // parameter list.
    const juce::String tapName = Ostrum::juce_ext::toJuceString(table.getRows()[1].name);

    auto slider = cell<MidiValueSlider>(table, 0, 3);
    EXPECT_FALSE(slider->isMax);
    EXPECT_EQ(slider->getTextBoxWidth(), 40);
    EXPECT_TRUE(cell<MidiValueSlider>(table, 0, 4)->isMax);
    EXPECT_EQ(cell<MidiBindingActionButton>(table, 0, 2)->getButtonText(), "CC # 007");
    EXPECT_EQ(cell<juce::Label>(table, 1, 1)->getText(), tapName + " [TAP]");
    // A tap binding has no range to edit, so both limit columns hold a plain label where row 0 has
    // sliders.
    EXPECT_EQ(cell<juce::Label>(table, 1, 3)->getText(), "-");
    EXPECT_EQ(cell<juce::Label>(table, 1, 4)->getText(), "-");
    EXPECT_TRUE(cell<MidiBindingActionButton>(table, 1, 5)->isEnabled());
}

TEST_F(MidiSettingsTables, ColumnsFillTheTable)
{
    MidiSettingsTableListBox parameters(processor, false, 520);
    MidiSettingsSpecialBindingsTableListBox features(processor);
    juce::Array<int> p, f;
    for (int id = 1; id <= 5; ++id)
        p.add(parameters.getHeader().getColumnWidth(id));
    for (int id = 1; id <= 4; ++id)
        f.add(features.getHeader().getColumnWidth(id));
    // These add up to 910, in the proportions 3:2:2:2:1. In the feature table below, one 365-pixel
    // column takes about the room of the two limit columns (182 + 182 = 364), for a sum of 911 in
    // a table 921 wide.
    EXPECT_EQ(p, juce::Array<int>({ 273, 182, 182, 182, 91 }));
    EXPECT_EQ(f, juce::Array<int>({ 273, 182, 365, 91 }));
    EXPECT_EQ(parameters.getHeight(), 520);
    EXPECT_EQ(features.getBounds(), juce::Rectangle<int>(0, 0, 921, 220));
    // JUCE reports column 0 when the header is not sorted by a column.
    EXPECT_EQ(parameters.getHeader().getSortColumnId(), 0);
}

TEST_F(MidiSettingsTables, ButtonsReachTheHandler)
{
    ChangeLog heard;
    handler.addListener(&heard);
    learn(handler, MidiBinding::ScopeGlobal, gain, 0, 7);
    learn(handler, MidiBinding::ScopeProgram, gain, 1, 3);
    learn(handler, MidiBinding::ScopeGlobal, Ostrum::TapTempo, 0, 64);
    // Whatever the three learns announced is dropped, so the log holds just what the buttons
    // cause. The tables are built after the learns because they work on copies of the bindings.
    heard.lines.clear();
    MidiSettingsTableListBox global(processor, true, 220);
    MidiSettingsTableListBox preset(processor, false, 520);
    MidiSettingsSpecialBindingsTableListBox features(processor);

    // Learning again arms the live binding with its message; a feature place-holder arms without one.
    global.buttonClicked(cell<MidiBindingActionButton>(global, 0, 2).get());
    // Sorting by name puts the rows in the order Preset - Next, Preset - Previous, Tap Tempo, so
    // the indices 0 and 2 below are fixed.
    features.sortOrderChanged(1, true);
    features.buttonClicked(cell<MidiBindingActionButton>(features, 0, 2).get()); // Preset - Next, None
    features.buttonClicked(cell<MidiBindingActionButton>(features, 2, 2).get()); // Tap Tempo on CC 64
    // Tap Tempo was learned without asking for a tap, yet its line says "tap": the handler sets it
    // for this target.
    EXPECT_EQ(processor.arms, juce::StringArray(juce::String("arm 1 ") + juce::String(gain) + " 0 1 from 0 7", "arm 1 65536 0 1",
                                                "arm 1 65540 0 1 tap from 0 64"));

    // Removing: global bindings through the handler's removal, preset ones taken and announced.
    preset.buttonClicked(cell<MidiBindingActionButton>(preset, 0, 5).get());
    EXPECT_EQ(preset.getNumRows(), 0);
    features.buttonClicked(cell<MidiBindingActionButton>(features, 2, 4).get());
    // The Tap Tempo row disappears with its binding, while the two preset rows stay as
    // place-holders.
    EXPECT_EQ(features.getNumRows(), 2);
    EXPECT_EQ(heard.lines, juce::StringArray(juce::String("P 4 ") + juce::String(gain) + " 0", "G 4 65540 0"));
    EXPECT_EQ(global.getNumRows(), 1); // copies: unchanged until a reload
    // The log is a local object and the handler belongs to the fixture, which outlives it, so the
    // handler must let go of the log first.
    handler.removeListener(&heard);
}

TEST_F(MidiSettingsTables, ALimitIsWrittenOnceWhenTheDragEnds)
{
    ChangeLog heard;
    handler.addListener(&heard);
    learn(handler, MidiBinding::ScopeGlobal, gain, 0, 7);
    heard.lines.clear();
    MidiSettingsTableListBox table(processor, true, 220);
    auto slider = cell<MidiValueSlider>(table, 0, 3);
    slider->setValue(0.3); // changes during the drag are not written
    slider->setValue(0.5);
    EXPECT_TRUE(heard.lines.isEmpty());
    // The end of the drag is reported by a direct call. It writes the slider's current value, so
    // the log gets one line with 0.5 and none with 0.3.
    table.sliderDragEnded(slider.get());
    EXPECT_EQ(heard.lines, juce::StringArray(juce::String("G 1 ") + juce::String(gain) + " 0.5"));
    // The binding is looked up by scope, kind, target and number, the same four values that learn
    // was given above.
    EXPECT_FLOAT_EQ(handler.getBinding(1, 0, gain, 7)->min, 0.5f);
    handler.removeListener(&heard);
}
