#pragma once

// The user's saved traces as a bank set: one bank per folder of the user traces folder, one
// trace program per trace file in it. Reading them takes a while (a trace carries its model as
// Base64 text), so the set is built apart from the one in use and handed over whole.

#include "framework/application/ProgramStore.h"
#include "framework/application/units/Program.h"
#include "framework/core/String.h"

#include <memory>

namespace Ostrum
{

/** A bank set holding one bank "Default" of the default trace program, its default bank. */
std::unique_ptr<ProgramStore> makeDefaultTraceBanks(const Program& defaultTrace, const AudioApplicationDescriptor* descriptor);

/** Scans the user traces folder into a new bank set (any thread; it touches nothing but the
    files and what it returns):
    - every folder of it that is not hidden (its name begins with '.') is a bank of its name,
      sorted among the others ignoring case; files directly in the folder are passed over;
    - every file of such a folder whose name ends in extension (given with its dot, compared with
      case) and whose text is a trace program's JSON is a trace named after its file, filed in
      its folder's bank ("Bank" = the folder name) with the version read from it; of two traces
      whose names differ only in case the later file in sorted order stays; files that cannot be
      read, are over the program file limit, or do not parse as a program are passed over;
    - the bank named defaultBankName ignoring case becomes the default bank, else a bank of that
      name holding the default trace program is added as the default.
    A missing folder gives the set of makeDefaultTraceBanks. */
std::unique_ptr<ProgramStore> scanUserTraceFolders(const String& folder, const String& extension, const String& defaultBankName,
                                                   const Program& defaultTrace, const AudioApplicationDescriptor* descriptor);

} // namespace Ostrum
