#pragma once

// The host-rate input of the amplifier core benchmarks: a plucked low note with a little noise,
// 375 blocks of 128 samples at 48 kHz, the same in every run.

#include "bench/dsp/BenchKit.h"

#include <cmath>
#include <vector>

namespace CoreBenchSignal
{

constexpr float hostRate = 48000.0f;
constexpr int hostBlock = 128;

inline const std::vector<double>& signal()
{
    static const std::vector<double> values = [] {
        const auto noise = SignalKit::randomSignal<double>(hostBlock * 375, 5);
        std::vector<double> v(noise.size());
        for (size_t i = 0; i < v.size(); ++i)
        {
            const double t = (double)i / hostRate;
            v[i] = 0.5 * std::exp(-3.0 * t) * std::sin(2.0 * 3.141592653589793 * 110.0 * t) + 0.02 * noise[i];
        }
        return v;
    }();
    return values;
}

} // namespace CoreBenchSignal
