#include "Source/neural_mimeon/training/CaptureDataset.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Ostrum
{

namespace
{

bool hasShapeOfSignal(const ConstSampleView& view)
{
    return view.ne[0] >= 0 && view.ne[1] == 1 && view.ne[2] == 1 && (view.ne[0] == 0 || view.data != nullptr);
}

std::unique_ptr<float[]> copySamples(const ConstSampleView& view)
{
    auto samples = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(view.ne[0]));
    if (view.strides[0] == 1)
        std::copy(view.data, view.data + view.ne[0], samples.get());
    else
        for (int64_t i = 0; i < view.ne[0]; ++i)
            samples[static_cast<std::size_t>(i)] = view.at(i, 0, 0);
    return samples;
}

} // namespace

CaptureDataset::CaptureDataset(const ConstSampleView& input, const ConstSampleView& target)
{
    if (input.ne[0] != target.ne[0])
        throw std::runtime_error("Data in and out have different number of samples");
    if (!hasShapeOfSignal(input))
        throw std::runtime_error("Data in has wrong shape");
    if (!hasShapeOfSignal(target))
        throw std::runtime_error("Data out has wrong shape");
    length = input.ne[0];
    inputs = copySamples(input);
    targets = copySamples(target);
}

void copy_training_batch(const CaptureDataset& data, const SampleView& input, const SampleView& target, int64_t slot, int64_t segment)
{
    const int64_t L = target.ne[0];
    const int64_t h = input.ne[0] - L;
    if (L <= 0 || h < 0 || input.ne[1] != 1 || target.ne[1] != 1 || input.data == nullptr || target.data == nullptr)
        throw std::invalid_argument("copy_training_batch: the input tensor must be (L + h, 1, B) and the target (L, 1, B)");
    if (slot < 0 || slot >= input.ne[2] || slot >= target.ne[2])
        throw std::invalid_argument("copy_training_batch: batch slot outside the tensors");
    if (segment < 0 || segment > std::numeric_limits<int64_t>::max() / L)
        throw std::invalid_argument("copy_training_batch: segment index out of range");

    const int64_t n = data.size();
    const float* in = data.inputSamples();
    const float* out = data.targetSamples();
    const int64_t start = segment * L;
    for (int64_t k = 0; k < h; ++k)
    {
        const int64_t index = start - h + k;
        input.at(k, 0, slot) = index >= 0 && index < n ? in[index] : 0.0f;
    }
    for (int64_t k = 0; k < L; ++k)
    {
        const bool inside = k < n - start; // start + k < n, without the sum overflowing
        input.at(h + k, 0, slot) = inside ? in[start + k] : 0.0f;
        target.at(k, 0, slot) = inside ? out[start + k] : 0.0f;
    }
}

} // namespace Ostrum
