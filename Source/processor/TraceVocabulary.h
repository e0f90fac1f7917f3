#pragma once

// The vocabulary of traces that the capture workflow, the trace browsers, the sharing client, the
// trace slots, the processor's metadata hook and the main chain share: the metadata keys of a
// trace program with their defaults, the trace types and their player equivalents, the
// instrument and gain types, and the table of tonestack models with the two mappings that turn a
// trace's tonestack key into a player id (preview) and into a chain id (rig).
//
// Everything here is constant and may be read from any thread. Keys and values compare by exact,
// case-sensitive text. The player's own texts are in Source/neural/NeuralTracePlayerVocabulary.h;
// the table below refers to them.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <array>

namespace Ostrum::TraceVocabulary
{

/** The metadata keys of a trace program, in the order in which a trace program declares them. */
enum TraceKey
{
    traceDataKey,
    userIdKey,
    userKey,
    traceUuidKey,
    pluginSavedWithKey,
    traceTypeKey,
    tonestackModelKey,
    compensationSpectrumKey,
    processedMimeonAudioFileSpectrumKey,
    unprocessedMimeonAudioFileChecksumKey,
    cabMatchingAudioFileStartTimeKey,
    cabMatchingAudioFileEndTimeKey,
    processedMimeonAudioFilePathKey,
    processedMimeonAudioFileChecksumKey,
    processedMimeonAudioFileHeadroomDbKey,
    instrumentTypeKey,
    gainTypeKey,
    notesKey,
    amplifierKey,
    cabinetKey,
    microphoneKey,
    stompKey,
    traceKeyCount
};

inline constexpr std::array<const char*, traceKeyCount> traceKeyTexts = {
    "TraceData",
    "UserId",
    "User",
    "TraceUuid",
    "PluginSavedWith",
    "TraceType",
    "TonestackModel",
    "CompensationSpectrum",
    "ProcessedMimeonAudioFileSpectrum",
    "UnprocessedMimeonAudioFileChecksum",
    "CabMatchingAudioFileStartTime",
    "CabMatchingAudioFileEndTime",
    "ProcessedMimeonAudioFilePath",
    "ProcessedMimeonAudioFileChecksum",
    "ProcessedMimeonAudioFileHeadroomDb",
    "InstrumentType",
    "GainType",
    "Notes",
    "Amplifier",
    "Cabinet",
    "Microphone",
    "Stomp",
};

/** The section of the recording that cabinet matching analyses in a new trace, as positions
    normalised to the file length. Single-precision constants kept as doubles. */
inline constexpr double defaultCabMatchingStartTime = static_cast<double>(0.088f);
inline constexpr double defaultCabMatchingEndTime = static_cast<double>(0.335f);

const String& traceKey(TraceKey key);

/** The value of the key in a new trace: the two matching times as numbers, "TonestackModel" the
    generic amplifier, every other key the empty text. */
Variant traceKeyDefault(TraceKey key);

/** The product name a saved trace carries in "PluginSavedWith". */
const String& pluginSavedWithName();

/** The trace types as the capture workflow shows them (its choices 0 to 4, in this order). */
enum TraceTypeChoice
{
    ampChoice,
    ampCabChoice,
    stompChoice,
    stompAmpChoice,
    stompAmpCabChoice,
    traceTypeChoiceCount
};

inline constexpr std::array<const char*, traceTypeChoiceCount> traceTypeTexts = { "Amp", "Amp + Cab", "Stomp", "Stomp + Amp",
                                                                                  "Stomp + Amp + Cab" };

const String& traceTypeText(TraceTypeChoice type);

/** The player's trace type of a display value; false (and `playerType` untouched) for a value
    that is none of the five, for which callers send nothing. */
bool toPlayerTraceType(const String& displayValue, String& playerType);

/** True for the two types whose capture holds the cabinet. */
bool traceTypeHasCabinet(TraceTypeChoice type) noexcept;

inline constexpr std::array<const char*, 2> instrumentTypeTexts = { "Guitar", "Bass" };
inline constexpr std::array<const char*, 4> gainTypeTexts = { "Clean", "Low Gain", "Mid Gain", "High Gain" };

/** The default name of the rig's built-in cabinet in programs. */
const String& defaultInternalCabinetName();

/** One tonestack model of the capture workflow's chooser. */
struct TonestackModelEntry
{
    int id = 0;           ///< position in the chooser (item id = id + 1)
    String displayName;   ///< the chooser's text
    int kind = 0;         ///< 0 an amplifier tonestack, 1 a pedal's tone circuit
    int toneControls = 0; ///< 0 treble only, 1 bass and treble, 2 bass, middle and treble
    String key;           ///< "TonestackModel" followed by the model's suffix
    String playerId;      ///< what a preview player takes
    String chainId;       ///< what the main chain takes
};

inline constexpr int tonestackModelCount = 33;

/** The table in id order. */
const std::array<TonestackModelEntry, tonestackModelCount>& tonestackModelTable();

/** The entry of a key; a key the table does not hold gives the generic amplifier (id 0). */
const TonestackModelEntry& findTonestackModelEntry(const String& key);

/** "TonestackModelGenericAmp": the tonestack of a new trace and of an emptied trace slot. */
const String& defaultTonestackModel();

/** The player id of a tonestack key (preview mapping); unknown keys give "MarshallJCM800". */
const String& mapTonestackModelIdForPlayer(const String& key);

/** The chain id of a tonestack key (rig mapping): "NeuralMimeonTonestackModel" and the model's
    chain suffix; unknown keys give "NeuralMimeonTonestackModelJCM800". */
const String& mapTonestackModelId(const String& key);

} // namespace Ostrum::TraceVocabulary
