#pragma once

// The texts through which a trace reaches a neural trace player: its metadata keys, its trace
// types and its tonestack ids. They are the player's own vocabulary; the rig's trace vocabulary
// (Source/processor/TraceVocabulary.h) translates a trace's descriptive values into these.
//
// The texts are compile-time constants, so that tables built at module load in other libraries
// can refer to them without depending on the order in which modules initialise; the framework
// strings are built once, on first use, and may be read from any thread.

#include "framework/core/String.h"

#include <array>

namespace Ostrum::TracePlayerVocabulary
{

enum MetadataKey
{
    namModelDataKey,
    traceTypeKey,
    tonestackModelKey,
    compensationSpectrumKey,
    inputLevelScalingFactorKey,
    processedMimeonAudioFileSpectrumKey,
    previewRawTraceKey,
    cabMatchingAudioFileStartTimeKey,
    cabMatchingAudioFileEndTimeKey,
    metadataKeyCount
};

inline constexpr std::array<const char*, metadataKeyCount> metadataKeyTexts = {
    "NamModelData",
    "TraceType",
    "TonestackModel",
    "CompensationSpectrum",
    "InputLevelScalingFactor",
    "ProcessedMimeonAudioFileSpectrum",
    "PreviewRawTrace",
    "CabMatchingAudioFileStartTime",
    "CabMatchingAudioFileEndTime",
};

enum TraceType
{
    ampTrace,
    ampCabTrace,
    stompTrace,
    stompAmpTrace,
    stompAmpCabTrace,
    traceTypeCount
};

inline constexpr std::array<const char*, traceTypeCount> traceTypeTexts = { "Amp", "AmpCab", "Stomp", "StompAmp", "StompAmpCab" };

/** The tonestack ids a player takes, in the vocabulary's order (not the order of the player's
    tonestack types). The last eleven are the rig's tonestack keys unchanged. */
inline constexpr int tonestackIdCount = 30;
inline constexpr std::array<const char*, tonestackIdCount> tonestackIdTexts = {
    "MarshallJCM800",
    "EVH5150III",
    "Peavey5150",
    "DiezelVH4",
    "BognerUberschall",
    "MesaBoogieTripleCrown",
    "VoxAC30",
    "FenderBassman",
    "AmpegSVT",
    "DiezelHerbertCh2",
    "DriftwoodPurpleNightmareClean",
    "DriftwoodPurpleNightmareLead",
    "OrangeRockerverbClean",
    "OrangeRockerverbDirty",
    "SoldanoSLO100",
    "BossHM2",
    "HorizonDevicesPrecisionDrive",
    "MaxonOD808",
    "XoticBBPreamp",
    "TonestackModelFenderHotRodDeville",
    "TonestackModelFenderTwin",
    "TonestackModelHiwattCustom100DR103",
    "TonestackModelMarshallJTM45",
    "TonestackModelMarshallSL100",
    "TonestackModelMesaDualRectifier2ChOrange",
    "TonestackModelMesaDualRectifier2ChRed",
    "TonestackModelEarthQuakerDevicesPlumes",
    "TonestackModelKlonCentaur",
    "TonestackModelTCIntegratedPreamp",
    "TonestackModelTech21BassDriverDI",
};

/** The framework strings of the texts above. */
const String& metadataKey(MetadataKey key);
const String& traceType(TraceType type);
const String& tonestackId(int index);

} // namespace Ostrum::TracePlayerVocabulary
