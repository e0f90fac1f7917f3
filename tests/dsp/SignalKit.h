#pragma once

// Test signals shared by the DSP tests.

#include <cstddef>
#include <random>
#include <vector>

namespace SignalKit
{

// n samples of uniform noise in [-1, 1), drawn in T, the same for the same seed.
template <typename T = float>
std::vector<T> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> dist(T(-1), T(1));
    std::vector<T> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

} // namespace SignalKit
