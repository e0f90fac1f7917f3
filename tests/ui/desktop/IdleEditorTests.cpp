// An idle editor costs nothing. The plug-in's editor shown for 2 s with nothing changing repaints
// nothing and sends the display nothing but the toolkit's own pointer polls, while its pump ticks
// on; the timers running in the process's windows tick as often after every page was opened and
// closed as before; and while its window is unmapped (as a window manager minimises it) the pump
// stops, to tick again once the window is mapped.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"
#include "tests/ui/harness/DisplayPixels.h"
#include "tests/ui/harness/DisplayTraffic.h"
#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/RepaintProbe.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;

namespace
{
/** The component's timer: its own when it is one, or that of a toolkit widget whose timer is a
    private base (a dynamic cast cannot see those; a C-style cast converts to a private base). */
const juce::Timer* timerOf(juce::Component& c)
{
    if (auto* timer = dynamic_cast<juce::Timer*>(&c))
        return timer;
    if (auto* caret = dynamic_cast<juce::CaretComponent*>(&c))
        return (const juce::Timer*)caret;
    if (auto* tooltip = dynamic_cast<juce::TooltipWindow*>(&c))
        return (const juce::Timer*)tooltip;
    if (auto* bar = dynamic_cast<juce::ProgressBar*>(&c))
        return (const juce::Timer*)bar;
    return nullptr;
}

/** Timer callbacks a second of every running timer of the process's windows' components: the
    views, the text fields' carets, the tooltip window, progress bars. */
double timerCallbacksPerSecond()
{
    double rate = 0.0;
    std::function<void(juce::Component&)> visit = [&](juce::Component& c) {
        if (const juce::Timer* timer = timerOf(c); timer != nullptr && timer->isTimerRunning())
            rate += 1000.0 / timer->getTimerInterval();
        for (juce::Component* child : c.getChildren())
            visit(*child);
    };
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        visit(*juce::Desktop::getInstance().getComponent(i));
    return rate;
}

std::string describe(const std::map<std::string, int>& trips)
{
    std::ostringstream out;
    for (const auto& [name, calls] : trips)
        out << name << " " << calls << "; ";
    return out.str();
}

struct ShownEditor
{
    RigvaleProfilerAudioProcessor processor;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;

    ShownEditor()
    {
        editor.reset(dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(processor.createEditorIfNeeded()));
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Shown, painted, and the first refreshes after the opening done.
        EXPECT_TRUE(UiHarness::pumpUntil([&] { return editor->isShowing() && UiHarness::grabWindowPixels(*editor).isValid(); }));
        UiHarness::pumpFor(1s);
    }
    ~ShownEditor() { editor.reset(); }

    void visitEveryPage()
    {
        RigvaleProfilerAudioProcessorEditor& e = *editor;
        for (int view = 0; view < RigvaleProfilerAudioProcessorEditor::viewCount; ++view)
        {
            e.setCurrentView(view);
            UiHarness::pumpFor(100ms);
        }
        for (bool show : { true, false })
        {
            e.showPresetBrowser(show);
            UiHarness::pumpFor(100ms);
        }
        for (bool show : { true, false })
        {
            e.showTraceBrowser(show, 0);
            UiHarness::pumpUntil([] { return juce::Desktop::getInstance().getNumComponents() == 1; });
            UiHarness::pumpFor(100ms);
        }
        for (juce::Component* overlay :
             { static_cast<juce::Component*>(&e.getCaptureWizard()), static_cast<juce::Component*>(&e.getSharingView()) })
            for (bool show : { true, false })
            {
                overlay->setVisible(show);
                UiHarness::pumpFor(100ms);
            }
        auto& sidebar = dynamic_cast<SidebarComponent&>(e.getSidebar());
        for (int page = SidebarComponent::userPresetsPage; page <= SidebarComponent::updatePage; ++page)
            for (int click = 0; click < 2; ++click)
            {
                UiHarness::click(*sidebar.getConcertina().getPanelHolder(page), { 20.0f, 5.0f });
                UiHarness::pumpFor(100ms);
            }
        e.setCurrentView(RigvaleProfilerAudioProcessorEditor::amplifierView);
        e.getCaptureWizard().setVisible(false);
        e.getSharingView().setVisible(false);
        UiHarness::pumpFor(500ms);
    }
};
} // namespace

TEST(IdleEditor, ShownAndUnchangedItRepaintsNothingAndAsksTheDisplayOnlyForThePointer)
{
    ShownEditor shown;
    RigvaleProfilerAudioProcessorEditor& editor = *shown.editor;
    UiHarness::RepaintProbe& repaints = UiHarness::RepaintProbe::attach(editor);
    UiHarness::DisplayTraffic traffic;
    const uint64_t ticksBefore = editor.getTickCount();

    UiHarness::pumpFor(2s);

    EXPECT_GE(editor.getTickCount() - ticksBefore, 30u) << "the pump ticked on";
    EXPECT_EQ(repaints.count(), 0) << "an unchanged editor repaints nothing";
    // What remains is the toolkit's: its desktop polls the pointer every 100 ms while any
    // component listens to the mouse globally (the tooltip window and, in this toolkit version,
    // every text field), and the tooltip window every 123 ms.
    EXPECT_EQ(traffic.roundTripsBesides("XQueryPointer"), 0) << describe(traffic.roundTrips());
    const auto trips = traffic.roundTrips();
    const int pointerPolls = trips.count("XQueryPointer") != 0 ? trips.at("XQueryPointer") : 0;
    EXPECT_LE(pointerPolls, 2 * (10 + 9) + 4) << "no more than the toolkit's two pointer timers ask";
    EXPECT_LE(traffic.requestsSent(), static_cast<unsigned long>(pointerPolls) + 2u) << "nothing is drawn or asked besides";
    editor.setCachedComponentImage(nullptr);
}

TEST(IdleEditor, TimersTickAsOftenAfterEveryPageWasOpenedAndClosed)
{
    ShownEditor shown;
    const double before = timerCallbacksPerSecond();
    EXPECT_GT(before, 0.0);
    shown.visitEveryPage();
    EXPECT_NEAR(timerCallbacksPerSecond(), before, 0.5) << "a page left a timer running";
}

TEST(IdleEditor, AnUnmappedWindowStopsThePumpUntilItIsMappedAgain)
{
    ShownEditor shown;
    RigvaleProfilerAudioProcessorEditor& editor = *shown.editor;
    ASSERT_TRUE(editor.isTimerRunning());

    UiHarness::setMappedFromOutside(editor, false);
    ASSERT_TRUE(UiHarness::pumpUntil([&] { return !editor.isTimerRunning(); }, 5s)) << "the pump kept running while unmapped";
    const uint64_t ticks = editor.getTickCount();
    UiHarness::pumpFor(300ms);
    EXPECT_EQ(editor.getTickCount(), ticks) << "no tick while hidden";

    UiHarness::setMappedFromOutside(editor, true);
    EXPECT_TRUE(UiHarness::pumpUntil([&] { return editor.getTickCount() > ticks + 2; }, 5s)) << "the pump did not start again";
}
