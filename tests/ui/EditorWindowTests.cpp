// The main editor window: the size and view a new instance opens at, the start scale from the
// session, the resize cycle and the constrainer, the layout at two scales and with a browser open,
// view switching, the amplifier-trace prompt's decision and its "Don't ask again", the refresh
// pump and the legal file names.

#include "tests/ui/EditorKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using EditorKit::str;

namespace
{
using Editor = RigvaleProfilerAudioProcessorEditor;

// The expected bounds of a child whose design place is given for the 1200 by 843 window. The
// position is scaled by the window's whole-pixel size, not by s: at 1.25 the height is 1053, so y
// = 96 becomes 96 * 1053 / 843 = 119.9 and is cut to 119, where 96 * 1.25 would give 120. Width
// and height use s directly, so 980 becomes 1225.
juce::Rectangle<int> scaled(int x, int y, int w, int h, double s)
{
    // As the resize helper places a child: top-left truncated, size rounded.
    return { static_cast<int>(x * std::floor(1200 * s) / 1200), static_cast<int>(y * std::floor(843 * s) / 843), juce::roundToInt(w * s),
             juce::roundToInt(h * s) };
}

/** A page that counts the ticks it is given and the refreshes they bring. */
class CountingPage : public Ostrum::juce_ext::AudioApplicationEditor
{
public:
    // The divider says how many ticks go by for one refresh. With 1, refreshes keep step with the
    // ticks, which lets a test read one from the other.
    CountingPage(Ostrum::juce_ext::AudioApplication& app, const juce::String& name, int w, int h, int divider)
        : AudioApplicationEditor(app, name)
    {
        refreshDivider = divider;
        setDesignSize(w, h);
    }
    void timerTick() override { ++ticks; }
    void refreshView() override { ++refreshes; }
    int ticks = 0, refreshes = 0;
};

/** A factory entry that makes the counting page and keeps a pointer to it. */
template <typename Page>
auto keeping(Page*& kept, const char* name, int w, int h, int divider)
{
    // The lambda keeps a reference to the caller's pointer, so that variable must outlive the
    // factory. It is set only when the page is built. The editor owns the page, so the pointer is
    // good only as long as the editor is.
    return [&kept, name, w, h, divider](RigEditorHost& host) {
        auto page = std::make_unique<Page>(host.getApplication(), name, w, h, divider);
        kept = page.get();
        return page;
    };
}

// The same tick counting on top of a given page type, for the places where the factory needs that
// type and a plain page would not do. It leaves refreshView to the base.
template <typename Base>
class CountingOf : public Base
{
public:
    CountingOf(Ostrum::juce_ext::AudioApplication& app, const juce::String& name, int w, int h, int divider) : Base(app, name)
    {
        // The base depends on the template parameter, so its members are found only through
        // this->.
        this->refreshDivider = divider;
        this->setDesignSize(w, h);
    }
    void timerTick() override { ++ticks; }
    int ticks = 0;
};
} // namespace

TEST(EditorWindow, ANewInstanceOpensAtTheAmplifierViewAt93Percent)
{
    EditorKit::Editor e;
    Editor& editor = e.open();
    // 93 percent of 1200 by 843 is 1116 by 783.99, and the height is cut, not rounded.
    EXPECT_EQ(editor.getWidth(), 1116);
    EXPECT_EQ(editor.getHeight(), 783);
    EXPECT_EQ(editor.getCurrentView(), Editor::amplifierView);
    EXPECT_EQ(editor.getViewport().getViewedComponent()->getName(), "AmplifierView");
    EXPECT_FALSE(editor.getPresetBrowser().isVisible());
    EXPECT_FALSE(editor.getTraceBrowser().isVisible());
    EXPECT_FALSE(editor.getCaptureWizard().isVisible());
    EXPECT_FALSE(editor.getSharingView().isVisible());
    EXPECT_EQ(e.host.getOpenEditor(), &editor);
    // Closing the window must take it out of the host, or the host would keep a pointer to a
    // destroyed editor.
    e.editor = nullptr;
    EXPECT_EQ(e.host.getOpenEditor(), nullptr);
}

