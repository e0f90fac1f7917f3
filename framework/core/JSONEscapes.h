#pragma once

#include <string>

// The escapes of JSON strings, as the JSON reader and unescapeJsonText undo them.
namespace Ostrum::JSON::detail
{

/** Decodes the escape whose backslash is at p (p[1] is not NUL) into out and returns the number of
    bytes it takes, or 0 when it is not a valid escape. A "\u" escape that is not a scalar value
    (a lone surrogate, U+0000) gives U+FFFD; a surrogate pair gives its code point. Never reads
    past a NUL. */
int decodeEscape(const char* p, std::string& out);

} // namespace Ostrum::JSON::detail
