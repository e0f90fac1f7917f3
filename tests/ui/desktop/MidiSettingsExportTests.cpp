// The MIDI settings page's export and import of the global bindings through the harness's file
// choosers and dialogs (its error boxes need a desktop).
#include "Source/ui/shell/juce_ext/MidiSettingsComponent.h"
#include "Source/ui/shell/juce_ext/RigvalePalette.h"
#include "tests/ui/MidiSettingsKit.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include "framework/application/MidiLearnHandler.h"

#include <gtest/gtest.h>

using Ostrum::MidiBinding;
using UiHarness::FakeDesktopServices;
using UiHarness::FakeRigProcessor;

using namespace MidiSettingsKit;

struct MidiSettingsExport : MidiSettingsFixture
{
};

TEST_F(MidiSettingsExport, ExportAndImportOfTheGlobalBindings)
{
    learn(handler, MidiBinding::ScopeGlobal, 3, 0, 7);
    learn(handler, MidiBinding::ScopeGlobal, Ostrum::TapTempo, 0, 64);
    juce::var slot(0);
    MidiSettingsComponent view(processor, slot);
    auto& fake = desktop.fake;

    // Export: the chooser asks for an ".rvmb" file to save; cancelling writes nothing.
    view.exportGlobalBindings();
    ASSERT_EQ(fake.choosers().size(), 1u);
    EXPECT_EQ(fake.choosers()[0].request.title, "Save Global MIDI Bindings to file...");
    EXPECT_EQ(fake.choosers()[0].request.filePatterns, "*.rvmb");
    EXPECT_NE(fake.choosers()[0].request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    fake.answerChooser({});
    EXPECT_TRUE(fake.dialogs().empty());

    const juce::File saved = folder.getChildFile("mine.rvmb");
    view.exportGlobalBindings();
    fake.answerChooser({ saved });
    EXPECT_TRUE(saved.existsAsFile());
    EXPECT_TRUE(fake.dialogs().empty());

    // A folder that does not exist cannot be written.
    view.exportGlobalBindings();
    fake.answerChooser({ folder.getChildFile("missing/x.rvmb") });
    ASSERT_EQ(fake.dialogs().size(), 1u);
    EXPECT_EQ(fake.dialogs()[0].title(), "Error");
    EXPECT_TRUE(fake.dialogs()[0].message().startsWith("Error writing file: "));
    EXPECT_TRUE(
        fake.dialogs()[0].message().endsWith("\nCheck your user permission for the selected folder and the available drive space."));
    EXPECT_EQ(fake.dialogs()[0].buttonTexts(), juce::StringArray("OK"));
    fake.pressButton("OK");

    // Import errors keep the tables; a good file refreshes them at once.
    const juce::File bad = folder.getChildFile("bad.rvmb");
    bad.replaceWithText("not json");
    view.importGlobalBindings();
    EXPECT_EQ(fake.choosers()[0].request.title, "Select a Global MIDI Bindings file to import...");
    fake.answerChooser({ bad });
    ASSERT_EQ(fake.dialogs().size(), 1u);
    EXPECT_EQ(fake.dialogs()[0].message(), "The selected file doesn't contain valid MIDI bindings data");
    fake.pressButton("OK");
    view.importGlobalBindings();
    fake.answerChooser({ folder.getChildFile("none.rvmb") });
    ASSERT_EQ(fake.dialogs().size(), 1u);
    EXPECT_TRUE(fake.dialogs()[0].message().startsWith("File does not exist: "));
    fake.pressButton("OK");

    auto* global = dynamic_cast<MidiSettingsTable*>(view.getChildComponent(4));
    auto* features = dynamic_cast<MidiSettingsTable*>(view.getChildComponent(5));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->getNumRows(), 1);
    handler.removeBinding(3, { 0, 7 });
    handler.removeBinding(Ostrum::TapTempo, { 0, 64 });
    EXPECT_EQ(global->getNumRows(), 1); // copies until a reload
    view.importGlobalBindings();
    fake.answerChooser({ saved });
    EXPECT_TRUE(fake.dialogs().empty());
    EXPECT_EQ(global->getNumRows(), 1);
    EXPECT_EQ(features->getNumRows(), 3); // Tap Tempo beside the two preset steps
    EXPECT_TRUE(handler.getBinding(1, 0, 3, 7).has_value());
}
