#include "Source/sharing/SecretText.h"

namespace Rigvale::Sharing
{

namespace
{

void zero(void* data, size_t size) noexcept
{
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

} // namespace

void wipeSecret(std::string& text) noexcept
{
    // The whole capacity: a shorter text may have left older bytes behind its end.
    text.resize(text.capacity());
    zero(text.data(), text.size());
    text.clear();
}

void wipeSecret(std::vector<uint8_t>& bytes) noexcept
{
    bytes.resize(bytes.capacity());
    zero(bytes.data(), bytes.size());
    bytes.clear();
}

} // namespace Rigvale::Sharing
