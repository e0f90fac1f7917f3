/*
 * Builds trace libraries and packs in memory and answers a browser's questions from them. Programs
 * start as copies of a template or from rows of text, and go into banks that the fakes hand out by
 * reference. Actions such as loading a trace or showing a browser change at most a visibility flag
 * and add a line to a log, so a test can compare the requests in order. Lookups that find nothing
 * give a neutral answer: -1, 0, an empty list, a default trace or null.
 */
#include "tests/ui/harness/BrowserStandIns.h"

namespace UiHarness
{
namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }

void setMeta(Ostrum::Program& program, const char* key, const juce::String& value)
{
    program.setMetadataValue(text(key), Ostrum::Variant::fromString(text(value)));
}
} // namespace

TraceLibrary::TraceLibrary(std::initializer_list<TraceSpec> traces)
{
    // Every trace carries the trace keys the browser reads (a program keeps only keys it holds).
    for (const char* key :
         { "TraceType", "User", "InstrumentType", "Amplifier", "Cabinet", "Microphone", "Stomp", "GainType", "Notes", "TraceUuid" })
        templateProgram.addMetadata(text(key), Ostrum::Variant::fromString(text({})));
    for (const auto& trace : traces)
        add(trace);
}

// Creates the folder on first use. TraceSpec has no instrument, microphone or stomp, so those
// entries keep the template's empty text.
void TraceLibrary::add(const TraceSpec& trace)
{
    if (bank(trace.folder) < 0)
        addFolder(trace.folder, {});
    Ostrum::Program program = templateProgram;
    program.setName(text(trace.name));
    setMeta(program, "TraceType", trace.type);
    setMeta(program, "User", trace.user);
    setMeta(program, "Amplifier", trace.amplifier);
    setMeta(program, "Cabinet", trace.cabinet);
    setMeta(program, "GainType", trace.gainType);
    setMeta(program, "Notes", trace.notes);
    setMeta(program, "TraceUuid", trace.uuid);
    bankNamed(trace.folder).addProgram(program, false);
}

void TraceLibrary::generate(int count, int64_t seed)
{
    static const char* const types[] = { "Amp", "Amp + Cab", "Stomp", "Stomp + Amp", "Stomp + Amp + Cab" };
    static const char* const users[] = { "", "tonehound", "valvejoe", "Me", "riffsmith" };
    static const char* const amplifiers[] = { "Plexi 50", "Tweed Deluxe", "Rectoverb, Plexi 50", "AC Thirty", "Bassline 300", "JC Clean" };
    static const char* const cabinets[] = { "4x12 Vintage", "2x12 Open", "1x12 Blue", "", "8x10" };
    static const char* const microphones[] = { "Dyn 57", "Ribbon 121", "Condenser 414" };
    static const char* const gains[] = { "Clean", "Crunch", "High Gain", "Edge of Breakup" };
    static const char* const instruments[] = { "Guitar", "Bass" };
    static const char* const stomps[] = { "", "Tube Screamer", "Fuzz Face", "Klone" };
    // All values come from this one generator in a fixed order, so adding, removing or reordering
    // a pick changes what is drawn after it for the same seed.
    juce::Random random(seed);
    auto pick = [&random](const auto& list) { return list[random.nextInt(static_cast<int>(std::size(list)))]; };
    for (int i = 0; i < count; ++i)
    {
        // Traces 0 to 39 go to "Captures 1" and trace 40 opens "Captures 2". A second call starts
        // at "Captures 1" again and adds to the folders already there.
        const juce::String folder = "Captures " + juce::String(i / 40 + 1);
        if (bank(folder.toRawUTF8()) < 0)
            addFolder(folder, {});
        Ostrum::Program program = templateProgram;
        const juce::String amplifier = pick(amplifiers);
        // Only the first amplifier goes into the name: "Rectoverb, Plexi 50" at i = 2 is named
        // "Rectoverb 3", while its metadata keeps both.
        program.setName(text(amplifier.upToFirstOccurrenceOf(",", false, false) + " " + juce::String(i + 1)));
        setMeta(program, "TraceType", pick(types));
        setMeta(program, "User", pick(users));
        setMeta(program, "InstrumentType", pick(instruments));
        setMeta(program, "Amplifier", amplifier);
        setMeta(program, "Cabinet", pick(cabinets));
        setMeta(program, "Microphone", pick(microphones));
        setMeta(program, "Stomp", pick(stomps));
        setMeta(program, "GainType", pick(gains));
        setMeta(program, "Notes", "Take " + juce::String(random.nextInt(9) + 1) + ", neck pickup, bright switch off");
        setMeta(program, "TraceUuid", juce::String::toHexString(random.nextInt64()));
        bankNamed(folder.toRawUTF8()).addProgram(program, false);
    }
}

