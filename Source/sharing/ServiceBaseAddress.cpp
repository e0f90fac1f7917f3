/*
 * Picks the base address and records which of three sources it came from. The default is returned
 * without a check; only an override text is trimmed and tested, and the fallback replaces it when
 * the test fails.
 */
#include "Source/sharing/ServiceBaseAddress.h"

#include "Source/sharing/ServiceAddress.h"

namespace Rigvale::Sharing
{

namespace
{

std::string_view trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isUsableBaseAddress(std::string_view address)
{
    const auto parts = parseAddress(address);
    // A path, query or fragment would be glued in front of every endpoint's path.
    return parts.has_value() && parts->rest.empty() && checkServiceBaseAddress(address).empty();
}

} // namespace

ServiceBaseAddressChoice chooseServiceBaseAddress(std::string_view defaultAddress, const std::optional<std::string>& overrideText)
{
    // A missing text and a blank one differ: the blank one trims to nothing, which parseAddress
    // refuses, so it selects the fallback and not the default.
    if (!overrideText.has_value())
        return { std::string(defaultAddress), ServiceBaseAddressChoice::Source::builtIn };
    const std::string_view text = trimmed(*overrideText);
    if (isUsableBaseAddress(text))
        return { std::string(text), ServiceBaseAddressChoice::Source::override };
    return { fallbackServiceBaseAddress, ServiceBaseAddressChoice::Source::fallback };
}

} // namespace Rigvale::Sharing
