#pragma once

#include "framework/core/HeapBlock.h"
#include "framework/core/InputStream.h"
#include "framework/core/OutputStream.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>

namespace Ostrum
{

/** Reads a byte block held elsewhere; the creator keeps the block alive and unchanged while the
    stream exists. */
class MemoryInputStream : public InputStream, private Uncopyable
{
public:
    explicit MemoryInputStream(const HeapBlock<unsigned char>& source);

    int64_t read(void* buffer, int64_t count) override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t position) override;
    bool isExhausted() override { return position >= getTotalLength(); }
    int64_t getTotalLength() override { return source->getSize(); }

private:
    const HeapBlock<unsigned char>* source;
    int64_t position = 0;
};

/** Writes into a byte block held elsewhere, which grows to the written extent. Bytes between the
    old end and a position set beyond it are zero. */
class MemoryOutputStream : public OutputStream
{
public:
    explicit MemoryOutputStream(HeapBlock<unsigned char>& target);

    bool write(const void* data, int64_t count) override;
    bool flush() override { return true; }
    int64_t getPosition() override { return position; }

    /** False for a negative position; otherwise moves there (also beyond the end). */
    bool setPosition(int64_t position) override;

private:
    HeapBlock<unsigned char>* target;
    int64_t position = 0;
};

} // namespace Ostrum
