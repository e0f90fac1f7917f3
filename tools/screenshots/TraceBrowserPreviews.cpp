// The trace browser with generated user traces (sorted by amplifier, one row selected, the filter
// panel shown), the preset browser on the factory core pack, the pack list, the preset information
// strip with a pack preset and with an amplifier trace, and the stomp rack with its fourteen
// faces, all built on the harness's stand-in processor and browser host.

#include "tools/screenshots/Previews.h"

#include "Source/content/PackSettingsStore.h"
#include "Source/content/RigvaleProfilesManager.h"
#include "Source/ui/browsers/juce_ext/BrowserFilterPanel.h"
#include "Source/ui/browsers/juce_ext/NeuralTraceBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/PackListComponent.h"
#include "Source/ui/browsers/juce_ext/PresetBrowserComponent.h"
#include "Source/ui/browsers/juce_ext/PresetInfoComponent.h"
#include "Source/ui/browsers/juce_ext/ProfilesManagerCatalogue.h"
#include "Source/ui/rig/juce_ext/StompsComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/BrowserStandIns.h"
#include "tests/ui/harness/FakeRigProcessor.h"
#include "tests/ui/harness/MessagePump.h"

namespace Screenshots
{
namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

/** Holds the theme the view paints in while it lives (the views read it when they paint). */
struct ThemeScope
{
    // The look is shared by the whole process, so a preview declares its scope as the first
    // member, and the theme is in place before any view is built.
    explicit ThemeScope(bool dark) { RigvaleLookAndFeel::getInstance().setTheme(dark ? "Dark" : "Light"); }
    // Goes to the dark theme whatever was set before, so two previews in different themes must not
    // be alive together: the end of one would change the colours of the other.
    ~ThemeScope() { RigvaleLookAndFeel::getInstance().setTheme("Dark"); }
};

class TraceBrowserPreview : public juce::Component
{
public:
    explicit TraceBrowserPreview(bool dark) : theme(dark)
    {
        // The library is filled before the browser is built, since the browser reaches the traces
        // through the host.
        traces.generate(60, 3);
        browser =
            std::make_unique<NeuralTraceBrowserComponent>(processor, host, RigvaleBrowsers::BrowserFilterPanel::forTraceBrowser(host));
        addAndMakeVisible(*browser);
        // Calls resized(), which uses the browser, so the browser has to exist by now.
        setSize(NeuralTraceBrowserComponent::designWidth, NeuralTraceBrowserComponent::designHeight);
        // The JUCE table header reports a new sort column through an asynchronous update. The
        // dispatch below delivers it, and the rows are in order before one is selected.
        browser->getHeader().setSortColumnId(RigvaleBrowsers::TraceRows::amplifier, true);
        UiHarness::dispatchPendingMessages();
        // Calls the browser's button handler directly, as a click on the filter button would,
        // without needing a mouse event.
        browser->buttonClicked(&browser->getButton(NeuralTraceBrowserComponent::filterToggleButton));
        browser->refreshView();
        // Rows count from zero, so this is the fourth row. It is selected last because the index
        // refers to the sorted order.
        browser->getTable().selectRow(3);
    }
    void resized() override { browser->setBounds(getLocalBounds()); }

private:
    // The order of these members matters. The theme is set first and given up last, the host is
    // built from the traces, and the browser, which uses the processor and the host, is destroyed
    // before either of them.
    ThemeScope theme;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<NeuralTraceBrowserComponent> browser;
};

/** The stand-in host with the installed packs of the build tree's data root. */
struct InstalledPacksHost : UiHarness::FakeBrowserHost
{
    using FakeBrowserHost::FakeBrowserHost;
    RigvaleBrowsers::PackCatalogue& getPackCatalogue() override { return installed; }
    RigvaleBrowsers::ProfilesManagerCatalogue installed{ RigvaleProfilesManager::getInstance(), PackSettingsStore::getInstance() };
};

// Follows the same scheme as the trace browser preview, but reads its packs from the build tree,
// so the picture depends on what is installed there.
class PresetBrowserPreview : public juce::Component
{
public:
    explicit PresetBrowserPreview(bool dark) : theme(dark)
    {
        browser = std::make_unique<PresetBrowserComponent>(processor, host, RigvaleBrowsers::BrowserFilterPanel::forPresetBrowser(host));
        addAndMakeVisible(*browser);
        setSize(PresetBrowserComponent::designWidth, PresetBrowserComponent::designHeight);
        auto& packs = host.getPackCatalogue();
        // A negative index means the pack is not installed. The early load is then skipped, while
        // showPack() is still called with the name.
        const int core = packs.findPackIndex(PackListComponent::corePackName);
        if (core >= 0)
            packs.getPackBank(core); // loads it here, so the picture shows the table
        browser->showPack(PackListComponent::corePackName);
        browser->refreshView();
        browser->buttonClicked(&browser->getButton(RigvaleBrowsers::BrowserChrome::filterToggleButton));
        browser->refreshFilterLists({ true, false });
        // The third row, chosen after the filter lists have been refreshed.
        browser->getTable().selectRow(2);
    }
    void resized() override { browser->setBounds(getLocalBounds()); }

private:
    ThemeScope theme;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    // The derived host, so that the browser and the filter panel built from it both see the
    // installed packs.
    InstalledPacksHost host{ traces };
    std::unique_ptr<PresetBrowserComponent> browser;
};

/** The pack list with a selected pack, a favourite, a hovered row and one whose index is not
    loaded yet, on the sidebar's panel. */
class PackListPreview : public juce::Component
{
public:
    // Everything the list shows is prepared first: the packs, the favourite and the current pack.
    // The list is built on that state, and refreshView() comes last.
    explicit PackListPreview(bool dark) : theme(dark), background(dark ? 0xff2f2f2f : 0xffdddcdc)
    {
        const struct
        {
            const char* name;
            bool amp, indexLoaded;
        } packs[] = { { "Rigvale Sola Core", true, true }, { "Ana Vox Signature Sounds", false, true },
                      { "Blues Kit", false, true },        { "British Stacks", true, true },
                      { "Metal Wall", true, false },       { "Tweed Era", true, true } };
        for (const auto& pack : packs)
        {
            // The flags are written through the returned reference. A copy here would leave the
            // host's pack unchanged.
            auto& added = host.packs.addPack(pack.name);
            added.amp = pack.amp;
            added.indexLoaded = pack.indexLoaded;
        }
        // The cast is unchecked, so the settings id and the class must stay a matching pair.
        auto& favourites =
            *static_cast<FavoritePackSettings*>(host.getGlobalSettings().getSubSettings(PluginGlobalSettings::favoritePacksId));
        // The same spelling as in the table above, since the favourite is recorded by the pack's
        // name.
        favourites.packs.insertAtEnd(Ostrum::String::fromUTF8("Ana Vox Signature Sounds"));
        // The current pack is told to the list through the processor's metadata, not by a call on
        // the list. "British Stacks" must therefore match a name in the table.
        processor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromString(text("British Stacks")));
        list = std::make_unique<PackListComponent>(processor, host);
        addAndMakeVisible(*list);
        setSize(PackListComponent::designWidth, PackListComponent::designHeight);
        list->refreshView();
    }
    void resized() override { list->setBounds(getLocalBounds()); }
    void paint(juce::Graphics& g) override { g.fillAll(background); }

private:
    ThemeScope theme;
    juce::Colour background;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<PackListComponent> list;
};

