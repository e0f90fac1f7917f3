// The preset information strip: its texts for the built-in default program, a pack preset (found,
// with quoted and "na" details, and from a pack that is gone) and an amplifier trace; when it
// rewrites them; what its arrows and its name send per source; where its parts sit.

#include "Source/ui/browsers/juce_ext/PresetInfoComponent.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

// Action messages are posted to the message queue, so the array stays empty until the test runs
// the message pump.
struct Messages : juce::ActionListener
{
    void actionListenerCallback(const juce::String& message) override { received.add(message); }
    juce::StringArray received;
};

// Each test sets the program or trace first and then makes the strip, because the constructor
// already writes the labels: most tests read them without a refresh. The host keeps hold of the
// trace library it is given, so the library is declared ahead of it.
struct PresetInfoTest : testing::Test
{
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };

    void setProgram(const char* key, const juce::String& value)
    {
        processor.setProgramMetadata(text(key), Ostrum::Variant::fromString(text(value)));
    }

    // Stores the preset under "pack/preset" with both names unquoted, for example "Core/Lead".
    // Details left out of the list are simply absent from the program, which the tests use for a
    // preset without a microphone.
    void addPackPreset(const juce::String& pack, const juce::String& preset,
                       std::initializer_list<std::pair<const char*, const char*>> meta)
    {
        Ostrum::Program program(text(preset), 1, text("Rigvale"));
        for (const auto& [key, value] : meta)
            program.addMetadata(text(key), Ostrum::Variant::fromString(text(value)));
        host.packPresets.insert_or_assign(pack + "/" + preset, program);
    }

    // Puts the trace in the host's slot and then names the matching amplifier type on the
    // processor, so that the strip takes the trace as its source. A second call replaces the
    // trace, which lets a test change the name and user while keeping the id. The fixed details
    // mix plain, quoted, padded and "NA" values to exercise the cleaning of texts.
    void setAmpTrace(const juce::String& name, const juce::String& user, const juce::String& uuid)
    {
        Ostrum::Program trace(text(name), 1, text("Rigvale"));
        // The first pair is written with its type so that the list's element type can be deduced;
        // the bare braces after it only convert to that type.
        for (const auto& [key, value] : { std::pair<const char*, juce::String>{ "User", user },
                                          { "TraceUuid", uuid },
                                          { "Amplifier", "Plexi 50" },
                                          { "Cabinet", "NA" },
                                          { "Microphone", "'Dyn 57'" },
                                          { "Stomp", "" },
                                          { "Notes", "  bright  " } })
            trace.addMetadata(text(key), Ostrum::Variant::fromString(text(value)));
        host.slotTraces.insert_or_assign("MimeonAmpTrace", trace);
        setProgram("AmpType", "MimeonAmp");
    }

    // Joins each column as "header: value", so one comparison checks both labels and the column
    // order. Column 0 differs from the rest: its header names the artist, pack or user and its
    // value is the preset or trace name.
    static juce::StringArray texts(PresetInfoComponent& strip)
    {
        juce::StringArray all;
        for (int column = 0; column < PresetInfoComponent::columnCount; ++column)
            all.add(strip.getHeaderLabel(column).getText() + ": " + strip.getValueLabel(column).getText());
        return all;
    }
};
} // namespace

TEST_F(PresetInfoTest, TheDefaultProgramShowsDefaultEverywhereWithoutArrows)
{
    setProgram("ProfilePack", "Default");
    setProgram("ProfileName", "Default");
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    EXPECT_EQ(texts(strip), (juce::StringArray{ "Default: Default", "Amplifier: Default", "Cabinet: Default", "Microphone: Default",
                                                "Stomp: Default", "Notes: Default" }));
    EXPECT_FALSE(strip.getPreviousButton().isEnabled());
    EXPECT_FALSE(strip.getNextButton().isEnabled());
    // The default program is recognised by its names alone, without asking the host for a pack.
    EXPECT_EQ(host.packLookups, 0);
}

TEST_F(PresetInfoTest, APackPresetShowsItsArtistAndCleanedDetails)
{
    addPackPreset("Rigvale Sola Core", "Warm Clean",
                  { { "TraceArtist", "\"Ana Vox\"" },
                    { "TraceAmplifier", "Tweed Deluxe" },
                    { "TraceCabinet", "na" }, // no microphone at all
                    { "TracePedals", " Klone " },
                    { "TraceNotes", "\"neck pickup\"" } });
    setProgram("ProfilePack", "Rigvale Sola Core");
    setProgram("ProfileName", "Warm Clean");
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    // The artist takes the place of the pack name in the first header. A detail of "na" and one
    // that is absent both read "None", while quotes and outer spaces are stripped, so " Klone "
    // becomes "Klone".
    EXPECT_EQ(texts(strip), (juce::StringArray{ "Ana Vox: Warm Clean", "Amplifier: Tweed Deluxe", "Cabinet: None", "Microphone: None",
                                                "Stomp: Klone", "Notes: neck pickup" }));
    EXPECT_TRUE(strip.getNextButton().isEnabled());
    // Tooltips carry the cleaned text, not the quoted original.
    EXPECT_EQ(strip.getValueLabel(5).getTooltip(), "neck pickup");
    EXPECT_EQ(strip.getHeaderLabel(0).getTooltip(), "Ana Vox");
}

