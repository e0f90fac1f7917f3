// What a closed window leaves on the plug-in's editor, on a display without a compositing window
// manager (the virtual display of the tests): the editor paints again the area that a pop-up
// menu, an alert box, the MIDI-learn prompt or the trace registration's loading window covered,
// so that the window's pixels as the display shows them equal the editor painted off screen, in
// both themes. The windows are the product's own, opened and closed as the product does, with no
// mouse or key input meanwhile (a pointer event would have the toolkit read its connection again
// and hide the fault).
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"
#include "Source/ui/shell/juce_ext/MidiConfigurableControl.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/DisplayPixels.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/Snapshots.h"
#include "tests/ui/harness/XEventWake.h"

#include "framework/application/PluginProperties.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

/** The harness's waits wake the toolkit's X reader every few milliseconds, which would read the
    exposures this test is about: off for the test. */
struct NoReaderWake
{
    NoReaderWake() { UiHarness::setPumpWake(nullptr); }
    ~NoReaderWake() { UiHarness::setPumpWake(&UiHarness::wakeToolkitEventReader); }
};

/** The desktop window that is not the editor's: the open menu, box or prompt. */
juce::Component* otherWindow(const juce::Component& editor)
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent(i); c != &editor && c->isVisible() && c->getPeer() != nullptr)
            return c;
    return nullptr;
}

MidiConfigurableControl* firstLearnableControl(juce::Component& root)
{
    for (juce::Component* child : root.getChildren())
    {
        if (auto* control = dynamic_cast<MidiConfigurableControl*>(child); control != nullptr && child->isShowing())
            return control;
        if (auto* inner = firstLearnableControl(*child))
            return inner;
    }
    return nullptr;
}

/** Holds the user-trace registration's scan on a named pipe among the trace files (opening it
    waits for a writer), so that the loading window stays until the test lets the scan end. */
class HeldTraceScan
{
public:
    void hold()
    {
        pipe.getParentDirectory().createDirectory();
        ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    }
    /** The scan reads an empty file and goes on; nothing when nothing waits on the pipe. */
    void release()
    {
        const int writer = open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    ~HeldTraceScan()
    {
        release();
        pipe.getParentDirectory().deleteRecursively();
    }

private:
    const juce::File pipe = PluginProperties::getUserTracesFolder().getChildFile("Held").getChildFile("Held.kvntrc");
};

/** Differences of a few levels are the toolkit's: an area painted alone (an exposure) resamples
    pictures and steps gradients from the area's origin, and differs from a whole paint in the
    last bits (2 of 255 seen). A closed window's picture differs by far more. */
constexpr int paintTolerance = 8;

struct Editor
{
    HeldTraceScan heldScan;
    RigvaleProfilerAudioProcessor processor;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;