TEST(EditorWindow, TheStoredScaleIsClampedAndAnythingButANumberOpensAt93Percent)
{
    struct Case
    {
        Ostrum::Variant stored;
        int width, height;
    };
    // Numbers are clamped to 0.75 and 1.25, and sizes are cut to whole pixels: 843 * 1.25 =
    // 1053.75 gives 1053. Infinity is not clamped like 100.0; it is treated like NaN and text and
    // falls back to 93 percent.
    const Case cases[] = {
        { Ostrum::Variant::fromDouble(0.5), 900, 632 },
        { Ostrum::Variant::fromDouble(0.75), 900, 632 },
        { Ostrum::Variant::fromDouble(1.0), 1200, 843 },
        { Ostrum::Variant::fromDouble(1.25), 1500, 1053 },
        { Ostrum::Variant::fromDouble(100.0), 1500, 1053 },
        { Ostrum::Variant::fromDouble(std::nan("")), 1116, 783 },
        { Ostrum::Variant::fromDouble(std::numeric_limits<double>::infinity()), 1116, 783 },
        { Ostrum::Variant::fromString(str("big")), 1116, 783 },
    };
    for (const Case& c : cases)
    {
        EditorKit::Editor e;
        // Stored before the window opens, because the start scale is taken from the session at
        // that point.
        e.processor.putSessionMetadata(str("GUIScalingFactor"), c.stored);
        const Editor& editor = e.open();
        EXPECT_EQ(editor.getWidth(), c.width) << c.stored.toString().toStdString();
        EXPECT_EQ(editor.getHeight(), c.height);
    }
}

TEST(EditorWindow, TheResizeButtonCyclesThroughTheThreeScalesAndTheCornerStaysInItsLimits)
{
    // Below 0.99 the next scale is 1.0, from 0.99 it is 1.25, and from 1.24 it goes back to 0.75.
    // The margin of 0.01 lets a window a pixel or so short of a step count as having reached it;
    // otherwise a click could choose the step it is already at.
    for (const auto& [ratio, next] : { std::pair{ 0.75, 1.0 }, std::pair{ 0.93, 1.0 }, std::pair{ 0.989, 1.0 }, std::pair{ 0.99, 1.25 },
                                       std::pair{ 1.0, 1.25 }, std::pair{ 1.239, 1.25 }, std::pair{ 1.24, 0.75 }, std::pair{ 1.25, 0.75 } })
        EXPECT_EQ(Editor::nextScale(ratio), next) << ratio;

    EditorKit::Editor e;
    Editor& editor = e.open();
    // Starts the cycle from exactly 1.0, so the first click goes to 1.25 and the third comes back
    // here.
    editor.setSize(1200, 843);
    const std::pair<int, int> expected[] = { { 1500, 1053 }, { 900, 632 }, { 1200, 843 } };
    for (const auto& [w, h] : expected)
    {
        editor.getResizeButton().onClick();
        EXPECT_EQ(editor.getWidth(), w);
        EXPECT_EQ(editor.getHeight(), h);
    }

    // The corner's limits are the sizes at 0.75 and 1.25, the same as the smallest and largest
    // steps of the button.
    const juce::ComponentBoundsConstrainer& limits = editor.getConstrainer();
    EXPECT_EQ(limits.getMinimumWidth(), 900);
    EXPECT_EQ(limits.getMinimumHeight(), 632);
    EXPECT_EQ(limits.getMaximumWidth(), 1500);
    EXPECT_EQ(limits.getMaximumHeight(), 1053);
    // The ratio comes from the design size. The limits would not do, since their heights are cut:
    // 900 / 632 is slightly larger than 1200 / 843.
    EXPECT_DOUBLE_EQ(limits.getFixedAspectRatio(), 1200.0 / 843.0);
}

