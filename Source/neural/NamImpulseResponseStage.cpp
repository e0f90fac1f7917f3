#include "Source/neural/NamImpulseResponseStage.h"

#include <cmath>
#include <cstring>

namespace Ostrum
{

NamImpulseResponseStage::NamImpulseResponseStage(const float* samples, std::uint64_t length)
{
    std::uint64_t last = length;
    while (last > 0 && std::fabs(samples[last - 1]) < 0.000001f)
        --last;
    kept = static_cast<int>(last);
    if (kept == 0)
        return;
    int block = 1;
    while (static_cast<std::uint64_t>(block) * 2 <= length && block < 256)
        block *= 2;
    convolver = std::make_unique<FFTConvolver<float, 1>>(samples, kept, block, 0.0f);
}

void NamImpulseResponseStage::process(const float* in, float* out, int n) noexcept
{
    if (convolver == nullptr)
    {
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    convolver->process(in, out, n);
}

} // namespace Ostrum
