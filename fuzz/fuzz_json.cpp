// Feeds arbitrary bytes to the JSON reader. Whatever it reads must write as text that reads back,
// and from then on a write and a read change nothing. Any read past the text's end, leak or deep
// recursion shows up under the sanitizers; broken invariants trap.
#include "framework/core/JSON.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text = String::fromUTF8Bytes(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));

    Variant first;
    const Result result = JSON::parse(text, first);
    check(!result.message.isNull());
    check(!result.ok || std::strcmp(result.message.toUTF8(), "OK") == 0);

    // Even a failed read leaves a tree that can be copied, compared and written.
    const Variant copy(first);
    (void)(copy == first);
    const String written = JSON::write(first);

    if (!result.ok || !(first.isObject() || first.isArray()))
        return 0;

    // The written text reads back. Names that differ only in malformed bytes may merge here, so
    // the fixed point is checked from the second round on.
    Variant second;
    check(JSON::parse(written, second).ok);
    const String writtenAgain = JSON::write(second);

    Variant third;
    check(JSON::parse(writtenAgain, third).ok);
    check(std::strcmp(JSON::write(third).toUTF8(), writtenAgain.toUTF8()) == 0);

    // Escaping and unescaping give the text back.
    if (second.isArray() && second.getArray()->getCount() > 0 && (*second.getArray())[0].isString())
    {
        const String& s = (*second.getArray())[0].getString();
        check(std::strcmp(JSON::unescapeJsonText(JSON::escapeJsonText(s)).toUTF8(), s.toUTF8()) == 0);
    }
    return 0;
}
