/*
 * Checks a typed e-mail address by its length first and then against one whole-text pattern, which
 * is compiled once, on the first text that passes the length check.
 */
#include "Source/sharing/EmailAddressCheck.h"

#include <regex>
#include <string>

namespace Rigvale::Sharing
{

namespace
{
constexpr size_t maxAddressLength = 254;
} // namespace

bool isSendableEmailAddress(std::string_view text)
{
    if (text.empty() || text.size() > maxAddressLength)
        return false;
    static const std::regex pattern(R"(([a-zA-Z0-9_.-]+)@([a-zA-Z0-9_.-]+)([\.])([a-zA-Z0-9_.-]+)(?:([\.])([a-zA-Z0-9_.-]+))?)",
                                    std::regex::ECMAScript);
    return std::regex_match(text.begin(), text.end(), pattern);
}

} // namespace Rigvale::Sharing
