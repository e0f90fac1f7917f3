/*
 * Turns the constant texts of trace programs into String objects and looks up tonestack models by
 * key. The texts and rows are plain compile-time data; the accessors that return references
 * convert their own set on the first call, keep it in a function-local static and hand out
 * references into it from then on. Tonestack lookups share one table: a key is searched there, and
 * the entry found supplies both the player id and the chain id. Row 0 of that table serves as the
 * fallback for unknown keys and as the source of the default key.
 */
#include "Source/processor/TraceVocabulary.h"

#include "Source/neural/NeuralTracePlayerVocabulary.h"

#include <string_view>

namespace Ostrum::TraceVocabulary
{

namespace
{

// The result keeps the order of the input, so callers can index it with the enum the texts were
// written for. The text arrays have a fixed size: a text left out at the end would still compile
// and leave a null pointer here.
template <std::size_t N>
std::array<String, N> makeStrings(const std::array<const char*, N>& texts)
{
    std::array<String, N> strings;
    for (std::size_t i = 0; i < N; ++i)
        strings[i] = String::fromUTF8(texts[i]);
    return strings;
}

// The position of a player id in the player's vocabulary; a row naming an id the player does not
// know fails to compile.
consteval int playerIdIndex(std::string_view id)
{
    for (int i = 0; i < TracePlayerVocabulary::tonestackIdCount; ++i)
        if (id == TracePlayerVocabulary::tonestackIdTexts[static_cast<std::size_t>(i)])
            return i;
    // Reached only when no text matched. A throw cannot be part of a constant evaluation, so the
    // build stops at the offending row and no bad index gets as far as makeTable.
    throw "not a tonestack id of the neural trace player";
}

// The suffix, player id and chain suffix are separate columns because several keys may share one
// circuit, and the player may spell an id differently from the key.
struct TonestackRow
{
    const char* suffix;
    const char* displayName;
    int kind;
    int toneControls;
    int playerId; // index into the player's tonestack ids
    const char* chainSuffix;
};

// These codes are copied as plain integers into TonestackModelEntry, the first two into kind and
// the other three into toneControls, so they must keep the numbers documented there.
constexpr int amp = 0;
constexpr int pedal = 1;
constexpr int trebleOnly = 0;
constexpr int bassTreble = 1;
constexpr int threeBands = 2;

// In id order. Both pedal keys of the 808 circuit and the generic stomp play the 808's tone
// circuit; the generic amplifier plays the JCM800's.
constexpr std::array<TonestackRow, tonestackModelCount> tonestackRows = { {
    { "GenericAmp", "Generic Amp", amp, threeBands, playerIdIndex("MarshallJCM800"), "JCM800" },
    { "GenericStomp", "Generic Stomp", pedal, trebleOnly, playerIdIndex("MaxonOD808"), "MaxonOD808" },
    { "FenderBassman", "Bassman", amp, threeBands, playerIdIndex("FenderBassman"), "FenderBassman" },
    { "JCM800", "JCM800", amp, threeBands, playerIdIndex("MarshallJCM800"), "JCM800" },
    { "VoxAC30", "AC30", amp, threeBands, playerIdIndex("VoxAC30"), "VoxAC30" },
    { "BognerUberschall", "Uberschall", amp, threeBands, playerIdIndex("BognerUberschall"), "BognerUberschall" },
    { "EVH5150III", "5150 III", amp, threeBands, playerIdIndex("EVH5150III"), "EVH5150III" },
    { "Peavey5150", "5150", amp, threeBands, playerIdIndex("Peavey5150"), "Peavey5150" },
    { "MesaTripleCrown", "Triple Crown", amp, threeBands, playerIdIndex("MesaBoogieTripleCrown"), "MesaTripleCrown" },
    { "DiezelVH4", "VH4", amp, threeBands, playerIdIndex("DiezelVH4"), "DiezelVH4" },
    { "AmpegSVT", "SVT", amp, threeBands, playerIdIndex("AmpegSVT"), "AmpegSVT" },
    { "DiezelHerbertCh2", "Herbert - Channel 2", amp, threeBands, playerIdIndex("DiezelHerbertCh2"), "DiezelHerbertCh2" },
    { "DriftwoodPurpleNightmareClean", "Purple Nightmare - Clean Channel", amp, threeBands, playerIdIndex("DriftwoodPurpleNightmareClean"),
      "DriftwoodPurpleNightmareClean" },
    { "DriftwoodPurpleNightmareLead", "Purple Nightmare - Lead Channel", amp, threeBands, playerIdIndex("DriftwoodPurpleNightmareLead"),
      "DriftwoodPurpleNightmareLead" },
    { "OrangeRockerverbClean", "Rockerverb - Clean Channel", amp, bassTreble, playerIdIndex("OrangeRockerverbClean"),
      "OrangeRockerverbClean" },
    { "OrangeRockerverbDirty", "Rockerverb - Dirty Channel", amp, threeBands, playerIdIndex("OrangeRockerverbDirty"),
      "OrangeRockerverbDirty" },
    { "SoldanoSLO100", "SLO-100", amp, threeBands, playerIdIndex("SoldanoSLO100"), "SoldanoSLO100" },
    { "BossHM2", "HM-2", pedal, bassTreble, playerIdIndex("BossHM2"), "BossHM2" },
    { "HorizonDevicesPrecisionDrive", "Precision Drive", pedal, trebleOnly, playerIdIndex("HorizonDevicesPrecisionDrive"),
      "HorizonDevicesPrecisionDrive" },
    { "MaxonOD808", "OD808", pedal, trebleOnly, playerIdIndex("MaxonOD808"), "MaxonOD808" },
    { "IbanezTS9", "TS9", pedal, trebleOnly, playerIdIndex("MaxonOD808"), "MaxonOD808" },
    { "XoticBBPreamp", "BB Preamp", pedal, bassTreble, playerIdIndex("XoticBBPreamp"), "XoticBBPreamp" },
    { "FenderHotRodDeville", "Hot Rod DeVille", amp, threeBands, playerIdIndex("TonestackModelFenderHotRodDeville"),
      "FenderHotRodDeville" },
    { "FenderTwin", "Twin", amp, threeBands, playerIdIndex("TonestackModelFenderTwin"), "FenderTwin" },
    { "HiwattCustom100DR103", "Custom 100 DR103", amp, threeBands, playerIdIndex("TonestackModelHiwattCustom100DR103"),
      "HiwattCustom100DR103" },
    { "MarshallJTM45", "JTM45", amp, threeBands, playerIdIndex("TonestackModelMarshallJTM45"), "MarshallJTM45" },
    { "MarshallSL100", "SL100", amp, threeBands, playerIdIndex("TonestackModelMarshallSL100"), "MarshallSL100" },
    { "MesaDualRectifier2ChOrange", "Dual Rectifier 2Ch - Orange Channel", amp, threeBands,
      playerIdIndex("TonestackModelMesaDualRectifier2ChOrange"), "MesaDualRectifier2ChOrange" },
    { "MesaDualRectifier2ChRed", "Dual Rectifier 2Ch - Red Channel", amp, threeBands,
      playerIdIndex("TonestackModelMesaDualRectifier2ChRed"), "MesaDualRectifier2ChRed" },
    { "EarthQuakerDevicesPlumes", "Plumes", pedal, trebleOnly, playerIdIndex("TonestackModelEarthQuakerDevicesPlumes"),
      "EarthQuakerDevicesPlumes" },
    { "KlonCentaur", "Centaur", pedal, trebleOnly, playerIdIndex("TonestackModelKlonCentaur"), "KlonCentaur" },
    { "TCIntegratedPreamp", "Integrated Preamplifier", pedal, bassTreble, playerIdIndex("TonestackModelTCIntegratedPreamp"),
      "TCIntegratedPreamp" },
    { "Tech21BassDriverDI", "Bass Driver DI", pedal, bassTreble, playerIdIndex("TonestackModelTech21BassDriverDI"), "Tech21BassDriverDI" },
} };

// Row 0 shows how the pieces join: suffix "GenericAmp" gives the key "TonestackModelGenericAmp",
// while chain suffix "JCM800" gives "NeuralMimeonTonestackModelJCM800". All 33 rows must be
// written out: one missing at the end would compile as null pointers, and joining a null pointer
// to a std::string is undefined.
std::array<TonestackModelEntry, tonestackModelCount> makeTable()
{
    const std::string keyPrefix = "TonestackModel";
    const std::string chainPrefix = "NeuralMimeonTonestackModel";
    std::array<TonestackModelEntry, tonestackModelCount> table;
    for (int id = 0; id < tonestackModelCount; ++id)
    {
        // The loop counter is row number, table position and entry id at once, which keeps the
        // entry at position i carrying id i.
        const TonestackRow& row = tonestackRows[static_cast<std::size_t>(id)];
        TonestackModelEntry& entry = table[static_cast<std::size_t>(id)];
        entry.id = id;
        entry.displayName = String::fromUTF8(row.displayName);
        entry.kind = row.kind;
        entry.toneControls = row.toneControls;
        entry.key = String::fromUTF8((keyPrefix + row.suffix).c_str());
        entry.playerId = TracePlayerVocabulary::tonestackId(row.playerId);
        entry.chainId = String::fromUTF8((chainPrefix + row.chainSuffix).c_str());
    }
    return table;
}

} // namespace

const String& traceKey(TraceKey key)
{
    // Initialised once, even when several threads make the first call together. traceKeyCount is
    // not a valid argument: it would index one past the last text, and operator[] does not check.
    static const auto strings = makeStrings(traceKeyTexts);
    return strings[static_cast<std::size_t>(key)];
}

Variant traceKeyDefault(TraceKey key)
{
    switch (key)
    {
        case cabMatchingAudioFileStartTimeKey: return Variant::fromDouble(defaultCabMatchingStartTime);
        case cabMatchingAudioFileEndTimeKey: return Variant::fromDouble(defaultCabMatchingEndTime);
        // Taken from the table itself, so the key of a new trace is one that
        // findTonestackModelEntry finds.
        case tonestackModelKey: return Variant::fromString(defaultTonestackModel());
        default: return Variant::fromUTF8("");
    }
}

const String& pluginSavedWithName()
{
    static const String name = String::fromUTF8("Korvane Rigvale Sola");
    return name;
}

const String& traceTypeText(TraceTypeChoice type)
{
    static const auto strings = makeStrings(traceTypeTexts);
    return strings[static_cast<std::size_t>(type)];
}

bool toPlayerTraceType(const String& displayValue, String& playerType)
{
    // The display types and the player's types are in the same order.
    for (int i = 0; i < traceTypeChoiceCount; ++i)
        if (displayValue == traceTypeText(static_cast<TraceTypeChoice>(i)))
        {
            // The position is carried over by a cast: "Stomp + Amp" matches at i = 3 and gives the
            // player's type number 3. Inserting a type into only one of the two enums would
            // silently shift the later ones.
            playerType = TracePlayerVocabulary::traceType(static_cast<TracePlayerVocabulary::TraceType>(i));
            return true;
        }
    return false;
}

// Decided from the enum value alone, so a further type with a cabinet has to be added to this test
// by hand.
bool traceTypeHasCabinet(TraceTypeChoice type) noexcept { return type == ampCabChoice || type == stompAmpCabChoice; }

const String& defaultInternalCabinetName()
{
    static const String name = String::fromUTF8("4x12 Cali V30 - Dyn 57");
    return name;
}

const std::array<TonestackModelEntry, tonestackModelCount>& tonestackModelTable()
{
    // Later calls return the same object, so references to entries and to the strings inside them
    // stay valid between calls. The first call joins the texts of every row and costs accordingly.
    static const auto table = makeTable();
    return table;
}

const TonestackModelEntry& findTonestackModelEntry(const String& key)
{
    const auto& table = tonestackModelTable();
    for (const TonestackModelEntry& entry : table)
        if (entry.key == key)
            return entry;
    // A miss is not reported. A caller that must tell it from a real hit on row 0 can compare the
    // entry's key with the one it asked for.
    return table[0];
}

// Reordering the rows would change this default together with the fallback.
const String& defaultTonestackModel() { return tonestackModelTable()[0].key; }

// The mapping cannot be reversed: ids 1, 19 and 20 share one player id, and ids 0 and 3 another,
// so the key itself has to be kept.
const String& mapTonestackModelIdForPlayer(const String& key) { return findTonestackModelEntry(key).playerId; }

// Map a key only once: a chain id passed in again matches no key and ends at row 0.
const String& mapTonestackModelId(const String& key) { return findTonestackModelEntry(key).chainId; }

} // namespace Ostrum::TraceVocabulary
