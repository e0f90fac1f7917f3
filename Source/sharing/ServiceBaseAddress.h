#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** Which base address the client talks to, and why. */
struct ServiceBaseAddressChoice
{
    enum class Source
    {
        builtIn,  ///< no override file (or a folder of its name)
        override, ///< the override file's address
        fallback  ///< the override file held no address the client may use
    };

    std::string address;
    Source source = Source::builtIn;
};

/** The second built-in address: the one used when the override file holds no usable address. */
inline constexpr const char* fallbackServiceBaseAddress = "https://swapdeck.korvane.example";

/** The base address from the text of the override file (none when there is no such file).
    The text is trimmed of white space first (an editor's final line break would otherwise end up
    inside every endpoint address). It is taken only when it is a bare "scheme://host[:port]" the
    client sends to: https anywhere, http only on this computer (a plain text file must not send
    the account's token elsewhere in clear); any other text selects the fallback address. */
ServiceBaseAddressChoice chooseServiceBaseAddress(std::string_view defaultAddress, const std::optional<std::string>& overrideText);

} // namespace Rigvale::Sharing
