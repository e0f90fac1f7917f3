#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** The parts of an absolute address "scheme://host[:port][/path...]" that the client judges
    addresses by. */
struct AddressParts
{
    std::string scheme; // lower case
    std::string host;   // lower case; an IPv6 literal keeps its brackets
    int port = -1;      // -1 when the address names none
    std::string rest;   // everything from the first "/", "?" or "#" after the host
};

/** The parts of an address, or nothing when it is not one the client would ever send a request
    to: no "scheme://", a user name or password before the host ("@"), a host that is not a plain
    DNS name, an IPv4 number or a bracketed IPv6 literal, a port outside 1 to 65535, or any blank,
    control or non-ASCII character anywhere (a line break in an address could otherwise end a
    request line). */
std::optional<AddressParts> parseAddress(std::string_view address);

/** True for "localhost", 127.0.0.0/8 and [::1]. */
bool isLoopbackHost(std::string_view host);

/** Why the client refuses a base address of the service, or empty when it accepts it: https
    anywhere, http only on this computer (so tokens never travel in clear). */
std::string checkServiceBaseAddress(std::string_view baseAddress);

/** True when the client may send a request to an address that an answer of the service gave
    (storage, file and result addresses): https anywhere; http only while the service itself is
    reached over http on this computer (a local test service), and then only at the service's own
    host and port. Every other scheme (file:, ftp:, ...) is refused. */
bool isAnswerAddressAllowed(std::string_view address, std::string_view baseAddress);

/** The "origin" header value of an address: its scheme, "://", its host, and ":" with the port
    only when the address names one. Empty for an address parseAddress refuses. */
std::string originOf(std::string_view address);

/** Escapes text as one path segment: ASCII letters, digits, ",$_-.*!'" and the parentheses stay;
    every other byte of the UTF-8 text becomes "%" and two upper-case hexadecimal digits. */
std::string escapePathSegment(std::string_view text);

/** Escapes a query parameter name or value: ASCII letters, digits, "_-.~" and the parentheses
    stay; every other byte becomes "%XX" (so a blank is "%20" and "&" is "%26"). */
std::string escapeQueryComponent(std::string_view text);

/** The address followed by one child segment: a "/" is inserted unless the address ends with
    one, and a leading "/" of the segment is dropped. */
std::string childAddress(std::string_view address, std::string_view segment);

} // namespace Rigvale::Sharing
