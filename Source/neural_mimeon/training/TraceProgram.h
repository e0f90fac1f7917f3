#pragma once

// The trace program: the template every trace starts from (its 15 knob parameters and the 22
// trace keys), the rule that settles a trace's descriptive keys by its type before it is saved,
// the reading of a stored trace file's bytes, and the setting of one metadata entry and the reading of a text one.
// Plain values; any thread.

#include "framework/application/units/Program.h"
#include "framework/core/String.h"

namespace Ostrum
{

/** "Default": 15 parameters "Gain" ... "CabLPFFrequency" (range 0 to 1, version 1) with their
    defaults, then the trace keys in their order, every one the empty text but the two matching
    times (0.088 and 0.335 as single-precision constants). The model is the framework's default
    (none); the program is writable and copyable. */
Program makeDefaultTraceProgram();

/** Empties the descriptive keys a trace of its "TraceType" does not hold: "Amp" holds no
    cabinet, microphone or stomp, "Amp + Cab" no stomp, "Stomp" no amplifier, cabinet or
    microphone, "Stomp + Amp" no cabinet or microphone; "Stomp + Amp + Cab" and any other value
    keep everything. A type that is not a text reads as empty. */
void settleTraceType(Program& trace);

/** True when a stored trace file's text is a trace program's JSON text, whose first character
    is '{'; any other text is no trace file and is not parsed. */
bool isTraceFileText(const String& text);

/** Sets the value of the trace's entry of key (its default and flags stay), or adds the entry
    with the value as its default too when the trace lacks it. */
void stampTraceMetadata(Program& trace, const String& key, const Variant& value);

/** The text of the trace's entry of key; empty when the entry is missing or holds no text. */
String traceMetadataText(const Program& trace, const String& key);

} // namespace Ostrum
