#include "framework/core/StringBuilder.h"

#include <cstring>

namespace Ostrum
{

StringBuilder::StringBuilder() : buffer(128) {}

void StringBuilder::ensureSize(int64_t n)
{
    const int64_t allocated = buffer.getSize();
    if (allocated - 1 >= n)
        return;
    int64_t s = allocated > 1 ? 2 * allocated - 2 : 1;
    while (s < n)
        s *= 2;
    buffer.setSize(s + 1); // the bytes gained are zeroed
}

void StringBuilder::append(const char* bytes)
{
    if (bytes != nullptr)
        appendBytes(bytes, static_cast<int64_t>(std::strlen(bytes)));
}

String StringBuilder::toString() const { return String::fromUTF8(buffer.getData()); }

String StringBuilder::takeString()
{
    if (buffer.getData() == nullptr)
        return String::fromUTF8("");
    length = 0;
    return String::fromOwnedBuffer(buffer.release()); // the block came from the C heap
}

} // namespace Ostrum