// Each row needs at least its name, as front() is read unchecked. The reference points into the
// packs vector, so a later addPack may invalidate it; set up one pack before adding the next.
FakePackCatalogue::Pack& FakePackCatalogue::addPack(const juce::String& name, const std::vector<std::vector<juce::String>>& presets,
                                                    int state)
{
    Pack pack;
    pack.name = name;
    pack.state = state;
    pack.bank = Ostrum::ProgramBank(text(name), &descriptor);
    // Whatever programs a new bank brings along are removed, so that program indexes match the
    // preset rows.
    while (pack.bank.getProgramCount() > 0)
        pack.bank.removeProgram(0);
    for (const auto& preset : presets)
    {
        Ostrum::Program program(text(preset.front()), 1, text("Rigvale"));
        // Keys sit at odd positions with their values after them. A last key without a value is
        // skipped: in a row of 4, k = 1 is read and k = 3 ends the loop.
        for (size_t k = 1; k + 1 < preset.size(); k += 2)
            program.addMetadata(text(preset[k]), Ostrum::Variant::fromString(text(preset[k + 1])));
        pack.bank.addProgram(program, false);
    }
    packs.push_back(std::move(pack));
    return packs.back();
}

int FakePackCatalogue::findPackIndex(const juce::String& name) const
{
    for (size_t k = 0; k < packs.size(); ++k)
        if (packs[k].name == name)
            return static_cast<int>(k);
    return -1;
}

// Only records the index. The pack's state stays as it is until the test changes it.
void FakePackCatalogue::requestPackLoad(int index) { loadRequests.push_back(index); }

int FakePackCatalogue::getRating(const juce::String& pack, const juce::String& preset) const
{
    const auto found = ratings.find(pack + "/" + preset);
    return found != ratings.end() ? found->second : 0;
}

// Rating 0 means unrated, so it removes the entry, and getRating then answers 0 for the missing
// one.
void FakePackCatalogue::setRating(const juce::String& pack, const juce::String& preset, int rating)
{
    if (rating == 0)
        ratings.erase(pack + "/" + preset);
    else
        ratings[pack + "/" + preset] = rating;
}

// The temporary file is declared before the settings store, so its path exists when the store is
// built and the store is destroyed before the file goes.
FakeBrowserHost::FakeBrowserHost(ProgramLibrary& userTraces)
    : traces(&userTraces)
    , settingsFile(".json")
    , settings(std::make_unique<PluginGlobalSettings>(Ostrum::File(text(settingsFile.getFile().getFullPathName()))))
    , emptyTrace(text("Default"), 3, text("Rigvale"))
{
}

FakeBrowserHost::~FakeBrowserHost() = default;

void FakeBrowserHost::confirmAmpTraceLoad(const juce::String& folderName, const juce::String& traceName, int slot)
{
    calls.add("load " + folderName + "/" + traceName + " " + juce::String(slot));
}

void FakeBrowserHost::showTraceBrowser(bool show, int mode)
{
    traceBrowserVisible = show;
    calls.add(show ? "trace browser on " + juce::String(mode) : juce::String("trace browser off"));
}

void FakeBrowserHost::showPresetBrowser(bool show)
{
    presetBrowserVisible = show;
    calls.add(show ? "preset browser on" : "preset browser off");
}

void FakeBrowserHost::selectTraceInBrowser(const juce::String& traceUuid) { calls.add("select uuid " + traceUuid); }

// Returns a reference to the table's entry or to the host's own default trace, so neither may go
// away while a caller still uses it.
const Ostrum::Program& FakeBrowserHost::getTraceProgramForKey(const Ostrum::String& key)
{
    const auto found = slotTraces.find(key.toJuceString());
    return found != slotTraces.end() ? found->second : emptyTrace;
}

const Ostrum::Program* FakeBrowserHost::findPackPreset(const Ostrum::String& pack, const Ostrum::String& preset)
{
    // Counted before the search, so misses count as well as hits.
    ++packLookups;
    const auto found = packPresets.find(pack.toJuceString() + "/" + preset.toJuceString());
    return found != packPresets.end() ? &found->second : nullptr;
}

// A list id whose values are empty does not count as a selection, so a test may leave such entries
// in the table.
bool FakeFilterPanel::hasAnySelection() const
{
    for (const auto& [id, values] : selected)
        if (!values.isEmpty())
            return true;
    return false;
}

juce::StringArray FakeFilterPanel::getSelectedValues(int listId) const
{
    const auto found = selected.find(listId);
    return found != selected.end() ? found->second : juce::StringArray();
}

// Drops the previous refill's texts, so offered holds the values of the latest one alone.
void FakeFilterPanel::beginListRebuild(Rebuild flags)
{
    lastFlags = flags;
    offered.clear();
}

void FakeFilterPanel::addListValues(int listId, const juce::String& fieldText, bool) { offered[listId].add(fieldText); }

} // namespace UiHarness