TEST(EditorWindow, ChildrenSitAtTheirDesignPlacesAtTwoScalesAndTheMainAreaShrinksUnderABrowser)
{
    EditorKit::Editor e;
    Editor& editor = e.open();
    for (const double s : { 1.0, 1.25 })
    {
        SCOPED_TRACE(s);
        // The cast cuts 1053.75 to 1053, the height that the helper also works with.
        editor.setSize(static_cast<int>(1200 * s), static_cast<int>(843 * s));
        EXPECT_EQ(editor.getFooter().getBounds(), scaled(200, 739, 987, 104, s));
        EXPECT_EQ(editor.getSidebar().getBounds(), scaled(0, 85, 182, 758, s));
        EXPECT_EQ(editor.getPresetInfo().getBounds(), scaled(185, 22, 1014, 62, s));
        EXPECT_EQ(editor.getPresetBrowser().getBounds(), scaled(202, 96, 980, 318, s));
        EXPECT_EQ(editor.getResizeButton().getBounds(), scaled(13, 25, 16, 16, s));
        EXPECT_EQ(editor.getViewport().getBounds(), scaled(202, 96, 980, 637, s));
        EXPECT_EQ(editor.getCaptureWizard().getBounds(), scaled(202, 96, 980, 637, s));
        // The logo is checked by its centre, with one pixel allowed for rounding.
        EXPECT_LE(editor.getLogo().getBounds().getCentre().getDistanceFrom({ juce::roundToInt(166 * s), juce::roundToInt(39 * s) }), 1);
        EXPECT_EQ(editor.getSoftwareUpdateView().getBounds().getCentre(), editor.getLocalBounds().getCentre());

        editor.showPresetBrowser(true);
        // The browser covers the design rows from 96 to 414 (96 + 318), so the page starts at 414
        // with half its usual height.
        EXPECT_EQ(editor.getViewport().getBounds(), scaled(202, 414, 980, 318, s));
        EXPECT_EQ(editor.getViewport().getViewedComponent()->getPosition(), juce::Point<int>()) << "the page scrolls inside the viewport";
        editor.showTraceBrowser(true, 0);
        EXPECT_FALSE(editor.getPresetBrowser().isVisible()) << "never both browsers";
        EXPECT_EQ(editor.getViewport().getBounds(), scaled(202, 414, 980, 318, s));
        // Gives the page its full area back, which the first checks of the next scale expect.
        editor.showTraceBrowser(false, 0);
        EXPECT_EQ(editor.getViewport().getBounds(), scaled(202, 96, 980, 637, s));
    }
}

TEST(EditorWindow, ViewsSwitchInTheViewportAndTheStateComesBackInTheNextWindow)
{
    EditorKit::Editor e;
    Editor& editor = e.open();
    // Used only in failure messages, but in the order of the view numbers and with an entry for
    // each, since the loop indexes it by view.
    const char* names[] = { "StompsView", "AmplifierView", "PostEqView", "EffectsView", "MidiSettingsView", "TunerView" };
    // Shown once before the loop, so the first switch has to hide it and the later ones must not
    // bring it back.
    editor.getCaptureWizard().setVisible(true);
    for (int v = 0; v < Editor::viewCount; ++v)
    {
        editor.setCurrentView(v);
        EXPECT_EQ(editor.getCurrentView(), v);
        EXPECT_EQ(editor.getViewport().getViewedComponent(), &editor.getMainView(v)) << names[v];
        EXPECT_FALSE(editor.getCaptureWizard().isVisible());
    }
    // The loop ended on the tuner, so that is the view that must stay.
    editor.setCurrentView(7);
    EXPECT_EQ(editor.getCurrentView(), Editor::tunerView) << "an unknown view changes nothing";

    editor.setCurrentView(Editor::postEqView);
    editor.showPresetBrowser(true);
    // Destroying the window is what writes its state into the host's values. The host belongs to
    // the fixture and lives on, so the window opened below can read them.
    e.editor = nullptr;
    EXPECT_EQ(static_cast<int>(e.host.values.slots[EditorStateValues::currentView]), Editor::postEqView);
    EXPECT_TRUE(static_cast<bool>(e.host.values.slots[EditorStateValues::presetBrowserOpen]));
    EXPECT_EQ(e.host.tuner[RigEditorHost::tunerStatus], 0.0f) << "the tuner stops with the window";

    const Editor& reopened = e.open();
    EXPECT_EQ(reopened.getCurrentView(), Editor::postEqView);
    EXPECT_TRUE(e.editor->getPresetBrowser().isVisible());
}

