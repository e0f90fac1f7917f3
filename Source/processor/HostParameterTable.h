#pragma once

// The plug-in's 180 host parameters. Host parameter i is parameter i of the processor's "Default"
// program; its name is the host parameter's ID and the key of the parameter in every stored
// program, so neither an index nor a name may ever change. 75 entries carry a display name; the
// other 105 are shown to a host as "UNUSED" and a number, although most of them drive real
// controls (the editor addresses them by index).

#include "framework/application/units/ParametricComponent.h"
#include "framework/application/units/Program.h"

namespace RigvaleHostParameters
{

constexpr int count = 180;

/** The host indices the processor handles by rule (the router, the block function, program and
    pack loading); every other index only passes through a binder. */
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
    od1Status = 17,
    od2Status = 21,
    od3Status = 25,
    cabMicXPosition = 41,
    cabLpfFreq = 47,
    delayStatus = 75,
    delayBpmSync = 78,
    delayPosition = 85,
    reverbStatus = 86,
    reverbPosition = 95,
    chorusStatus = 96,
    flangerStatus = 100,
    phaserStatus = 106,
    tremoloStatus = 110,
    outputLevel = 113,
    boost1Status = 114,
    boost2Status = 116,
    od4Status = 123,
    dist1Status = 128,
    spaceReverbStatus = 133,
    volumePedalStatus = 145,
    wahStatus = 147,
    effectsTailSpillover = 150,
    octaverStatus = 151,
    doublerStatus = 156,
    stomp1Status = 162,
    stomp2Status = 168,
    stomp3Status = 174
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

/** One entry as declared. */
struct Entry
{
    int index;
    const char* id;
    const char* displayName; // the id itself when it is the same; null for a placeholder
    int placeholderNumber;   // the number a placeholder is shown with; 0 for a named entry
    float min;
    float max;
    float defaultValue; // normalised
    const char* unit;
    int decimals;
    ValueText text;
    bool meta;
    int version;
};

/** The entry of a host index (0 to count - 1), as it is declared before the embedded default
    program gives the named entries their factory values. */
const Entry& entry(int index);

/** The name a host shows: the display name, or "UNUSED " and the placeholder number (two digits
    below 100). */
Ostrum::String displayName(const Entry& entry);

/** Declares every entry into program, which must hold count parameters (a program built with
    room for count parameters): id, display name, range (linear), unit, decimals, value text, meta
    flag and version, and the entry's default as value and default. */
void declareAll(Ostrum::Program& program, const ValueTextFunctions& texts);

} // namespace RigvaleHostParameters
