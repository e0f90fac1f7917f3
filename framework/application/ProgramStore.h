#pragma once

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/ProgramBank.h"
#include "framework/application/units/Program.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <optional>

namespace Ostrum
{

/** The plug-in application's bank set and its current program, and the rules that choose and
    store programs in it.

    The current bank is the bank at the set's defaultBankIndex, the current program the program
    at that bank's currentIndex. The store only moves these and files programs away: pushing a
    program to the host parameters and the product is its owner's job, and so is the locking (the
    owner holds its state lock around every call). */
class ProgramStore
{
public:
    /** The fixed names of stored and converted programs: a bank named "Default" is stored as
        "User Presets 1", a program named "Default" as "User Preset 1"; a taken name gets " 2". */
    static const String& defaultName();
    static const String& userPresetsBankName();
    static const String& userPresetName();
    static const String& takenNameSuffix();

    explicit ProgramStore(const AudioApplicationDescriptor* applicationDescriptor);

    ProgramBankAggregator& getBanks() noexcept { return banks; }
    const ProgramBankAggregator& getBanks() const noexcept { return banks; }

    /** The current bank and program, or null when there is none. */
    ProgramBank* getCurrentBank();
    const ProgramBank* getCurrentBank() const;
    Program* getCurrentProgram() const;

    /** Makes the program at index of the current bank current. False (nothing changes) when
        index names no program, or when it is current already and force is false. */
    bool makeProgramCurrent(int index, bool force);

    /** Makes the bank at index current. False when index names no bank or that bank is current
        already. */
    bool makeBankCurrent(int index);

    /** Files a program that came from outside (the state, a manager) as the current program: a
        program of its name in the bank it names takes its values; otherwise "Default" names
        become the user names, and it goes into the bank it names (a program of the same name
        there takes its values), else into the current bank under a free name; a program that was
        not there becomes writable and unsaved. The program's names and flags change in place. */
    void store(Program& program);

    /** Where Next (direction 1) or Previous (-1) leads from the current program: the neighbouring
        index (wrapping round), passing over programs named "Default" while the bank holds more
        than one program, each index visited at most once. Nothing when the bank holds one
        program or the step comes back to the current one. */
    std::optional<int> presetStep(int direction) const;

    /** The bank and program that "Preset - User selected" data names ({ "Bank" : ..., "Preset" :
        ... }, "Default" standing for the user names), or nothing when the data is not such an
        object or names no stored program. */
    struct Location
    {
        int bank = -1;
        int program = -1;
    };
    std::optional<Location> findUserPreset(const Variant& data) const;

    /** A bank named "Default" holding defaultProgram replaces the bank of that name (or is
        appended) and becomes current. */
    void putDefaultBank(const Program& defaultProgram);

    /** The bank named defaultBankName becomes current; without one, putDefaultBank. */
    void chooseDefaultBank(const String& defaultBankName, const Program& defaultProgram);

    const AudioApplicationDescriptor* getDescriptor() const noexcept { return descriptor; }

private:
    /** When the bank the program names holds a program of its name, that program becomes current
        and takes the values; false (nothing changes) otherwise. */
    bool storeInPlace(const Program& program);

    const AudioApplicationDescriptor* descriptor;
    ProgramBankAggregator banks;
};

} // namespace Ostrum
