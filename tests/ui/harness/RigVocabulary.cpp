/*
 * Gives tests the rig's host parameters and a default program, both read from the rig's own tables
 * and keys. The first lookup copies the host table into a static list, and later lookups by index
 * or identifier read that copy. The default program is built anew on each call and returned by
 * value, so a test may change its own without touching another's.
 */
#include "tests/ui/harness/RigVocabulary.h"

#include "Source/processor/HostParameterTable.h"
#include "Source/processor/ProcessorKeys.h"
#include "framework/core/juce_ext/JuceString.h"

#include <vector>

namespace UiHarness
{
namespace
{
// A null pointer in the table becomes an empty string.
juce::String text(const char* s) { return juce::String::fromUTF8(s == nullptr ? "" : s); }

const std::vector<RigParameter>& table()
{
    // Built on first use and not changed afterwards, so the references rigParameter hands out stay
    // valid.
    static const std::vector<RigParameter> parameters = [] {
        std::vector<RigParameter> list;
        for (int i = 0; i < RigvaleHostParameters::count; ++i)
        {
            const auto& e = RigvaleHostParameters::entry(i);
            list.push_back({ e.index, text(e.id), Ostrum::juce_ext::toJuceString(RigvaleHostParameters::displayName(e)), e.min, e.max,
                             e.defaultValue, text(e.unit), e.decimals, e.meta });
        }
        return list;
    }();
    return parameters;
}
} // namespace

int rigParameterCount() { return RigvaleHostParameters::count; }

// Reads by position, which agrees with rigParameterIndex as long as entry i carries index i. An
// index out of range throws std::out_of_range, and so does the -1 of a failed name lookup, which
// turns into a huge size_t.
const RigParameter& rigParameter(int index) { return table().at(static_cast<size_t>(index)); }

int rigParameterIndex(const juce::String& id)
{
    // The comparison is exact and case-sensitive, and the first match wins.
    for (const auto& p : table())
        if (p.id == id)
            return p.index;
    return -1;
}

Ostrum::Program makeRigDefaultProgram()
{
    using Ostrum::String;
    using Ostrum::Variant;
    const auto& k = RigvaleProcessorKeys::get();
    Ostrum::Program program(k.defaultProgramName, RigvaleHostParameters::count, String::fromUTF8("RigvaleSola"));
    RigvaleHostParameters::declareAll(program, {});
    const Variant empty = Variant::fromString(String::fromUTF8(""));
    program.addMetadata(k.reverbAlgorithm, Variant::fromString(k.longPlate));
    program.addMetadata(k.routing, Variant::fromString(k.mono));
    // The bindings start as a default-constructed Variant, not as the empty text the trace keys
    // get.
    program.addMetadata(k.midiBindings, Variant());
    program.addMetadata(k.tempoBpm, Variant::fromDouble(120.0));
    program.addMetadata(k.ampType, Variant::fromString(k.circuitAmp));
    program.addMetadata(k.ampTrace, empty);
    for (const String& slot : k.stompTraces)
        program.addMetadata(slot, empty);
    for (const String& mode : k.cabIRModes)
        program.addMetadata(mode, Variant::fromString(k.cabIRModeInternal));
    for (const String& cabinet : k.internalCabIRs)
        program.addMetadata(cabinet, Variant::fromString(k.defaultTraceCabinet));
    for (const String& file : k.externalCabIRs)
        program.addMetadata(file, empty);
    for (const String& key : { k.profileReference, k.profileName, k.profilePack })
        program.addMetadata(key, empty);
    return program;
}

Ostrum::String rigMidiBindingsKey() { return RigvaleProcessorKeys::get().midiBindings; }

} // namespace UiHarness
