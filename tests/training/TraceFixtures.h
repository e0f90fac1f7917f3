#pragma once

// Saved traces for the trace tests: the JSON text of a trace program as the capture's save step
// writes it, and the banks of a bank set as names.

#include "Source/neural_mimeon/training/TraceProgram.h"

#include "framework/application/ProgramBank.h"
#include "framework/core/JSON.h"

#include <map>
#include <string>
#include <vector>

namespace trace_test
{

inline Ostrum::String str(const std::string& s) { return Ostrum::String::fromUTF8(s.c_str()); }
inline std::string text(const Ostrum::String& s) { return s.isNull() ? std::string() : std::string(s.toUTF8()); }

struct TraceText
{
    std::string name;
    std::string bank;
    float gain = 0.5f;
    bool readOnly = false;
    int version = 0;
};

/** The JSON text of a trace program with those fields. */
inline std::string traceJson(const TraceText& t)
{
    Ostrum::Program trace = Ostrum::makeDefaultTraceProgram();
    trace.setName(str(t.name));
    trace.bank = str(t.bank);
    trace.setValue(0, t.gain);
    trace.version = t.version;
    trace.readOnly = t.readOnly;
    Ostrum::Variant object = Ostrum::Variant::makeEmpty(Ostrum::Variant::objectKind);
    trace.toJson(object);
    return text(Ostrum::JSON::write(object));
}

/** Bank name to the names of its programs, in order. */
using BankContents = std::map<std::string, std::vector<std::string>>;

inline BankContents contentsOf(const Ostrum::ProgramBankAggregator& banks)
{
    BankContents contents;
    for (int b = 0; b < banks.banks.getCount(); ++b)
    {
        std::vector<std::string>& names = contents[text(banks.banks[b].name)];
        for (int p = 0; p < banks.banks[b].getProgramCount(); ++p)
            names.push_back(text(banks.banks[b].getProgram(p)->name));
    }
    return contents;
}

/** The bank and program of those names, or null. */
inline const Ostrum::Program* findTrace(const Ostrum::ProgramBankAggregator& banks, const std::string& bank, const std::string& name)
{
    const int b = banks.indexOfBank(str(bank));
    if (b < 0)
        return nullptr;
    const int p = banks.banks[b].indexOfProgram(str(name));
    return p < 0 ? nullptr : banks.banks[b].getProgram(p);
}

} // namespace trace_test
