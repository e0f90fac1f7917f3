#pragma once

#include <string>
#include <vector>

namespace Rigvale::Sharing
{

/** Overwrites the text's bytes with zeros and empties it, so a password or token copy does not
    linger in freed memory. The writes go through a volatile pointer: the compiler may not drop
    them as stores to memory that is about to be released. */
void wipeSecret(std::string& text) noexcept;
void wipeSecret(std::vector<uint8_t>& bytes) noexcept;

} // namespace Rigvale::Sharing
