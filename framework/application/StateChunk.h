#pragma once

#include "framework/application/MetadataStore.h"
#include "framework/application/units/Program.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <vector>

namespace Ostrum
{

/** The plug-in's saved state, the chunk a host stores with its session: the UTF-8 text of one
    JSON object followed by exactly one NUL byte, no byte-order mark, nothing else. The object is
    the current program's JSON and, only when the session metadata holds an entry, the member
    "Session Metadata" with one member per entry. */
namespace StateChunk
{

/** "Session Metadata". */
const String& sessionMetadataMemberName();

/** The state's JSON text for the program (an empty object without one) and the session. */
String writeText(const Program* program, const MetadataStore& session);

/** The chunk of a state text: its UTF-8 bytes and one NUL byte. */
std::vector<char> frame(const String& text);

/** Reads a chunk into json. It is taken only when it is at least 2 bytes long, begins with '{',
    ends with '}' and one NUL, is well-formed UTF-8 and parses as JSON; anything else is a
    failure whose message says why. */
Result read(const void* data, size_t size, Variant& json);

/** The session entries of a state's JSON: the "Session Metadata" member when it is an object,
    else none. */
const NamedVariantArray* sessionEntries(const Variant& json);

} // namespace StateChunk

} // namespace Ostrum
