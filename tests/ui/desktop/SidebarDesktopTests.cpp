// The sidebar and its settings page where they open windows: the trace registration's loading
// window, the manual's alert, and the action pages over a real editor.

#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "Source/ui/shell/juce_ext/SettingsComponent.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"
#include "tests/ui/SidebarFixture.h"
#include "tests/ui/harness/FakeDesktopServices.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/SidebarBench.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
using SidebarTesting::SidebarTest;
using SidebarTesting::text;

// Members are built in declaration order, so the fake desktop is in place before the page exists
// and is taken away only after the page is destroyed. Alerts and opened addresses then end up in
// desktop.fake, where the tests read them.
struct SettingsPageTest : testing::Test
{
    UiHarness::FakeDesktopServices::Installed desktop;
    UiHarness::FakeRigProcessor processor;
    SettingsComponent page{ processor, "SettingsComponent" };

    SettingsPageTest() { page.setSize(SettingsComponent::designWidth, SettingsComponent::designHeight); }
};

// The registration finishes on the message thread, so the test separates what holds right after
// the calls (one window, traces still unregistered) from what holds once messages have been
// pumped.
TEST_F(SidebarTest, UserTracesAreRegisteredOnceBehindOneLoadingWindow)
{
    auto sidebar = make();
    ASSERT_FALSE(bench.traces->areUserTracesRegistered());
    sidebar->reloadUserTraces();
    // This second request comes before any message is dispatched, so the first is still pending.
    // It has to join that one instead of opening another window.
    sidebar->reloadUserTraces();
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().title(), "Loading Traces...");
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return bench.traces->areUserTracesRegistered(); }));
    // Delivers what is still queued after the flag turned true, so that the manager is looked at
    // in its final state.
    UiHarness::dispatchPendingMessages();
    // The manager was made again over the new bank set, which holds the folder on disk.
    const Ostrum::ProgramBankAggregator& banks = bench.traces->getTraceBanks();
    EXPECT_GE(banks.indexOfBank(text("Amps")), 0);
    // An item index of -1 asks for the folder's own row. The bank index is looked up in the new
    // set, so a tree still built over the old one would not be a valid match.
    EXPECT_NE(sidebar->getTracesManager().getTree().findItem(banks.indexOfBank(text("Amps")), -1), nullptr);
    sidebar->reloadUserTraces();
    EXPECT_EQ(desktop.fake.dialogs().size(), 1u) << "registered traces open no second window";
}

TEST_F(SidebarTest, TracesRegisteredElsewhereRemakeTheManagerOnTheNextTick)
{
    // The capture wizard's save registers the traces at once, with no word to the sidebar: its
    // manager pointed into the bank set that the registration replaced.
    auto sidebar = make();
    // Goes straight to the trace manager, past the sidebar's reloadUserTraces(), so the sidebar
    // can learn of it only by looking for itself.
    bench.traces->registerUserTraces();
    // The tick is called by hand, so the test neither waits for a timer nor depends on its
    // interval.
    sidebar->timerTick();
    const Ostrum::ProgramBankAggregator& banks = bench.traces->getTraceBanks();
    ASSERT_GE(banks.indexOfBank(text("Amps")), 0);
    EXPECT_NE(sidebar->getTracesManager().getTree().findItem(banks.indexOfBank(text("Amps")), -1), nullptr);
    EXPECT_TRUE(desktop.fake.dialogs().empty());
}

