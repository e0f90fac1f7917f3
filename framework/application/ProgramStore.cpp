#include "framework/application/ProgramStore.h"

#include "framework/core/JsonMembers.h"

#include <algorithm>
#include <utility>

namespace Ostrum
{

namespace
{
struct StoreNames
{
    String defaultName = String::fromUTF8("Default");
    String userPresets = String::fromUTF8("User Presets 1");
    String userPreset = String::fromUTF8("User Preset 1");
    String suffix = String::fromUTF8(" 2");
    String bank = String::fromUTF8("Bank");
    String preset = String::fromUTF8("Preset");
};

const StoreNames& names()
{
    static const StoreNames instance;
    return instance;
}
} // namespace

const String& ProgramStore::defaultName() { return names().defaultName; }

const String& ProgramStore::userPresetsBankName() { return names().userPresets; }

const String& ProgramStore::userPresetName() { return names().userPreset; }

const String& ProgramStore::takenNameSuffix() { return names().suffix; }

ProgramStore::ProgramStore(const AudioApplicationDescriptor* applicationDescriptor)
    : descriptor(applicationDescriptor), banks(applicationDescriptor)
{
}

const ProgramBank* ProgramStore::getCurrentBank() const
{
    const int index = banks.defaultBankIndex;
    if (index < 0 || index >= banks.banks.getCount())
        return nullptr;
    return &banks.banks[index];
}

ProgramBank* ProgramStore::getCurrentBank() { return const_cast<ProgramBank*>(std::as_const(*this).getCurrentBank()); }

Program* ProgramStore::getCurrentProgram() const
{
    const ProgramBank* bank = getCurrentBank();
    return bank != nullptr ? bank->getProgram(bank->currentIndex) : nullptr;
}

bool ProgramStore::makeProgramCurrent(int index, bool force)
{
    ProgramBank* bank = getCurrentBank();
    if (bank == nullptr || index < 0 || index >= bank->getProgramCount())
        return false;
    if (!force && index == bank->currentIndex)
        return false;
    bank->currentIndex = index;
    return true;
}

bool ProgramStore::makeBankCurrent(int index)
{
    if (index == banks.defaultBankIndex || index < 0 || index >= banks.banks.getCount())
        return false;
    banks.defaultBankIndex = index;
    return true;
}

bool ProgramStore::storeInPlace(const Program& program)
{
    const int bankIndex = banks.indexOfBank(program.bank);
    if (bankIndex < 0)
        return false;
    ProgramBank& bank = banks.banks[bankIndex];
    const int existing = bank.indexOfProgram(program.name);
    if (existing < 0)
        return false;
    banks.defaultBankIndex = bankIndex;
    bank.currentIndex = existing;
    bank.getProgram(existing)->copyValuesFrom(program);
    return true;
}

void ProgramStore::store(Program& program)
{
    // A program that names a bank holding it goes back there under its own names, even the fixed
    // ones: a state saved from the placeholder bank "Default" restores into that bank rather
    // than as a copy under a new name at every restore.
    if (storeInPlace(program))
        return;

    const StoreNames& n = names();
    if (program.bank == n.defaultName)
        program.bank = n.userPresets;
    if (program.name == n.defaultName && !program.readOnly)
        program.setName(n.userPreset);

    if (storeInPlace(program))
        return;
    const int bankIndex = banks.indexOfBank(program.bank);
    if (bankIndex >= 0)
    {
        banks.defaultBankIndex = bankIndex;
        ProgramBank& bank = banks.banks[bankIndex];
        program.readOnly = false;
        program.unsaved = true;
        bank.addProgram(program, true);
        return;
    }

    program.readOnly = false;
    program.unsaved = true;
    ProgramBank* bank = getCurrentBank();
    if (bank == nullptr)
    {
        // No bank at all: the program starts one of its own.
        ProgramBank fresh(program.bank.isNull() || program.bank.isEmpty() ? n.userPresets : program.bank, program, descriptor);
        banks.setBank(fresh, true);
        return;
    }
    while (bank->indexOfProgram(program.name) >= 0)
        program.setName(program.name.concatenate(n.suffix));
    bank->addProgram(program, true);
}

std::optional<int> ProgramStore::presetStep(int direction) const
{
    const ProgramBank* bank = getCurrentBank();
    if (bank == nullptr)
        return std::nullopt;
    const int count = bank->getProgramCount();
    if (count <= 1)
        return std::nullopt;

    int index = std::clamp(bank->currentIndex, 0, count - 1);
    for (int visited = 0; visited < count; ++visited)
    {
        index = ((index + direction) % count + count) % count;
        if (!bank->getProgram(index)->name.equalsIgnoreCase(names().defaultName))
            break;
    }
    if (index == bank->currentIndex)
        return std::nullopt;
    return index;
}

std::optional<ProgramStore::Location> ProgramStore::findUserPreset(const Variant& data) const
{
    const StoreNames& n = names();
    const Variant& bankName = jsonMember(data, n.bank);
    const Variant& presetName = jsonMember(data, n.preset);
    if (!data.isObject() || !bankName.isString() || !presetName.isString())
        return std::nullopt;

    const String bankText = bankName.getString().equalsIgnoreCase(n.defaultName) ? n.userPresets : bankName.getString();
    const String presetText = presetName.getString().equalsIgnoreCase(n.defaultName) ? n.userPreset : presetName.getString();
    Location location;
    location.bank = banks.indexOfBank(bankText);
    if (location.bank < 0)
        return std::nullopt;
    location.program = banks.banks[location.bank].indexOfProgram(presetText);
    if (location.program < 0)
        return std::nullopt;
    return location;
}

void ProgramStore::putDefaultBank(const Program& defaultProgram)
{
    banks.setBank(ProgramBank(names().defaultName, defaultProgram, descriptor), true);
}

void ProgramStore::chooseDefaultBank(const String& defaultBankName, const Program& defaultProgram)
{
    const int index = banks.indexOfBank(defaultBankName);
    if (index >= 0)
        banks.defaultBankIndex = index;
    else
        putDefaultBank(defaultProgram);
}

} // namespace Ostrum
