/*
 * Assembles the client's configuration in one place, from the product texts, the base address and
 * the fixed limits. Nothing is thrown for a refused base address: the reason is stored in the
 * configuration, and the client returns it from each operation.
 */
#include "Source/sharing/PatchmartClientConfig.h"

#include "Source/sharing/ServiceAddress.h"
#include "Source/sharing/SharingSettings.h"

namespace Rigvale::Sharing
{

PatchmartClientConfig makeClientConfig(std::string_view productType, std::string_view baseAddress, std::string_view productName,
                                       std::string_view productVersion, std::string_view systemInformation)
{
    const std::string base(baseAddress);
    PatchmartClientConfig config;
    config.productType = std::string(productType);
    // Paths are appended as they stand: a base "B" gives "B/v1/register", and one ending in "/"
    // would give a double slash.
    config.registerUrl = base + "/v1/register";
    config.loginUrl = base + "/v1/login";
    config.presetsUrl = base + "/v1/presets";
    config.downloadUrl = base + "/v1/actions/download";
    config.likeUrl = base + "/v1/actions/like";
    config.followUrl = base + "/v1/user_actions/follow";
    config.userInfoUrl = base + "/v1/user_info";
    config.followersUrl = base + "/v1/user_following/followers";
    config.followeesUrl = base + "/v1/user_following/followees";
    config.traceJobsUrl = base + "/v1/trace_jobs";
    config.productName = std::string(productName);
    config.productVersion = std::string(productVersion);
    config.systemInformation = std::string(systemInformation);
    // The client uses this as the connect time-out; the limit for a whole request is set
    // separately below.
    config.timeoutMs = SharingSettings::timeoutMs;
    config.baseAddress = base;
    config.baseAddressError = checkServiceBaseAddress(base);
    config.requestTimeLimitMs = SharingSettings::requestTimeLimitMs;
    config.pollTimeLimitMs = SharingSettings::pollTimeLimitMs;
    config.answerLimitBytes = SharingSettings::answerLimitBytes;
    config.fileLimitBytes = SharingSettings::fileLimitBytes;
    return config;
}

// Empty parts keep their separators, so "A", "" and "C" give "A||||C" and the positions stay
// fixed.
std::string joinSystemInformation(std::string_view pluginFormat, std::string_view operatingSystem, std::string_view hostDescription)
{
    return std::string(pluginFormat) + "||" + std::string(operatingSystem) + "||" + std::string(hostDescription);
}

} // namespace Rigvale::Sharing
