#pragma once

#include "framework/core/ReferenceCountedObject.h"

#include <cstdint>

namespace Ostrum
{

/** A shared, immutable, NUL-terminated UTF-8 text. The object owns its bytes (allocated with
    std::malloc) and frees them when its last reference is released. Indexes are code-point
    indexes, sizes are byte counts. Every walk over the text stops at the NUL terminator, whatever
    the lead bytes announce. */
class CharPointer : public ReferenceCountedObject<CharPointer>
{
public:
    /** Takes ownership of a NUL-terminated buffer allocated with std::malloc; the reference count
        starts at 0. */
    explicit CharPointer(char* ownedText) noexcept : text(ownedText) {}

    // Text objects made by the framework itself keep their bytes in the same heap block as the
    // object; these keep new and delete of every text object (and of derived ones) symmetric.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    /** Frees the bytes when lastReleased() has not done so already. */
    ~CharPointer() override;

    /** Frees the bytes. */
    void lastReleased() override;

    /** Address of the first byte of code point number index, walking from the start (the
        terminator when index is at or past the end); stores its byte offset when asked. */
    virtual const char* pointerAt(int32_t index, int64_t* byteOffset = nullptr) const noexcept;
    virtual const char* pointerAt(int64_t index, int64_t* byteOffset = nullptr) const noexcept;

    /** True when p is this object's text pointer. */
    virtual bool samePointer(const char* p) const noexcept;

    /** Code-point index of the last occurrence of needle, -1 when there is none (or needle is
        empty). */
    virtual int64_t lastIndexOf(const CharPointer& needle) const noexcept;

    /** Number of code points minus 1 (-1 for an empty text). */
    virtual int64_t lastIndex() const noexcept;

    /** The code point at index (0 past the end); a lead byte 0xF8-0xFF gives U+FFFD. */
    virtual uint32_t codePointAt(int64_t index) const noexcept;

    /** Bytes before the NUL, plus 1 when includeTerminator is true. */
    virtual int64_t sizeInBytes(bool includeTerminator) const noexcept;

    /** Frees the bytes and sets the text pointer to null. */
    virtual void freeText() noexcept;

    /** True when both texts have the same bytes (and so the same size). */
    virtual bool equals(const CharPointer& other) const noexcept;

    /** The bytes (null only after freeText()). */
    const char* getText() const noexcept { return text; }

    /** First occurrence of needle at or after code point start (a negative start counts as 0);
        -1 when start is not below the length, when needle is longer than the text, or when
        needle is empty. */
    int64_t indexOf(const CharPointer& needle, int64_t start) const noexcept;

    /** A new text (count 0) with the code points [start, end); indexes are clamped to the text. */
    CharPointer* createSubstring(int64_t start, int64_t end) const;

    /** A new text (count 0) with the code points from start to the end. */
    CharPointer* createSubstringFrom(int64_t start) const;

    /** A new text (count 0) holding utf8 decoded and re-encoded: valid UTF-8 comes back byte for
        byte, malformed input is normalised (see decodeCodePointUTF8). Null input gives an empty
        text. */
    static CharPointer* createFromUTF8(const char* utf8);

    /** A new text holding the single code point whose value is the byte value of c (0 to 255). */
    static CharPointer* createFromCharacter(char c);

    /** A new text holding printf(format, value) in the "C" locale, whatever the process locale.
        The format holds one integer conversion (such as "%i", "%d", "%u", "%lld", "%llu"); value
        is passed as the type its length modifier names. */
    static CharPointer* createFormattedInteger(int64_t value, const char* format);

    /** A new text holding "0" when value equals 0 (either sign), otherwise printf(format, value)
        in the "C" locale. The format holds one floating-point conversion such as "%f". */
    static CharPointer* createFormattedDouble(double value, const char* format);

    /** A new text (count 0) owning a copy of n bytes followed by a NUL; no normalisation. */
    static CharPointer* createFromBytes(const char* data, int64_t n);

private:
    friend class String;

    struct InlineText
    {
    };
    CharPointer(char* inlineText, InlineText) noexcept : text(inlineText), textIsInline(true) {}

    /** A new text object (count 0) whose size + 1 bytes follow it in the same heap block; the
        caller writes the bytes and the terminator before the object is shared. */
    static CharPointer* allocate(size_t size, char*& bytes);

    /** createFromUTF8 that also gives the code-point count of the result. */
    static CharPointer* createFromUTF8(const char* utf8, int64_t& codePoints);

    char* text;
    bool textIsInline = false;
};

} // namespace Ostrum
