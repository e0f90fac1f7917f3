// Feeds arbitrary bytes to the String machinery: raw and normalised creation, the code-point
// walks, search, replace, trims, UTF-16, validation, number text and Base64. Any read past a
// terminator shows up under the sanitizers; broken invariants trap.
#include "framework/core/Base64.h"
#include "framework/core/NumberText.h"
#include "framework/core/String.h"
#include "framework/core/StringBuilder.h"
#include "framework/core/StringTokenizer.h"
#include "framework/core/UTF8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Ostrum;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkLength(const String& s) { check(s.getLength() == s.countCodePoints()); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto n = static_cast<int64_t>(size);

    const String rawText = String::fromUTF8Bytes(bytes, n);
    checkLength(rawText);

    // Normalising gives well-formed text, and normalising again changes nothing.
    const String normalised = String::fromUTF8(rawText.toUTF8());
    checkLength(normalised);
    size_t normalisedSize = 0;
    int64_t codePoints = 0;
    check(isNormalisedUTF8(normalised.toUTF8(), normalisedSize, codePoints));
    check(codePoints == normalised.getLength());
    check(String::fromUTF8(normalised.toUTF8()).toStdString() == normalised.toStdString());

    isValidUTF8(bytes, static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), true);
    isValidUTF8(bytes, static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), false);

    // Two raw halves.
    const int64_t half = n / 2;
    const String left = String::fromUTF8Bytes(bytes, half);
    const String right = String::fromUTF8Bytes(bytes + half, n - half);
    const String joined = left + right;
    checkLength(joined);
    checkLength(left.concatenate(normalised));

    left.indexOf(right, half % 5);
    left.lastIndexOf(right);
    rawText.countOccurrencesOf(right);
    checkLength(rawText.replace(left, right));
    checkLength(rawText.replace(right, left));
    checkLength(rawText.trimDelimiter(right));
    checkLength(rawText.trimDelimiter(left));
    checkLength(rawText.trimCharacter(rawText.codePointAt(0)));
    checkLength(rawText.substring(half % 7, half));
    checkLength(rawText.withBackslashSeparators());
    rawText.equalsIgnoreCase(normalised);
    rawText.compareIgnoreCase(left);
    rawText.endsWith(right);
    rawText.startsWith(left);

    const std::u16string units = rawText.toUTF16();
    checkLength(String::fromUTF16(units.c_str()));

    StringTokenizer tokenizer(rawText, left.substring(0, 2));
    for (int i = 0; tokenizer.hasMoreTokens(); ++i)
    {
        check(i <= n);
        checkLength(tokenizer.nextToken());
    }

    StringBuilder builder;
    builder.append(left.toUTF8());
    builder.appendBytes(bytes, n);
    check(builder.getLength() == left.getSizeInBytes() + n);
    check(builder.getData()[builder.getLength()] == 0);
    checkLength(builder.toString());

    isNumberTextOfLength(bytes, static_cast<int32_t>(size > 64 ? 64 : size));
    parseInt(rawText.toUTF8());
    parseDouble(rawText.toUTF8());

    int64_t decodedLength = 0;
    HeapBlock<uint8_t> decoded;
    if (decodeBase64(bytes, n, base64Alphabet, decoded, decodedLength))
    {
        check(decodedLength <= n / 4 * 3);
        check(decoded.getSize() == decodedLength + 1);
        check(decoded[decodedLength] == 0);
    }
    return 0;
}
