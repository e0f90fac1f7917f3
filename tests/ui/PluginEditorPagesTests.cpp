// The plug-in's own editor with the pages the product builds in place of the placeholders: the
// preset and trace browsers, the preset information strip and the sharing page are the real
// views, where the editor lays them out; the capture stomps reach the editor's trace browser; and
// a preset chosen in the editor's preset browser plays in the processor.
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/juce_ext/views/SharingEditorPage.h"
#include "Source/ui/browsers/juce_ext/EditorBrowserPages.h"
#include "Source/ui/rig/juce_ext/StompsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "tests/ui/harness/SineRender.h"
#include "tests/ui/harness/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Editor = RigvaleProfilerAudioProcessorEditor;
// The same pair goes to prepareToPlay and to renderSine, so the tone is rendered at the rate and
// block size the processor was prepared for.
constexpr double rate = 48000.0;
constexpr int block = 256;

// The position factor comes from an editor size already cut to whole pixels, while the size uses s
// itself. At s = 1.25 the height is floor(1053.75) = 1053, so a design y of 96 lands at 96 * 1053
// / 843 = 119.9, cut to 119, where a plain 96 * 1.25 would give 120. A design height of 318
// becomes 397.5 before rounding.
juce::Rectangle<int> scaled(juce::Rectangle<int> design, double s)
{
    // As the resize helper places a child: top-left truncated, size rounded.
    return { static_cast<int>(design.getX() * std::floor(1200 * s) / 1200), static_cast<int>(design.getY() * std::floor(843 * s) / 843),
             juce::roundToInt(design.getWidth() * s), juce::roundToInt(design.getHeight() * s) };
}

// Gives each test its own prepared processor with an open editor whose timer is stopped, so that a
// test decides through tick() how often the editor refreshes.
class PluginEditorPages : public testing::Test
{
protected:
    // A failed assertion here skips the test body, but googletest still runs TearDown, which
    // therefore has to cope with an editor that was never made.
    void SetUp() override
    {
        processor.setPlayConfigDetails(2, 2, rate, block);
        processor.prepareToPlay(rate, block);
        owned.reset(processor.createEditorIfNeeded());
        editor = dynamic_cast<Editor*>(owned.get());
        ASSERT_NE(editor, nullptr);
        // With the timer stopped, a refresh cannot slip in between a test's action and its check.
        editor->stopTimer();
        editor->showingOffScreen = true;
    }

    void TearDown() override
    {
        // The processor must forget its active editor before that editor is destroyed; JUCE
        // asserts this in the editor's destructor.
        if (owned != nullptr)
            processor.editorBeingDeleted(owned.get());
        // The editor holds a reference to the processor, so it goes first, while the processor is
        // still whole.
        owned.reset();
        processor.releaseResources();
    }

    // Runs the timer callback directly and synchronously, so the effects of the given number of
    // refreshes are there when it returns.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    RigvaleProfilerAudioProcessor processor;
    // Declared after the processor, so it is also destroyed before it if TearDown has not emptied
    // it.
    std::unique_ptr<juce::AudioProcessorEditor> owned;
    // The same object as owned, seen as its concrete type and not owned here. It dangles once
    // owned is reset and has to be set again with the next editor.
    Editor* editor = nullptr;
};

