#include "framework/core/InputStream.h"

#include "framework/core/UTF8.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Ostrum
{

String InputStream::readString(int64_t count)
{
    // The area grows as bytes arrive, so a stream that says it is long but delivers nothing (a
    // failed open) costs nothing.
    std::vector<char> area;
    int64_t got = 0;
    while (got < count)
    {
        const int64_t chunk = std::min<int64_t>(count - got, 1 << 16);
        area.resize(static_cast<size_t>(got + chunk));
        const int64_t n = read(area.data() + got, chunk);
        if (n <= 0)
            break;
        got += n;
    }
    area.resize(static_cast<size_t>(got));
    area.push_back(0);
    return String::fromUTF8(area.data());
}

String InputStream::readNextLine()
{
    std::vector<char> line;
    line.reserve(64);
    for (;;)
    {
        char byte = 0;
        if (read(&byte, 1) != 1)
            break;
        if (byte == 0 || byte == '\n')
            break;
        if (byte == '\r')
        {
            const int64_t afterReturn = getPosition();
            char next = 0;
            if (read(&next, 1) != 1 || next != '\n')
                setPosition(afterReturn);
            break;
        }
        line.push_back(byte);
    }
    return String::fromUTF8Bytes(line.data(), static_cast<int64_t>(line.size()));
}

String InputStream::readRemainingAsString() { return readString(getTotalLength() - getPosition()); }

bool InputStream::readIntoBlock(HeapBlock<unsigned char>& block, int64_t maxChunk)
{
    while (!isExhausted())
    {
        const int64_t remaining = getTotalLength() - getPosition();
        const int64_t n = std::min(maxChunk, remaining);
        if (n <= 0)
            return false;
        const int64_t before = block.getSize();
        block.setSize(before + n);
        const int64_t got = read(block.getData() + before, n);
        if (got < n)
        {
            block.setSize(before + std::max<int64_t>(got, 0));
            if (got <= 0)
                return false; // nothing more comes: never loop on a stream that delivers nothing
        }
    }
    return true;
}

bool InputStream::isValidUTF8Text()
{
    const int64_t start = getPosition();
    HeapBlock<unsigned char> rest;
    readIntoBlock(rest, 1 << 20);
    setPosition(start);
    if (rest.getSize() > INT32_MAX)
        return false; // no text of the framework is that large
    return isValidUTF8(reinterpret_cast<const char*>(rest.getData()), static_cast<int32_t>(rest.getSize()), true);
}

Result InputStream::getStatus() const { return Result(true, String::fromUTF8("OK")); }

} // namespace Ostrum