TEST_F(PresetInfoTest, APresetOfAMissingPackShowsItsNamesAndNA)
{
    setProgram("ProfilePack", "Gone Pack");
    setProgram("ProfileName", "Lead");
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    // "NA" means that the preset itself was not found, as opposed to "None" for a found preset
    // without that detail. With no artist to show, the first header falls back to the pack name.
    EXPECT_EQ(texts(strip),
              (juce::StringArray{ "Gone Pack: Lead", "Amplifier: NA", "Cabinet: NA", "Microphone: NA", "Stomp: NA", "Notes: NA" }));
    EXPECT_FALSE(strip.getPreviousButton().isEnabled());
}

TEST_F(PresetInfoTest, QuotedNamesAreLookedUpOnceNotOnEveryRefresh)
{
    addPackPreset("Core", "Lead", { { "TraceAmplifier", "Plexi" } });
    // The metadata keeps its quotes while the label shows the bare name. Comparing one with the
    // other would report a change on every tick and repeat the lookup.
    setProgram("ProfilePack", "\"Core\"");
    setProgram("ProfileName", "'Lead'");
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    EXPECT_EQ(strip.getValueLabel(0).getText(), "Lead");
    for (int tick = 0; tick < 3; ++tick)
        strip.refreshView();
    // The single lookup is the constructor's; the three refreshes add none.
    EXPECT_EQ(host.packLookups, 1);
    // Clearing also makes the strip forget what it last showed, so the next refresh looks up again
    // although the names are the same.
    strip.clearTexts();
    strip.refreshView();
    EXPECT_EQ(host.packLookups, 2);
}

TEST_F(PresetInfoTest, AnAmpTraceShowsItsUserAndItsOwnDetailsAndIsRewrittenOnlyForANewId)
{
    setAmpTrace("Plexi Crunch", "", "id-1");
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    EXPECT_EQ(texts(strip), (juce::StringArray{ "Me: Plexi Crunch", "Amplifier: Plexi 50", "Cabinet: None", "Microphone: Dyn 57",
                                                "Stomp: None", "Notes: bright" }));
    // Name and user change but the id does not, so the refresh keeps the old texts. Only clearing
    // them first brings in the new ones.
    setAmpTrace("Renamed", "valvejoe", "id-1");
    strip.refreshView();
    EXPECT_EQ(strip.getValueLabel(0).getText(), "Plexi Crunch");
    strip.clearTexts();
    strip.refreshView();
    EXPECT_EQ(strip.getHeaderLabel(0).getText(), "valvejoe");
    EXPECT_EQ(strip.getValueLabel(0).getText(), "Renamed");
}

TEST_F(PresetInfoTest, ArrowsAndNameSpeakToTheBrowserOfTheSource)
{
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    Messages messages;
    strip.addActionListener(&messages);

    // The handler is called directly, which bypasses the button's own enabled check, so the
    // arrow's state plays no part here.
    strip.buttonClicked(&strip.getPreviousButton());
    strip.buttonClicked(&strip.getNameButton());
    strip.buttonClicked(&strip.getNameButton());
    // The source changes without a refresh, yet the next click already addresses the trace
    // browser: the source is read at the moment of the click.
    setAmpTrace("Plexi Crunch", "", "id-1");
    strip.buttonClicked(&strip.getNextButton());
    strip.buttonClicked(&strip.getNameButton());
    strip.buttonClicked(&strip.getNameButton());
    UiHarness::dispatchPendingMessages();

    EXPECT_EQ(messages.received, (juce::StringArray{ "PreviousProfile", "NextNeuralAmpTrace" }));
    EXPECT_EQ(host.calls, (juce::StringArray{ "preset browser on", "preset browser off", "trace browser on 4", "trace browser off" }));
    // The listener is declared after the strip and so is destroyed first; it has to be
    // unregistered while it still exists.
    strip.removeActionListener(&messages);
}

TEST_F(PresetInfoTest, PartsSitOnTheirDesignCentres)
{
    PresetInfoComponent strip(processor, host, "PresetInfoComponent");
    for (int column = 0; column < PresetInfoComponent::columnCount; ++column)
    {
        // Columns are 169 apart and headers 152 wide, centred: column 0 spans 8 to 160 and column
        // 1 starts at 253 - 76 = 177.
        EXPECT_EQ(strip.getHeaderLabel(column).getBounds(), juce::Rectangle<int>(84 + 169 * column - 76, 0, 152, 31)) << column;
        EXPECT_EQ(strip.getValueLabel(column).getBounds().getCentreX(), 84 + 169 * column);
    }
    EXPECT_EQ(strip.getPreviousButton().getBounds().getCentre(), juce::Point<int>(6, 37));
    EXPECT_EQ(strip.getNextButton().getBounds().getCentre(), juce::Point<int>(162, 37));
    // The name button covers the first column from the top down to 62. The arrow centres, at 6 and
    // 162, fall just outside its sides.
    EXPECT_EQ(strip.getNameButton().getBounds(), juce::Rectangle<int>(8, 0, 152, 62));
}
