#include "Source/neural/NamTensor.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Ostrum
{

namespace
{

// Row starts of frame-row tensors fall on cache lines, so the vector kernels' loads of a row's
// first frames never split a line.
constexpr std::uint64_t alignmentBytes = 64;

std::uint64_t checkedProduct(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        throw std::bad_alloc();
    return a * b;
}

} // namespace

template <typename T>
NamTensor<T>::NamTensor()
{
    reserveElements(1, 0);
    used = 1;
    data = storage.get();
}

template <typename T>
NamTensor<T>::NamTensor(NamTensor&& other) noexcept
{
    *this = std::move(other);
}

template <typename T>
NamTensor<T>& NamTensor<T>::operator=(NamTensor&& other) noexcept
{
    if (this == &other)
        return *this;
    // The heap block moves with the pointer, so `data` stays valid for an owning tensor.
    storage = std::move(other.storage);
    capacity = std::exchange(other.capacity, 0);
    used = std::exchange(other.used, 0);
    rows = other.rows;
    columnCount = other.columnCount;
    depth = other.depth;
    rowStride = other.rowStride;
    columnStride = other.columnStride;
    depthStride = other.depthStride;
    data = std::exchange(other.data, nullptr);
    view = other.view;
    other.rows = other.columnCount = other.depth = 0;
    return *this;
}

template <typename T>
void NamTensor<T>::reserveElements(std::uint64_t count, std::uint64_t kept)
{
    if (count <= capacity)
    {
        if (count > kept)
            std::memset(storage.get() + kept, 0, (count - kept) * sizeof(T));
        return;
    }
    const std::uint64_t bytes = checkedProduct(count, sizeof(T));
    if (bytes > std::numeric_limits<std::uint64_t>::max() - alignmentBytes)
        throw std::bad_alloc();
    const std::uint64_t rounded = (bytes + alignmentBytes - 1) & ~(alignmentBytes - 1);
    T* block = static_cast<T*>(std::aligned_alloc(alignmentBytes, static_cast<std::size_t>(rounded)));
    if (block == nullptr)
        throw std::bad_alloc();
    std::memset(block, 0, static_cast<std::size_t>(rounded));
    if (kept > 0)
        std::memcpy(block, storage.get(), std::min(kept, count) * sizeof(T));
    storage.reset(block);
    capacity = rounded / sizeof(T);
}

template <typename T>
void NamTensor<T>::resize(std::uint64_t newRows, std::uint64_t newColumns, std::uint64_t newDepth)
{
    if (view)
        throw std::runtime_error("Cannot resize a view");
    const std::uint64_t count = checkedProduct(checkedProduct(newRows, newColumns), newDepth);
    reserveElements(count, std::min(used, count));
    used = count;
    rows = newRows;
    columnCount = newColumns;
    depth = newDepth;
    rowStride = 1;
    columnStride = newRows;
    depthStride = newRows * newColumns;
    data = storage.get();
}

template <typename T>
void NamTensor<T>::resizeFrameRows(std::uint64_t newRows, std::uint64_t newColumns, std::uint64_t rowCapacity)
{
    if (view)
        throw std::runtime_error("Cannot resize a view");
    constexpr std::uint64_t perLine = alignmentBytes / sizeof(T);
    const std::uint64_t wanted = std::max(newColumns, rowCapacity);
    if (wanted > std::numeric_limits<std::uint64_t>::max() - perLine)
        throw std::bad_alloc();
    const std::uint64_t stride = std::max<std::uint64_t>(perLine, (wanted + perLine - 1) / perLine * perLine);
    const std::uint64_t count = checkedProduct(newRows, stride);
    reserveElements(count, 0);
    used = count;
    rows = newRows;
    columnCount = newColumns;
    depth = 1;
    rowStride = stride;
    columnStride = 1;
    depthStride = count;
    data = storage.get();
}

template <typename T>
bool NamTensor<T>::setFrameCount(std::uint64_t newColumns) noexcept
{
    if (view || !hasFrameRows() || newColumns > rowStride)
        return false;
    columnCount = newColumns;
    return true;
}

template <typename T>
bool NamTensor<T>::isContiguous() const noexcept
{
    return rowStride == 1 && columnStride == rows && (depth <= 1 || depthStride == rows * columnCount);
}

template <typename T>
template <typename F>
void NamTensor<T>::forEachElement(F&& f) const
{
    std::uint64_t index = 0;
    for (std::uint64_t k = 0; k < depth; ++k)
        for (std::uint64_t c = 0; c < columnCount; ++c)
            for (std::uint64_t r = 0; r < rows; ++r)
                f(r * rowStride + c * columnStride + k * depthStride, index++);
}

template <typename T>
void NamTensor<T>::setZero() noexcept
{
    if (isContiguous())
    {
        std::fill(data, data + rows * columnCount * depth, T(0));
        return;
    }
    forEachElement([this](std::uint64_t offset, std::uint64_t) { data[offset] = T(0); });
}

template <typename T>
NamTensor<T> NamTensor<T>::columns(std::int64_t start, std::int64_t end) const
{
    if (rows == 0)
        throw std::runtime_error("Invalid view range 0");
    const auto count = static_cast<std::int64_t>(columnCount);
    if (end == allColumns)
        end = count;
    while (end < 0 && count > 0)
        end += count;
    if (start < 0 || start >= count || end <= start || end > count)
        throw std::runtime_error("Invalid view range 1");
    if (depth == 0)
        throw std::runtime_error("Invalid view range 2");

    NamTensor result{ ViewTag{} };
    result.rows = rows;
    result.columnCount = static_cast<std::uint64_t>(end - start);
    result.depth = depth;
    result.rowStride = rowStride;
    result.columnStride = columnStride;
    result.depthStride = depthStride;
    result.data = data + static_cast<std::uint64_t>(start) * columnStride;
    result.view = true;
    return result;
}

template <typename T>
NamTensor<T> NamTensor<T>::column(std::int64_t index) const
{
    const auto count = static_cast<std::int64_t>(columnCount);
    if (index < 0)
        index += count;
    return columns(index, index + 1);
}

template <typename T>
void NamTensor<T>::copyFrom(const NamTensor& source)
{
    if (!sameShape(source))
        throw std::runtime_error("Cannot copy from tensor with different shape");
    if (isContiguous() && source.isContiguous())
    {
        std::memmove(data, source.data, rows * columnCount * depth * sizeof(T));
        return;
    }
    if (hasFrameRows() && source.hasFrameRows())
    {
        for (std::uint64_t r = 0; r < rows; ++r)
            std::memmove(data + r * rowStride, source.data + r * source.rowStride, columnCount * sizeof(T));
        return;
    }
    for (std::uint64_t k = 0; k < depth; ++k)
        for (std::uint64_t c = 0; c < columnCount; ++c)
            for (std::uint64_t r = 0; r < rows; ++r)
                at(r, c, k) = source.at(r, c, k);
}

template <typename T>
void NamTensor<T>::addInPlace(const NamTensor& other)
{
    if (!sameShape(other))
        throw std::runtime_error("Cannot add tensor with different shape");
    if (isContiguous() && other.isContiguous())
    {
        const std::uint64_t n = rows * columnCount * depth;
        for (std::uint64_t i = 0; i < n; ++i)
            data[i] += other.data[i];
        return;
    }
    for (std::uint64_t k = 0; k < depth; ++k)
        for (std::uint64_t c = 0; c < columnCount; ++c)
            for (std::uint64_t r = 0; r < rows; ++r)
                at(r, c, k) += other.at(r, c, k);
}

template <typename T>
void NamTensor<T>::subtractInto(const NamTensor& a, const NamTensor& b, NamTensor& out)
{
    if (!a.sameShape(b) || !a.sameShape(out))
        throw std::runtime_error("Cannot subtract tensors with different shapes");
    for (std::uint64_t k = 0; k < a.depth; ++k)
        for (std::uint64_t c = 0; c < a.columnCount; ++c)
            for (std::uint64_t r = 0; r < a.rows; ++r)
                out.at(r, c, k) = a.at(r, c, k) - b.at(r, c, k);
}

template <typename T>
void NamTensor<T>::scale(T factor) noexcept
{
    if (isContiguous())
    {
        const std::uint64_t n = rows * columnCount * depth;
        for (std::uint64_t i = 0; i < n; ++i)
            data[i] *= factor;
        return;
    }
    forEachElement([&](std::uint64_t offset, std::uint64_t) { data[offset] *= factor; });
}

template <typename T>
void NamTensor<T>::fromDoubles(const double* buffer) noexcept
{
    if (isContiguous())
    {
        const std::uint64_t n = rows * columnCount * depth;
        for (std::uint64_t i = 0; i < n; ++i)
            data[i] = static_cast<T>(buffer[i]);
        return;
    }
    forEachElement([&](std::uint64_t offset, std::uint64_t index) { data[offset] = static_cast<T>(buffer[index]); });
}

template <typename T>
void NamTensor<T>::toDoubles(double* buffer) const noexcept
{
    if (isContiguous())
    {
        const std::uint64_t n = rows * columnCount * depth;
        for (std::uint64_t i = 0; i < n; ++i)
            buffer[i] = static_cast<double>(data[i]);
        return;
    }
    forEachElement([&](std::uint64_t offset, std::uint64_t index) { buffer[index] = static_cast<double>(data[offset]); });
}

template class NamTensor<float>;
template class NamTensor<double>;

} // namespace Ostrum