TEST(EditorWindow, ThePresetBrowserOpensByItselfForAPackThatCannotBeUsed)
{
    struct Case
    {
        bool packUsable, captureAmp, traceBrowserStored, presetOpen, traceOpen;
    };
    // The preset browser opens when the pack cannot be used, unless the program is a captured
    // amplifier. A stored open trace browser comes back only when the pack can be used: in the
    // fourth case both would want to open, and the preset browser wins.
    for (const Case c :
         { Case{ true, false, false, false, false }, Case{ false, false, false, true, false }, Case{ false, true, false, false, false },
           Case{ false, false, true, true, false }, Case{ true, false, true, false, true } })
    {
        EditorKit::Editor e;
        // The fixture's constructor makes the pack usable, so the other cases take that away
        // again.
        if (!c.packUsable)
            e.host.usablePacks.clear();
        if (c.captureAmp)
            e.processor.setProgramMetadata(str("AmpType"), Ostrum::Variant::fromString(str("MimeonAmp")));
        // Set before the window opens, since it takes its stored state from there.
        e.host.values.slots[EditorStateValues::traceBrowserOpen] = c.traceBrowserStored;
        const Editor& editor = e.open();
        EXPECT_EQ(e.editor->getPresetBrowser().isVisible(), c.presetOpen) << c.packUsable << c.captureAmp << c.traceBrowserStored;
        EXPECT_EQ(e.editor->getTraceBrowser().isVisible(), c.traceOpen);
        juce::ignoreUnused(editor);
    }
}

TEST(EditorWindow, AnAmpTraceAsksFirstOnlyOverAPackPresetAndDontAskAgainIsKeptWithOk)
{
    struct Case
    {
        int slot;
        bool captureAmp, bypassed, asks;
    };
    // All three conditions must hold for the question: slot 4, a program that is not a captured
    // amplifier, and no earlier "Don't ask again". Each other case breaks just one of them.
    for (const Case c : { Case{ 4, false, false, true }, Case{ 4, true, false, false }, Case{ 4, false, true, false },
                          Case{ 1, false, false, false }, Case{ 3, false, false, false } })
        EXPECT_EQ(Editor::ampTraceLoadAsks(c.slot, c.captureAmp, c.bypassed), c.asks) << c.slot << c.captureAmp << c.bypassed;

    EditorKit::Editor e;
    Editor& editor = e.open();
    // The host notes a load as folder/name@slot, and the view follows the slot: slot 2 brings up
    // the stomps.
    editor.confirmAmpTraceLoad(str("Cleans"), str("Twin"), 2);
    EXPECT_EQ(e.host.loadedTraces, juce::StringArray{ "Cleans/Twin@2" }) << "a stomp slot loads without asking";
    EXPECT_EQ(editor.getCurrentView(), Editor::stompsView);
    EXPECT_EQ(editor.getAmpTracePrompt(), nullptr);

    e.host.loadedTraces.clear();
    // Result 0 is Cancel and the second argument is the tick box. The box is ticked here to show
    // that it counts for nothing without OK.
    editor.ampTracePromptFinished(0, true, str("Cleans"), str("Twin"));
    EXPECT_TRUE(e.host.loadedTraces.isEmpty()) << "Cancel loads nothing";
    EXPECT_FALSE(e.host.alertBypassed) << "and stores nothing";
    // Result 1 is OK. It loads into slot 4 and brings up the amplifier view, but the unticked box
    // leaves the question on for next time.
    editor.ampTracePromptFinished(1, false, str("Cleans"), str("Twin"));
    EXPECT_EQ(e.host.loadedTraces, juce::StringArray{ "Cleans/Twin@4" });
    EXPECT_EQ(editor.getCurrentView(), Editor::amplifierView);
    EXPECT_FALSE(e.host.alertBypassed);
    editor.ampTracePromptFinished(1, true, str("Cleans"), str("Twin"));
    EXPECT_TRUE(e.host.alertBypassed);

    e.host.loadedTraces.clear();
    // Slot 4 over a pack preset would normally ask, as the first case above shows, so only the
    // stored choice can explain the direct load.
    editor.confirmAmpTraceLoad(str("Leads"), str("Plexi"), 4);
    EXPECT_EQ(e.host.loadedTraces, juce::StringArray{ "Leads/Plexi@4" }) << "after Don't ask again no prompt";
    EXPECT_EQ(editor.getAmpTracePrompt(), nullptr);
}

