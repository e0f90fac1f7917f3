// Feeds arbitrary bytes to the reader of pack bank files (a bank's JSON text, or a one-entry zip
// of it) on the master program of the packs. A bank it accepts holds only complete presets with
// finite normalised values, sorted by name.
#include "Source/content/MasterProgram.h"
#include "Source/content/RigvaleProfilesManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const Ostrum::Program& master()
{
    static const Ostrum::Program program = [] {
        Ostrum::Program p = MasterProgram::makePlaceholders();
        MasterProgram::fill(p);
        return p;
    }();
    return program;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ostrum::HeapBlock<unsigned char> bytes;
    bytes.copyFrom(data, static_cast<int64_t>(size));
    std::unique_ptr<Ostrum::ProgramBank> bank;
    const auto state = RigvaleProfilesManager::decodeBankFile(bytes, master(), 20001, bank);
    check((state == RigvaleProfilesManager::Loaded) == (bank != nullptr));
    if (bank == nullptr)
        return 0;
    for (int i = 0; i < bank->getProgramCount(); ++i)
    {
        const Ostrum::Program& p = *bank->getProgram(i);
        check(p.getParameterCount() == 160);
        for (int k = 0; k < p.getParameterCount(); ++k)
        {
            const float v = p.getParameter(k).value;
            check(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
        }
        if (i > 0)
            check(bank->getProgram(i - 1)->name.compareIgnoreCase(p.name) <= 0);
    }
    return 0;
}
