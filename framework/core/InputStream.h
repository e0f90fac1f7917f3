#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>

namespace Ostrum
{

/** A byte reader. The text operations are built once on five primitives that each stream
    provides. No operation raises an error: reads deliver fewer bytes (0 at the end or on a
    failure) and getStatus() tells why. */
class InputStream
{
public:
    virtual ~InputStream() = default;

    /** Delivers up to count bytes into buffer and advances the position by the number delivered
        (0 at the end or on a failure). */
    virtual int64_t read(void* buffer, int64_t count) = 0;
    virtual int64_t getPosition() = 0;

    /** Clamps position to [0, getTotalLength()] and moves there; returns true. */
    virtual bool setPosition(int64_t position) = 0;

    /** True when the position is at or past the total length. */
    virtual bool isExhausted() = 0;
    virtual int64_t getTotalLength() = 0;

    /** Reads up to count bytes and returns them as UTF-8 text; the text ends at the first zero
        byte, so bytes not delivered and an embedded NUL shorten it. */
    virtual String readString(int64_t count);

    /** The next line without its ending: CR LF, a lone CR and a lone LF each end one line, and so
        does a zero byte. At the end of the stream the result is empty. */
    virtual String readNextLine();

    /** readString of everything from the position to the end. */
    virtual String readRemainingAsString();

    /** Appends the rest of the stream to block in chunks of at most maxChunk bytes. Returns true
        when the end was reached; false when a read delivered nothing before it (a failed open, a
        read error, a file that shrank), with what was read kept in the block. */
    virtual bool readIntoBlock(HeapBlock<unsigned char>& block, int64_t maxChunk);

    /** Whether the remaining bytes are well-formed UTF-8 over their whole length; the position
        is left where it was. */
    virtual bool isValidUTF8Text();

    /** Success "OK" until an operation of the stream failed; then the first failure, which a
        later success does not reset. */
    virtual Result getStatus() const;
};

} // namespace Ostrum