TEST_F(SettingsPageTest, UserManualOpensOrSaysItIsMissing)
{
    // TemporaryFile only chooses a free name and deletes the file at the end of the scope. The
    // write on the next line is what makes it exist.
    juce::TemporaryFile manual(".pdf");
    ASSERT_TRUE(manual.getFile().replaceWithText("%PDF-1.4"));
    juce::Array<juce::File> opened;
    // Takes the place of the page's opener: it records the file and reports success, so no viewer
    // is started.
    page.openManual = [&](const juce::File& file) {
        opened.add(file);
        return true;
    };
    page.manualFile = manual.getFile();
    // The entry is found by its caption, so the test holds when entries are reordered.
    page.runEntry(page.getEntries().indexOf("User Manual"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(desktop.fake.dialogs().empty());

    // A name beside the manual that the test never creates, which gives the missing-file case.
    page.manualFile = manual.getFile().getSiblingFile("deleted.pdf");
    page.runEntry(page.getEntries().indexOf("User Manual"));
    // Still 1 from the first run: a missing file is noticed before the opener is called, and the
    // alert replaces the call.
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(desktop.fake.dialogs().size(), 1u);
    EXPECT_EQ(desktop.fake.dialogs().front().title(), "Error");
    EXPECT_EQ(desktop.fake.dialogs().front().message(), "Manual not found - please reinstall the application");
}

TEST_F(SettingsPageTest, TheInstalledManualIsFoundAndOpenedThroughTheDesktop)
{
    // The page as built, looking where the product installs its manual (the build's data root
    // here): the desktop is asked to open that file, and no alert comes.
    const juce::File manual = page.manualFile;
    ASSERT_TRUE(manual.existsAsFile()) << manual.getFullPathName() << " was not made by the build";
    juce::MemoryBlock head;
    ASSERT_TRUE(manual.loadFileAsData(head));
    EXPECT_TRUE(head.toString().startsWith("%PDF-")) << "the manual is a PDF";
    page.runEntry(page.getEntries().indexOf("User Manual"));
    EXPECT_TRUE(desktop.fake.dialogs().empty())
        << (desktop.fake.dialogs().empty() ? juce::String() : desktop.fake.dialogs().front().message());
    // The address is the file's URL, not its path. Comparing whole arrays also proves that exactly
    // one address was opened.
    EXPECT_EQ(desktop.fake.openedAddresses, juce::StringArray{ juce::URL(manual).toString(true) });
}

// Runs the sidebar inside a real editor, because a header click has to travel from the sidebar
// through its host to overlays which the editor owns.
TEST_F(SidebarTest, ActionPagesShowTheEditorsOverlays)
{
    // The makers capture the fixture and hand out references into bench, so the editor built from
    // them must not outlive it.
    EditorPageFactory pages;
    pages.sidebar = [this](RigEditorHost& host) { return std::make_unique<SidebarComponent>(host, bench.services()); };
    pages.softwareUpdate = [this](RigEditorHost&) { return std::make_unique<SoftwareUpdateViewComponent>(*bench.updates); };
    bench.host.usablePacks.add(juce::String());
    auto editor = std::make_unique<RigvaleProfilerAudioProcessorEditor>(bench.host, pages);
    // A cast to a reference throws when the editor holds another type, so a maker that was not
    // used fails the test here.
    auto& sidebar = dynamic_cast<SidebarComponent&>(editor->getSidebar());
    // The click lands 5 units below the top of the panel's holder, which is inside its header
    // strip.
    auto clickHeader = [&](int page) {
        juce::Component* holder = sidebar.getConcertina().getPanelHolder(page);
        UiHarness::click(*holder, { 20.0f, 5.0f });
    };
    clickHeader(SidebarComponent::mimeonPage);
    // The repeated click checks that an action header does not toggle: the wizard must still be
    // showing afterwards.
    clickHeader(SidebarComponent::mimeonPage);
    EXPECT_TRUE(editor->getCaptureWizard().isVisible());
    EXPECT_FALSE(editor->getSharingView().isVisible());
    clickHeader(SidebarComponent::swapdeckPage);
    EXPECT_FALSE(editor->getCaptureWizard().isVisible());
    EXPECT_TRUE(editor->getSharingView().isVisible());
    EXPECT_EQ(sidebar.openPageIndex(), SidebarComponent::fillerPage) << "action pages never open";

    clickHeader(SidebarComponent::updatePage);
    EXPECT_TRUE(editor->getSoftwareUpdateView().isVisible());
    // With false, being anywhere among the modal components is enough; it need not be the foremost
    // one.
    EXPECT_TRUE(editor->getSoftwareUpdateView().isCurrentlyModal(false));
    auto& view = dynamic_cast<SoftwareUpdateViewComponent&>(editor->getSoftwareUpdateView());
    // Every showing asks for a check: the bar spins until the (scripted) answer is shown.
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !bench.updates->isChecking() && !view.getProgressBar().isVisible(); }));
    EXPECT_EQ(view.getTitleLabel().getText(), "Update Available!");
    view.getCloseButton().onClick();
    EXPECT_FALSE(editor->getSoftwareUpdateView().isVisible());
    EXPECT_FALSE(editor->getSoftwareUpdateView().isCurrentlyModal(false));
    editor = nullptr;
}

// Follows the dimmer through one showing: it becomes a child of the editor when the view appears
// and has no parent once the view is hidden.
TEST_F(SidebarTest, TheDimmerCoversTheEditorWhileTheOverlayShows)
{
    EditorPageFactory pages;
    pages.softwareUpdate = [this](RigEditorHost&) { return std::make_unique<SoftwareUpdateViewComponent>(*bench.updates); };
    bench.host.usablePacks.add(juce::String());
    auto editor = std::make_unique<RigvaleProfilerAudioProcessorEditor>(bench.host, pages);
    // Sized before the view is shown, so the dimmer has real bounds to match.
    editor->setSize(RigvaleProfilerAudioProcessorEditor::designWidth, RigvaleProfilerAudioProcessorEditor::designHeight);
    editor->addToDesktop(0);
    editor->setVisible(true);
    auto& view = dynamic_cast<SoftwareUpdateViewComponent&>(editor->getSoftwareUpdateView());
    view.setVisible(true);
    EXPECT_EQ(view.getDimmer().getParentComponent(), editor.get());
    EXPECT_EQ(view.getDimmer().getBounds(), editor->getLocalBounds());
    view.setVisible(false);
    EXPECT_EQ(view.getDimmer().getParentComponent(), nullptr);
    editor->removeFromDesktop();
    editor = nullptr;
}

} // namespace
