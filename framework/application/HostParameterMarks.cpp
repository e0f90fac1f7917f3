#include "framework/application/HostParameterMarks.h"

#include <algorithm>

namespace Ostrum
{

void HostParameterMarks::resize(int parameterCount)
{
    count = std::max(parameterCount, 0);
    words = (count + 31) / 32;
    marks = std::make_unique<std::atomic<uint32_t>[]>(static_cast<size_t>(std::max(words, 1)));
    for (int w = 0; w < std::max(words, 1); ++w)
        marks[w].store(0, std::memory_order_relaxed);
}

void HostParameterMarks::mark(int index) noexcept
{
    if (marks != nullptr && index >= 0 && index < count)
        marks[index / 32].fetch_or(1u << (index % 32), std::memory_order_acq_rel);
}

void HostParameterMarks::clear(int index) noexcept
{
    if (marks != nullptr && index >= 0 && index < count)
        marks[index / 32].fetch_and(~(1u << (index % 32)), std::memory_order_acq_rel);
}

} // namespace Ostrum
