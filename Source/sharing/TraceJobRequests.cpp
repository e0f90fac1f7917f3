/*
 * Sorts a job's status text into the phase callers act on. Matching is exact and case-sensitive,
 * so "Succeeded" or an empty text gives unknown.
 */
#include "Source/sharing/TraceJobRequests.h"

namespace Rigvale::Sharing
{

TraceJobPhase traceJobPhaseOf(std::string_view status)
{
    if (status == "registered" || status == "pending" || status == "inprogress")
        return TraceJobPhase::running;
    if (status == "succeeded")
        return TraceJobPhase::succeeded;
    if (status == "failed" || status == "cancelled" || status == "deleted")
        return TraceJobPhase::ended;
    return TraceJobPhase::unknown;
}

} // namespace Rigvale::Sharing
