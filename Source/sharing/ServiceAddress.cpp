/*
 * Splits addresses into parts and decides from those parts where requests may go. parseAddress
 * does the one strict parse; checkServiceBaseAddress, isAnswerAddressAllowed and originOf build on
 * its result, so an address it refuses gets no further with them. Scheme and host come out of it
 * in lower case, which is why the later comparisons are plain equality. The escape functions and
 * childAddress work on text alone and do not check whether it forms an address. Nothing here keeps
 * state between calls.
 */
#include "Source/sharing/ServiceAddress.h"

#include <algorithm>
#include <cctype>

namespace Rigvale::Sharing
{

namespace
{

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isIPv4Number(std::string_view host)
{
    int parts = 0;
    size_t start = 0;
    while (start <= host.size())
    {
        const size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        // At most three digits reach std::stoi, so it can neither throw nor overflow.
        if (std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

bool isDnsName(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-')
        return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) { return isAsciiAlnum(c) || c == '-' || c == '.'; });
}

bool isIPv6Literal(std::string_view host)
{
    if (host.size() < 4 || host.front() != '[' || host.back() != ']')
        return false;
    const std::string_view inner = host.substr(1, host.size() - 2);
    return std::all_of(inner.begin(), inner.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

/** Escapes every byte outside the ASCII letters and digits and the given legal characters. */
std::string escapeBytes(std::string_view text, std::string_view legal)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c) || legal.find(ch) != std::string_view::npos)
        {
            escaped += ch;
            continue;
        }
        // The two halves of the byte index the digit table: 0xC3 gives 12 and 3, hence "%C3". A
        // "%" is in neither caller's legal set and becomes "%25", so text must be escaped only
        // once.
        escaped += '%';
        escaped += hexDigits[c >> 4];
        escaped += hexDigits[c & 15];
    }
    return escaped;
}

} // namespace

std::optional<AddressParts> parseAddress(std::string_view address)
{
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7f; }))
        return std::nullopt;
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;
    const std::string_view scheme = address.substr(0, schemeEnd);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front()))
        || !std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) { return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;

    const size_t authorityStart = schemeEnd + 3;
    // Without a path, query or fragment the search yields npos, which min turns into the end of
    // the address, leaving rest empty.
    const size_t authorityEnd = std::min(address.find_first_of("/?#", authorityStart), address.size());
    const std::string_view authority = address.substr(authorityStart, authorityEnd - authorityStart);
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    AddressParts parts;
    parts.scheme = lowerCase(scheme);
    parts.rest = std::string(address.substr(authorityEnd));
    std::string_view host = authority;
    const size_t portColon = authority.rfind(':');
    // A colon with a "]" after it belongs to the IPv6 literal: "[::1]" names no port, while
    // "[::1]:8080" splits at its last colon into "[::1]" and 8080.
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos)
    {
        const std::string_view port = authority.substr(portColon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        parts.port = std::stoi(std::string(port));
        if (parts.port < 1 || parts.port > 65535)
            return std::nullopt;
        host = authority.substr(0, portColon);
    }
    parts.host = lowerCase(host);
    if (!isDnsName(parts.host) && !isIPv4Number(parts.host) && !isIPv6Literal(parts.host))
        return std::nullopt;
    return parts;
}

bool isLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    // The number check comes first so that a DNS name such as "127.example.com" does not pass by
    // its prefix.
    return isIPv4Number(host) && host.substr(0, 4) == "127.";
}

std::string checkServiceBaseAddress(std::string_view baseAddress)
{
    const auto parts = parseAddress(baseAddress);
    if (parts && (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host)))
        && parts->rest.find_first_of("?#") == std::string::npos)
        return {};
    return "The sharing service address is not allowed: it must be an https address (or an http address on this computer).";
}

bool isAnswerAddressAllowed(std::string_view address, std::string_view baseAddress)
{
    const auto parts = parseAddress(address);
    if (!parts)
        return false;
    if (parts->scheme == "https")
        return true;
    const auto base = parseAddress(baseAddress);
    return parts->scheme == "http" && base && base->scheme == "http" && isLoopbackHost(base->host) && parts->host == base->host
           && parts->port == base->port;
}

std::string originOf(std::string_view address)
{
    const auto parts = parseAddress(address);
    if (!parts)
        return {};
    std::string origin = parts->scheme;
    origin.append("://").append(parts->host);
    if (parts->port >= 0)
        origin.append(":").append(std::to_string(parts->port));
    return origin;
}

std::string escapePathSegment(std::string_view text) { return escapeBytes(text, ",$_-.*!'()"); }

std::string escapeQueryComponent(std::string_view text) { return escapeBytes(text, "_-.~()"); }

// The segment is appended as given, so text that needs escaping must pass through
// escapePathSegment first. One slash joins them either way: "a/" with "/b" and "a" with "b" both
// give "a/b".
std::string childAddress(std::string_view address, std::string_view segment)
{
    if (!segment.empty() && segment.front() == '/')
        segment.remove_prefix(1);
    std::string child(address);
    if (child.empty() || child.back() != '/')
        child += '/';
    child += segment;
    return child;
}

} // namespace Rigvale::Sharing
