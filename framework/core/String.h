#pragma once

#include "framework/core/CharPointer.h"
#include "framework/core/UTF8.h"

#include <cstdint>
#include <string>

namespace juce
{
class String;
}

namespace Ostrum
{

/** The system's text value: a pointer to a shared, reference-counted UTF-8 text and the length
    of that text in code points, cached. Copies share the text; texts never change, so every
    operation that changes text returns a new String (or the same shared text when nothing
    changes).

    A default (or all-zero) String is a null String: it holds no text, has length 0 and is
    distinct from an empty text. String equality holds when both Strings hold text with the same
    bytes; a null String equals no String, not even another null String.

    Indexes, positions and lengths are code points; sizes are bytes. Operations given indexes
    outside the text clamp them and never read or write out of bounds.

    The juce::String conversions (fromJuceString, assignJuceString, toJuceString) are defined in
    the JUCE-facing library ostrum_core_juce. */
class String
{
public:
    String() noexcept = default;
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    ~String() { releaseText(); }

    /** Assignment to itself does nothing; otherwise the other's text is shared. */
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;

    // ---- creation ---------------------------------------------------------------------------

    /** Text from CharPointer::createFromUTF8 (normalised UTF-8). Null input gives an empty text. */
    static String fromUTF8(const char* utf8);

    /** Exactly n bytes taken as they are (no normalisation) plus a NUL; a NUL inside the n bytes
        ends the text for every later operation. */
    static String fromUTF8Bytes(const char* data, int64_t n);
    static String fromCharArray(const char* data, int64_t n) { return fromUTF8Bytes(data, n); }

    /** NUL-terminated UTF-16: a high surrogate followed by a low one forms one code point; a lone
        surrogate of either kind stays a code point of its own value. */
    static String fromUTF16(const char16_t* utf16);

    /** The single code point whose value is the byte value of c (0x80 and above become two bytes). */
    static String fromCharacter(char c);

    /** Takes ownership of a NUL-terminated buffer allocated with std::malloc (no copy, no
        normalisation). Null gives a null String. */
    static String fromOwnedBuffer(char* bytes);

    /** Shares an existing text object (one reference taken). Null gives a null String. */
    static String fromCharPointer(CharPointer* text);

    /** Text of the UTF-8 form of s (defined in ostrum_core_juce). */
    static String fromJuceString(const juce::String& s);

    /** printf(format, value) in the "C" locale. */
    static String fromInt(int32_t value, const char* format = "%i");

    /** printf(format, value) in the "C" locale; 0 (either sign) gives "0". */
    static String fromFloat(float value, const char* format = "%f");

    // ---- assignment and release -------------------------------------------------------------

    /** Takes the text createFromUTF8(utf8); nothing happens when utf8 is this String's own text. */
    void assignUTF8(const char* utf8);

    /** The same from the UTF-8 form of s (defined in ostrum_core_juce). */
    void assignJuceString(const juce::String& s);

    /** Gives up the text (the last holder frees it); the String becomes null. */
    void releaseText() noexcept;

    // ---- reading ----------------------------------------------------------------------------

    bool isNull() const noexcept { return text == nullptr; }

    /** True for a null String and for an empty text. */
    bool isEmpty() const noexcept { return length == 0; }

    /** Number of code points (0 for a null String). */
    int64_t getLength() const noexcept { return length; }

    /** Bytes before the NUL (0 for a null String). */
    int64_t getSizeInBytes() const noexcept;

    /** The shared text object (null for a null String). */
    CharPointer* getCharPointer() const noexcept { return text; }

    /** The UTF-8 bytes, or null for a null String. */
    const char* toUTF8() const noexcept;

    /** Recounts the code points of the text. */
    int64_t countCodePoints() const noexcept;

    /** A copy of the bytes; a null String gives an empty string. */
    std::string toStdString() const;

    /** A juce::String of the text; a null String gives an empty one (defined in ostrum_core_juce). */
    juce::String toJuceString() const;

    /** UTF-16 of the text; code points above U+FFFF become surrogate pairs. */
    std::u16string toUTF16() const;

    /** The code point at index (0 past the end or for a null String). */
    uint32_t codePointAt(int64_t index) const noexcept;

    // ---- comparison -------------------------------------------------------------------------

    /** Both hold text with the same bytes. A null String equals nothing. */
    bool operator==(const String& other) const noexcept;

    /** False when either is null; otherwise the lower-cased texts have the same bytes. */
    bool equalsIgnoreCase(const String& other) const;

    /** -1, 0 or 1 by the unsigned bytes of the lower-cased texts (a null String reads as empty). */
    int compareIgnoreCase(const String& other) const;

    bool startsWith(const String& prefix) const noexcept;
    bool startsWithCharacter(uint32_t codePoint) const noexcept;
    bool endsWith(const String& suffix) const noexcept;
    bool endsWithBackslash() const noexcept;

    // ---- search (code-point indexes, -1 when not found) ----------------------------------

    int64_t indexOf(const String& needle, int64_t start = 0) const noexcept;
    int64_t indexOfCharacter(uint32_t codePoint, int64_t start = 0) const noexcept;
    int64_t lastIndexOf(const String& needle) const noexcept;
    int64_t lastIndexOfCharacter(uint32_t codePoint) const noexcept;

    /** Non-overlapping occurrences counted from the left; 0 for an empty needle. */
    int64_t countOccurrencesOf(const String& needle) const noexcept;

    // ---- cutting and joining ----------------------------------------------------------------

    /** The code points [start, end). */
    String substring(int64_t start, int64_t end) const;

    /** The code points from start to the end (start = length gives an empty text). */
    String substringFrom(int64_t start) const;

    /** This text followed by other's; shares this text when other is empty. A null left operand
        reads as an empty text. */
    String concatenate(const String& other) const;

    /** concatenate, except that a null other appends the text "<null>". */
    String operator+(const String& other) const;

    String concatenateUTF8(const char* utf8) const;
    String withSuffix(const char* utf8) const { return concatenateUTF8(utf8); }

    /** This text followed by the "%i" text of value. */
    String concatenateInt(int32_t value) const;

    /** Every occurrence of what replaced by with, left to right, without overlap; the shared text
        when what does not occur or what and with are equal. */
    String replace(const String& what, const String& with) const;

    /** Without the runs of codePoint at the start and at the end. */
    String trimCharacter(uint32_t codePoint) const;

    /** Without the runs of the whole delimiter text at the start and at the end; an empty or null
        delimiter leaves the text as it is. */
    String trimDelimiter(const String& delimiter) const;

    /** Every '/' replaced by '\'; the shared text when there is none. */
    String withBackslashSeparators() const;

    // ---- numbers ----------------------------------------------------------------------------

    /** parseInt of the bytes (a null String reads as an empty text). */
    int32_t getIntValue() const;

private:
    String(CharPointer* adopted, int64_t codePoints) noexcept;
    static String adopt(CharPointer* created);

    CharPointer* text = nullptr;
    int64_t length = 0;
};

/** The lower-case partner of codePoint by the simple lower-case table, or codePoint itself. */
uint32_t toLowerCaseCodePoint(uint32_t codePoint) noexcept;

/** Replaces every entry of a zero-terminated array by toLowerCaseCodePoint of it. */
void toLowerCaseCodePoints(uint32_t* codePoints) noexcept;

} // namespace Ostrum
