#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <cstring>

namespace Ostrum
{

/** A growing byte buffer in which text is assembled. It starts with 128 zero bytes; every byte
    past the content is 0, so the content is always NUL-terminated. When an append needs more
    room than the allocated size a allows, the size becomes s + 1 with s = 2a - 2, doubled until
    the content fits (128, 255, 509, 1017, ...). */
class StringBuilder : public Uncopyable
{
public:
    StringBuilder();
    virtual ~StringBuilder() = default;

    /** Appends the bytes up to their NUL (nothing for an empty or null text). */
    void append(const char* bytes);

    /** Appends exactly n bytes (punctuation and other pieces placed directly). */
    void appendBytes(const char* bytes, int64_t n)
    {
        if (bytes == nullptr || n <= 0)
            return;
        if (length + n >= buffer.getSize())
            ensureSize(length + n);
        std::memcpy(buffer.getData() + length, bytes, static_cast<size_t>(n));
        length += n;
    }

    /** Appends one byte. */
    void appendByte(char c) { appendBytes(&c, 1); }

    /** Grows the buffer so that it holds n bytes of content and the terminator. */
    void ensureSize(int64_t n);

    /** Bytes in use. */
    int64_t getLength() const noexcept { return length; }

    /** Allocated size of the buffer, terminator room included. */
    int64_t getAllocatedSize() const noexcept { return buffer.getSize(); }

    /** The content, NUL-terminated. */
    const char* getData() const noexcept { return buffer.getData(); }

    /** The content as a String made with fromUTF8 (normalised). Text whose bytes must stay exactly
        as assembled is taken with String::fromUTF8Bytes(getData(), getLength()). */
    String toString() const;

    /** The content as a String that takes the buffer over (no copy, no normalisation: the bytes
        stay exactly as assembled); the builder is left empty, with no buffer. */
    String takeString();

private:
    HeapBlock<char> buffer;
    int64_t length = 0;
};

} // namespace Ostrum
