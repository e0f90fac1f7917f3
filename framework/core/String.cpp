#include "framework/core/String.h"

#include "framework/core/NumberText.h"

#include <cstdlib>
#include <cstring>

namespace Ostrum
{

String::String(CharPointer* adopted, int64_t codePoints) noexcept : text(adopted), length(codePoints)
{
    if (text != nullptr)
        text->incReferenceCount();
}

String String::adopt(CharPointer* created) { return String(created, created != nullptr ? countCodePointsUTF8(created->getText()) : 0); }

String::String(const String& other) noexcept : String(other.text, other.length) {}

String::String(String&& other) noexcept : text(other.text), length(other.length)
{
    other.text = nullptr;
    other.length = 0;
}

String& String::operator=(const String& other) noexcept
{
    if (this == &other)
        return *this;
    if (text != other.text)
    {
        if (other.text != nullptr)
            other.text->incReferenceCount();
        CharPointer::release(text);
        text = other.text;
    }
    length = other.length;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        CharPointer::release(text);
        text = other.text;
        length = other.length;
        other.text = nullptr;
        other.length = 0;
    }
    return *this;
}

void String::releaseText() noexcept
{
    CharPointer* old = text;
    text = nullptr;
    length = 0;
    CharPointer::release(old);
}

String String::fromUTF8(const char* utf8)
{
    int64_t codePoints = 0;
    CharPointer* created = CharPointer::createFromUTF8(utf8, codePoints);
    return String(created, codePoints);
}

String String::fromUTF8Bytes(const char* data, int64_t n) { return adopt(CharPointer::createFromBytes(data, n)); }

String String::fromUTF16(const char16_t* utf16)
{
    if (utf16 == nullptr)
        return fromUTF8("");

    // A high surrogate joins only a low surrogate that follows it; any other unit (the
    // terminator included) leaves it a code point of its own, so the walk never passes the end.
    auto next = [](const char16_t*& u) -> uint32_t {
        const uint32_t h = *u++;
        if (h >= 0xD800 && h <= 0xDBFF && *u >= 0xDC00 && *u <= 0xDFFF)
        {
            const uint32_t l = *u++;
            return (h - 0xD800) * 0x400 + (l - 0xDC00) + 0x10000;
        }
        return h;
    };

    size_t size = 0;
    int64_t codePoints = 0;
    for (const char16_t* u = utf16; *u != 0; ++codePoints)
        size += static_cast<size_t>(encodedSizeUTF8(next(u)));

    char* o = nullptr;
    CharPointer* created = CharPointer::allocate(size, o);
    for (const char16_t* u = utf16; *u != 0;)
        o += writeCodePointUTF8(next(u), o);
    *o = 0;
    return String(created, codePoints);
}

String String::fromCharacter(char c) { return String(CharPointer::createFromCharacter(c), c == 0 ? 0 : 1); }

String String::fromOwnedBuffer(char* bytes)
{
    if (bytes == nullptr)
        return {};
    return String(new CharPointer(bytes), countCodePointsUTF8(bytes));
}

String String::fromCharPointer(CharPointer* shared)
{
    if (shared == nullptr)
        return {};
    return String(shared, countCodePointsUTF8(shared->getText()));
}

String String::fromInt(int32_t value, const char* format) { return adopt(CharPointer::createFormattedInteger(value, format)); }

String String::fromFloat(float value, const char* format)
{
    return adopt(CharPointer::createFormattedDouble(static_cast<double>(value), format));
}

void String::assignUTF8(const char* utf8)
{
    if (text != nullptr && text->samePointer(utf8))
        return;
    *this = fromUTF8(utf8);
}

int64_t String::getSizeInBytes() const noexcept { return text != nullptr ? text->sizeInBytes(false) : 0; }

const char* String::toUTF8() const noexcept { return text != nullptr ? text->getText() : nullptr; }

int64_t String::countCodePoints() const noexcept { return text != nullptr ? countCodePointsUTF8(text->getText()) : 0; }

std::string String::toStdString() const
{
    const char* bytes = toUTF8();
    return bytes != nullptr ? std::string(bytes) : std::string();
}

std::u16string String::toUTF16() const
{
    std::u16string out;
    const char* p = toUTF8();
    if (p == nullptr)
        return out;
    out.reserve(static_cast<size_t>(length));
    while (*p != 0)
    {
        char16_t units[2];
        out.append(units, static_cast<size_t>(writeCodePointUTF16(decodeCodePointUTF8(p), units)));
    }
    return out;
}

uint32_t String::codePointAt(int64_t index) const noexcept { return text != nullptr ? text->codePointAt(index) : 0; }

bool String::operator==(const String& other) const noexcept
{
    if (text == nullptr || other.text == nullptr)
        return false;
    if (text == other.text)
        return text->getText() != nullptr;
    return length == other.length && text->equals(*other.text);
}

int32_t String::getIntValue() const
{
    const char* bytes = toUTF8();
    return parseInt(bytes != nullptr ? bytes : "");
}

String String::concatenateInt(int32_t value) const { return concatenate(fromInt(value, "%i")); }

} // namespace Ostrum