/** Two strips one above the other: a pack preset, then an amplifier trace. */
class PresetInfoPreview : public juce::Component
{
public:
    // Both strips share one host but have a processor each, so one can report a pack preset while
    // the other reports an amplifier trace.
    explicit PresetInfoPreview(bool dark) : theme(dark), background(dark ? 0xff161616 : 0xffb6b6b6)
    {
        Ostrum::Program preset(text("Warm Clean"), 1, text("Rigvale"));
        // The first element spells out its pair type because the type of the whole list is deduced
        // from it. The bare braces that follow cannot supply one.
        for (const auto& [key, value] : { std::pair<const char*, const char*>{ "TraceArtist", "Ana Vox" },
                                          { "TraceAmplifier", "Tweed Deluxe" },
                                          { "TraceCabinet", "2x12 Open Back" },
                                          { "TraceMicrophone", "Ribbon 121" },
                                          { "TracePedals", "na" },
                                          { "TraceNotes", "\"Neck pickup, a light touch and the tone knob at seven\"" } })
            preset.addMetadata(text(key), Ostrum::Variant::fromString(text(value)));
        // The key is the pack's name, a slash and the preset's name. The processor is given the
        // same two names below, so the three strings have to be changed together.
        host.packPresets.insert_or_assign("Rigvale Sola Core/Warm Clean", preset);
        presetProcessor.setProgramMetadata(text("ProfilePack"), Ostrum::Variant::fromString(text("Rigvale Sola Core")));
        presetProcessor.setProgramMetadata(text("ProfileName"), Ostrum::Variant::fromString(text("Warm Clean")));

        Ostrum::Program trace(text("Plexi Crunch 3"), 1, text("Rigvale"));
        // A trace carries plain keys such as "Amplifier", where the preset above uses
        // "TraceAmplifier". The two entries with empty values exist as keys all the same.
        for (const auto& [key, value] : { std::pair<const char*, const char*>{ "User", "" },
                                          { "TraceUuid", "a1" },
                                          { "Amplifier", "Plexi 50" },
                                          { "Cabinet", "4x12 Vintage" },
                                          { "Microphone", "Dyn 57" },
                                          { "Stomp", "Klone" },
                                          { "Notes", "" } })
            trace.addMetadata(text(key), Ostrum::Variant::fromString(text(value)));
        // The key is the amplifier type set on the next line, "MimeonAmp", followed by "Trace".
        host.slotTraces.insert_or_assign("MimeonAmpTrace", trace);
        traceProcessor.setProgramMetadata(text("AmpType"), Ostrum::Variant::fromString(text("MimeonAmp")));

        presetStrip = std::make_unique<PresetInfoComponent>(presetProcessor, host, "PresetInfoComponent");
        traceStrip = std::make_unique<PresetInfoComponent>(traceProcessor, host, "PresetInfoComponent");
        addAndMakeVisible(*presetStrip);
        addAndMakeVisible(*traceStrip);
        // The extra 10 is the gap between the strips. This calls resized(), so both strips must
        // exist first.
        setSize(PresetInfoComponent::designWidth, 2 * PresetInfoComponent::designHeight + 10);
    }
    void resized() override
    {
        // The shares come from two strips of 62 and a gap of 10, 134 in all. At a height of 268
        // the first strip is 124 high and the second starts at 144. Multiplying before dividing
        // keeps the whole-number result from falling to zero.
        presetStrip->setBounds(0, 0, getWidth(), getHeight() * 62 / 134);
        traceStrip->setBounds(0, getHeight() * 72 / 134, getWidth(), getHeight() * 62 / 134);
    }
    void paint(juce::Graphics& g) override { g.fillAll(background); }

private:
    ThemeScope theme;
    juce::Colour background;
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor presetProcessor, traceProcessor;
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<PresetInfoComponent> presetStrip, traceStrip;
};

