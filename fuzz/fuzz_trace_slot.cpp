// Feeds arbitrary bytes to the trace-slot reader, twice: as the record text itself (Base64 of a
// zlib stream, as presets and sessions hold it) and as the text a valid record wraps, so that
// the decompressor and the JSON reader behind a valid stream are reached too. A record that is
// read must hold a JSON object, a refused one must say why and hold nothing, and the record of a
// text must read as that text parses.
#include "Source/processor/TraceSlotRecord.h"

#include "framework/core/JSON.h"

#include <cstddef>
#include <cstdint>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

Variant readBack(const String& record)
{
    Variant object;
    const Result result = RigvaleTraceSlotRecord::decode(record, object);
    check(!result.message.isNull());
    check(result.ok || object.isNull());
    check(!result.ok || object.isNull() == record.isEmpty());
    check(object.isNull() || object.isObject());
    return object;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text = String::fromUTF8Bytes(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    readBack(text);

    // Wrapped in a valid record, the text reads exactly as the JSON reader reads it directly,
    // when it is an object's text.
    const Variant wrapped = readBack(RigvaleTraceSlotRecord::encodeText(text));
    Variant direct;
    const bool parsed = text.startsWithCharacter('{') && JSON::parse(text, direct).ok && direct.isObject();
    check(parsed != wrapped.isNull());
    if (parsed)
        check(JSON::write(wrapped) == JSON::write(direct));
    return 0;
}