    explicit Editor(const char* theme)
    {
        processor.setSessionMetadata(text("GUITheme"), Ostrum::Variant::fromString(text(theme)));
        editor.reset(dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(0);
        editor->setVisible(true);
        editor->toFront(true);
    }
    ~Editor() { editor.reset(); }

    /** Pumps until the display shows the editor as it paints itself, at most the bound; the number
        of pixels that still differ. */
    int pumpUntilShownAsPainted(std::chrono::milliseconds bound)
    {
        int differing = 0;
        UiHarness::pumpUntil(
            [&] {
                differing = UiHarness::differingPixels(UiHarness::grabWindowPixels(*editor), UiHarness::snapshot(*editor), paintTolerance);
                return differing == 0;
            },
            bound);
        return differing;
    }
};

struct ClosedWindow
{
    const char* name;
    /** Opens the window over the shown editor. */
    std::function<void(Editor&)> open;
    /** Closes it as the user's answer would (the loading window: the scan ends). */
    std::function<void(Editor&, juce::Component& window)> close;
};

const ClosedWindow closedWindows[] = {
    { "pop-up menu",
      [](Editor& e) {
          MidiConfigurableControl* control = firstLearnableControl(*e.editor);
          ASSERT_NE(control, nullptr);
          auto& component = dynamic_cast<juce::Component&>(*control);
          juce::Desktop::setMousePosition(component.getScreenBounds().getCentre());
          control->showMenu();
      },
      [](Editor&, juce::Component&) { juce::PopupMenu::dismissAllActiveMenus(); } },
    { "alert box",
      [](Editor& e) {
          DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                                    .withIconType(juce::MessageBoxIconType::NoIcon)
                                                    .withTitle("Error")
                                                    .withMessage("No folder selected")
                                                    .withButton("OK")
                                                    .withAssociatedComponent(e.editor.get()),
                                                nullptr);
      },
      [](Editor&, juce::Component& window) { window.exitModalState(0); } },
    { "MIDI-learn prompt",
      [](Editor& e) {
          e.processor.armMidiLearn(0, 2, 0.0f, 1.0f, Ostrum::Variant(), false, std::nullopt);
          e.editor->refreshView();
      },
      [](Editor&, juce::Component& window) { window.exitModalState(1); } },
    { "first trace-browser open",
      [](Editor& e) {
          e.heldScan.hold();
          e.editor->showTraceBrowser(true, 0);
      },
      // The loading window closes by itself when the registration has ended.
      [](Editor& e, juce::Component&) { e.heldScan.release(); } },
};

class ClosedWindowRepaint : public testing::TestWithParam<std::tuple<int, const char*>>
{
};
} // namespace

TEST_P(ClosedWindowRepaint, TheEditorIsPaintedAgainWhereTheWindowWas)
{
    const ClosedWindow& kind = closedWindows[std::get<0>(GetParam())];
    const char* theme = std::get<1>(GetParam());
    SCOPED_TRACE(juce::String(kind.name) + ", " + theme);
    NoReaderWake quiet;
    Editor e(theme);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return e.editor->isShowing(); }));
    ASSERT_EQ(e.pumpUntilShownAsPainted(10s), 0) << "the editor never showed as it paints";

    kind.open(e);
    if (testing::Test::HasFatalFailure())
        return;
    juce::Component* window = otherWindow(*e.editor);
    if (window == nullptr)
        ASSERT_TRUE(UiHarness::pumpUntil([&] { return (window = otherWindow(*e.editor)) != nullptr; })) << "the window did not open";
    const juce::Rectangle<int> covered = window->getScreenBounds().getIntersection(e.editor->getScreenBounds());
    ASSERT_FALSE(covered.isEmpty()) << "the window does not lie over the editor";
    // Shown on the display (painted over the editor) before it closes.
    ASSERT_TRUE(UiHarness::pumpUntil([&] {
        return UiHarness::differingPixels(UiHarness::grabWindowPixels(*e.editor), UiHarness::snapshot(*e.editor), paintTolerance) > 0;
    })) << "the window was never on the display";
    kind.close(e, *window);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return otherWindow(*e.editor) == nullptr; })) << "the window did not close";
    const int differing = e.pumpUntilShownAsPainted(3s);
    if (differing != 0)
    {
        const juce::File folder = UiHarness::snapshotFolder();
        UiHarness::writePng(UiHarness::grabWindowPixels(*e.editor), folder.getChildFile("closed-window-display.png"));
        UiHarness::writePng(UiHarness::snapshot(*e.editor), folder.getChildFile("closed-window-painted.png"));
    }
    EXPECT_EQ(differing, 0) << "pixels of the editor still show the closed window (it covered "
                            << e.editor->getLocalArea(nullptr, covered).toString() << ")";
}

INSTANTIATE_TEST_SUITE_P(WindowsAndThemes, ClosedWindowRepaint,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(closedWindows))), testing::Values("Dark", "Light")),
                         [](const testing::TestParamInfo<std::tuple<int, const char*>>& info) {
                             juce::String name = juce::String(closedWindows[std::get<0>(info.param)].name) + "_" + std::get<1>(info.param);
                             return name.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
                         });
