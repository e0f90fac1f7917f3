// The sidebar's settings page: its rows in a plug-in and in the standalone application, the theme
// stored, its geometry and the device dialog's channel limits (the manual's alert is a desktop test).

#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "Source/ui/shell/juce_ext/SettingsComponent.h"
#include "Source/ui/shell/juce_ext/StandaloneDeviceSettings.h"
#include "tests/ui/harness/FakeRigProcessor.h"

#include <gtest/gtest.h>

namespace
{
Ostrum::String text(const char* s) { return Ostrum::String::fromUTF8(s); }

// The processor is declared before the page because the page is constructed with it; members are
// destroyed in reverse order, so the page also goes first.
struct SettingsPageTest : testing::Test
{
    UiHarness::FakeRigProcessor processor;
    SettingsComponent page{ processor, "SettingsComponent" };

    SettingsPageTest() { page.setSize(SettingsComponent::designWidth, SettingsComponent::designHeight); }
};

// entriesFor() is asked for both kinds of host directly, while the page decides for itself and
// takes the plug-in's list in a test process.
TEST_F(SettingsPageTest, RowsOfThePluginAndOfTheStandalone)
{
    EXPECT_EQ(SettingsComponent::entriesFor(false), juce::StringArray({ "Appearance", "User Manual" }));
    EXPECT_EQ(SettingsComponent::entriesFor(true), juce::StringArray({ "Audio & MIDI", "Appearance", "User Manual" }));
    EXPECT_EQ(page.getEntries(), juce::StringArray({ "Appearance", "User Manual" })) << "a test is no standalone application";
    EXPECT_EQ(page.getNumRows(), 2);
    EXPECT_EQ(page.getVersionLabel().getText(), "Sola v2.0.1 x86_64");
}

TEST_F(SettingsPageTest, TheDeviceEntryShowsTheDialogTheStandaloneInstalledAndNothingWithout)
{
    // The counter is static so that the lambda can use it without a capture. It is set back to 0
    // because a static keeps its value if the test is repeated in one process.
    static int shown = 0;
    shown = 0;
    page.showAudioSettings();
    EXPECT_EQ(shown, 0) << "a plug-in has no device dialog";
    StandaloneDeviceSettings::install([] { ++shown; });
    page.showAudioSettings();
    // The installed function outlives the page, so it is removed before the check; otherwise later
    // tests in the same process would find a dialog.
    StandaloneDeviceSettings::install(nullptr);
    EXPECT_EQ(shown, 1);
}

TEST_F(SettingsPageTest, ChoosingAThemeStoresItAsTheSessionTheme)
{
    processor.setSessionMetadata(text("GUITheme"), Ostrum::Variant::fromUTF8("Dark"));
    // Preparing the menu is what brings the stored theme into the choice, so it has to come after
    // the metadata is set.
    page.prepareThemeMenu();
    EXPECT_EQ(page.getThemeChoice().getText(), "Dark") << "the menu ticks the current theme";
    EXPECT_EQ(page.getThemeChoice().getBounds(), juce::Rectangle<int>(182, -22, 45, 22)) << "beside the list, its top at the first row";
    // Id 1 is the Light entry. The synchronous notification runs the change handler before the
    // call returns, so the stored value can be read on the next line.
    page.getThemeChoice().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(processor.getSessionMetadata(text("GUITheme")).getString().toJuceString(), "Light");

    // The look and feel is one shared instance and the page takes its colours over in
    // applyTheme(), so each change of theme is followed by that call. Dark comes last, and it is
    // the theme that stays set for whatever runs next.
    RigvaleLookAndFeel::getInstance().setTheme(RigvaleLookAndFeel::lightThemeName);
    page.applyTheme();
    EXPECT_EQ(page.getVersionLabel().findColour(juce::Label::textColourId), juce::Colours::black);
    RigvaleLookAndFeel::getInstance().setTheme(RigvaleLookAndFeel::darkThemeName);
    page.applyTheme();
    EXPECT_EQ(page.getVersionLabel().findColour(juce::Label::textColourId), juce::Colours::white);
}

TEST_F(SettingsPageTest, RowsScaleWithTheWidth)
{
    // Sizes follow the width in proportion and drop the fraction: at 227 the row is 22 * 227 / 182
    // = 27.4, so 27, and the text starts at 10 * 227 / 182 = 12.5, so 12.
    for (const auto& [width, row, left] : { std::tuple{ 182, 22, 10 }, std::tuple{ 91, 11, 5 }, std::tuple{ 227, 27, 12 } })
    {
        page.setSize(width, width * SettingsComponent::designHeight / SettingsComponent::designWidth);
        EXPECT_EQ(page.rowHeight(), row) << width;
        EXPECT_EQ(page.getList().getRowHeight(), row) << width;
        EXPECT_EQ(page.rowTextLeft(), left) << width;
    }
}

TEST(SettingsPageChannelLimits, FromConfigurationsAndBuses)
{
    using Limits = SettingsComponent::ChannelLimits;
    struct Case
    {
        std::vector<std::pair<short, short>> configurations;
        std::optional<int> inputs, outputs;
        Limits expected;
    };
    // The expected values are minimum and maximum inputs, then minimum and maximum outputs. Only
    // the first configuration counts: with { 2, 2 } and { 1, 1 } the minimum of the outputs stays
    // 2. A bus count then widens the range, so 1 input lowers that minimum to 1. A configuration
    // of -1 passes through as the minimum, while the maximum does not go below 0.
    const Case cases[] = {
        { {}, std::nullopt, std::nullopt, { 0, 0, 0, 0 } },
        { {}, 2, 2, { 2, 2, 2, 2 } },
        { { { 1, 2 } }, 2, 2, { 1, 2, 2, 2 } },
        { { { 2, 2 }, { 1, 1 } }, 1, std::nullopt, { 1, 2, 2, 2 } },
        { { { -1, -1 } }, std::nullopt, 2, { -1, 0, -1, 2 } },
    };
    for (const Case& c : cases)
    {
        const Limits limits = SettingsComponent::channelLimits(c.configurations, c.inputs, c.outputs);
        EXPECT_EQ(limits.minimumInputs, c.expected.minimumInputs);
        EXPECT_EQ(limits.maximumInputs, c.expected.maximumInputs);
        EXPECT_EQ(limits.minimumOutputs, c.expected.minimumOutputs);
        EXPECT_EQ(limits.maximumOutputs, c.expected.maximumOutputs);
    }
}

} // namespace
