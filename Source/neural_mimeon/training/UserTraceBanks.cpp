#include "Source/neural_mimeon/training/UserTraceBanks.h"

#include "Source/neural_mimeon/training/TraceProgram.h"

#include "framework/application/ProgramFiles.h"

namespace Ostrum
{

std::unique_ptr<ProgramStore> makeDefaultTraceBanks(const Program& defaultTrace, const AudioApplicationDescriptor* descriptor)
{
    auto banks = std::make_unique<ProgramStore>(descriptor);
    banks->putDefaultBank(defaultTrace);
    return banks;
}

std::unique_ptr<ProgramStore> scanUserTraceFolders(const String& folder, const String& extension, const String& defaultBankName,
                                                   const Program& defaultTrace, const AudioApplicationDescriptor* descriptor)
{
    // The user presets follow the same folder layout; a trace file is read only when its text is
    // a program's JSON text.
    auto banks = std::make_unique<ProgramStore>(descriptor);
    ProgramFiles(*banks, nullptr, isTraceFileText).loadProgramFiles(folder, extension, defaultBankName, defaultTrace);
    return banks;
}

} // namespace Ostrum
