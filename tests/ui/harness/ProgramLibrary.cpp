/*
 * Fills an aggregator with banks of copied programs and finds them again by name. Lookups convert
 * the name to the framework's string and use the index found directly, so callers must pass names
 * they have added.
 */
#include "tests/ui/harness/ProgramLibrary.h"

namespace UiHarness
{
namespace
{
Ostrum::String text(const juce::String& s) { return Ostrum::String::fromJuceString(s); }
} // namespace

ProgramLibrary::ProgramLibrary(std::initializer_list<Folder> folders) : templateProgram(text("Default"), 3, text("Rigvale"))
{
    for (const auto& [bankName, programNames] : folders)
    {
        juce::StringArray names;
        for (const char* name : programNames)
            names.add(name);
        addFolder(bankName, names);
    }
    // Set last, so that adding the folders cannot leave a bank current.
    aggregator.defaultBankIndex = -1;
}

void ProgramLibrary::addFolder(const juce::String& bankName, const juce::StringArray& programNames)
{
    Ostrum::ProgramBank bank(text(bankName), templateProgram, &descriptor);
    // Drops the entry at index 0 that the new bank starts with, before the named copies go in.
    bank.removeProgram(0);
    for (const juce::String& programName : programNames)
    {
        Ostrum::Program program = templateProgram;
        program.setName(text(programName));
        bank.addProgram(program, false);
    }
    // One name or more gives 0, an empty list gives -1.
    bank.currentIndex = bank.getProgramCount() > 0 ? 0 : -1;
    aggregator.setBank(bank, false);
}

int ProgramLibrary::bank(const char* name) const { return aggregator.indexOfBank(text(name)); }

Ostrum::ProgramBank& ProgramLibrary::bankNamed(const char* name) { return aggregator.banks[bank(name)]; }

int ProgramLibrary::program(const char* bankName, const char* programName) { return bankNamed(bankName).indexOfProgram(text(programName)); }

Ostrum::Program& ProgramLibrary::programNamed(const char* bankName, const char* programName)
{
    return *bankNamed(bankName).getProgram(program(bankName, programName));
}

void ProgramLibrary::makeCurrent(const char* bankName, const char* programName)
{
    // Other banks keep their own current program.
    aggregator.defaultBankIndex = bank(bankName);
    bankNamed(bankName).currentIndex = program(bankName, programName);
}

} // namespace UiHarness
