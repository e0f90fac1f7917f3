#pragma once

#include "framework/application/units/Program.h"

/** The master "Default" program of the packs: every parameter a pack preset can set (160, at
    fixed positions) and every metadata key it can carry (19), each at its default. Pack banks are
    read on top of it, so a pack preset that leaves a parameter or a key out still has it, at the
    default given here. */
namespace MasterProgram
{

/** The program named "Default" (empty model) with 160 placeholder parameters and no metadata:
    what a bank built before the program is filled holds. */
Ostrum::Program makePlaceholders();

/** Puts the named parameters at their positions (range 0 to 1, linear, no unit) and adds the
    metadata entries, in table order. */
void fill(Ostrum::Program& program);

} // namespace MasterProgram
