#pragma once

// A library of banks and programs for the tests, benchmarks and pictures of the program tree and
// managers: an aggregator filled from folder and program names, each program a copy of one small
// template (the tree reads only names and flags).

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/ProgramBank.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace UiHarness
{

class ProgramLibrary
{
public:
    using Folder = std::pair<const char*, std::vector<const char*>>;

    /** The folders in order; no current bank. */
    explicit ProgramLibrary(std::initializer_list<Folder> folders = {});

    /** Appends a bank holding exactly the named programs (the first one current). */
    void addFolder(const juce::String& bankName, const juce::StringArray& programNames);

    int bank(const char* name) const;
    Ostrum::ProgramBank& bankNamed(const char* name);
    int program(const char* bankName, const char* programName);
    Ostrum::Program& programNamed(const char* bankName, const char* programName);

    /** Makes the program current (its bank the current bank). */
    void makeCurrent(const char* bankName, const char* programName);

    Ostrum::AudioApplicationDescriptor descriptor{ true };
    Ostrum::Program templateProgram;
    Ostrum::ProgramBankAggregator aggregator{ &descriptor };
};

} // namespace UiHarness
