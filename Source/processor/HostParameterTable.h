#pragma once

// The plug-in's 180 host parameters, one row each: the name a host and every stored program know
// it by, how a host shows it, the section a pack preset's lock guards it with, what the router
// does with a change and which unit parameter it reaches, and where a trace sets it. Everything
// else about a host parameter is derived from its row: the declarations of the "Default" program
// (declareAll), the unit binders and sections (RigvaleParameterBindings), the router's handling
// (RigvaleParameterRouter) and the trace and pack-preset bindings.
//
// Host parameter i is parameter i of the processor's "Default" program; its id is the host
// parameter's ID and the key of the parameter in every stored program, so neither an index nor an
// id may ever change. 75 entries carry a display name; the other 105 are shown to a host as
// "UNUSED" and a number, although most of them drive real controls (the editor addresses them by
// their named index below, never by a number).

#include "Source/processor/chain/ChainParameters.h"

#include "framework/application/units/ParametricComponent.h"
#include "framework/application/units/Program.h"

#include <array>

/** The sections of host parameters that a pack preset may leave alone (the session's section
    locks). */
enum class RigvaleSection : int
{
    none = 0,
    stomps = 1,
    eq = 2,
    effects = 3
};

namespace RigvaleHostParameters
{

constexpr int count = 180;

/** Every host parameter by name; the value is its index. */
enum Index : int
{
    unused = 0,
    tunerStatus = 1,
    noiseGateThreshold = 2,
    stompsStatus = 3,
    preEqStatus = 4,
    preampStatus = 5,
    tonestackStatus = 6,
    powerampStatus = 7,
    cabStatus = 8,
    postEqStatus = 9,
    effectsStatus = 10,
    compStatus = 11,
    compThreshold = 12,
    compRatio = 13,
    compAttack = 14,
    compRelease = 15,
    compMakeupGain = 16,
    od1Status = 17,
    od1Gain = 18,
    od1Tone = 19,
    od1Level = 20,
    od2Status = 21,
    od2Gain = 22,
    od2Tone = 23,
    od2Level = 24,
    od3Status = 25,
    od3Gain = 26,
    od3Bass = 27,
    od3Treble = 28,
    od3Level = 29,
    preampGain = 30,
    preampBass = 31,
    preampMids = 32,
    preampTreble = 33,
    preampVolume = 34,
    powerampResonance = 35,
    powerampPresence = 36,
    powerampBias = 37,
    powerampSag = 38,
    powerampLevel = 39,
    ampStatus = 40,
    cabMicXPosition = 41,
    cabMicYPosition = 42,
    cabMicZPosition = 43,
    cabMicAngle = 44,
    cabResonance = 45,
    cabHpfFreq = 46,
    cabLpfFreq = 47,
    cabLevel = 48,
    cabPhase = 49,
    cab1Status = 50,
    cab2MicXPosition = 51,
    cab2MicYPosition = 52,
    cab2MicZPosition = 53,
    cab2MicAngle = 54,
    cab2Resonance = 55,
    cab2HpfFrequency = 56,
    cab2LpfFrequency = 57,
    cab2Level = 58,
    cab2Phase = 59,
    cab2Status = 60,
    cabsBalance = 61,
    postEqHpFreq = 62,
    postEqLsFreq = 63,
    postEqLsGain = 64,
    postEqP1Freq = 65,
    postEqP1Gain = 66,
    postEqP1Q = 67,
    postEqP2Freq = 68,
    postEqP2Gain = 69,
    postEqP2Q = 70,
    postEqHsFreq = 71,
    postEqHsGain = 72,
    postEqLpFreq = 73,
    postEqLevel = 74,
    delayStatus = 75,
    delayTime = 76,
    delayTempo = 77,
    delayBpmSync = 78,
    delayFeedback = 79,
    delayMix = 80,
    delayHpf = 81,
    delayLpf = 82,
    delayModRate = 83,
    delayModDepth = 84,
    delayPosition = 85,
    reverbStatus = 86,
    reverbWetLevel = 87,
    reverbDryLevel = 88,
    reverbPreDelay = 89,
    reverbTime = 90,
    reverbHpf = 91,
    reverbLpf = 92,
    reverbModRate = 93,
    reverbModDepth = 94,
    reverbPosition = 95,
    chorusStatus = 96,
    chorusRate = 97,
    chorusDepth = 98,
    chorusLevel = 99,
    flangerStatus = 100,
    flangerRate = 101,
    flangerDepth = 102,
    flangerFeedback = 103,
    flangerDelay = 104,
    flangerLevel = 105,
    phaserStatus = 106,
    phaserRate = 107,
    phaserDepth = 108,
    phaserLevel = 109,
    tremoloStatus = 110,
    tremoloRate = 111,
    tremoloDepth = 112,
    outputLevel = 113,
    boost1Status = 114,
    boost1Level = 115,
    boost2Status = 116,
    boost2Band1Level = 117,
    boost2Band2Level = 118,
    boost2Band3Level = 119,
    boost2Band4Level = 120,
    boost2Band5Level = 121,
    boost2Band6Level = 122,
    od4Status = 123,
    od4Gain = 124,
    od4Bright = 125,
    od4Attack = 126,
    od4Level = 127,
    dist1Status = 128,
    dist1Gain = 129,
    dist1Low = 130,
    dist1High = 131,
    dist1Level = 132,
    spaceReverbStatus = 133,
    spaceReverbWetLevel = 134,
    spaceReverbDryLevel = 135,
    spaceReverbPreDelay = 136,
    spaceReverbTime = 137,
    spaceReverbHpf = 138,
    spaceReverbLpf = 139,
    spaceReverbModRate = 140,
    spaceReverbModDepth = 141,
    spaceReverbShimmerLevel = 142,
    spaceReverbShimmerDelay = 143,
    spaceReverbShimmerMode = 144,
    volumePedalStatus = 145,
    volumePedalLevel = 146,
    wahStatus = 147,
    wahLevel = 148,
    wahAutoBypass = 149,
    effectsTailSpillover = 150,
    octaverStatus = 151,
    octaverShift = 152,
    octaverSemitoneMode = 153,
    octaverDryLevel = 154,
    octaverWetLevel = 155,
    doublerStatus = 156,
    doublerTightness = 157,
    doublerSpread = 158,
    doublerBalance = 159,
    doublerFocus = 160,
    doublerStability = 161,
    stomp1Status = 162,
    stomp1Gain = 163,
    stomp1Volume = 164,
    stomp1Tone1 = 165,
    stomp1Tone2 = 166,
    stomp1Tone3 = 167,
    stomp2Status = 168,
    stomp2Gain = 169,
    stomp2Volume = 170,
    stomp2Tone1 = 171,
    stomp2Tone2 = 172,
    stomp2Tone3 = 173,
    stomp3Status = 174,
    stomp3Gain = 175,
    stomp3Volume = 176,
    stomp3Tone1 = 177,
    stomp3Tone2 = 178,
    stomp3Tone3 = 179,
};

/** How an entry shows its value: the framework's default text (value, decimals, unit) or one of
    the four texts of the table. */
enum class ValueText
{
    standard,
    onOff,        // "Off" below 0.5, else "On"
    prePost,      // "Pre" below 0.5, else "Post"
    decibelOrOff, // "OFF" at -92 and below, else the value with one decimal and " dB"
    tempoDivision // the tempo-division name at the rounded value (halves to even)
};

/** The four value texts; the plug-in gives the toolkit's (which also read typed text back), a
    test may give its own. An empty function leaves the entry on the default text. */
struct ValueTextFunctions
{
    Ostrum::ParametricComponent::ValueToTextFunction onOff;
    Ostrum::ParametricComponent::ValueToTextFunction prePost;
    Ostrum::ParametricComponent::ValueToTextFunction decibelOrOff;
    Ostrum::ParametricComponent::ValueToTextFunction tempoDivision;