TEST(EditorWindow, ThePumpTicksShowingPagesTheBrowsersAlwaysAndTheStripsEveryFourthTick)
{
    EditorKit::Editor e;
    EditorPageFactory pages;
    // Each page adds itself here when it is built, so a missing name means the page was never
    // made.
    std::map<juce::String, CountingPage*> main;
    // Makes a factory entry for a main page of the given height. The divider is 1, so a page that
    // is ticked is refreshed on the same tick. The entry holds a reference to the map, which must
    // outlive the factory.
    auto counting = [&main](const char* name, int h) {
        return [&main, name, h](RigEditorHost& host) {
            auto page = std::make_unique<CountingPage>(host.getApplication(), name, 980, h, 1);
            main[name] = page.get();
            return MainAreaPage{ std::move(page), {}, {} };
        };
    };
    pages.tuner = counting("TunerView", 637);
    pages.stomps = counting("StompsView", 1236);
    pages.amplifier = counting("AmplifierView", 637);
    pages.postEq = counting("PostEqView", 637);
    pages.effects = counting("EffectsView", 927);
    // These stay null until open() runs the factory entries below, so nothing may use them before
    // that.
    CountingOf<PresetBrowserPage>* presetBrowser = nullptr;
    CountingOf<TraceBrowserPage>* traceBrowser = nullptr;
    CountingOf<SidebarPage>* sidebar = nullptr;
    CountingOf<PresetInfoPage>* presetInfo = nullptr;
    CountingPage* wizard = nullptr;
    pages.presetBrowser = keeping(presetBrowser, "PresetBrowser", 980, 318, 1);
    pages.traceBrowser = keeping(traceBrowser, "NeuralTraceBrowser", 980, 318, 1);
    pages.sidebar = keeping(sidebar, "Sidebar", 182, 758, 4);
    pages.presetInfo = keeping(presetInfo, "PresetInfoComponent", 1014, 62, 4);
    pages.captureWizard = keeping(wizard, "NeuralMimeonView", 980, 637, 1);
    Editor& editor = e.open(pages);

    // Copies the refresh counts. The test compares differences between two copies, as opening the
    // window may already have refreshed a page.
    auto refreshesOf = [&] {
        std::map<juce::String, int> r;
        for (auto& [name, page] : main)
            r[name] = page->refreshes;
        r["wizard"] = wizard->refreshes;
        return r;
    };
    const auto before = refreshesOf();
    // Eight ticks are two full rounds for a divider of 4.
    e.pump(8);
    const auto after = refreshesOf();
    EXPECT_EQ(after.at("AmplifierView") - before.at("AmplifierView"), 8) << "the page shown";
    EXPECT_EQ(after.at("wizard"), before.at("wizard")) << "the wizard is not showing";
    for (const char* hidden : { "TunerView", "StompsView", "PostEqView", "EffectsView" })
        EXPECT_EQ(main.count(hidden), 0u) << hidden << " is built when it is first shown";
    EXPECT_EQ(presetBrowser->ticks, 8) << "the browsers tick while hidden";
    EXPECT_EQ(traceBrowser->ticks, 8);
    // The strips get each tick as the browsers do. Their divider of 4 thins out the refreshes, not
    // the ticks.
    EXPECT_EQ(sidebar->ticks, 8);
    EXPECT_EQ(sidebar->getTickCount() % 4, 0u);
    EXPECT_EQ(presetInfo->ticks, 8);
    // The first switch to a view builds its page, so the name must be in the map from here on.
    editor.setCurrentView(Editor::stompsView);
    ASSERT_EQ(main.count("StompsView"), 1u);
    // Read after the switch, so a refresh made while the page is built or shown is not counted as
    // the pump's.
    const int stompRefreshes = main.at("StompsView")->refreshes;
    e.pump(2);
    EXPECT_EQ(main.at("StompsView")->refreshes - stompRefreshes, 2) << "a page built later ticks as the others";
    EXPECT_EQ(main.at("AmplifierView")->refreshes, after.at("AmplifierView")) << "the page left";
    editor.setCurrentView(Editor::amplifierView);

    // The capture preview ends with the wizard; the footer hears of the overlay.
    e.host.capturePreview = true;
    // The preview was switched on by hand. A tick while the wizard shows must leave it on; the
    // tick after the wizard is hidden must end it.
    editor.getCaptureWizard().setVisible(true);
    e.pump(1);
    EXPECT_TRUE(e.host.capturePreview);
    EXPECT_TRUE(editor.getFooter().overlayShown);
    // The total is 1 although the pump has run eleven times by now, so the ten earlier ticks
    // passed the hidden wizard by.
    EXPECT_EQ(wizard->ticks, 1) << "it ticks while it shows";
    editor.getCaptureWizard().setVisible(false);
    e.pump(1);
    EXPECT_FALSE(e.host.capturePreview);
    EXPECT_FALSE(editor.getFooter().overlayShown);

    // The scale is stored once when it changes.
    editor.setSize(1500, 1053);
    // Cleared after the resize and before the pump, so only what the three ticks store is counted.
    // The new scale is 1500 / 1200 = 1.25, which a double holds exactly, so it can be compared
    // with ==.
    e.processor.clearEvents();
    e.pump(3);
    EXPECT_EQ(e.processor.getSessionMetadata(str("GUIScalingFactor")).getDouble(), 1.25);
    // Other events may turn up as well, so only those with the scale's key are counted.
    int stores = 0;
    for (const auto& event : e.processor.events())
        stores += event.key == "GUIScalingFactor" ? 1 : 0;
    EXPECT_EQ(stores, 1);
}

