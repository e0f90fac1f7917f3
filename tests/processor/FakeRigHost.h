#pragma once

// A fake of the rig processor for the trace-slot and pack-preset tests: it keeps host parameters,
// program and session metadata in plain maps and logs every write in order.

#include "Source/processor/HostParameterTable.h"
#include "Source/processor/PackPresets.h"
#include "Source/processor/ProcessorKeys.h"
#include "Source/processor/TraceSlots.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace rig_test
{
using namespace Ostrum;

inline String str(const std::string& text) { return String::fromUTF8(text.c_str()); }
inline std::string s(const String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }
inline std::string textOf(const Variant& v) { return v.isString() ? s(v.getString()) : std::string("<not text>"); }
inline const RigvaleProcessorKeys& keys() { return RigvaleProcessorKeys::get(); }

/** The processor as the slots and pack preset loading see it: 180 host parameters with defaults, program and session
    metadata (the program setter checks the pack reference as the processor does and runs the slot
    hook), and logs of what reached the chain, the preview player and the host.
    Host parameter i starts at its default, 0.25 + 0.001 i. */
class FakeRigHost : public RigvalePackPresets::Host
{
public:
    FakeRigHost()
    {
        for (int i = 0; i < RigvaleHostParameters::count; ++i)
            defaults[static_cast<size_t>(i)] = values[static_cast<size_t>(i)] = 0.25f + 0.001f * static_cast<float>(i);
        const auto& k = keys();
        program[s(k.ampType)] = Variant::fromString(k.circuitAmp);
        for (const String* key : { &k.ampTrace, &k.stompTraces[0], &k.stompTraces[1], &k.stompTraces[2] })
            program[s(*key)] = Variant::fromString(str(""));
        program[s(k.profilePack)] = Variant::fromString(str("Rigvale Sola Core"));
        program[s(k.profileName)] = Variant::fromString(str("Rhythm Crunch"));
        program[s(k.profileReference)] = Variant::fromString(str("UmlndmFsZSBTb2xhIENvcmU=|Umh5dGhtIENydW5jaA=="));
        session[s(k.profile)] = Variant::fromString(str("{ }"));
    }

    float getHostParameterValue(int index) const override { return values[static_cast<size_t>(index)]; }
    float getHostParameterDefault(int index) const override { return defaults[static_cast<size_t>(index)]; }
    void setHostParameterNotifyingHost(int index, float value) override
    {
        values[static_cast<size_t>(index)] = value;
        ++parameterWrites[index];
    }
    void beginHostParameterGesture(int index) override { log.push_back(std::string("begin ") + RigvaleHostParameters::entry(index).id); }
    void endHostParameterGesture(int index) override { log.push_back(std::string("end ") + RigvaleHostParameters::entry(index).id); }

    const Variant& getProgramMetadata(const String& key) override
    {
        auto found = program.find(s(key));
        return found == program.end() ? Variant::nullValue : found->second;
    }
    Result setProgramMetadataUndoable(const String& key, const Variant& value) override
    {
        const auto& k = keys();
        if (key == k.profileReference && textOf(program[s(k.ampType)]) != s(k.neuralAmp) && textOf(value).find('|') == std::string::npos)
            return Result(false, "ProfileReference is not valid");
        program[s(key)] = value;
        log.push_back("set " + s(key));
        if (slots != nullptr)
            slots->slotChanged(key, value);
        return Result(true, "OK");
    }
    Result setSessionMetadata(const String& key, const Variant& value) override
    {
        session[s(key)] = value;
        log.push_back("session " + s(key));
        return Result(true, "OK");
    }

    void setChainMetadata(const String& key, const Variant& value) override { chain[s(key)] = textOf(value); }
    void fadeChain() override { ++chainFades; }
    void setPreviewMetadata(const String& key, const Variant& value) override { preview[s(key)] = textOf(value); }
    void fadePreview() override { ++previewFades; }
    const ProgramBankAggregator* getUserTraceBanks() override { return &banks; }

    void setProgramMetadataQuietly(const String& key, const Variant& value) override
    {
        program[s(key)] = value;
        log.push_back("quietly " + s(key));
    }
    const Variant& getSessionMetadata(const String& key) override
    {
        auto found = session.find(s(key));
        return found == session.end() ? Variant::nullValue : found->second;
    }
    void putSessionMetadata(const String& key, const Variant& value) override
    {
        session[s(key)] = value;
        log.push_back("put " + s(key));
    }
    void setChainParameter(int index, float value) override { chainParameters[index] = value; }
    void suspendProcessing(bool suspend) override
    {
        suspended = suspend;
        log.push_back(suspend ? "suspend" : "resume");
    }
    void setLoadingPackPreset(bool loading) override { loadingPackPreset = loading; }
    void resetUnitsAfterPackPreset(bool keepTails) override { log.push_back(keepTails ? "reset keeping tails" : "reset"); }

    std::array<float, RigvaleHostParameters::count> values{}, defaults{};
    std::map<int, int> parameterWrites;
    std::map<std::string, Variant> program, session;
    std::map<std::string, std::string> chain, preview;
    std::vector<std::string> log;
    std::map<int, float> chainParameters;
    int chainFades = 0, previewFades = 0;
    bool suspended = false, loadingPackPreset = false;
    ProgramBankAggregator banks{ nullptr };
    RigvaleTraceSlots* slots = nullptr;
};

} // namespace rig_test
