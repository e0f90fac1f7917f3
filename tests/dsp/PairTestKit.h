#pragma once

// Signals and comparisons for the tests that run a left and a right instance of an element in one
// loop against the two run one after the other: the results must agree to the last bit, so the
// comparisons are on the bit patterns, not within a tolerance.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace PairTestKit
{

enum class Signal
{
    guitar, // plucked notes: a few decaying partials with a noisy attack
    silence,
    burst // full scale noise that stops half way
};

// n samples of the signal at the given peak level, the same for the same seed.
inline std::vector<double> makeSignal(Signal kind, std::size_t n, double level, unsigned seed)
{
    std::vector<double> x(n, 0.0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    switch (kind)
    {
        case Signal::silence: break;
        case Signal::burst:
            for (std::size_t i = 0; i < n / 2; ++i)
                x[i] = level * noise(rng);
            break;
        case Signal::guitar:
        {
            // A new note every 700 samples at the oversampled rates these elements run at.
            const double f = 0.0021 + 0.0004 * (seed % 5);
            for (std::size_t i = 0; i < n; ++i)
            {
                const double t = (double)(i % 700);
                const double envelope = std::exp(-t / 250.0);
                const double attack = t < 20.0 ? 0.3 * noise(rng) : 0.0;
                double v = 0.0;
                for (int k = 1; k <= 4; ++k)
                    v += std::sin(6.283185307179586 * f * k * (double)i) / k;
                x[i] = level * envelope * (0.6 * v + attack);
            }
            break;
        }
    }
    return x;
}

// True when both hold the same doubles bit for bit (so -0.0 differs from 0.0 and NaNs compare).
inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Index of the first sample whose bits differ, or -1.
inline long firstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return (long)i;
    return a.size() == b.size() ? -1 : (long)n;
}

} // namespace PairTestKit
