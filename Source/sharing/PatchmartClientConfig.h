#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** What a sharing client is built from: the product's texts, the endpoint addresses (the base
    address followed directly by each fixed path, nothing added or removed) and the limits. */
struct PatchmartClientConfig
{
    std::string productType;
    std::string registerUrl;
    std::string loginUrl;
    std::string presetsUrl;
    std::string downloadUrl;
    std::string likeUrl;
    std::string followUrl;
    std::string userInfoUrl;
    std::string followersUrl;
    std::string followeesUrl;
    std::string traceJobsUrl;
    std::string productName;
    std::string productVersion;
    std::string systemInformation;
    int32_t timeoutMs = 0;

    std::string baseAddress;
    /** Why the base address is refused (then no request is sent and each one yields this text),
        or empty. */
    std::string baseAddressError;
    int32_t requestTimeLimitMs = 0;
    /** The limit of a poll of a cloud training job's state (at most requestTimeLimitMs). */
    int32_t pollTimeLimitMs = 0;
    int64_t answerLimitBytes = 0;
    int64_t fileLimitBytes = 0;
};

/** The configuration for a base address, with the product's time-outs and size limits
    (SharingSettings). */
PatchmartClientConfig makeClientConfig(std::string_view productType, std::string_view baseAddress, std::string_view productName,
                                       std::string_view productVersion, std::string_view systemInformation);

/** The plug-in format, operating system and host description joined by "||". */
std::string joinSystemInformation(std::string_view pluginFormat, std::string_view operatingSystem, std::string_view hostDescription);

} // namespace Rigvale::Sharing
