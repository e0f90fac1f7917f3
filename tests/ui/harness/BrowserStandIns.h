#pragma once

// Stand-ins for what the browsers, the information strip and the capture stomp faces ask of the
// main editor, the processor and the filter panel: they answer from tables the test fills and
// record every request, so a view can be built and driven on its own.

#include "Source/ui/browsers/juce_ext/BrowserHost.h"
#include "Source/ui/browsers/juce_ext/FilterPanel.h"
#include "tests/ui/harness/ProgramLibrary.h"

#include <map>
#include <memory>

namespace UiHarness
{

/** The user's traces for the browser: a library whose programs carry trace metadata. */
struct TraceSpec
{
    const char* folder;
    const char* name;
    const char* type = "Amp";
    const char* user = "";
    const char* amplifier = "";
    const char* cabinet = "";
    const char* gainType = "";
    const char* notes = "";
    const char* uuid = "";
};

class TraceLibrary : public ProgramLibrary
{
public:
    explicit TraceLibrary(std::initializer_list<TraceSpec> traces = {});

    void add(const TraceSpec& trace);

    /** count traces in folders of up to 40, with every field filled from small vocabularies by a
        generator of that seed (the same library for the same arguments). */
    void generate(int count, int64_t seed);
};

/** Packs whose load states the test steps; the ratings in memory. */
class FakePackCatalogue : public RigvaleBrowsers::PackCatalogue
{
public:
    struct Pack
    {
        juce::String name;
        juce::String info;
        bool amp = false;
        bool indexLoaded = true;
        int state = loaded;
        Ostrum::ProgramBank bank;
    };

    /** A pack of presets whose metadata come from the rows: each row a preset name and then
        key, value pairs ("TraceArtist", "Ana Vox", ...). */
    Pack& addPack(const juce::String& name, const std::vector<std::vector<juce::String>>& presets = {}, int state = loaded);

    bool scanSucceeded() const override { return scanned; }
    int getPackCount() const override { return static_cast<int>(packs.size()); }
    juce::String getPackName(int index) const override { return packs[static_cast<size_t>(index)].name; }
    juce::String getPackInfo(int index) const override { return packs[static_cast<size_t>(index)].info; }
    bool isAmpPack(int index) const override { return packs[static_cast<size_t>(index)].amp; }
    bool isIndexLoaded(int index) const override { return packs[static_cast<size_t>(index)].indexLoaded; }
    int getLoadState(int index) const override { return packs[static_cast<size_t>(index)].state; }
    int findPackIndex(const juce::String& name) const override;
    void requestPackLoad(int index) override;
    const Ostrum::ProgramBank& getPackBank(int index) override { return packs[static_cast<size_t>(index)].bank; }
    int getRating(const juce::String& pack, const juce::String& preset) const override;
    void setRating(const juce::String& pack, const juce::String& preset, int rating) override;

    std::vector<Pack> packs;
    bool scanned = true;
    std::vector<int> loadRequests;
    std::map<juce::String, int> ratings; // "pack/preset"

private:
    Ostrum::AudioApplicationDescriptor descriptor{ true };
};

class FakeBrowserHost : public RigvaleBrowsers::BrowserHost
{
public:
    /** The settings store lives in a temporary file of its own. */
    explicit FakeBrowserHost(ProgramLibrary& userTraces);
    ~FakeBrowserHost() override;

    void confirmAmpTraceLoad(const juce::String& folderName, const juce::String& traceName, int slot) override;
    void showTraceBrowser(bool show, int mode) override;
    bool isTraceBrowserVisible() const override { return traceBrowserVisible; }
    void showPresetBrowser(bool show) override;
    bool isPresetBrowserVisible() const override { return presetBrowserVisible; }
    void selectTraceInBrowser(const juce::String& traceUuid) override;
    void showBrowserForCurrentProgram() override { calls.add("browser for current program"); }
    void loadPackPreset(const juce::String& pack, const juce::String& preset) override { calls.add("load preset " + pack + "/" + preset); }
    void selectAdjacentPackPreset(bool forward) override { calls.add(forward ? "next pack preset" : "previous pack preset"); }
    RigvaleBrowsers::PackCatalogue& getPackCatalogue() override { return packs; }
    const Ostrum::ProgramBankAggregator& getUserTraceBanks() override { return traces->aggregator; }
    const Ostrum::Program& getTraceProgramForKey(const Ostrum::String& key) override;
    const Ostrum::Program* findPackPreset(const Ostrum::String& pack, const Ostrum::String& preset) override;
    RigvaleBrowsers::BrowserMemory& getBrowserMemory() override { return memory; }
    PluginGlobalSettings& getGlobalSettings() override { return *settings; }

    /** Stands in a new set of user traces, as a re-registration does. */
    void publishTraces(ProgramLibrary& userTraces) { traces = &userTraces; }

    /** The requests in order: "load Folder/Name 4", "trace browser on 4", "trace browser off",
        "preset browser on", "select uuid X". */
    juce::StringArray calls;

    /** The traces of the slots by metadata key (a default trace for the others). */
    std::map<juce::String, Ostrum::Program> slotTraces;

    /** The pack presets by "pack/preset"; pack lookups are counted. */
    std::map<juce::String, Ostrum::Program> packPresets;
    int packLookups = 0;

    EditorStateValues editorState;
    RigvaleBrowsers::BrowserMemory memory{ editorState };
    FakePackCatalogue packs;
    bool traceBrowserVisible = false;
    bool presetBrowserVisible = false;

private:
    ProgramLibrary* traces;
    juce::TemporaryFile settingsFile;
    std::unique_ptr<PluginGlobalSettings> settings;
    Ostrum::Program emptyTrace;
};

/** A filter panel whose selections the test sets and whose refills it reads. */
class FakeFilterPanel : public RigvaleBrowsers::FilterPanel
{
public:
    bool hasAnySelection() const override;
    juce::StringArray getSelectedValues(int listId) const override;
    void clearAllSelections() override { selected.clear(); }
    void beginListRebuild(Rebuild flags) override;
    void addListValues(int listId, const juce::String& fieldText, bool keepActive) override;
    void endListRebuild(Rebuild) override { ++refills; }
    void setActiveList(int listId) override { activeList = listId; }
    void addExcludedValue(int listId, const juce::String& value) override { excluded[listId].add(value); }
    void updateTheme() override {}
    void storeLayout() override { ++layoutsStored; }

    std::map<int, juce::StringArray> selected;
    std::map<int, juce::StringArray> excluded;
    /** The field texts of the last refill, per list. */
    std::map<int, juce::StringArray> offered;
    Rebuild lastFlags;
    int refills = 0;
    int activeList = 0;
    int layoutsStored = 0;
};

} // namespace UiHarness
