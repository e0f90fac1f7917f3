#pragma once

// The amplifier chain's 142 parameter slots, one row each: the slot's name and default, and where
// a change of it goes (the route the chain's parameter handler takes, and the inner unit's own
// parameter it sets). The chain declares its slots, fills its binders and routes every change from
// these rows; the inner units' parameters are named by the units' own numbering.

#include "framework/application/units/ParameterBinder.h"

namespace Ostrum::ChainParameters
{

inline constexpr int count = 142;

/** Every slot by name; the value is its index. */
enum Index : int
{
    status = 0,
    stompsStatus = 1,
    preEqStatus = 2,
    preampStatus = 3,
    tonestackStatus = 4,
    powerampStatus = 5,
    amplifierStatus = 6,
    cabinetStatus = 7,
    postEqStatus = 8,
    firstPlaceholder = 9, // the slot "Effects Status" reaches, which the chain ignores
    octaverStatus = 10,
    octaverShift = 11,
    octaverSemitoneMode = 12,
    octaverDryLevel = 13,
    octaverWetLevel = 14,
    volumePedalStatus = 15,
    volumePedalLevel = 16,
    wahStatus = 17,
    wahLevel = 18,
    wahAutoBypass = 19,
    compressorStatus = 20,
    compressorThreshold = 21,
    compressorRatio = 22,
    compressorAttack = 23,
    compressorRelease = 24,
    compressorMakeupGain = 25,
    stomp1Status = 26,
    stomp1Gain = 27,
    stomp1Volume = 28,
    stomp1Tone1 = 29,
    stomp1Tone2 = 30,
    stomp1Tone3 = 31,
    stomp2Status = 32,
    stomp2Gain = 33,
    stomp2Volume = 34,
    stomp2Tone1 = 35,
    stomp2Tone2 = 36,
    stomp2Tone3 = 37,
    stomp3Status = 38,
    stomp3Gain = 39,
    stomp3Volume = 40,
    stomp3Tone1 = 41,
    stomp3Tone2 = 42,
    stomp3Tone3 = 43,
    od1Status = 44,
    od1Gain = 45,
    od1Tone = 46,
    od1Level = 47,
    od2Status = 48,
    od2Gain = 49,
    od2Tone = 50,
    od2Level = 51,
    od3Status = 52,
    od3Gain = 53,
    od3Bass = 54,
    od3Treble = 55,
    od3Level = 56,
    boost1Status = 57,
    boost1Level = 58,
    od4Status = 59,
    od4Gain = 60,
    od4Bright = 61,
    od4Attack = 62,
    od4Level = 63,
    dist1Status = 64,
    dist1Gain = 65,
    dist1Low = 66,
    dist1High = 67,
    dist1Level = 68,
    boost2Status = 69,
    boost2Band1Level = 70,
    boost2Band2Level = 71,
    boost2Band3Level = 72,
    boost2Band4Level = 73,
    boost2Band5Level = 74,
    boost2Band6Level = 75,
    preEqHpFreq = 76,
    preEqLsFreq = 77,
    preEqLsGain = 78,
    preEqP1Freq = 79,
    preEqP1Gain = 80,
    preEqP1Q = 81,
    preEqP2Freq = 82,
    preEqP2Gain = 83,
    preEqP2Q = 84,
    preEqHsFreq = 85,
    preEqHsGain = 86,
    preEqLpFreq = 87,
    preEqLevel = 88,
    preampGain = 89,
    preampBass = 90,
    preampMids = 91,
    preampTreble = 92,
    preampVolume = 93,
    secondPlaceholder = 94, // the cores' tonestack level, sent only by the pass at construction
    powerampResonance = 95,
    powerampPresence = 96,
    powerampBias = 97,
    powerampSag = 98,
    powerampLevel = 99,
    directDryLevel = 100,
    ampStatus = 101,
    cabMicX = 102,
    cabMicY = 103,
    cabMicZ = 104,
    cabMicAngle = 105,
    cabResonance = 106,
    cabHpf = 107,
    cabLpf = 108,
    cabLevel = 109,
    cabPhase = 110,
    cabStatus = 111,
    cab2MicX = 112,
    cab2MicY = 113,
    cab2MicZ = 114,
    cab2MicAngle = 115,
    cab2Resonance = 116,
    cab2Hpf = 117,
    cab2Lpf = 118,
    cab2Level = 119,
    cab2Phase = 120,
    cab2Status = 121,
    cabsBalance = 122,
    postEqHpFreq = 123,
    postEqLsFreq = 124,
    postEqLsGain = 125,
    postEqP1Freq = 126,
    postEqP1Gain = 127,
    postEqP1Q = 128,
    postEqP2Freq = 129,
    postEqP2Gain = 130,
    postEqP2Q = 131,
    postEqHsFreq = 132,
    postEqHsGain = 133,
    postEqLpFreq = 134,
    postEqLevel = 135,
    regionStart = 136,
    regionEnd = 137,
    referenceLevel = 138,
    directInputLevel = 139,
    directOutputLevel = 140,
    noiseGateThreshold = 141
};

/** What a change of a slot does (the handler's switch). */
enum class Route
{
    none,
    stompsStatus,      // every stomp's state, then the cores' pedal section (inner: the cores' switch)
    preEqStatus,       // the cores' pre-equaliser unless the neural amplifier is selected
    core,              // both cores' inner parameter
    coreAndAmpPlayer,  // both cores, and the amplifier player's `player` parameter
    cabinetRouting,    // "Cabinet Status": the cabinet routing update
    postEq,            // both post equalisers
    octaver,           // both octavers
    volumePedal,       // both volume pedals
    wah,               // both wahs
    compressor,        // both compressors
    stompPlayer,       // stomp player `slot`
    ampRouting,        // "AmpStatus": the amplifier routing update
    micX,              // built-in cabinets, amplifier player, neural slot `slot` (slot 1: neural only)
    micY,              // likewise
    micZ,              // built-in cabinets' "Z", amplifier player, neural cabinet `slot` "Z"
    micAngle,          // built-in cabinets' angle, amplifier player, neural cabinet `slot` "W"
    resonance,         // built-in cabinets' "Resonance", amplifier player, neural slot resonance
    highPass,          // built-in cabinets' "HPF", amplifier player, neural slot high-pass
    lowPass,           // built-in cabinets' "LPF", amplifier player, neural slot low-pass
    neuralLevel,       // neural slot level
    neuralPhase,       // neural slot phase
    neuralSlotEnabled, // neural slot switch, then the cabinet routing update
    neuralBalance,     // neural cabinets' balance
    regionStart,
    regionEnd,
    referenceLevel,
    directInputLevel,
    directOutputLevel,
    gateThreshold // the four neural players' inner parameter
};

/** One slot. A slot without a name keeps the base's placeholder ("Parameter N", 0.5). */
struct Declaration
{
    int index;
    const char* name;
    float defaultValue;
    bool decibels; // its real range is -18 .. 18 dB, else 0 .. 1
    Route route;
    int inner;  // the inner unit's parameter the route sets, or -1
    int slot;   // the stomp player (0 .. 2) or neural cabinet slot (0 or 1) of the route
    int player; // the amplifier player's parameter it also sets, or -1
};

/** The row of index; a row of route none outside 0 .. count - 1. */
const Declaration& declaration(int index) noexcept;

/** The inner units the chain keeps a binder for. */
enum class Inner
{
    octavers,
    volumePedals,
    wahs,
    compressors,
    stompPlayer, // the one of the slot given
    cores,
    ampPlayer,
    postEqs
};

/** Binds every slot whose change reaches the inner unit to that unit's parameter. */
void bindInner(ParameterBinder& binder, Inner inner, int slot = 0);

// The inner parameters the chain sets on its cabinets itself.
inline constexpr int zephalZ = 3;
inline constexpr int zephalResonance = 4;
inline constexpr int zephalHighPass = 5;
inline constexpr int zephalLowPass = 6;
inline constexpr int zephal4Z = 3;
inline constexpr int zephal4W = 4;

} // namespace Ostrum::ChainParameters
