#pragma once

#include "framework/core/BoundedQueue.h"

#include <cstdint>

namespace Ostrum
{

/** A change of a unit's status, group status or channel mode, waiting to be applied by the
    thread that processes the unit. */
struct UnitCommand
{
    enum Kind : std::int32_t
    {
        status = 1,
        groupStatus = 2,
        groupStatusAfterTransition = 3,
        channelMode = 4
    };

    std::int32_t kind = 0;
    std::int32_t value = 0;
    bool immediate = false;
};

/** The queue of a unit's commands: any thread pushes (a full queue refuses), the thread that
    processes the unit pops; the hand-over between processing threads is ordered by the unit's
    access word. */
using UnitCommandQueue = BoundedQueue<UnitCommand, 32>;

} // namespace Ostrum
