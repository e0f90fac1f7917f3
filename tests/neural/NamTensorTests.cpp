// The tensor's column views and element-wise operations with their shape checks, in both
// layouts (column-major and frame rows).

#include "Source/neural/NamTensor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{

using Ostrum::NamTensor;
using Tensor = NamTensor<float>;

std::string errorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

// 3 x 5, element (r, c) = 10 r + c, in the given layout.
Tensor numbered(bool frameRows)
{
    Tensor t;
    if (frameRows)
        t.resizeFrameRows(3, 5);
    else
        t.resize(3, 5);
    for (std::uint64_t r = 0; r < 3; ++r)
        for (std::uint64_t c = 0; c < 5; ++c)
            t.at(r, c) = static_cast<float>(10 * r + c);
    return t;
}

TEST(NamTensor, NewTensorsAndResizing)
{
    Tensor t;
    EXPECT_EQ(t.getRows(), 1u);
    EXPECT_EQ(t.getColumns(), 1u);
    EXPECT_EQ(t.getDepth(), 1u);
    EXPECT_EQ(t.at(0, 0), 0.0f);

    // Elements keep their storage order; new ones are zero; strides are column-major.
    t.resize(2, 2);
    t.at(0, 0) = 1, t.at(1, 0) = 2, t.at(0, 1) = 3, t.at(1, 1) = 4;
    t.resize(2, 3, 2);
    EXPECT_TRUE(t.isContiguous());
    EXPECT_EQ(t.getColumnStride(), 2u);
    EXPECT_EQ(t.getDepthStride(), 6u);
    EXPECT_EQ(t.at(1, 1), 4.0f);
    EXPECT_EQ(t.at(1, 2, 1), 0.0f);

    Tensor rows;
    rows.resizeFrameRows(2, 5, 40);
    EXPECT_TRUE(rows.hasFrameRows());
    EXPECT_EQ(rows.getRowStride() % 16, 0u);
    EXPECT_GE(rows.getRowStride(), 40u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rows.getData()) % 64, 0u);
}

TEST(NamTensor, ColumnViews)
{
    for (const bool frameRows : { false, true })
    {
        const Tensor t = numbered(frameRows);
        const Tensor a = t.columns(0, -1); // columns 0 .. 3
        EXPECT_EQ(a.getColumns(), 4u);
        EXPECT_EQ(a.at(2, 3), 23.0f);
        const Tensor b = t.columns(1, Tensor::allColumns); // columns 1 .. 4
        EXPECT_EQ(b.getColumns(), 4u);
        EXPECT_EQ(b.at(1, 0), 11.0f);
        EXPECT_TRUE(b.isView());
        EXPECT_EQ(t.column(-1).at(2, 0), 24.0f);
        EXPECT_EQ(errorOf([&] {
                      Tensor v = t.columns(0, 2);
                      v.resize(1, 1);
                  }),
                  "Cannot resize a view");
    }
    NamTensor<double> d;
    d.resize(2, 4);
    d.at(1, 3) = 7.0;
    EXPECT_EQ(d.column(-1).at(1, 0), 7.0);
}

TEST(NamTensor, ViewRangeErrors)
{
    const Tensor t = numbered(false);
    Tensor noRows, noDepth;
    noRows.resize(0, 5);
    noDepth.resize(2, 5, 0);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        { [&] { noRows.columns(0, 2); }, "Invalid view range 0" },
        { [&] { t.columns(3, 2); }, "Invalid view range 1" },
        { [&] { t.columns(5, Tensor::allColumns); }, "Invalid view range 1" },
        { [&] { t.columns(-1, 2); }, "Invalid view range 1" },
        { [&] { t.columns(0, 6); }, "Invalid view range 1" },
        { [&] { t.columns(2, 2); }, "Invalid view range 1" },
        { [&] { noDepth.columns(0, 2); }, "Invalid view range 2" },
        { [&] { t.column(5); }, "Invalid view range 1" },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(errorOf(cases[i].first), cases[i].second) << "case " << i;
}

TEST(NamTensor, ElementOperationsInBothLayoutsAndThroughViews)
{
    for (const bool frameRows : { false, true })
    {
        Tensor t = numbered(frameRows);
        const Tensor source = numbered(!frameRows);

        // Copy between layouts, and a history moved within one tensor (overlapping views).
        Tensor copy;
        copy.resize(3, 5);
        copy.copyFrom(t);
        EXPECT_EQ(copy.at(2, 4), 24.0f);
        t.columns(0, 3).copyFrom(t.columns(2, 5));
        EXPECT_EQ(t.at(1, 0), 12.0f);
        EXPECT_EQ(t.at(1, 2), 14.0f);

        Tensor sum = numbered(frameRows);
        sum.addInPlace(source);
        EXPECT_EQ(sum.at(2, 1), 42.0f);
        sum.columns(1, 2).scale(0.5f);
        EXPECT_EQ(sum.at(2, 1), 21.0f);
        EXPECT_EQ(sum.at(2, 2), 44.0f);

        Tensor difference;
        difference.resize(3, 5);
        Tensor::subtractInto(sum, source, difference);
        EXPECT_EQ(difference.at(2, 2), 22.0f);

        // Doubles in element order: rows fastest, then columns.
        std::vector<double> values(15);
        Tensor fresh = numbered(frameRows);
        fresh.toDoubles(values.data());
        EXPECT_EQ(values[1], 10.0);
        EXPECT_EQ(values[3], 1.0);
        values[4] = -1.0;
        fresh.fromDoubles(values.data());
        EXPECT_EQ(fresh.at(1, 1), -1.0f);
        fresh.setZero();
        EXPECT_EQ(fresh.at(2, 4), 0.0f);
    }
}

TEST(NamTensor, ShapeErrors)
{
    Tensor a = numbered(false), b;
    b.resize(3, 4);
    EXPECT_EQ(errorOf([&] { a.copyFrom(b); }), "Cannot copy from tensor with different shape");
    EXPECT_EQ(errorOf([&] { a.addInPlace(b); }), "Cannot add tensor with different shape");
    EXPECT_EQ(errorOf([&] { Tensor::subtractInto(a, a, b); }), "Cannot subtract tensors with different shapes");
    EXPECT_EQ(errorOf([&] { Tensor::subtractInto(a, b, a); }), "Cannot subtract tensors with different shapes");
}

} // namespace
