#include "framework/core/MemoryStreams.h"

#include <algorithm>
#include <cstring>

namespace Ostrum
{

MemoryInputStream::MemoryInputStream(const HeapBlock<unsigned char>& source_) : source(&source_) {}

int64_t MemoryInputStream::read(void* buffer, int64_t count)
{
    const int64_t n = std::min(count, source->getSize() - position);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, source->getData() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

bool MemoryInputStream::setPosition(int64_t newPosition)
{
    position = std::clamp<int64_t>(newPosition, 0, source->getSize());
    return true;
}

MemoryOutputStream::MemoryOutputStream(HeapBlock<unsigned char>& target_) : target(&target_) {}

bool MemoryOutputStream::write(const void* data, int64_t n)
{
    if (n <= 0)
        return n == 0;
    if (position + n > target->getSize())
        target->setSize(position + n);
    std::memcpy(target->getData() + position, data, static_cast<size_t>(n));
    position += n;
    return true;
}

bool MemoryOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

} // namespace Ostrum
