// The editor's prompts on a real desktop: the MIDI-learn prompt opens by itself while learn is
// armed and is modal without a nested message loop; a learned binding ends it (result 0) and a
// "Cancel" disarms learn; an editor closed while the prompt waits leaves nothing to call back.
// The amplifier-trace prompt opens over a pack preset and its "Don't ask again" is kept with "Ok".

#include "tests/ui/EditorKit.h"
#include "tests/ui/harness/MessagePump.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

using EditorKit::str;

namespace
{
void arm(UiHarness::FakeRigProcessor& processor) { processor.armMidiLearn(0, 2, 0.0f, 1.0f, Ostrum::Variant(), false, std::nullopt); }
} // namespace

TEST(DesktopEditorPrompts, TheMidiLearnPromptFollowsLearningWithoutANestedLoop)
{
    EditorKit::Editor e;
    RigvaleProfilerAudioProcessorEditor& editor = e.open();
    editor.addToDesktop(0);
    editor.setVisible(true);
    Ostrum::MidiLearnHandler& handler = *e.processor.getMidiLearnHandler();

    // A binding learned: the pump ends the prompt with 0.
    arm(e.processor);
    editor.refreshView();
    ASSERT_NE(editor.getMidiLearnPrompt(), nullptr);
    EXPECT_TRUE(editor.getMidiLearnPrompt()->isCurrentlyModal());
    ASSERT_TRUE(handler.handleLearnMessage({ Ostrum::MidiBinding::KindCC, 21 }).has_value());
    editor.refreshView();
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !editor.getMidiLearnPrompt()->isVisible(); }));
    EXPECT_FALSE(handler.isLearning());

    // Cancel: learn is disarmed.
    arm(e.processor);
    editor.refreshView();
    ASSERT_TRUE(editor.getMidiLearnPrompt()->isCurrentlyModal());
    editor.getMidiLearnPrompt()->exitModalState(1);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !editor.getMidiLearnPrompt()->isVisible(); }));
    EXPECT_FALSE(handler.isLearning()) << "Cancel disarms learn";

    // The window closes while the prompt waits: its completion finds no editor.
    arm(e.processor);
    editor.refreshView();
    ASSERT_TRUE(editor.getMidiLearnPrompt()->isCurrentlyModal());
    e.editor = nullptr;
    UiHarness::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0);
}

TEST(DesktopEditorPrompts, TheAmpTracePromptAsksOverAPackPresetAndKeepsDontAskAgainWithOk)
{
    EditorKit::Editor e;
    RigvaleProfilerAudioProcessorEditor& editor = e.open();
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.confirmAmpTraceLoad(str("Leads"), str("Plexi"), 4);
    juce::AlertWindow* prompt = editor.getAmpTracePrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isCurrentlyModal());
    EXPECT_EQ(prompt->getNumCustomComponents(), 1);
    EXPECT_TRUE(e.host.loadedTraces.isEmpty()) << "nothing loads before the answer";

    auto* dontAsk = dynamic_cast<juce::ToggleButton*>(prompt->getCustomComponent(0));
    ASSERT_NE(dontAsk, nullptr);
    dontAsk->setToggleState(true, juce::dontSendNotification);
    prompt->exitModalState(1);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !e.host.loadedTraces.isEmpty(); }));
    EXPECT_EQ(e.host.loadedTraces, juce::StringArray{ "Leads/Plexi@4" });
    EXPECT_TRUE(e.host.alertBypassed);
    EXPECT_EQ(editor.getCurrentView(), RigvaleProfilerAudioProcessorEditor::amplifierView);
}