TEST_F(PluginEditorPages, TheBrowsersTheStripAndTheSharingPageAreTheRealViewsInTheirPlaces)
{
    // The pointer form of dynamic_cast yields null when a page is of another type, and the
    // assertions below stop the test before such a null is used.
    auto* presets = dynamic_cast<RigvaleBrowsers::PresetBrowserEditorPage*>(&editor->getPresetBrowser());
    auto* traces = dynamic_cast<RigvaleBrowsers::TraceBrowserEditorPage*>(&editor->getTraceBrowser());
    auto* strip = dynamic_cast<RigvaleBrowsers::PresetInfoEditorPage*>(&editor->getPresetInfo());
    auto* sharing = dynamic_cast<Rigvale::Sharing::SharingEditorPage*>(&editor->getSharingView());
    ASSERT_NE(presets, nullptr);
    ASSERT_NE(traces, nullptr);
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(sharing, nullptr);

    editor->showPresetBrowser(true);
    // The rectangles are in design units, at scale 1. The two browsers share one rectangle, which
    // is why the visibility checks further down matter: one has to give way to the other.
    const struct
    {
        juce::Component* page;
        juce::Component* view;
        const char* name;
        juce::Rectangle<int> design;
    } pages[] = {
        { presets, &presets->getView(), "PresetBrowser", { 202, 96, 980, 318 } },
        { traces, &traces->getView(), "NeuralTraceBrowser", { 202, 96, 980, 318 } },
        { strip, &strip->getView(), "PresetInfoComponent", { 185, 22, 1014, 62 } },
        { sharing, &sharing->getBrowser(), "SwapdeckMainComponent", { 202, 96, 980, 637 } },
    };
    // One scale below 1 and one above, both giving fractions (202 becomes 187.86 and 252.5), so
    // the truncating and the rounding in scaled() are really exercised.
    for (double s : { 0.93, 1.25 })
    {
        editor->setSize(static_cast<int>(Editor::designWidth * s), static_cast<int>(Editor::designHeight * s));
        for (const auto& page : pages)
        {
            SCOPED_TRACE(page.name);
            EXPECT_EQ(page.page->getName(), page.name);
            EXPECT_EQ(page.page->getParentComponent(), editor);
            EXPECT_EQ(page.page->getBounds(), scaled(page.design, s));
            EXPECT_EQ(page.view->getParentComponent(), page.page);
            EXPECT_EQ(page.view->getBounds(), page.page->getLocalBounds()) << "the view fills its page";
        }
    }
    // Each view is shown exactly while its page is.
    EXPECT_TRUE(presets->getView().isVisible());
    EXPECT_FALSE(traces->getView().isVisible());
    EXPECT_FALSE(sharing->isVisible());
    EXPECT_FALSE(sharing->getBrowser().isVisible());
    // The preset browser is not closed explicitly: opening the trace browser has to hide it. The
    // second argument is the tab, expected again as the view's mode.
    editor->showTraceBrowser(true, 4);
    EXPECT_FALSE(presets->getView().isVisible());
    EXPECT_TRUE(traces->getView().isVisible());
    EXPECT_EQ(traces->getView().getMode(), 4) << "the editor's tab is the browser's mode";
}

TEST_F(PluginEditorPages, AThemeChosenWhileTheEditorIsOpenReachesItsViews)
{
    // The settings page writes the session's theme; the open editor's views take their pictures
    // and colours again (the logo and the preset browser's search field among them).
    auto& browser = dynamic_cast<RigvaleBrowsers::PresetBrowserEditorPage&>(editor->getPresetBrowser()).getView();
    // A lambda, so that the colour is looked up anew at each check instead of being remembered
    // from before the change.
    const auto fieldColour = [&] { return browser.getSearchField().findColour(juce::TextEditor::textColourId); };
    const juce::Image darkLogo = editor->getLogo().getImage();
    const juce::Colour darkField = fieldColour();
    const Ostrum::String theme = Ostrum::String::fromUTF8("GUITheme");
    // Neither a tick nor a message dispatch follows, so the new theme has to reach the views
    // within this call.
    processor.setSessionMetadata(theme, Ostrum::Variant::fromString(Ostrum::String::fromUTF8("Light")));
    // Comparing juce::Image objects tells whether they share the same pixel data, not whether
    // their pixels look alike, so this checks that the logo was given another image.
    EXPECT_FALSE(editor->getLogo().getImage() == darkLogo);
    EXPECT_NE(fieldColour(), darkField);
    processor.setSessionMetadata(theme, Ostrum::Variant::fromString(Ostrum::String::fromUTF8("Dark")));
    // Holds only if the editor opened in the dark theme, because darkField was taken before a
    // theme was set.
    EXPECT_EQ(fieldColour(), darkField);
}

