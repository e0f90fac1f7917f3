/*
 * Looks up answer headers by name, in the order they are held.
 */
#include "Source/sharing/SharingTransport.h"

#include <algorithm>
#include <cctype>

namespace Rigvale::Sharing
{

const std::string* SharingResponse::findHeader(std::string_view name) const
{
    const auto sameName = [name](const HeaderLine& header) {
        // Passing both ends makes std::equal compare lengths too, so a mere prefix of a name does
        // not match.
        return std::equal(header.first.begin(), header.first.end(), name.begin(), name.end(),
                          [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
    };
    const auto found = std::find_if(headers.begin(), headers.end(), sameName);
    // The pointer refers into headers and is valid only while that list is unchanged.
    return found != headers.end() ? &found->second : nullptr;
}

} // namespace Rigvale::Sharing
