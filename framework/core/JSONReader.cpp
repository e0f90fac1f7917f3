#include "framework/core/JSON.h"
#include "framework/core/JSONEscapes.h"

#include "framework/core/UTF8.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The JSON reader: JSON text into a Variant (parse), and JSON string escapes undone.
namespace Ostrum::JSON
{

namespace
{

//==================================================================================================
// Character tests

inline bool isBlank(unsigned char c) noexcept { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

inline bool isDigit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

//==================================================================================================
// Reading

enum class Failure
{
    none,
    notRoot,
    objectEnd,
    nameUnterminated,
    memberExpected,
    colonExpected,
    arrayEnd,
    arrayCloseExpected,
    unexpectedValue,
    invalidEscape,
    stringUnterminated,
    numberFormat,
    tooDeep
};

const char* failureMessage(Failure failure) noexcept
{
    switch (failure)
    {
        case Failure::none: return "OK";
        case Failure::notRoot: return "Not a valid JSON root.";
        case Failure::objectEnd: return "Unexpected end-of-input in object declaration";
        case Failure::nameUnterminated: return "Expected terminating \" char.";
        case Failure::memberExpected: return "Expected object member declaration.";
        case Failure::colonExpected: return "Expected ':' char.";
        case Failure::arrayEnd: return "Unexpected end-of-input in object declaration.";
        case Failure::arrayCloseExpected: return "Expected end of array character ']'.";
        case Failure::unexpectedValue: return "Unexpected value.";
        case Failure::invalidEscape: return "Invalid character escaping sequence.";
        case Failure::stringUnterminated: return "Expected end of string character '\"'.";
        case Failure::numberFormat: return "Number format not valid: ";
        case Failure::tooDeep: return "Maximum nesting depth exceeded.";
    }
    return "";
}

/** Bytes that can stand inside a quoted text without ending it or starting an escape. */
struct QuotedTextBytes
{
    bool plain[256]{};

    constexpr QuotedTextBytes()
    {
        for (int c = 1; c < 256; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};

constexpr QuotedTextBytes quotedTextBytes;

/** Bytes that end a number token (looking from its second character on). */
struct NumberEndBytes
{
    bool ends[256]{};

    constexpr NumberEndBytes()
    {
        ends[0] = true;
        ends[0x20] = true;
        for (int c = 0x09; c <= 0x0D; ++c)
            ends[c] = true;
        ends[static_cast<unsigned char>(',')] = true;
        ends[static_cast<unsigned char>(']')] = true;
        ends[static_cast<unsigned char>('}')] = true;
    }
};

constexpr NumberEndBytes numberEndBytes;

/** The C locale, for the rare number text that std::from_chars cannot settle. */
locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

class Reader
{
public:
    explicit Reader(const char* text) : p(text) {}

    Result parseRoot(Variant& target)
    {
        skipBlanks();
        bool ok = true;
        if (*p == 0)
        {
            target = Variant::nullValue;
        }
        else if (*p == '[')
        {
            ++p;
            ok = readContainer(target, false);
        }
        else if (*p == '{')
        {
            ++p;
            ok = readContainer(target, true);
        }
        else
        {
            ok = false;
            failure = Failure::notRoot;
        }

        if (ok)
            return Result(true, okText());

        if (failure == Failure::numberFormat)
            return Result(false, String::fromUTF8((std::string(failureMessage(failure)) + std::string(token, tokenLength)).c_str()));
        return Result(false, failureMessage(failure));
    }

private:
    static const String& okText()
    {
        static const String text = String::fromUTF8("OK");
        return text;
    }

    void skipBlanks() noexcept
    {
        while (isBlank(static_cast<unsigned char>(*p)))
            ++p;
    }

    /** The reader that finds a failure makes its own target null. */
    bool fail(Variant& target, Failure why)
    {
        target.destroyValue();
        failure = why;
        return false;
    }

    bool readContainer(Variant& target, bool object)
    {
        if (++depth > maximumDepth)
        {
            --depth;
            return fail(target, Failure::tooDeep);
        }
        const bool ok = object ? readObject(target) : readArray(target);
        --depth;
        return ok;
    }

    bool readObject(Variant& target)
    {
        // A target that is already an object keeps its member list; any other value goes, and
        // the list is made when the member count is known.
        if (target.isObject())
            target.getObject()->resize(0);
        else
            target.destroyValue();

        // The members are gathered on a stack shared by every level (the nested levels take and
        // give back their part above this one's), then moved into the member list at once.
        const size_t first = memberStack.size();

        for (;;)
        {
            skipBlanks();
            const char c = *p;
            if (c == '}')
            {
                ++p;
                moveMembersInto(target, first);
                return true;
            }
            if (c == 0)
                return failObject(target, first, Failure::objectEnd);
            if (c != '"')
                return failObject(target, first, Failure::memberExpected);

            ++p;
            String name;
            if (!readName(name))
                return failObject(target, first, Failure::nameUnterminated);

            // Anything between the name and the next ':' is passed over.
            skipBlanks();
            while (*p != ':' && *p != 0)
                ++p;
            if (*p == 0)
                return failObject(target, first, Failure::colonExpected);
            ++p;

            Variant value;
            if (!readValue(value))
            {
                // The object keeps the members read so far.
                moveMembersInto(target, first);
                return false;
            }

            // A repeated name replaces the earlier member's value in place.
            const int existing = findMember(first, name);
            if (existing >= 0)
                memberStack[static_cast<size_t>(existing)].value = std::move(value);
            else
                memberStack.emplace_back(std::move(name), std::move(value));

            skipBlanks();
            const char separator = *p;
            if (separator == ',')
            {
                ++p;
                continue;
            }
            if (separator == '}')
            {
                ++p;
                moveMembersInto(target, first);
                return true;
            }
            return failObject(target, first, Failure::memberExpected);
        }
    }

    bool failObject(Variant& target, size_t first, Failure why)
    {
        memberStack.resize(first);
        if (memberIndexOwner == first)
            memberIndexOwner = noIndex;
        return fail(target, why);
    }

    /** Moves the gathered members from first on into target's member list. */
    void moveMembersInto(Variant& target, size_t first)
    {
        const int n = static_cast<int>(memberStack.size() - first);
        if (!target.isObject())
            target = Variant::makeObject(n);
        NamedVariantArray& members = *target.getObject();
        members.resize(n);
        for (int i = 0; i < n; ++i)
        {
            NamedVariant& gathered = memberStack[first + static_cast<size_t>(i)];
            members[i].name = std::move(gathered.name);
            members[i].value = std::move(gathered.value);
        }
        memberStack.resize(first);
        if (memberIndexOwner == first)
            memberIndexOwner = noIndex;
    }

    static uint32_t hashOf(const char* bytes) noexcept
    {
        uint32_t hash = 2166136261u;
        for (; *bytes != 0; ++bytes)
            hash = (hash ^ static_cast<unsigned char>(*bytes)) * 16777619u;
        return hash;
    }

    /** The stack position of the gathered member (from first on) named name, or -1. Small objects
        are scanned; a large one gets an open-addressing index of its names (one object at a time:
        the one being read keeps it until it ends or a larger nested one takes it). */
    int findMember(size_t first, const String& name)
    {
        const size_t n = memberStack.size() - first;
        const char* bytes = name.toUTF8();
        if (n < indexedFrom)
        {
            for (size_t i = first; i < memberStack.size(); ++i)
                if (std::strcmp(memberStack[i].name.toUTF8(), bytes) == 0)
                    return static_cast<int>(i);
            return -1;
        }

        if (memberIndexOwner != first)
        {
            memberIndexOwner = first;
            memberHashes.clear();
            memberSlots.assign(64, 0);
        }
        // Bring in the members added since the index was last used, growing it to stay at most
        // half full.
        if (memberHashes.size() < n)
        {
            if (2 * n > memberSlots.size())
            {
                size_t size = memberSlots.size();
                while (2 * n > size)
                    size *= 2;
                memberSlots.assign(size, 0);
                for (size_t i = 0; i < memberHashes.size(); ++i)
                    placeMember(i);
            }
            for (size_t i = memberHashes.size(); i < n; ++i)
            {
                memberHashes.push_back(hashOf(memberStack[first + i].name.toUTF8()));
                placeMember(i);
            }
        }

        const uint32_t hash = hashOf(bytes);
        const size_t mask = memberSlots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
        {
            const uint32_t entry = memberSlots[slot];
            if (entry == 0)
                return -1;
            const size_t i = entry - 1;
            if (memberHashes[i] == hash && std::strcmp(memberStack[first + i].name.toUTF8(), bytes) == 0)
                return static_cast<int>(first + i);
        }
    }

    /** Puts member i (counted from the owner's first member) into the index. */
    void placeMember(size_t i) noexcept
    {
        const size_t mask = memberSlots.size() - 1;
        size_t slot = memberHashes[i] & mask;
        while (memberSlots[slot] != 0)
            slot = (slot + 1) & mask;
        memberSlots[slot] = static_cast<uint32_t>(i + 1);
    }

    bool readArray(Variant& target)
    {
        if (target.isArray())
            target.getArray()->resize(0);
        else
            target.destroyValue();

        const size_t first = itemStack.size();

        for (;;)
        {
            skipBlanks();
            const char c = *p;
            if (c == ']')
            {
                ++p;
                moveItemsInto(target, first);
                return true;
            }
            if (c == 0)
                return failArray(target, first, Failure::arrayEnd);

            Variant value;
            if (!readValue(value))
            {
                // The array keeps the items read so far.
                moveItemsInto(target, first);
                return false;
            }
            itemStack.push_back(std::move(value));

            skipBlanks();
            const char separator = *p;
            if (separator == ',')
            {
                ++p;
                continue;
            }
            if (separator == ']')
            {
                ++p;
                moveItemsInto(target, first);
                return true;
            }
            return failArray(target, first, Failure::arrayCloseExpected);
        }
    }

    bool failArray(Variant& target, size_t first, Failure why)
    {
        itemStack.resize(first);
        return fail(target, why);
    }

    void moveItemsInto(Variant& target, size_t first)
    {
        const int n = static_cast<int>(itemStack.size() - first);
        if (!target.isArray())
            target = Variant::makeArray(n);
        VariantArray& items = *target.getArray();
        items.resize(n);
        for (int i = 0; i < n; ++i)
            items[i] = std::move(itemStack[first + static_cast<size_t>(i)]);
        itemStack.resize(first);
    }

    bool startsWith(const char* word) const noexcept
    {
        // Compares byte by byte, so it stops at the text's NUL.
        for (size_t i = 0; word[i] != 0; ++i)
            if (p[i] != word[i])
                return false;
        return true;
    }

    /** Passes over the "(...)" that some run-time libraries print after nan. */
    void skipNanSuffix() noexcept
    {
        if (*p != '(')
            return;
        const char* q = p + 1;
        while ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || isDigit(static_cast<unsigned char>(*q)) || *q == '_')
            ++q;
        if (*q == ')')
            p = q + 1;
    }

    bool readValue(Variant& target)
    {
        skipBlanks();
        const char c = *p;
        switch (c)
        {
            case '"': ++p; return readString(target);
            case '[': ++p; return readContainer(target, false);
            case '{': ++p; return readContainer(target, true);
            case 'f':
                if (startsWith("false"))
                    p += 5;
                target.setBool(false);
                return true;
            case 't':
                if (startsWith("true"))
                    p += 4;
                target.setBool(true);
                return true;
            case 'n':
                if (startsWith("null"))
                {
                    p += 4;
                }
                else if (startsWith("nan"))
                {
                    // A non-finite number as a run-time library prints it: read as null.
                    p += 3;
                    skipNanSuffix();
                }
                target = Variant::nullValue;
                return true;
            case 'i':
                if (startsWith("inf"))
                {
                    p += startsWith("infinity") ? 8 : 3;
                    target = Variant::nullValue;
                    return true;
                }
                return fail(target, Failure::unexpectedValue);
            default:
                if (c == '+' || c == '-' || isDigit(static_cast<unsigned char>(c)))
                    return readNumber(target);
                return fail(target, Failure::unexpectedValue);
        }
    }

    /** Reads a member name after its opening quote into name and moves past the closing quote;
        false at the end of the text. Valid escapes are decoded; a backslash that starts none is
        kept with the character after it. */
    bool readName(String& name)
    {
        const char* start = p;
        const char* q = p;
        while (quotedTextBytes.plain[static_cast<unsigned char>(*q)])
            ++q;
        if (*q == '"')
        {
            name = nameFromBytes(start, static_cast<size_t>(q - start));
            p = q + 1;
            return true;
        }
        if (*q == 0)
            return false;

        scratch.assign(start, static_cast<size_t>(q - start));
        for (;;)
        {
            const char c = *q;
            if (c == 0)
                return false;
            if (c == '"')
                break;
            if (c == '\\')
            {
                if (q[1] == 0)
                    return false;
                const int used = detail::decodeEscape(q, scratch);
                if (used > 0)
                {
                    q += used;
                }
                else
                {
                    scratch.append(q, 2);
                    q += 2;
                }
                continue;
            }
            const char* run = q;
            while (quotedTextBytes.plain[static_cast<unsigned char>(*q)])
                ++q;
            scratch.append(run, static_cast<size_t>(q - run));
        }
        name = String::fromUTF8Bytes(scratch.data(), static_cast<int64_t>(scratch.size()));
        p = q + 1;
        return true;
    }

    /** Reads a string value after its opening quote. */
    bool readString(Variant& target)
    {
        const char* start = p;
        const char* q = p;
        while (quotedTextBytes.plain[static_cast<unsigned char>(*q)])
            ++q;
        if (*q == '"')
        {
            target.setString(String::fromUTF8Bytes(start, q - start));
            p = q + 1;
            return true;
        }

        scratch.assign(start, static_cast<size_t>(q - start));
        for (;;)
        {
            const char c = *q;
            if (c == 0)
                return fail(target, Failure::stringUnterminated);
            if (c == '"')
                break;
            if (c == '\\')
            {
                if (q[1] == 0)
                    return fail(target, Failure::stringUnterminated);
                const int used = detail::decodeEscape(q, scratch);
                if (used == 0)
                    return fail(target, Failure::invalidEscape);
                q += used;
                continue;
            }
            const char* run = q;
            while (quotedTextBytes.plain[static_cast<unsigned char>(*q)])
                ++q;
            scratch.append(run, static_cast<size_t>(q - run));
        }
        target.setString(String::fromUTF8Bytes(scratch.data(), static_cast<int64_t>(scratch.size())));
        p = q + 1;
        return true;
    }

    /** True when the token is a non-finite number as run-time libraries print it. */
    static bool isNonFiniteText(const char* s, size_t n) noexcept
    {
        if (n > 0 && (s[0] == '+' || s[0] == '-'))
        {
            ++s;
            --n;
        }
        const std::string_view t(s, n);
        if (t == "inf" || t == "infinity" || t == "nan")
            return true;
        if (t.size() > 5 && t.substr(0, 4) == "nan(" && t.back() == ')')
        {
            for (char c : t.substr(4, t.size() - 5))
                if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(static_cast<unsigned char>(c)) || c == '_'))
                    return false;
            return true;
        }
        return false;
    }

    bool readNumber(Variant& target)
    {
        const char* start = p;
        const char* q = p + 1;
        while (!numberEndBytes.ends[static_cast<unsigned char>(*q)])
            ++q;
        const size_t n = static_cast<size_t>(q - start);

        // The token must read completely as a number, as a stream extraction of a double in the
        // "C" locale reads one: [sign] digits [. digits] [e|E [sign] digits], with at least one
        // digit before the exponent.
        const char* s = start;
        const char* const end = q;
        if (*s == '+' || *s == '-')
            ++s;
        const char* digits = s;
        while (s < end && isDigit(static_cast<unsigned char>(*s)))
            ++s;
        const bool integral = s == end;
        size_t mantissaDigits = static_cast<size_t>(s - digits);
        bool valid = true;
        if (s < end && *s == '.')
        {
            const char* fraction = ++s;
            while (s < end && isDigit(static_cast<unsigned char>(*s)))
                ++s;
            mantissaDigits += static_cast<size_t>(s - fraction);
        }
        if (mantissaDigits == 0)
            valid = false;
        if (valid && s < end && (*s == 'e' || *s == 'E'))
        {
            ++s;
            if (s < end && (*s == '+' || *s == '-'))
                ++s;
            const char* exponent = s;
            while (s < end && isDigit(static_cast<unsigned char>(*s)))
                ++s;
            if (s == exponent)
                valid = false;
        }
        if (s != end)
            valid = false;

        if (!valid)
        {
            if (isNonFiniteText(start, n))
            {
                // What other writers print for NaN and infinities: read as null.
                p = q;
                target = Variant::nullValue;
                return true;
            }
            token = start;
            tokenLength = n;
            return fail(target, Failure::numberFormat);
        }

        if (integral)
        {
            // Digits only: an int, unless the value is beyond the int32 range.
            const bool negative = *start == '-';
            int64_t magnitude = 0;
            const char* d = digits;
            while (d < end && magnitude <= int64_t{ 1 } << 32)
                magnitude = magnitude * 10 + (*d++ - '0');
            const int64_t value = negative ? -magnitude : magnitude;
            if (d == end && value >= INT32_MIN && value <= INT32_MAX)
            {
                target.setInt(static_cast<int32_t>(value));
                p = q;
                return true;
            }
        }

        const char* numberStart = *start == '+' ? start + 1 : start;
        double value = 0.0;
        const auto parsed = std::from_chars(numberStart, end, value);
        if (parsed.ec != std::errc() || parsed.ptr != end)
        {
            // Out of range: a value too small for a double reads as what strtod gives (0 or a
            // subnormal), one too large is not a number (as a stream extraction refuses it).
            const std::string text(numberStart, end);
            char* stop = nullptr;
            value = strtod_l(text.c_str(), &stop, classicLocale());
            if (std::isinf(value) || stop != text.c_str() + text.size())
            {
                token = start;
                tokenLength = n;
                return fail(target, Failure::numberFormat);
            }
        }
        target.setDouble(value);
        p = q;
        return true;
    }

    /** A member name from raw bytes. Documents repeat their names (every program of a bank has
        the same parameter names), so recent names are kept in a small direct-mapped cache and
        shared. */
    String nameFromBytes(const char* bytes, size_t n)
    {
        if (n > 64)
            return String::fromUTF8Bytes(bytes, static_cast<int64_t>(n));

        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;

        if (names == nullptr)
            names = std::make_unique<CachedName[]>(nameCacheSize);
        CachedName& slot = names[hash & (nameCacheSize - 1)];
        if (slot.hash != hash || slot.size != n || slot.name.isNull() || std::memcmp(slot.name.toUTF8(), bytes, n) != 0)
        {
            slot.name = String::fromUTF8Bytes(bytes, static_cast<int64_t>(n));
            slot.hash = hash;
            slot.size = static_cast<uint32_t>(n);
        }
        return slot.name;
    }

    struct CachedName
    {
        String name;
        uint32_t hash = 0;
        uint32_t size = 0;
    };

    static constexpr size_t nameCacheSize = 1024;
    static constexpr size_t indexedFrom = 24;
    static constexpr size_t noIndex = static_cast<size_t>(-1);

    const char* p;
    int depth = 0;
    Failure failure = Failure::none;
    const char* token = nullptr;
    size_t tokenLength = 0;
    std::string scratch;
    std::vector<NamedVariant> memberStack;
    std::vector<Variant> itemStack;
    std::vector<uint32_t> memberSlots;
    std::vector<uint32_t> memberHashes;
    size_t memberIndexOwner = noIndex;
    std::unique_ptr<CachedName[]> names;
};

} // namespace

//==================================================================================================

Result parse(const String& text, Variant& target)
{
    const char* bytes = text.toUTF8();
    Reader reader(bytes != nullptr ? bytes : "");
    return reader.parseRoot(target);
}

} // namespace Ostrum::JSON
