#pragma once

// The text form of a trace kept in a trace slot of a program: the trace program's JSON text,
// deflated at level 9 inside the zlib wrapper (window 2^15, memory level 8, default strategy) and
// written as standard Base64 without line breaks. A program carries up to four of these, and so
// does every preset file and host session, so the reader treats the text as outside data: the
// sizes are checked before anything is inflated, inflating stops at a fixed bound, and a record
// that fails any step gives a message and no object, never part of one.

#include "framework/application/units/Program.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace RigvaleTraceSlotRecord
{

/** The largest trace JSON a record may inflate to. A trace's model and spectra take a few
    megabytes at most; the bound keeps a crafted record from exhausting memory. */
inline constexpr int64_t maximumInflatedBytes = int64_t{ 16 } << 20;

/** The longest record text read. Deflate never expands data by more than a few bytes per block,
    so a record of a bounded trace is well below this; a longer text is refused before it is
    decoded. */
inline constexpr int64_t maximumRecordCharacters = (maximumInflatedBytes / 3) * 4 + 4096;

/** The record of a JSON text (the trace program's JSON, as UTF-8 bytes). */
Ostrum::String encodeText(const Ostrum::String& json);

/** The record of a trace program. */
Ostrum::String encode(const Ostrum::Program& trace);

/** Reads a record back. An empty record (or a null String) is an empty slot: success with a null
    object. Any other text succeeds only when it decodes, inflates within the bound to one
    complete zlib stream (its checksum included, nothing after it), and parses as a JSON object;
    then object holds it. Otherwise the result is a failure whose message says which step
    refused the record, and object is null. */
Ostrum::Result decode(const Ostrum::String& record, Ostrum::Variant& object);

/** decode's object, or the null value for an empty or refused record. */
Ostrum::Variant read(const Ostrum::String& record);

} // namespace RigvaleTraceSlotRecord