TEST_F(PluginEditorPages, ACaptureStompsTraceNameOpensTheEditorsTraceBrowserOnItsSlot)
{
    editor->setCurrentView(Editor::stompsView);
    auto* rack = dynamic_cast<StompsComponent*>(&editor->getMainView(Editor::stompsView));
    ASSERT_NE(rack, nullptr);
    for (int slot : { 1, 3 })
    {
        SCOPED_TRACE(slot);
        // Closes the browser and puts its tab back to 0, so the second pass cannot succeed on what
        // the first one left behind.
        editor->showTraceBrowser(false, 0);
        // Slots count from 1 and the rack's stomps from 0: slot 3 is captureStomp(2).
        PedalNeuralMimeonComponent& face = rack->captureStomp(slot - 1);
        juce::TextButton& name = face.getTraceNameButton();
        // The event goes to the face, not to the button, so the point is the centre of the
        // button's bounds in its parent's coordinates, and the face has to find out what was hit.
        face.mouseUp(UiHarness::mouseEventAt(face, name.getBounds().getCentre().toFloat()));
        EXPECT_TRUE(editor->getTraceBrowser().isVisible());
        EXPECT_EQ(editor->getTraceBrowser().categoryTab, slot);
        EXPECT_EQ(dynamic_cast<RigvaleBrowsers::TraceBrowserEditorPage&>(editor->getTraceBrowser()).getView().getMode(), slot);
    }
}

TEST_F(PluginEditorPages, APresetChosenInTheEditorsBrowserPlaysAndTheStripNamesIt)
{
    RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
    const Ostrum::String core = Ostrum::String::fromUTF8("Rigvale Sola Core");
    const int index = packs.findPackIndex(core);
    ASSERT_GE(index, 0) << "the build tree's data root holds the core pack";
    // The bank itself is not used; the call is made for its effect on the shared manager, before
    // the browser is asked to show the pack.
    packs.getPackBank(index);

    auto& page = dynamic_cast<RigvaleBrowsers::PresetBrowserEditorPage&>(editor->getPresetBrowser());
    PresetBrowserComponent& browser = page.getView();
    page.showPack(core);
    editor->showPresetBrowser(true);
    tick(2);
    // With fewer than two rows the first and the last would be the same preset, and the comparison
    // of sounds would mean nothing.
    ASSERT_GE(browser.getNumRows(), 2);

    auto& strip = dynamic_cast<RigvaleBrowsers::PresetInfoEditorPage&>(editor->getPresetInfo()).getView();
    std::vector<std::vector<float>> sounds;
    for (int row : { 0, browser.getNumRows() - 1 })
    {
        // Read before the load, so the expected name does not depend on what the load does to the
        // table.
        const juce::String preset = browser.getRows().text(row, RigvaleBrowsers::PresetRows::preset);
        browser.cellDoubleClicked(row, RigvaleBrowsers::PresetRows::preset, UiHarness::mouseEventAt(browser, {}, 2));
        EXPECT_EQ(processor.getProgramMetadata(Ostrum::String::fromUTF8("ProfileName")).toString().toJuceString(), preset);
        sounds.push_back(UiHarness::renderSine(processor, rate, block));
        // Enough ticks for a strip that refreshes once in refreshDivider ticks to have done so at
        // least once.
        tick(strip.refreshDivider);
        EXPECT_EQ(strip.getValueLabel(0).getText(), preset) << "the strip follows the load";
    }
    EXPECT_GT(UiHarness::rmsDifferenceOfTails(sounds[0], sounds[1]), 1e-3) << "two presets, two sounds";
}

} // namespace

TEST_F(PluginEditorPages, TheNextEditorOpensTheTraceBrowserOnTheModeItWasLeftIn)
{
    editor->showTraceBrowser(true, 3);
    ASSERT_EQ(dynamic_cast<RigvaleBrowsers::TraceBrowserEditorPage&>(editor->getTraceBrowser()).getView().getMode(), 3);

    ASSERT_TRUE(editor->getTraceBrowser().isVisible());
    // The browser's memory of its mode is the editor's state slot the next editor reads.
    processor.editorBeingDeleted(owned.get());
    // The old editor has to be unregistered and gone by now, since createEditorIfNeeded hands back
    // an editor that is still active instead of making another.
    owned.reset();
    owned.reset(processor.createEditorIfNeeded());
    editor = dynamic_cast<Editor*>(owned.get());
    ASSERT_NE(editor, nullptr);
    // SetUp stopped the timer of the first editor only; this one is a new object with its own.
    editor->stopTimer();
    // Nothing has called showTraceBrowser on this editor, so its visibility and its tab can only
    // come from the remembered state.
    EXPECT_TRUE(editor->getTraceBrowser().isVisible());
    EXPECT_EQ(editor->getTraceBrowser().categoryTab, 3);
    EXPECT_EQ(dynamic_cast<RigvaleBrowsers::TraceBrowserEditorPage&>(editor->getTraceBrowser()).getView().getMode(), 3);
}
