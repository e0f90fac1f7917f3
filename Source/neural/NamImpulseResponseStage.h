#pragma once

#include "framework/dsp/FFTConvolver.h"

#include <cstdint>
#include <memory>

namespace Ostrum
{

/*
    An impulse response of a model document (before the network or after it), convolved without
    added latency. Trailing samples below 0.000001 in magnitude are dropped, all of them: a
    response that is silent throughout outputs silence.
*/
class NamImpulseResponseStage
{
public:
    /** Takes the response; the partition block is min(256, the largest power of two not above
        the length). Allocates (a configuration call). */
    NamImpulseResponseStage(const float* samples, std::uint64_t length);

    /** Convolves n samples; in and out may be the same buffer. */
    void process(const float* in, float* out, int n) noexcept;

    /** Samples kept after the silent tail was dropped. */
    int keptLength() const noexcept { return kept; }

private:
    std::unique_ptr<FFTConvolver<float, 1>> convolver; // none when the whole response is silent
    int kept = 0;
};

} // namespace Ostrum
