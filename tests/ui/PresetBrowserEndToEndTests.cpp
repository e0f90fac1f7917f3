// The preset browser on the real processor and the factory core pack: a double-click on a row
// loads that pack preset into the processor, and two presets of the pack render differently.
#include "Source/content/PackSettingsStore.h"
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/ProfilesManagerCatalogue.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/SineRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Used both to prepare the processor and to render from it, so the two cannot drift apart.
constexpr double rate = 48000.0;
constexpr int block = 256;

/** The browser's host on the real processor: pack presets go down the processor's pack road. */
struct ProcessorHost : UiHarness::FakeBrowserHost
{
    // Keeps a reference to the processor and hands the library on to the base, so the test
    // declares both before the host and they outlive it.
    ProcessorHost(UiHarness::ProgramLibrary& traces, RigvaleProfilerAudioProcessor& rig) : FakeBrowserHost(traces), processor(rig) {}

    // The test reads the processor's ProfileName right after the click, so the load has to be
    // complete when this returns.
    void loadPackPreset(const juce::String& pack, const juce::String& preset) override
    {
        processor.getPackPresets().findPresetInPack(Ostrum::String::fromJuceString(pack), Ostrum::String::fromJuceString(preset), false,
                                                    true);
    }
    // Puts the installed packs in place of the fake host's own, so the rows on show come from the
    // real profiles manager.
    RigvaleBrowsers::PackCatalogue& getPackCatalogue() override { return installed; }

    RigvaleProfilerAudioProcessor& processor;
    RigvaleBrowsers::ProfilesManagerCatalogue installed{ RigvaleProfilesManager::getInstance(), PackSettingsStore::getInstance() };
};

} // namespace

TEST(PresetBrowserEndToEnd, ADoubleClickedCorePresetIsLoadedAndSoundsItsOwn)
{
    RigvaleProfilerAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);
    UiHarness::TraceLibrary traces;
    ProcessorHost host(traces, processor);
    const int core = host.installed.findPackIndex("Rigvale Sola Core");
    ASSERT_GE(core, 0) << "the build tree's data root holds the core pack";
    // Fetched for its effect on the manager, before the browser builds rows from the pack.
    host.installed.getPackBank(core);

    PresetBrowserComponent browser(processor, host, std::make_unique<UiHarness::FakeFilterPanel>());
    browser.showPack("Rigvale Sola Core");
    // showPack picks the pack; the refresh builds its rows, so the row count is checked after it.
    browser.refreshView();
    ASSERT_GE(browser.getNumRows(), 2);

    std::vector<std::vector<float>> sounds;
    for (int row : { 0, browser.getNumRows() - 1 })
    {
        // A left-button event with a click count of 2. Its position stays at the origin, because
        // the row and the column are passed separately to cellDoubleClicked.
        const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, &browser, &browser, juce::Time::getCurrentTime(), {},
                                     juce::Time::getCurrentTime(), 2, false);
        browser.cellDoubleClicked(row, RigvaleBrowsers::PresetRows::preset, click);
        // The row's text is read after the load, so this also expects the loaded preset to stay in
        // the same row.
        EXPECT_EQ(processor.getProgramMetadata(Ostrum::String::fromUTF8("ProfileName")).toString().toJuceString(),
                  browser.getRows().text(row, RigvaleBrowsers::PresetRows::preset));
        sounds.push_back(UiHarness::renderSine(processor, rate, block));
    }
    // Compares the ends of the two renders, where the change from one preset to the next has had
    // time to settle.
    EXPECT_GT(UiHarness::rmsDifferenceOfTails(sounds[0], sounds[1]), 1e-3) << "two presets, two sounds";
    processor.releaseResources();
}
