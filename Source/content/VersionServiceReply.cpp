/*
 * Turns what the version service sends into values the update check can use. An answer becomes a
 * version text or an error, a redirect location becomes the next address, and a version with the
 * system bits becomes a link. Refusals come back as an empty string or an error text, which
 * callers have to test. No state is kept between calls.
 */
#include "Source/content/VersionServiceReply.h"

#include "Source/content/UpdateVersionRule.h"
#include "Source/sharing/ServiceAddress.h"

#include "framework/core/JSON.h"

#include <array>
#include <charconv>

namespace RigvaleUpdates
{

namespace
{
// The version member as text, as the toolkit's var would print it; nothing for kinds that have
// no version text (objects, arrays, null).
std::string versionText(const Ostrum::Variant& value)
{
    if (value.isString())
        return value.getString().toStdString();
    if (value.isInt())
        return std::to_string(value.getInt());
    if (value.isDouble())
    {
        // The shortest text of a double fits in 32 characters. to_chars writes no terminating
        // zero, so the length comes from written.ptr. A number sent as 2.10 comes out as "2.1";
        // only a string keeps the final zero.
        std::array<char, 32> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value.getDouble());
        return written.ec == std::errc() ? std::string(digits.data(), written.ptr) : std::string();
    }
    if (value.isBool())
        return value.getBool() ? "1" : "0";
    return {};
}

std::string replaceAll(std::string text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
    return text;
}
} // namespace

VersionReading readVersionAnswer(int status, const std::string& body)
{
    Ostrum::Variant root;
    // The status is tested first, so the body of any other status is not parsed.
    if (status != 200 || !Ostrum::JSON::parse(Ostrum::String::fromUTF8Bytes(body.data(), static_cast<int64_t>(body.size())), root).ok)
        return { {}, unexpectedAnswerError };
    const Ostrum::Variant* version = root.isObject() ? root.getObject()->getProperty("version") : nullptr;
    const std::string text = version != nullptr ? versionText(*version) : std::string();
    if (!text.empty() && !isAcceptableVersionText(text))
        return { {}, unexpectedAnswerError };
    return { text, {} };
}

bool isRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

std::string redirectTarget(std::string_view address, std::string_view location)
{
    const auto from = Rigvale::Sharing::parseAddress(address);
    if (!from)
        return {};
    std::string target(location);
    // A location starting with two slashes names a host of its own, so it is not joined to the
    // current one and goes to the checks below as it stands.
    if (!location.empty() && location.front() == '/' && (location.size() < 2 || location[1] != '/'))
        target = from->scheme + "://" + from->host + (from->port > 0 ? ":" + std::to_string(from->port) : std::string()) + target;
    const auto to = Rigvale::Sharing::parseAddress(target);
    // Judged on the parsed target, so a joined path passes the same test as a full address: a path
    // redirect from an http address is refused, because it keeps that scheme.
    if (!to || to->scheme != "https" || to->host != from->host)
        return {};
    return target;
}

std::string chooseServiceAddress(std::string_view defaultAddress, const char* overrideText)
{
    // Only null falls back to the default. A refused override gives an empty address instead, so a
    // mistyped one does not end up asking the default service.
    if (overrideText == nullptr)
        return std::string(defaultAddress);
    const auto parts = Rigvale::Sharing::parseAddress(overrideText);
    if (!parts || !(parts->scheme == "https" || (parts->scheme == "http" && Rigvale::Sharing::isLoopbackHost(parts->host))))
        return {};
    return overrideText;
}

std::string downloadLink(std::string_view latestVersion, int operatingSystemType, const DownloadPlaces& places)
{
    // Done before the link is built, so the final replacement finds no blanks in the version: "2.1
    // beta" appears as 2.1_beta, not 2.1+beta.
    const std::string version = replaceAll(std::string(latestVersion), ' ', '_');
    std::string link;
    // The macOS bit is tested first and wins if both bits are set.
    if ((operatingSystemType & macOSBit) != 0)
        link = places.macHost + "/Rigvale_Sola_Universal_Mac_Installer_v" + version + ".pkg";
    else if ((operatingSystemType & windowsBit) != 0)
        link = places.windowsHost + "/Rigvale_Sola_PC_Installer_v" + version + ".exe";
    else
        link = places.productWebPage;
    return replaceAll(link, ' ', '+');
}

} // namespace RigvaleUpdates
