#pragma once

#include "Source/sharing/PatchmartRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Rigvale::Sharing
{

/** The requests of a cloud training job, as the capture session's cloud job makes them: register
    the job, upload the recording to the storage address the service gave, start it, poll it,
    delete it, and read the trained result from the address of a succeeded job's state. Each
    returns an error text, empty on success, and fills its record in place. PatchmartClient is the
    real implementation; the cloud job's tests put a fake of their own in its place. */
class TraceJobRequests
{
public:
    virtual ~TraceJobRequests() = default;

    /** POST of the name, the product type and the settings: the ticket's "id" and "url". */
    virtual std::string createTraceJob(const PatchmartTraceJobRequest& request, PatchmartTraceJobTicket& ticket) = 0;

    /** PUT of the bytes to the ticket's storage address, with none of the service's headers;
        "No file data provided" without sending anything when there are no bytes. */
    virtual std::string uploadFile(const PatchmartFileUpload& upload, int32_t& statusCode) = 0;

    virtual std::string startTraceJob(const std::string& jobId, PatchmartTraceJobState& state) = 0;
    virtual std::string getTraceJob(const std::string& jobId, PatchmartTraceJobState& state) = 0;
    virtual std::string deleteTraceJob(const std::string& jobId, int32_t* statusCode) = 0;

    /** The bytes at a succeeded job's result address, read with a plain GET. */
    virtual std::string fetchTraceJobResult(const std::string& resultUrl, std::vector<uint8_t>& bytes) = 0;
};

/** What a job's "status" means to the product. */
enum class TraceJobPhase
{
    running,   // "registered", "pending", "inprogress"
    succeeded, // the result can be read from the state's "url"
    ended,     // "failed", "cancelled", "deleted": no result
    unknown    // any other text: neither running nor succeeded
};

TraceJobPhase traceJobPhaseOf(std::string_view status);

} // namespace Rigvale::Sharing
