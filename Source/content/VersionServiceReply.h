#pragma once

// What the update check makes of the version service's answer: the latest version text or the
// reason there is none, whether a redirect may be followed, and the installer link for a version.

#include "framework/application/PluginProperties.h"

#include <string>
#include <string_view>

namespace RigvaleUpdates
{

/** The reading of one answer: the version text (empty when there is none) and the error text the
    query returns (empty on success, and for a valid answer that names no version). */
struct VersionReading
{
    std::string latestVersion;
    std::string error;
};

inline constexpr const char* noStreamError = "Server replied with error";
inline constexpr const char* unexpectedAnswerError = "Unexpected response from server";

/** The reading of an answer with its status and body. A status other than 200, or a body that is
    not JSON: "Unexpected response from server". An empty body, or a JSON root that is not an
    object or has no "version": no version and no error. A "version" string is the text itself, a
    number its shortest decimal text (2.1 gives "2.1"), a bool "1" or "0"; any version text
    that isAcceptableVersionText refuses makes the answer unexpected. */
VersionReading readVersionAnswer(int status, const std::string& body);

/** True for the statuses that carry a redirect (301, 302, 303, 307, 308). */
bool isRedirectStatus(int status);

/** The address a redirect from the address leads to, or empty when it is not followed: the
    location is resolved against the address (an absolute path keeps its scheme, host and port)
    and must be https on the same host as the address. */
std::string redirectTarget(std::string_view address, std::string_view location);

/** The version service's address: the default without an override; the override when it is one
    the check may ask (https anywhere, http only on this computer, no user name or password, no
    blanks); empty, so that nothing is asked, for any other override ("none"). The override is the
    setting "RIGVALE_UPDATE_SERVICE_URL" of the environment: a test points the check at a server
    of its own, or at none. */
std::string chooseServiceAddress(std::string_view defaultAddress, const char* overrideText);

/** Installer hosts and the page of every other platform (settings with the product's values). */
struct DownloadPlaces
{
    std::string macHost = "https://downloads.korvane.example";
    std::string windowsHost = "https://downloads.korvane.example";
    std::string productWebPage = PluginProperties::productWebPage;
};

/** The operating systems the link tells apart, as the toolkit's operating-system type bits. */
inline constexpr int macOSBit = 0x0100;
inline constexpr int windowsBit = 0x0200;

/** The installer link for the latest version on the operating system (its type bits): blanks of
    the version become "_" in the macOS and Windows installer names, any other platform gets the
    product web page; finally every blank in the link becomes "+". */
std::string downloadLink(std::string_view latestVersion, int operatingSystemType, const DownloadPlaces& places);

} // namespace RigvaleUpdates
