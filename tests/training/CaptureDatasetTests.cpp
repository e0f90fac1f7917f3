// The aligned pairs and the cutting of training segments into the engine's batch tensors.

#include "Source/neural_mimeon/training/CaptureDataset.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace Ostrum;

// One row in one batch slot, with strides counted in floats, not bytes. The view borrows x, which
// must outlive it.
ConstSampleView signalView(const std::vector<float>& x)
{
    return { { int64_t(x.size()), 1, 1 }, { 1, int64_t(x.size()), int64_t(x.size()) }, x.data() };
}

// Input sample i is i + 1, target sample i is -(i + 1), so every copied value names its source.
CaptureDataset numberedPair(int64_t n)
{
    // Both vectors die when the function returns, so the pair is usable only because
    // CaptureDataset copies the samples out of the views.
    std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    std::iota(in.begin(), in.end(), 1.0f);
    for (int64_t i = 0; i < n; ++i)
        out[size_t(i)] = -in[size_t(i)];
    return CaptureDataset(signalView(in), signalView(out));
}

TEST(CaptureDataset, copiesStridedViewsAndRefusesWrongShapes)
{
    // Every third element of a larger block.
    const std::vector<float> block = { 1, 0, 0, 2, 0, 0, 3, 0, 0 };
    const std::vector<float> target = { 4, 5, 6 };
    // A stride of 3 picks elements 0, 3 and 6 of the block, the values 1, 2 and 3. A copy that
    // ignored the stride would give 1, 0, 0.
    const CaptureDataset pair({ { 3, 1, 1 }, { 3, 9, 9 }, block.data() }, signalView(target));
    ASSERT_EQ(pair.size(), 3);
    EXPECT_EQ(std::vector<float>(pair.inputSamples(), pair.inputSamples() + 3), (std::vector<float>{ 1, 2, 3 }));
    EXPECT_EQ(std::vector<float>(pair.targetSamples(), pair.targetSamples() + 3), target);
    const ConstSampleView view = pair.inputView();
    EXPECT_EQ(view.ne, (std::array<int64_t, 3>{ 3, 1, 1 }));
    // The pair's own view is packed: the step between samples is 1, whatever stride the source
    // had.
    EXPECT_EQ(view.strides, (std::array<int64_t, 3>{ 1, 3, 3 }));

    const std::vector<float> four = { 1, 2, 3, 4 };
    struct Case
    {
        const char* name;
        ConstSampleView input, target;
        const char* message;
    };
    // Apart from the first case, input and target agree in length, so the shape or the null
    // pointer is the one thing wrong and the message must name the right side.
    const Case cases[] = {
        { "lengths", signalView(four), signalView(target), "Data in and out have different number of samples" },
        { "inputRows", { { 2, 2, 1 }, { 1, 2, 4 }, four.data() }, { { 2, 1, 1 }, { 1, 2, 2 }, four.data() }, "Data in has wrong shape" },
        { "inputBatch", { { 2, 1, 2 }, { 1, 2, 2 }, four.data() }, { { 2, 1, 1 }, { 1, 2, 2 }, four.data() }, "Data in has wrong shape" },
        { "targetRows", { { 2, 1, 1 }, { 1, 2, 2 }, four.data() }, { { 2, 2, 1 }, { 1, 2, 4 }, four.data() }, "Data out has wrong shape" },
        { "noTargetData", signalView(target), { { 3, 1, 1 }, { 1, 3, 3 }, nullptr }, "Data out has wrong shape" },
    };
    for (const Case& c : cases)
    {
        try
        {
            // The line after this is reached only if the constructor did not throw. An exception
            // of another type is not caught here and fails the test through the framework.
            CaptureDataset(c.input, c.target);
            ADD_FAILURE() << c.name << " was accepted";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

// The engine's tensors have rows padded past L + h, and other slots of the batch must stay as
// they were.
struct BatchTensors
{
    // An input row takes L + h + rowPad = 12 floats, of which 7 are used; a target row takes 9, of
    // which 4 are used. The 99 fill is a value that numberedPair(10) cannot produce, so it marks
    // floats that were not written.
    static constexpr int64_t L = 4, h = 3, B = 3, rowPad = 5;
    std::vector<float> input = std::vector<float>((L + h + rowPad) * B, 99.0f);
    std::vector<float> target = std::vector<float>((L + rowPad) * B, 99.0f);
    // The length excludes the padding while the strides include it. The view points into this
    // object's vector and must not outlive it.
    SampleView inputView() { return { { L + h, 1, B }, { 1, L + h + rowPad, L + h + rowPad }, input.data() }; }
    SampleView targetView() { return { { L, 1, B }, { 1, L + rowPad, L + rowPad }, target.data() }; }
    std::vector<float> inputRow(int64_t slot) const { return row(input, slot * (L + h + rowPad), L + h); }
    std::vector<float> targetRow(int64_t slot) const { return row(target, slot * (L + rowPad), L); }
    static std::vector<float> row(const std::vector<float>& v, int64_t from, int64_t n)
    {
        return { v.begin() + from, v.begin() + from + n };
    }
};

TEST(TrainingBatch, segmentsCarryHistoryAndTheLastIsPadded)
{
    // Ten samples in segments of four: 0-3, 4-7, and 8-9 with two zeros.
    const CaptureDataset pair = numberedPair(10);
    struct Case
    {
        int64_t segment;
        std::vector<float> input, target;
    };
    // Segment s targets samples 4s to 4s + 3, and its input begins h = 3 samples earlier, with
    // zeros wherever an index falls outside 0 to 9. Segment 1 thus reads samples 1 to 7, the
    // values 2 to 8, and segment 2 reads samples 5 to 11, of which the last two do not exist.
    const Case cases[] = {
        { 0, { 0, 0, 0, 1, 2, 3, 4 }, { -1, -2, -3, -4 } },
        { 1, { 2, 3, 4, 5, 6, 7, 8 }, { -5, -6, -7, -8 } },
        { 2, { 6, 7, 8, 9, 10, 0, 0 }, { -9, -10, 0, 0 } },
        // Wholly past the end: only the history is left.
        { 3, { 10, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        BatchTensors t;
        // Writes the middle slot, so a wrong row offset would land in a neighbour.
        copy_training_batch(pair, t.inputView(), t.targetView(), 1, c.segment);
        EXPECT_EQ(t.inputRow(1), c.input) << c.segment;
        EXPECT_EQ(t.targetRow(1), c.target) << c.segment;
        // The padding after the row and the other slots are untouched.
        EXPECT_EQ(t.input[size_t(BatchTensors::L + BatchTensors::h)], 99.0f);
        EXPECT_EQ(t.inputRow(0), std::vector<float>(7, 99.0f));
        EXPECT_EQ(t.targetRow(2), std::vector<float>(4, 99.0f));
    }
}

TEST(TrainingBatch, refusesTensorsOfTheWrongShape)
{
    const CaptureDataset pair = numberedPair(10);
    BatchTensors t;
    SampleView shortInput = t.inputView();
    // Three samples cannot hold even the four of a target row, which would make the history length
    // negative.
    shortInput.ne[0] = BatchTensors::L - 1;
    SampleView rows = t.targetView();
    rows.ne[1] = 2;
    EXPECT_THROW(copy_training_batch(pair, shortInput, t.targetView(), 0, 0), std::invalid_argument);
    EXPECT_THROW(copy_training_batch(pair, t.inputView(), rows, 0, 0), std::invalid_argument);
    // Slots run from 0 to B - 1, so B is the first one past the end.
    EXPECT_THROW(copy_training_batch(pair, t.inputView(), t.targetView(), BatchTensors::B, 0), std::invalid_argument);
    EXPECT_THROW(copy_training_batch(pair, t.inputView(), t.targetView(), -1, 0), std::invalid_argument);
    EXPECT_THROW(copy_training_batch(pair, t.inputView(), t.targetView(), 0, -1), std::invalid_argument);
    // The refused calls must throw before they write: the whole input, padding included, still
    // holds the fill.
    EXPECT_EQ(t.input, std::vector<float>(t.input.size(), 99.0f));
}

} // namespace