TEST(EditorWindow, LegalFileNamesLoseBlanksForbiddenCharactersAndLeadingDots)
{
    // Blanks go first and the leading dots after them, or " ...dots" would keep its dots.
    // Forbidden characters are dropped without a replacement, while blanks and dots inside a name
    // stay. A name made only of dots comes out empty, so a caller has to be ready for that.
    const std::pair<juce::String, juce::String> cases[] = {
        { "  My Trace  ", "My Trace" },
        { "..hidden", "hidden" },
        { " ...dots", "dots" },
        { "a/b\\c:d*e?f\"g<h>i|j#k@l,m;n^o", "abcdefghijklmno" },
        { "..", "" },
        { "Clean.kvntrc", "Clean.kvntrc" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Editor::makeLegalFileName(in), out) << in;

    // The limit is 128 characters including the extension: ".kvntrc" takes 7, which leaves 121 for
    // the name. Without an extension all 128 go to the name.
    const juce::String longName = juce::String::repeatedString("x", 200);
    EXPECT_EQ(Editor::makeLegalFileName(longName + ".kvntrc"), juce::String::repeatedString("x", 121) + ".kvntrc");
    EXPECT_EQ(Editor::makeLegalFileName(longName), juce::String::repeatedString("x", 128));
    // For a very long extension only the total length is fixed here, not which part is cut.
    EXPECT_EQ(Editor::makeLegalFileName(longName + ".averyverylongextension").length(), 128);
}