    const Ostrum::ParametricComponent::ValueToTextFunction* find(ValueText text) const noexcept;
};

/** The units a host parameter can reach; a pair or trio of units takes the same parameter on each
    of its units. */
enum class Unit : int
{
    none,
    tuner,
    rig,     // the amplifier chain
    delays,  // the two pre delays and the post delay
    reverbs, // the two pre reverbs and the post reverb
    spaceReverb,
    choruses, // left and right
    flangers, // left and right
    phasers,  // left and right
    tremolos, // left and right
    doubler
};

/** What the router does with a change of the entry. */
enum class Rule : int
{
    route,          // the unit parameter of the entry's reach takes the value
    ignored,        // nothing, although the entry has a binding
    forcedOff,      // the reach takes 0 whatever the value: a unit this product does not offer
    stompSwitch,    // the reach takes the value, then the stomps section is switched on with it
    effectSwitch,   // the reach takes the value, then the effects section is switched on with it
    gateThreshold,  // both noise gates (threshold, and on above the bottom), the rig's and the preview player's gate
    effectsSection, // the processing state of every effect unit
    delaySwitch,    // the delays on at the program's placement, or all off
    delayPlacement, // the placement of the delays while they are on
    reverbSwitch,   // the same for the reverbs
    reverbPlacement,
    outputGain,   // the block's output gain, -24 to 24 dB
    tailSpillover // the tail spill-over switch of every delay and reverb
};

/** The trace slots whose traces set host parameters when they are loaded. */
enum class TraceSlot : int
{
    none,
    amp,
    stomp1,
    stomp2,
    stomp3
};

/** The parameters of a trace, in the order of a trace program. */
namespace trace
{
enum Parameter : int
{
    gain = 0,
    volume,
    tonestackBass,
    tonestackMiddle,
    tonestackTreble,
    powerampResonance,
    powerampPresence,
    powerampLevel,
    cabMicXPosition,
    cabMicYPosition,
    cabMicZPosition,
    cabMicAngle,
    cabResonance,
    cabHpfFrequency,
    cabLpfFrequency,
    parameterCount
};
} // namespace trace

/** The range, unit text, decimals and value text of an entry (the real value of normalised x is
    min + (max - min) * x). */
struct Look
{
    float min;
    float max;
    const char* unit;
    int decimals;
    ValueText text = ValueText::standard;
};

/** One host parameter. */
struct Entry
{
    int index = -1;
    const char* id = nullptr;
    const char* displayName = nullptr; // the id itself when it is shown as it is; null for a placeholder
    int placeholderNumber = 0;         // the number a placeholder is shown with; 0 for a named entry
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f; // normalised, as declared (the embedded default program gives the factory values)
    const char* unit = "";
    int decimals = 2;
    ValueText text = ValueText::standard;
    bool meta = false;
    int version = 1;

    RigvaleSection section = RigvaleSection::none;
    Rule rule = Rule::route;
    Unit reach = Unit::none; // the unit (or units) it drives
    int reachParameter = -1; // that unit's own parameter index
    TraceSlot traceSlot = TraceSlot::none;
    int traceParameter = -1; // the trace parameter that sets it when a trace is loaded into traceSlot
    bool setByPacks = true;  // whether a pack preset's parameter of the same name sets it

