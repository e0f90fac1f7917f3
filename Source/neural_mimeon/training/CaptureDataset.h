#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Ostrum
{

/** A three-dimensional view of float samples in the tensor library's convention: ne holds the
    extent of each dimension, strides the distance between neighbours of each dimension in
    elements (not bytes), so element (i0, i1, i2) is data[i0 * strides[0] + i1 * strides[1] +
    i2 * strides[2]]. A tensor of the training engine is viewed with its ne and its byte strides
    divided by the size of a float (its rows may be padded, so strides[1] need not equal ne[0]). */
template <typename T>
struct BasicSampleView
{
    std::array<int64_t, 3> ne{};
    std::array<int64_t, 3> strides{};
    T* data = nullptr;

    T& at(int64_t i0, int64_t i1, int64_t i2) const { return data[i0 * strides[0] + i1 * strides[1] + i2 * strides[2]]; }
};

using SampleView = BasicSampleView<float>;
using ConstSampleView = BasicSampleView<const float>;

/** One aligned pair of signals for training or validation: the reference signal the network
    reads (input) and the device's recording it must reproduce (target), of the same length. */
class CaptureDataset
{
public:
    /** Copies n = input.ne[0] samples of each view (element i at i x strides[0]). Throws
        std::runtime_error "Data in and out have different number of samples" when the two ne[0]
        differ, "Data in has wrong shape" when the input's ne[1] or ne[2] is not 1 (or its ne[0]
        is negative, or it has samples but no data), and "Data out has wrong shape" likewise for
        the target. */
    CaptureDataset(const ConstSampleView& input, const ConstSampleView& target);

    int64_t size() const noexcept { return length; }
    const float* inputSamples() const noexcept { return inputs.get(); }
    const float* targetSamples() const noexcept { return targets.get(); }

    /** The views of the data model: ne (n, 1, 1), strides (1, n, n). */
    ConstSampleView inputView() const noexcept { return viewOf(inputs.get()); }
    ConstSampleView targetView() const noexcept { return viewOf(targets.get()); }

private:
    ConstSampleView viewOf(const float* data) const noexcept { return { { length, 1, 1 }, { 1, length, length }, data }; }

    int64_t length = 0;
    std::unique_ptr<float[]> inputs;
    std::unique_ptr<float[]> targets;
};

/** Fills batch slot `slot` of the engine's input tensor (ne (L + h, 1, B)) and target tensor
    (ne (L, 1, B)) with segment `segment` of the data: L is the target's ne[0], h = input ne[0] - L
    the network's receptive field minus one, and the segment starts at s x L. The input first
    takes the h samples before the segment (zeros before the data starts: segment 0 sees only
    zeros there), then the segment's L samples beside the target's; past the end of the data both
    are zero, so the last segment is padded. Throws std::invalid_argument for tensors that do not
    have these shapes, a slot outside both tensors' B, or a negative segment. Allocates nothing. */
void copy_training_batch(const CaptureDataset& data, const SampleView& input, const SampleView& target, int64_t slot, int64_t segment);

} // namespace Ostrum