class StompRackPreview : public juce::Component
{
public:
    // Takes no theme and sets none, so the shared look keeps whichever theme it has when the rack
    // is painted.
    StompRackPreview()
    {
        Ostrum::Program trace(text("Klone Stomp"), 1, text("Rigvale"));
        // The trace is filed under the same key that the processor's metadata carries on the next
        // line, so the slot and its trace agree.
        host.slotTraces.insert_or_assign("MimeonStomp1Trace", trace);
        processor.setProgramMetadata(text("MimeonStomp1Trace"), Ostrum::Variant::fromString(text("{model}")));
        rack = std::make_unique<StompsComponent>(processor, &host, "StompsView");
        // The faces are refreshed one by one here, after the metadata is set, so each takes up the
        // processor's state before the picture.
        for (PedalView* face : rack->faces())
            face->refreshView();
        addAndMakeVisible(*rack);
        setSize(StompsComponent::designWidth, StompsComponent::designHeight);
    }
    void resized() override { rack->setBounds(getLocalBounds()); }

private:
    UiHarness::TraceLibrary traces;
    UiHarness::FakeRigProcessor processor;
    // Built from the traces above and handed to the rack as a pointer, so it must stay declared
    // before the rack.
    UiHarness::FakeBrowserHost host{ traces };
    std::unique_ptr<StompsComponent> rack;
};
} // namespace

// The caller owns the returned preview, and with it the theme: it should take the picture before
// it lets the preview go.
std::unique_ptr<juce::Component> traceBrowser(bool dark) { return std::make_unique<TraceBrowserPreview>(dark); }
std::unique_ptr<juce::Component> presetBrowser(bool dark) { return std::make_unique<PresetBrowserPreview>(dark); }
std::unique_ptr<juce::Component> packList(bool dark) { return std::make_unique<PackListPreview>(dark); }
std::unique_ptr<juce::Component> presetInfoStrips(bool dark) { return std::make_unique<PresetInfoPreview>(dark); }
std::unique_ptr<juce::Component> stompRackView() { return std::make_unique<StompRackPreview>(); }

} // namespace Screenshots