    // The row's columns, one call each (each gives a changed copy).
    constexpr Entry in(RigvaleSection s) const noexcept
    {
        Entry e = *this;
        e.section = s;
        return e;
    }
    constexpr Entry to(Unit u, int parameter) const noexcept
    {
        Entry e = *this;
        e.reach = u;
        e.reachParameter = parameter;
        return e;
    }
    constexpr Entry by(Rule r) const noexcept
    {
        Entry e = *this;
        e.rule = r;
        return e;
    }
    constexpr Entry fromTrace(TraceSlot slot, int parameter) const noexcept
    {
        Entry e = *this;
        e.traceSlot = slot;
        e.traceParameter = parameter;
        return e;
    }
    constexpr Entry asMeta() const noexcept
    {
        Entry e = *this;
        e.meta = true;
        return e;
    }
    constexpr Entry since(int v) const noexcept
    {
        Entry e = *this;
        e.version = v;
        return e;
    }
    constexpr Entry notSetByPacks() const noexcept
    {
        Entry e = *this;
        e.setByPacks = false;
        return e;
    }
};

namespace rows
{
/** Shown under its id. */
inline constexpr const char* same = nullptr;

inline constexpr Look onOffSwitch{ 0.0f, 1.0f, "", 2, ValueText::onOff };
inline constexpr Look prePostSwitch{ 0.0f, 1.0f, "", 2, ValueText::prePost };

constexpr Entry named(Index index, const char* id, const char* displayName, Look look, float defaultValue) noexcept
{
    Entry e;
    e.index = index;
    e.id = id;
    e.displayName = displayName != nullptr ? displayName : id;
    e.min = look.min;
    e.max = look.max;
    e.unit = look.unit;
    e.decimals = look.decimals;
    e.text = look.text;
    e.defaultValue = defaultValue;
    return e;
}

/** Shown as "UNUSED " and its number, range 0 to 1, no unit, 2 decimals, the default text. */
constexpr Entry placeholder(Index index, const char* id, int number, float defaultValue) noexcept
{
    Entry e;
    e.index = index;
    e.id = id;
    e.placeholderNumber = number;
    e.defaultValue = defaultValue;
    return e;
}

inline constexpr RigvaleSection stomps = RigvaleSection::stomps, eq = RigvaleSection::eq, effects = RigvaleSection::effects;
inline constexpr Unit tuner = Unit::tuner, rig = Unit::rig, delays = Unit::delays, reverbs = Unit::reverbs, spaceReverb = Unit::spaceReverb,
                      choruses = Unit::choruses, flangers = Unit::flangers, phasers = Unit::phasers, tremolos = Unit::tremolos,
                      doubler = Unit::doubler;
inline constexpr Rule ignored = Rule::ignored, forcedOff = Rule::forcedOff, stompSwitch = Rule::stompSwitch,
                      effectSwitch = Rule::effectSwitch, gateThreshold = Rule::gateThreshold, effectsSection = Rule::effectsSection,
                      delaySwitch = Rule::delaySwitch, delayPlacement = Rule::delayPlacement, reverbSwitch = Rule::reverbSwitch,
                      reverbPlacement = Rule::reverbPlacement, outputGain = Rule::outputGain, tailSpillover = Rule::tailSpillover;
/** The rig's slots by the chain's own names. */
namespace chain = Ostrum::ChainParameters;
inline constexpr TraceSlot amp = TraceSlot::amp, stomp1 = TraceSlot::stomp1, stomp2 = TraceSlot::stomp2, stomp3 = TraceSlot::stomp3;

// The number 08 of the placeholders is never used; the capture stomps came in later versions, and
// the third one's switch kept version 1.
// clang-format off
inline constexpr std::array<Entry, count> table = {
    placeholder(unused, "UNUSED", 1, 0.5f).by(ignored),
    placeholder(tunerStatus, "Tuner Status", 2, 0.5f).to(tuner, 0),
    named(noiseGateThreshold, "Noise Gate Threshold", "Gate Threshold", { -92, 0, "", 2, ValueText::decibelOrOff }, 0.0f).by(gateThreshold).notSetByPacks(),
    named(stompsStatus, "Stomps Status", same, onOffSwitch, 1.0f).in(stomps).to(rig, chain::stompsStatus),
    placeholder(preEqStatus, "PreEq Status", 3, 1.0f).to(rig, chain::preEqStatus).by(ignored),
    placeholder(preampStatus, "Preamp Status", 4, 1.0f).to(rig, chain::preampStatus).by(ignored),
    placeholder(tonestackStatus, "Tonestack Status", 5, 1.0f).to(rig, chain::tonestackStatus).by(ignored),
    placeholder(powerampStatus, "Poweramp Status", 6, 1.0f).to(rig, chain::powerampStatus).by(ignored),
    placeholder(cabStatus, "Cab Status", 7, 1.0f).to(rig, chain::cabinetStatus).by(ignored),
    named(postEqStatus, "PostEq Status", "EQ Status", onOffSwitch, 1.0f).in(eq).to(rig, chain::postEqStatus),
    named(effectsStatus, "Effects Status", same, onOffSwitch, 1.0f).in(effects).to(rig, chain::firstPlaceholder).by(effectsSection),
    named(compStatus, "Comp Status", "Compressor Status", onOffSwitch, 0.0f).in(stomps).to(rig, chain::compressorStatus).by(stompSwitch).asMeta(),
    named(compThreshold, "Comp Threshold", "Compressor Threshold", { -24, 6, "dB", 1 }, 0.5f).in(stomps).to(rig, chain::compressorThreshold),
    named(compRatio, "Comp Ratio", "Compressor Ratio", { 1, 4, ": 1", 1 }, 0.5f).in(stomps).to(rig, chain::compressorRatio),
    named(compAttack, "Comp Attack", "Compressor Attack", { 1, 20, "ms", 0 }, 0.5f).in(stomps).to(rig, chain::compressorAttack),
    named(compRelease, "Comp Release", "Compressor Release", { 50, 500, "ms", 0 }, 0.5f).in(stomps).to(rig, chain::compressorRelease),
    named(compMakeupGain, "Comp MakeupGain", "Compressor Makeup Gain", { -18, 18, "dB", 1 }, 0.5f).in(stomps).to(rig, chain::compressorMakeupGain),
    placeholder(od1Status, "Od1 Status", 42, 0.0f).in(stomps).to(rig, chain::od1Status).by(forcedOff).asMeta(),
    placeholder(od1Gain, "Od1 Gain", 43, 0.0f).in(stomps).to(rig, chain::od1Gain),
    placeholder(od1Tone, "Od1 Tone", 44, 0.5f).in(stomps).to(rig, chain::od1Tone),
    placeholder(od1Level, "Od1 Level", 45, 0.5f).in(stomps).to(rig, chain::od1Level),
    named(od2Status, "Od2 Status", "Overdrive 1 Status", onOffSwitch, 0.0f).in(stomps).to(rig, chain::od2Status).by(stompSwitch).asMeta(),
    named(od2Gain, "Od2 Gain", "Overdrive 1 Drive", { 0, 10, "", 1 }, 0.0f).in(stomps).to(rig, chain::od2Gain),
    named(od2Tone, "Od2 Tone", "Overdrive 1 Tone", { 0, 10, "", 1 }, 0.5f).in(stomps).to(rig, chain::od2Tone),
    named(od2Level, "Od2 Level", "Overdrive 1 Balance", { 0, 10, "", 1 }, 0.5f).in(stomps).to(rig, chain::od2Level),
    named(od3Status, "Od3 Status", "Overdrive 2 Status", onOffSwitch, 0.0f).in(stomps).to(rig, chain::od3Status).by(stompSwitch).asMeta(),
    named(od3Gain, "Od3 Gain", "Overdrive 2 Gain", { 0, 10, "", 1 }, 0.0f).in(stomps).to(rig, chain::od3Gain),
    named(od3Bass, "Od3 Bass", "Overdrive 2 Bass", { 0, 10, "", 1 }, 0.5f).in(stomps).to(rig, chain::od3Bass),
    named(od3Treble, "Od3 Treble", "Overdrive 2 Treble", { 0, 10, "", 1 }, 0.5f).in(stomps).to(rig, chain::od3Treble),
    named(od3Level, "Od3 Level", "Overdrive 2 Volume", { 0, 10, "", 1 }, 0.5f).in(stomps).to(rig, chain::od3Level),
    named(preampGain, "Preamp Gain", "Amp Gain", { 0, 10, "", 1 }, 0.5f).to(rig, chain::preampGain).fromTrace(amp, trace::gain),
    named(preampBass, "Preamp Bass", "Amp Bass", { 0, 10, "", 1 }, 0.5f).to(rig, chain::preampBass).fromTrace(amp, trace::tonestackBass),
    named(preampMids, "Preamp Mids", "Amp Middle", { 0, 10, "", 1 }, 0.5f).to(rig, chain::preampMids).fromTrace(amp, trace::tonestackMiddle),
    named(preampTreble, "Preamp Treble", "Amp Treble", { 0, 10, "", 1 }, 0.5f).to(rig, chain::preampTreble).fromTrace(amp, trace::tonestackTreble),
    named(preampVolume, "Preamp Volume", "Amp Master", { 0, 10, "", 1 }, 0.5f).to(rig, chain::preampVolume).fromTrace(amp, trace::volume),
    named(powerampResonance, "Poweramp Resonance", "Amp Resonance", { 0, 10, "", 1 }, 0.5f).to(rig, chain::powerampResonance).fromTrace(amp, trace::powerampResonance),
    named(powerampPresence, "Poweramp Presence", "Amp Presence", { 0, 10, "", 1 }, 0.5f).to(rig, chain::powerampPresence).fromTrace(amp, trace::powerampPresence),
    named(powerampBias, "Poweramp Bias", "Amp Bias", { 0, 100, "%", 1 }, 0.5f).to(rig, chain::powerampBias),
    named(powerampSag, "Poweramp Sag", "Amp Sag", { 0, 100, "%", 1 }, 0.0f).to(rig, chain::powerampSag),
    named(powerampLevel, "Poweramp Level", "Amp Level", { 0, 10, "", 1 }, 0.5f).to(rig, chain::powerampLevel).fromTrace(amp, trace::powerampLevel),
    placeholder(ampStatus, "AmpStatus", 41, 1.0f).to(rig, chain::ampStatus).since(4),
    named(cabMicXPosition, "Cab Mic X Position", "Cab1 Mic X Position", { 0, 100, "%", 0 }, 0.5f).to(rig, chain::cabMicX).fromTrace(amp, trace::cabMicXPosition),
    named(cabMicYPosition, "Cab Mic Y Position", "Cab1 Mic Y Position", { 0, 100, "%", 0 }, 0.5f).to(rig, chain::cabMicY).fromTrace(amp, trace::cabMicYPosition),
    named(cabMicZPosition, "Cab Mic Z Position", "Cab1 Mic Distance", { 0, 100, "%", 0 }, 0.0f).to(rig, chain::cabMicZ).fromTrace(amp, trace::cabMicZPosition),
    named(cabMicAngle, "Cab Mic Angle", "Cab1 Mic Angle", { 0, 45, "", 0 }, 0.0f).to(rig, chain::cabMicAngle).fromTrace(amp, trace::cabMicAngle),
    named(cabResonance, "Cab Resonance", "Cab1 Resonance", { 0, 100, "%", 0 }, 0.0f).to(rig, chain::cabResonance).fromTrace(amp, trace::cabResonance),
    named(cabHpfFreq, "Cab HPF Freq", "Cab1 Hipass", { 10, 400, "Hz", 0 }, 0.0f).to(rig, chain::cabHpf).fromTrace(amp, trace::cabHpfFrequency),
    named(cabLpfFreq, "Cab LPF Freq", "Cab1 Lopass", { 6, 22.05f, "KHz", 1 }, 1.0f).to(rig, chain::cabLpf).fromTrace(amp, trace::cabLpfFrequency),
    placeholder(cabLevel, "CabLevel", 27, 0.5f).to(rig, chain::cabLevel).since(4),
    placeholder(cabPhase, "CabPhase", 28, 0.0f).to(rig, chain::cabPhase).since(4),
    placeholder(cab1Status, "CabStatus", 29, 1.0f).to(rig, chain::cabStatus).since(4),
    placeholder(cab2MicXPosition, "Cab2MicXPosition", 30, 0.5f).to(rig, chain::cab2MicX).since(4),
    placeholder(cab2MicYPosition, "Cab2MicYPosition", 31, 0.5f).to(rig, chain::cab2MicY).since(4),
    placeholder(cab2MicZPosition, "Cab2MicZPosition", 32, 0.0f).to(rig, chain::cab2MicZ).since(4),
    placeholder(cab2MicAngle, "Cab2MicAngle", 33, 0.0f).to(rig, chain::cab2MicAngle).since(4),
    placeholder(cab2Resonance, "Cab2Resonance", 34, 0.0f).to(rig, chain::cab2Resonance).since(4),
    placeholder(cab2HpfFrequency, "Cab2HPFFrequency", 35, 0.0f).to(rig, chain::cab2Hpf).since(4),
    placeholder(cab2LpfFrequency, "Cab2LPFFrequency", 36, 1.0f).to(rig, chain::cab2Lpf).since(4),
    placeholder(cab2Level, "Cab2Level", 37, 0.5f).to(rig, chain::cab2Level).since(4),
    placeholder(cab2Phase, "Cab2Phase", 38, 0.0f).to(rig, chain::cab2Phase).since(4),
    placeholder(cab2Status, "Cab2Status", 39, 1.0f).to(rig, chain::cab2Status).since(4),
    placeholder(cabsBalance, "CabsBalance", 40, 0.5f).to(rig, chain::cabsBalance).since(4),
    named(postEqHpFreq, "Post Eq Hp Freq", "EQ HP Freq", { 10, 400, "Hz", 0 }, 0.0f).in(eq).to(rig, chain::postEqHpFreq),
    named(postEqLsFreq, "Post Eq Ls Freq", "EQ LS Freq", { 40, 1000, "Hz", 0 }, 0.5f).in(eq).to(rig, chain::postEqLsFreq),
    named(postEqLsGain, "Post Eq Ls Gain", "EQ LS Gain", { -18, 18, "dB", 1 }, 0.5f).in(eq).to(rig, chain::postEqLsGain),
    named(postEqP1Freq, "Post Eq P1 Freq", "EQ P1 Freq", { 10, 4000, "Hz", 0 }, 0.5f).in(eq).to(rig, chain::postEqP1Freq),
    named(postEqP1Gain, "Post Eq P1 Gain", "EQ P1 Gain", { -18, 18, "dB", 1 }, 0.5f).in(eq).to(rig, chain::postEqP1Gain),
    named(postEqP1Q, "Post Eq P1 Q", "EQ P1 Q", { 0.1f, 5, "", 1 }, 0.5f).in(eq).to(rig, chain::postEqP1Q),
    named(postEqP2Freq, "Post Eq P2 Freq", "EQ P2 Freq", { 1, 22, "KHz", 1 }, 0.5f).in(eq).to(rig, chain::postEqP2Freq),
    named(postEqP2Gain, "Post Eq P2 Gain", "EQ P2 Gain", { -18, 18, "dB", 1 }, 0.5f).in(eq).to(rig, chain::postEqP2Gain),
    named(postEqP2Q, "Post Eq P2 Q", "EQ P2 Q", { 0.1f, 5, "", 1 }, 0.5f).in(eq).to(rig, chain::postEqP2Q),
    named(postEqHsFreq, "Post Eq Hs Freq", "EQ HS Freq", { 0.8f, 22, "KHz", 1 }, 0.5f).in(eq).to(rig, chain::postEqHsFreq),
    named(postEqHsGain, "Post Eq Hs Gain", "EQ HS Gain", { -18, 18, "dB", 1 }, 0.5f).in(eq).to(rig, chain::postEqHsGain),
    named(postEqLpFreq, "Post Eq Lp Freq", "EQ LP Freq", { 2, 22, "KHz", 1 }, 1.0f).in(eq).to(rig, chain::postEqLpFreq),
    named(postEqLevel, "Post Eq Level", "EQ Gain", { -18, 18, "dB", 1 }, 0.5f).in(eq).to(rig, chain::postEqLevel),
    named(delayStatus, "Delay Status", same, onOffSwitch, 0.0f).in(effects).to(delays, 0).by(delaySwitch).asMeta(),
    named(delayTime, "Delay Delay Time", "Delay Time (MS)", { 1, 2000, "ms", 0 }, 0.5f).in(effects).to(delays, 1),
    named(delayTempo, "Delay Delay Tempo", "Delay Time (Tempo Division)", { 0, 20, "", 2, ValueText::tempoDivision }, 0.5f).in(effects).to(delays, 2),
    named(delayBpmSync, "Delay BPM Sync", same, onOffSwitch, 1.0f).in(effects).to(delays, 3),
    named(delayFeedback, "Delay Feedback", same, { 0, 100, "%", 0 }, 0.5f).in(effects).to(delays, 4),
    named(delayMix, "Delay Mix", same, { 0, 100, "%", 0 }, 0.5f).in(effects).to(delays, 6),
    named(delayHpf, "Delay HPF", "Delay Hipass", { 20, 1000, "Hz", 0 }, 0.0f).in(effects).to(delays, 8),
    named(delayLpf, "Delay LPF", "Delay Lopass", { 1, 22.05f, "KHz", 1 }, 1.0f).in(effects).to(delays, 9),
    named(delayModRate, "Delay Mod Rate", same, { 0.1f, 10, "Hz", 1 }, 0.5f).in(effects).to(delays, 11),
    named(delayModDepth, "Delay Mod Depth", same, { 0, 100, "%", 0 }, 0.0f).in(effects).to(delays, 12),
    named(delayPosition, "Delay Position", same, prePostSwitch, 1.0f).in(effects).by(delayPlacement),
    named(reverbStatus, "Reverb Status", same, onOffSwitch, 0.0f).in(effects).to(reverbs, 0).by(reverbSwitch).asMeta(),
    named(reverbWetLevel, "Reverb Wet Level", same, { 0, 100, "%", 0 }, 0.5f).in(effects).to(reverbs, 3),
    named(reverbDryLevel, "Reverb Dry Level", same, { 0, 100, "%", 0 }, 1.0f).in(effects).to(reverbs, 2),
    named(reverbPreDelay, "Reverb Pre Delay", "Reverb Delay", { 0, 200, "ms", 0 }, 0.0f).in(effects).to(reverbs, 4),
    named(reverbTime, "Reverb Time", "Reverb Length", { 0, 100, "%", 0 }, 0.5f).in(effects).to(reverbs, 5),
    named(reverbHpf, "Reverb HPF", "Reverb HP", { 20, 1000, "Hz", 0 }, 0.0f).in(effects).to(reverbs, 8),
    named(reverbLpf, "Reverb LPF", "Reverb LP", { 1, 22.05f, "KHz", 1 }, 1.0f).in(effects).to(reverbs, 9),
    named(reverbModRate, "Reverb Mod Rate", same, { 0.1f, 10, "Hz", 1 }, 0.5f).in(effects).to(reverbs, 7),
    named(reverbModDepth, "Reverb Mod Depth", same, { 0, 100, "%", 0 }, 0.0f).in(effects).to(reverbs, 6),
    named(reverbPosition, "Reverb Position", same, prePostSwitch, 1.0f).in(effects).by(reverbPlacement),
    placeholder(chorusStatus, "Chorus Status", 75, 0.0f).in(effects).to(choruses, 0).by(forcedOff).asMeta(),
    placeholder(chorusRate, "Chorus Rate", 76, 0.5f).in(effects).to(choruses, 3),
    placeholder(chorusDepth, "Chorus Depth", 77, 0.0f).in(effects).to(choruses, 2),
    placeholder(chorusLevel, "Chorus Level", 78, 0.5f).in(effects).to(choruses, 4),
    placeholder(flangerStatus, "Flanger Status", 79, 0.0f).in(effects).to(flangers, 0).by(forcedOff).asMeta(),
    placeholder(flangerRate, "Flanger Rate", 80, 0.5f).in(effects).to(flangers, 4),
    placeholder(flangerDepth, "Flanger Depth", 81, 0.0f).in(effects).to(flangers, 3),
    placeholder(flangerFeedback, "Flanger Feedback", 82, 0.0f).in(effects).to(flangers, 5),
    placeholder(flangerDelay, "Flanger Delay", 83, 0.5f).in(effects).to(flangers, 2),
    placeholder(flangerLevel, "Flanger Level", 84, 0.5f).in(effects).to(flangers, 6),
    placeholder(phaserStatus, "Phaser Status", 85, 0.0f).in(effects).to(phasers, 0).by(forcedOff).asMeta(),
    placeholder(phaserRate, "Phaser Rate", 86, 0.5f).in(effects).to(phasers, 3),
    placeholder(phaserDepth, "Phaser Depth", 87, 0.0f).in(effects).to(phasers, 2),
    placeholder(phaserLevel, "Phaser Level", 88, 0.5f).in(effects).to(phasers, 4),
    named(tremoloStatus, "Tremolo Status", same, onOffSwitch, 0.0f).in(effects).to(tremolos, 0).by(effectSwitch).asMeta(),
    named(tremoloRate, "Tremolo Rate", same, { 1, 10, "Hz", 2 }, 0.5f).in(effects).to(tremolos, 3),
    named(tremoloDepth, "Tremolo Depth", same, { 0, 100, "%", 0 }, 0.0f).in(effects).to(tremolos, 2),
    named(outputLevel, "Output Level", same, { -24, 24, "dB", 1 }, 0.5f).by(outputGain).notSetByPacks(),
    placeholder(boost1Status, "Boost1 Status", 46, 0.0f).in(stomps).to(rig, chain::boost1Status).by(forcedOff).asMeta(),
    placeholder(boost1Level, "Boost1 Level", 47, 0.5f).in(stomps).to(rig, chain::boost1Level),
    placeholder(boost2Status, "Boost2 Status", 58, 0.0f).in(stomps).to(rig, chain::boost2Status).by(forcedOff).asMeta(),
    placeholder(boost2Band1Level, "Boost2 Band1 Level", 59, 0.5f).in(stomps).to(rig, chain::boost2Band1Level),
    placeholder(boost2Band2Level, "Boost2 Band2 Level", 60, 0.5f).in(stomps).to(rig, chain::boost2Band2Level),
    placeholder(boost2Band3Level, "Boost2 Band3 Level", 61, 0.5f).in(stomps).to(rig, chain::boost2Band3Level),
    placeholder(boost2Band4Level, "Boost2 Band4 Level", 62, 0.5f).in(stomps).to(rig, chain::boost2Band4Level),
    placeholder(boost2Band5Level, "Boost2 Band5 Level", 63, 0.5f).in(stomps).to(rig, chain::boost2Band5Level),
    placeholder(boost2Band6Level, "Boost2 Band6 Level", 64, 0.5f).in(stomps).to(rig, chain::boost2Band6Level),
    placeholder(od4Status, "Od4 Status", 48, 0.0f).in(stomps).to(rig, chain::od4Status).by(forcedOff).asMeta(),
    placeholder(od4Gain, "Od4 Gain", 49, 0.0f).in(stomps).to(rig, chain::od4Gain),
    placeholder(od4Bright, "Od4 Bright", 50, 0.5f).in(stomps).to(rig, chain::od4Bright),
    placeholder(od4Attack, "Od4 Attack", 51, 0.0f).in(stomps).to(rig, chain::od4Attack),
    placeholder(od4Level, "Od4 Level", 52, 0.5f).in(stomps).to(rig, chain::od4Level),
    placeholder(dist1Status, "Dist1 Status", 53, 0.0f).in(stomps).to(rig, chain::dist1Status).by(forcedOff).asMeta(),
    placeholder(dist1Gain, "Dist1 Gain", 54, 0.5f).in(stomps).to(rig, chain::dist1Gain),
    placeholder(dist1Low, "Dist1 Low", 55, 0.5f).in(stomps).to(rig, chain::dist1Low),
    placeholder(dist1High, "Dist1 High", 56, 0.5f).in(stomps).to(rig, chain::dist1High),
    placeholder(dist1Level, "Dist1 Level", 57, 0.5f).in(stomps).to(rig, chain::dist1Level),
    placeholder(spaceReverbStatus, "Zuzederuv Status", 89, 0.0f).in(effects).to(spaceReverb, 0).by(forcedOff).asMeta(),
    placeholder(spaceReverbWetLevel, "Zuzederuv Wet Level", 90, 0.5f).in(effects).to(spaceReverb, 2),
    placeholder(spaceReverbDryLevel, "Zuzederuv Dry Level", 91, 1.0f).in(effects).to(spaceReverb, 1),
    placeholder(spaceReverbPreDelay, "Zuzederuv Pre Delay", 92, 0.0f).in(effects).to(spaceReverb, 3),
    placeholder(spaceReverbTime, "Zuzederuv Time", 93, 1.0f).in(effects).to(spaceReverb, 6),
    placeholder(spaceReverbHpf, "Zuzederuv HPF", 94, 0.0f).in(effects).to(spaceReverb, 23),
    placeholder(spaceReverbLpf, "Zuzederuv LPF", 95, 1.0f).in(effects).to(spaceReverb, 24),
    placeholder(spaceReverbModRate, "Zuzederuv Mod Rate", 96, 0.5f).in(effects).to(spaceReverb, 25),
    placeholder(spaceReverbModDepth, "Zuzederuv Mod Depth", 97, 0.0f).in(effects).to(spaceReverb, 26),
    placeholder(spaceReverbShimmerLevel, "Zuzederuv Shimmer Level", 98, 0.5f).in(effects).to(spaceReverb, 19),
    placeholder(spaceReverbShimmerDelay, "Zuzederuv Shimmer Delay", 99, 0.5f).in(effects).to(spaceReverb, 20),
    placeholder(spaceReverbShimmerMode, "Zuzederuv Shimmer Mode", 100, 0.0f).in(effects).to(spaceReverb, 21),
    placeholder(volumePedalStatus, "Volume Pedal Status", 70, 0.0f).in(stomps).to(rig, chain::volumePedalStatus).by(forcedOff).asMeta(),
    placeholder(volumePedalLevel, "Volume Pedal Level", 71, 1.0f).in(stomps).to(rig, chain::volumePedalLevel),
    placeholder(wahStatus, "Wha1 Status", 72, 0.0f).in(stomps).to(rig, chain::wahStatus).by(forcedOff).asMeta(),
    placeholder(wahLevel, "Wha1 Level", 73, 0.5f).in(stomps).to(rig, chain::wahLevel),
    placeholder(wahAutoBypass, "Wha1 AutoBypass", 74, 0.0f).in(stomps).to(rig, chain::wahAutoBypass),
    named(effectsTailSpillover, "Effects Tail Spillover", same, onOffSwitch, 0.0f).in(effects).by(tailSpillover),
    placeholder(octaverStatus, "Octaver Status", 65, 0.0f).in(stomps).to(rig, chain::octaverStatus).by(forcedOff).asMeta(),
    placeholder(octaverShift, "Octaver Shift", 66, 1.0f).in(stomps).to(rig, chain::octaverShift),
    placeholder(octaverSemitoneMode, "Octaver Semitone Mode", 67, 1.0f).in(stomps).to(rig, chain::octaverSemitoneMode),
    placeholder(octaverDryLevel, "Octaver Dry Level", 68, 0.0f).in(stomps).to(rig, chain::octaverDryLevel),
    placeholder(octaverWetLevel, "Octaver Wet Level", 69, 1.0f).in(stomps).to(rig, chain::octaverWetLevel),
    placeholder(doublerStatus, "Doubler Status", 101, 0.0f).in(effects).to(doubler, 0).by(forcedOff).asMeta(),
    placeholder(doublerTightness, "Doubler Tightness", 102, 0.5f).in(effects).to(doubler, 1),
    placeholder(doublerSpread, "Doubler Spread", 103, 0.5f).in(effects).to(doubler, 2),
    placeholder(doublerBalance, "Doubler Balance", 104, 0.5f).in(effects).to(doubler, 3),
    placeholder(doublerFocus, "Doubler Focus", 105, 0.5f).in(effects).to(doubler, 4),
    placeholder(doublerStability, "Doubler Stability", 106, 0.5f).in(effects).to(doubler, 5),
    placeholder(stomp1Status, "Mimeon Stomp 1 Status", 9, 0.0f).in(stomps).to(rig, chain::stomp1Status).by(stompSwitch).asMeta().since(2),
    placeholder(stomp1Gain, "Mimeon Stomp 1 Gain", 10, 0.5f).in(stomps).to(rig, chain::stomp1Gain).fromTrace(stomp1, trace::gain).since(2),
    placeholder(stomp1Volume, "Mimeon Stomp 1 Volume", 11, 0.5f).in(stomps).to(rig, chain::stomp1Volume).fromTrace(stomp1, trace::volume).since(2),
    placeholder(stomp1Tone1, "NeuralMimeonStomp1Tone1", 12, 0.5f).in(stomps).to(rig, chain::stomp1Tone1).fromTrace(stomp1, trace::tonestackTreble).since(3),
    placeholder(stomp1Tone2, "NeuralMimeonStomp1Tone2", 13, 0.5f).in(stomps).to(rig, chain::stomp1Tone2).fromTrace(stomp1, trace::tonestackBass).since(3),
    placeholder(stomp1Tone3, "NeuralMimeonStomp1Tone3", 14, 0.5f).in(stomps).to(rig, chain::stomp1Tone3).fromTrace(stomp1, trace::tonestackMiddle).since(3),
    placeholder(stomp2Status, "Mimeon Stomp 2 Status", 15, 0.0f).in(stomps).to(rig, chain::stomp2Status).by(stompSwitch).asMeta().since(2),
    placeholder(stomp2Gain, "Mimeon Stomp 2 Gain", 16, 0.5f).in(stomps).to(rig, chain::stomp2Gain).fromTrace(stomp2, trace::gain).since(2),
    placeholder(stomp2Volume, "Mimeon Stomp 2 Volume", 17, 0.5f).in(stomps).to(rig, chain::stomp2Volume).fromTrace(stomp2, trace::volume).since(2),
    placeholder(stomp2Tone1, "NeuralMimeonStomp2Tone1", 18, 0.5f).in(stomps).to(rig, chain::stomp2Tone1).fromTrace(stomp2, trace::tonestackTreble).since(3),
    placeholder(stomp2Tone2, "NeuralMimeonStomp2Tone2", 19, 0.5f).in(stomps).to(rig, chain::stomp2Tone2).fromTrace(stomp2, trace::tonestackBass).since(3),
    placeholder(stomp2Tone3, "NeuralMimeonStomp2Tone3", 20, 0.5f).in(stomps).to(rig, chain::stomp2Tone3).fromTrace(stomp2, trace::tonestackMiddle).since(3),
    placeholder(stomp3Status, "Mimeon Stomp 3 Status", 21, 0.0f).in(stomps).to(rig, chain::stomp3Status).by(stompSwitch).asMeta(),
    placeholder(stomp3Gain, "Mimeon Stomp 3 Gain", 22, 0.5f).in(stomps).to(rig, chain::stomp3Gain).fromTrace(stomp3, trace::gain).since(2),
    placeholder(stomp3Volume, "Mimeon Stomp 3 Volume", 23, 0.5f).in(stomps).to(rig, chain::stomp3Volume).fromTrace(stomp3, trace::volume).since(2),
    placeholder(stomp3Tone1, "NeuralMimeonStomp3Tone1", 24, 0.5f).in(stomps).to(rig, chain::stomp3Tone1).fromTrace(stomp3, trace::tonestackTreble).since(3),
    placeholder(stomp3Tone2, "NeuralMimeonStomp3Tone2", 25, 0.5f).in(stomps).to(rig, chain::stomp3Tone2).fromTrace(stomp3, trace::tonestackBass).since(3),
    placeholder(stomp3Tone3, "NeuralMimeonStomp3Tone3", 26, 0.5f).in(stomps).to(rig, chain::stomp3Tone3).fromTrace(stomp3, trace::tonestackMiddle).since(3),
};
// clang-format on

constexpr bool everyRowAtItsIndex() noexcept
{
    for (int i = 0; i < count; ++i)
        if (table[static_cast<std::size_t>(i)].index != i)
            return false;
    return true;
}
static_assert(everyRowAtItsIndex(), "the rows are in index order, one per host parameter");
} // namespace rows

/** Every entry in index order. */
inline constexpr const std::array<Entry, count>& entries = rows::table;

/** The entry of a host index (0 to count - 1). */
constexpr const Entry& entry(int index) noexcept { return entries[static_cast<std::size_t>(index)]; }

/** The name a host shows: the display name, or "UNUSED " and the placeholder number (two digits
    below 100). */
Ostrum::String displayName(const Entry& entry);

/** Declares every entry into program, which must hold count parameters (a program built with
    room for count parameters): id, display name, range (linear), unit, decimals, value text, meta
    flag and version, and the entry's default as value and default. */
void declareAll(Ostrum::Program& program, const ValueTextFunctions& texts);

} // namespace RigvaleHostParameters
