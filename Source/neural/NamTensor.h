#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace Ostrum
{

/*
    A dense tensor of rows x columns x depth elements of T (float or double) with free element
    distances: element (r, c, k) lies at data[r * rowStride + c * columnStride + k * depthStride].
    One frame of a signal is one column, so a block of frames is a column range and a column view
    selects frames.

    Two layouts are made by the tensor itself:
    - contiguous (resize): column-major, rowStride 1, columnStride rows, depthStride
      rows * columns; the layout of the weight tensors;
    - frame rows (resizeFrameRows): every row's columns lie next to each other (columnStride 1)
      and rows start rowStride elements apart, on 64-byte boundaries; the layout of the signal
      tensors, whose rows are channels and whose columns are frames, so that a vector register
      holds consecutive frames of one channel and a dilation offset is a pointer offset.

    A view (columns) looks into another tensor's storage: it never owns, resizes or frees
    storage and is valid only while the tensor it looks into keeps its storage. Storage only
    grows; a resize within the capacity allocates nothing.

    Shape errors are std::runtime_error with fixed texts.
*/
template <typename T>
class NamTensor
{
public:
    /** 1 x 1 x 1 with one zero element. */
    NamTensor();
    ~NamTensor() = default;

    NamTensor(NamTensor&& other) noexcept;
    NamTensor& operator=(NamTensor&& other) noexcept;
    NamTensor(const NamTensor&) = delete;
    NamTensor& operator=(const NamTensor&) = delete;

    /** Contiguous column-major sizes; the storage holds the product of the sizes, the first
        elements kept in storage order and new ones zero. "Cannot resize a view" for a view. */
    void resize(std::uint64_t newRows, std::uint64_t newColumns, std::uint64_t newDepth = 1);

    /** Frame-row layout (see above) with depth 1 and room for at least rowCapacity columns per
        row (at least newColumns); every element is zero afterwards. "Cannot resize a view" for a
        view. */
    void resizeFrameRows(std::uint64_t newRows, std::uint64_t newColumns, std::uint64_t rowCapacity = 0);

    /** A frame-row tensor takes another column count within its row capacity, keeping every
        element where it is (nothing is allocated or cleared). Returns false, changing nothing,
        for another layout or a count beyond the capacity. */
    bool setFrameCount(std::uint64_t newColumns) noexcept;

    /** Every element 0. */
    void setZero() noexcept;

    /** The largest signed 64-bit value as the end of a column range: all remaining columns. */
    static constexpr std::int64_t allColumns = std::numeric_limits<std::int64_t>::max();

    /** A view of all rows and depth entries and of columns start .. end - 1. end may be
        allColumns or negative (counted from the end). "Invalid view range 0" when there are no
        rows, "Invalid view range 1" for a bad column range, "Invalid view range 2" when depth is
        0. */
    NamTensor columns(std::int64_t start, std::int64_t end) const;

    /** The one-column view (negative indices count from the end), with the same errors. */
    NamTensor column(std::int64_t index) const;

    /** Copies an equally shaped tensor ("Cannot copy from tensor with different shape"); the
        two may overlap when they share a layout (a history moved within one tensor). */
    void copyFrom(const NamTensor& source);

    /** this += other ("Cannot add tensor with different shape"). */
    void addInPlace(const NamTensor& other);

    /** out = a - b, all three equally shaped ("Cannot subtract tensors with different shapes"). */
    static void subtractInto(const NamTensor& a, const NamTensor& b, NamTensor& out);

    void scale(T factor) noexcept;
    /** Every element from consecutive doubles, in element order (rows fastest, then columns,
        then depth). */
    void fromDoubles(const double* buffer) noexcept;
    /** Every element to consecutive doubles, in the same order. */
    void toDoubles(double* buffer) const noexcept;

    T& at(std::uint64_t r, std::uint64_t c, std::uint64_t k = 0) noexcept
    {
        return data[r * rowStride + c * columnStride + k * depthStride];
    }
    const T& at(std::uint64_t r, std::uint64_t c, std::uint64_t k = 0) const noexcept
    {
        return data[r * rowStride + c * columnStride + k * depthStride];
    }

    std::uint64_t getRows() const noexcept { return rows; }
    std::uint64_t getColumns() const noexcept { return columnCount; }
    std::uint64_t getDepth() const noexcept { return depth; }
    std::uint64_t getRowStride() const noexcept { return rowStride; }
    std::uint64_t getColumnStride() const noexcept { return columnStride; }
    std::uint64_t getDepthStride() const noexcept { return depthStride; }
    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    bool isView() const noexcept { return view; }
    bool isContiguous() const noexcept;
    /** Every row's columns lie next to each other (columnStride 1, depth 1). */
    bool hasFrameRows() const noexcept { return columnStride == 1 && depth == 1; }
    bool sameShape(const NamTensor& other) const noexcept
    {
        return rows == other.rows && columnCount == other.columnCount && depth == other.depth;
    }

private:
    struct ViewTag
    {
    };
    /** An empty view, made without touching the heap (views are made on the audio thread). */
    explicit NamTensor(ViewTag) noexcept {}

    struct FreeDeleter
    {
        void operator()(T* p) const noexcept { std::free(p); }
    };

    /** Makes room for count elements, keeping the first kept ones; new elements are zero. */
    void reserveElements(std::uint64_t count, std::uint64_t kept);

    template <typename F>
    void forEachElement(F&& f) const;

    std::unique_ptr<T[], FreeDeleter> storage;
    std::uint64_t capacity = 0;
    std::uint64_t used = 0;
    std::uint64_t rows = 1, columnCount = 1, depth = 1;
    std::uint64_t rowStride = 1, columnStride = 1, depthStride = 1;
    T* data = nullptr;
    bool view = false;
};

extern template class NamTensor<float>;
extern template class NamTensor<double>;

} // namespace Ostrum
