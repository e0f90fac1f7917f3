#include "framework/core/JSON.h"

#include "framework/core/StringBuilder.h"

#include <charconv>
#include <cmath>
#include <cstring>

// The JSON writer: a Variant as JSON text (write), and text escaped as in a JSON string.
namespace Ostrum::JSON
{

namespace
{

/** The length of the well-formed UTF-8 sequence at p (shortest form, no surrogates, at most
    U+10FFFF), or 0 when the bytes there are not one. p points at a byte of 0x80 or above; the
    check never reads past a NUL. */
inline int wellFormedSequenceLength(const unsigned char* p) noexcept
{
    const unsigned char b0 = p[0];
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };

    if (b0 < 0xC2)
        return 0;
    if (b0 < 0xE0)
        return continuation(p[1]) ? 2 : 0;
    if (b0 < 0xF0)
    {
        const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;
        return (p[1] >= low && p[1] <= high && continuation(p[2])) ? 3 : 0;
    }
    if (b0 < 0xF5)
    {
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;
        return (p[1] >= low && p[1] <= high && continuation(p[2]) && continuation(p[3])) ? 4 : 0;
    }
    return 0;
}

//==================================================================================================
// Writing

/** Appends the bytes of a literal (without its NUL). */
template <size_t n>
inline void appendLiteral(StringBuilder& out, const char (&literal)[n])
{
    out.appendBytes(literal, static_cast<int64_t>(n - 1));
}

/** Bytes that go into a quoted text as they are: printable ASCII except '"' and '\'. */
struct PlainTextBytes
{
    bool plain[256]{};

    constexpr PlainTextBytes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};

constexpr PlainTextBytes plainTextBytes;

void appendEscapedCharacter(StringBuilder& out, unsigned char c)
{
    switch (c)
    {
        case '"': appendLiteral(out, "\\\""); return;
        case '\\': appendLiteral(out, "\\\\"); return;
        case '\b': appendLiteral(out, "\\b"); return;
        case '\f': appendLiteral(out, "\\f"); return;
        case '\n': appendLiteral(out, "\\n"); return;
        case '\r': appendLiteral(out, "\\r"); return;
        case '\t': appendLiteral(out, "\\t"); return;
        default: break;
    }
    if (c < 0x20)
    {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 15] };
        out.appendBytes(escape, sizeof(escape));
        return;
    }
    out.appendByte(static_cast<char>(c));
}

/** Appends the escaped form of a NUL-terminated text (without quotes). Well-formed UTF-8 is copied;
    from the first malformed sequence on, the text is decoded code point by code point as
    String::fromUTF8 decodes it, with surrogates and undecodable bytes written as U+FFFD. */
void appendEscapedText(StringBuilder& out, const char* text)
{
    if (text == nullptr)
        return;

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (;;)
    {
        const unsigned char* run = p;
        while (plainTextBytes.plain[*p])
            ++p;
        if (p != run)
            out.appendBytes(reinterpret_cast<const char*>(run), static_cast<int64_t>(p - run));

        const unsigned char c = *p;
        if (c == 0)
            return;
        if (c < 0x80)
        {
            appendEscapedCharacter(out, c);
            ++p;
            continue;
        }
        const int n = wellFormedSequenceLength(p);
        if (n == 0)
            break;
        out.appendBytes(reinterpret_cast<const char*>(p), static_cast<int64_t>(n));
        p += n;
    }

    const char* rest = reinterpret_cast<const char*>(p);
    while (*rest != 0)
    {
        uint32_t cp = decodeCodePointUTF8(rest);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = replacementCodePoint;
        if (cp < 0x80)
        {
            const auto c = static_cast<unsigned char>(cp);
            if (plainTextBytes.plain[c])
                out.appendByte(static_cast<char>(c));
            else
                appendEscapedCharacter(out, c);
            continue;
        }
        char encoded[4];
        out.appendBytes(encoded, static_cast<int64_t>(writeCodePointUTF8(cp, encoded)));
    }
}

void appendQuotedText(StringBuilder& out, const char* text)
{
    out.appendByte('"');
    appendEscapedText(out, text);
    out.appendByte('"');
}

bool readsBackAs(const char* first, const char* last, double value) noexcept
{
    double back = 0.0;
    const auto result = std::from_chars(first, last, back);
    return result.ec == std::errc() && result.ptr == last && back == value && std::signbit(back) == std::signbit(value);
}

void appendDouble(StringBuilder& out, double value)
{
    if (!std::isfinite(value))
    {
        appendLiteral(out, "null");
        return;
    }

    // Six decimals as "%f" prints them, in the "C" locale. The longest such text (DBL_MAX) has
    // 309 integer digits.
    char text[400];
    auto written = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (written.ec == std::errc() && readsBackAs(text, written.ptr, value))
    {
        out.appendBytes(text, static_cast<int64_t>(written.ptr - text));
        return;
    }

    // Six decimals would lose digits: the shortest text that reads back exactly. It always holds
    // a '.' or an exponent, so it reads back as a double.
    written = std::to_chars(text, text + sizeof(text), value);
    out.appendBytes(text, static_cast<int64_t>(written.ptr - text));
    if (std::memchr(text, '.', static_cast<size_t>(written.ptr - text)) == nullptr
        && std::memchr(text, 'e', static_cast<size_t>(written.ptr - text)) == nullptr)
        appendLiteral(out, ".0");
}

void appendValue(StringBuilder& out, const Variant& value)
{
    switch (value.getKind())
    {
        case Variant::boolKind:
            if (value.getBool())
                appendLiteral(out, "true");
            else
                appendLiteral(out, "false");
            return;

        case Variant::intKind:
        {
            char text[16];
            const auto written = std::to_chars(text, text + sizeof(text), value.getInt());
            out.appendBytes(text, static_cast<int64_t>(written.ptr - text));
            return;
        }

        case Variant::doubleKind: appendDouble(out, value.getDouble()); return;

        case Variant::stringKind:
        {
            const String& s = value.getString();
            if (s.isNull())
                appendLiteral(out, "null");
            else
                appendQuotedText(out, s.toUTF8());
            return;
        }

        case Variant::objectKind:
        {
            const NamedVariantArray& members = *value.getObject();
            appendLiteral(out, "{ ");
            for (int i = 0; i < members.getCount(); ++i)
            {
                if (i > 0)
                    appendLiteral(out, ", ");
                appendQuotedText(out, members[i].name.toUTF8());
                appendLiteral(out, " : ");
                appendValue(out, members[i].value);
            }
            appendLiteral(out, " }");
            return;
        }

        case Variant::arrayKind:
        {
            const VariantArray& items = *value.getArray();
            appendLiteral(out, "[ ");
            for (int i = 0; i < items.getCount(); ++i)
            {
                if (i > 0)
                    appendLiteral(out, ", ");
                appendValue(out, items[i]);
            }
            appendLiteral(out, " ]");
            return;
        }

        default: appendLiteral(out, "null"); return;
    }
}

} // namespace

//==================================================================================================

String write(const Variant& value)
{
    StringBuilder out;
    appendValue(out, value);
    return out.takeString();
}

String escapeJsonText(const String& text)
{
    StringBuilder out;
    appendEscapedText(out, text.toUTF8());
    return out.takeString();
}

} // namespace Ostrum::JSON
