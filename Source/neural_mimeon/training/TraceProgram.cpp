/*
 * Builds the default trace and edits the metadata of existing ones, addressing entries by the key
 * strings of the trace vocabulary. The knobs and the type exclusions are constant tables that the
 * functions walk, so a change of defaults or rules is a change of a row. settleTraceType reads the
 * type from the trace itself, so the type entry must hold its final value before the call.
 */
#include "Source/neural_mimeon/training/TraceProgram.h"

#include "Source/processor/TraceVocabulary.h"

#include <array>
#include <utility>
#include <vector>

namespace Ostrum
{

namespace tv = TraceVocabulary;

namespace
{
// Sizes the table as well as the program. A row too many does not compile, but a missing row would
// compile and leave a null name at the end.
constexpr int traceParameterCount = 15;

constexpr std::array<std::pair<const char*, float>, traceParameterCount> traceParameters = { {
    { "Gain", 0.5f },
    { "Volume", 0.5f },
    { "TonestackBass", 0.5f },
    { "TonestackMiddle", 0.5f },
    { "TonestackTreble", 0.5f },
    { "PowerampResonance", 0.5f },
    { "PowerampPresence", 0.5f },
    { "PowerampLevel", 0.5f },
    { "CabMicXPosition", 0.5f },
    { "CabMicYPosition", 0.5f },
    { "CabMicZPosition", 0.0f },
    { "CabMicAngle", 0.0f },
    { "CabResonance", 0.0f },
    { "CabHPFFrequency", 0.0f },
    { "CabLPFFrequency", 1.0f },
} };

/** The keys a trace type does not hold, as the type table gives them (the types not listed
    hold every key). */
struct TypeExclusions
{
    tv::TraceTypeChoice type;
    std::vector<tv::TraceKey> emptied;
};

// Built on the first call and kept, because the rows hold vectors; C++ makes that initialisation
// happen once even when threads race.
const std::array<TypeExclusions, 4>& typeExclusions()
{
    using K = tv::TraceKey;
    static const std::array<TypeExclusions, 4> table = { {
        { tv::ampChoice, { K::cabinetKey, K::microphoneKey, K::stompKey } },
        { tv::ampCabChoice, { K::stompKey } },
        { tv::stompChoice, { K::amplifierKey, K::cabinetKey, K::microphoneKey } },
        { tv::stompAmpChoice, { K::cabinetKey, K::microphoneKey } },
    } };
    return table;
}
} // namespace

Program makeDefaultTraceProgram()
{
    Program program(String::fromUTF8("Default"), traceParameterCount, String());
    for (int i = 0; i < traceParameterCount; ++i)
    {
        const auto& [name, value] = traceParameters[static_cast<size_t>(i)];
        program.addParameter(i, String::fromUTF8(name), value, ParameterRange(), String::fromUTF8(""), false, 1);
    }
    // A new trace names no tonestack: an empty key reads as the generic amplifier's wherever a
    // tonestack is looked up.
    for (int key = 0; key < tv::traceKeyCount; ++key)
    {
        // The cast relies on the TraceKey values running from 0 to traceKeyCount - 1 without gaps.
        const auto k = static_cast<tv::TraceKey>(key);
        Variant value = Variant::fromUTF8("");
        if (k == tv::cabMatchingAudioFileStartTimeKey)
            value = Variant::fromDouble(tv::defaultCabMatchingStartTime);
        else if (k == tv::cabMatchingAudioFileEndTimeKey)
            value = Variant::fromDouble(tv::defaultCabMatchingEndTime);
        program.addMetadata(tv::traceKey(k), value);
    }
    return program;
}

void settleTraceType(Program& trace)
{
    // The type is matched by its exact text. With the text of ampCabChoice only the stomp key is
    // emptied; a text that matches no row changes nothing.
    const String type = traceMetadataText(trace, tv::traceKey(tv::traceTypeKey));
    for (const TypeExclusions& row : typeExclusions())
        if (type == tv::traceTypeText(row.type))
            for (const tv::TraceKey key : row.emptied)
                trace.setMetadataValue(tv::traceKey(key), Variant::fromUTF8(""));
}

// Only the very first character counts, so JSON text with white space before its brace is refused.
bool isTraceFileText(const String& text) { return text.startsWithCharacter('{'); }

void stampTraceMetadata(Program& trace, const String& key, const Variant& value)
{
    if (trace.findMetadata(key) != nullptr)
        trace.setMetadataValue(key, value);
    else
        trace.addMetadata(key, value);
}

String traceMetadataText(const Program& trace, const String& key)
{
    const Variant& value = trace.metadataValue(key);
    // A value of another type is not converted: the matching times, stored as doubles, read as
    // empty here.
    return value.isString() ? value.getString() : String();
}

} // namespace Ostrum
