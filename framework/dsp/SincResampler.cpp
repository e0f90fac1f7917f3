#include "framework/dsp/SincResampler.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace Ostrum
{

namespace
{

struct KernelTables
{
    static constexpr int rows = SincResampler::phases + 1;
    static constexpr int taps = SincResampler::taps;

    KernelTables() : values(static_cast<std::size_t>(rows * taps)), slopes(static_cast<std::size_t>(rows * taps))
    {
        const double pi = 3.14159265358979323846;
        for (int k = 0; k < rows; ++k)
            for (int j = 0; j < taps; ++j)
            {
                const double h = static_cast<double>(j - 12) + static_cast<double>(k) / SincResampler::phases;
                double v = 1.0;
                if (std::abs(h) >= 1e-7)
                    v = std::sin(pi * h) * std::sin(pi * h / 12.0) * 12.0 / (pi * pi * h * h);
                values[static_cast<std::size_t>(k * taps + j)] = v;
            }
        for (int k = 0; k < rows - 1; ++k)
            for (int j = 0; j < taps; ++j)
                slopes[static_cast<std::size_t>(k * taps + j)] =
                    values[static_cast<std::size_t>((k + 1) * taps + j)] - values[static_cast<std::size_t>(k * taps + j)];
        // The last row is only ever weighted by 0.
        for (int j = 0; j < taps; ++j)
            slopes[static_cast<std::size_t>((rows - 1) * taps + j)] = slopes[static_cast<std::size_t>(j)];
    }

    std::vector<double> values;
    std::vector<double> slopes;
};

const KernelTables& kernelTables()
{
    static const KernelTables tables; // built once, thread-safely, by the first resampler
    return tables;
}

int integralRate(float rate)
{
    const auto truncated = static_cast<long long>(rate);
    if (static_cast<float>(truncated) != rate)
        std::cerr << "Expected long-like sample rate; got " << rate << " instead! Truncating..." << std::endl;
    return static_cast<int>(truncated);
}

int greatestCommonDivisor(int a, int b)
{
    while (b != 0)
    {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

SincResampler::SincResampler(float sourceRate, float targetRate)
    : ring(new double[2 * ringSize]()), inputRate(sourceRate), outputRate(targetRate)
{
    const int source = integralRate(sourceRate);
    const int target = integralRate(targetRate);
    int g = greatestCommonDivisor(source, target);
    if (g <= 0 || source <= 0 || target <= 0)
        g = 0;
    if (g > 0)
    {
        inputStep = target / g;
        divisor = target / g;
        outputStep = source / g;
    }
    (void)kernelTables();
}

void SincResampler::pushSample(double x) noexcept
{
    ring[static_cast<std::size_t>(writeIndex)] = x;
    ring[static_cast<std::size_t>(writeIndex + ringSize)] = x;
    writeIndex = (writeIndex + 1) & (ringSize - 1);
    inputPhase += static_cast<std::uint32_t>(inputStep);
}

int SincResampler::readOutput(double* destination, int maxCount) noexcept
{
    const KernelTables& tables = kernelTables();
    const double* values = tables.values.data();
    const double* slopes = tables.slopes.data();
    const double* r = ring.get();
    int i = 0;
    for (; i < maxCount; ++i)
    {
        const std::int32_t distance = static_cast<std::int32_t>(inputPhase - outputPhase);
        if (distance <= 13 * divisor)
            break;
        const double t = static_cast<double>(writeIndex) - static_cast<double>(distance) / static_cast<double>(divisor);
        const int ip = static_cast<int>(std::floor(t));
        const double frac = t - static_cast<double>(ip);
        const double u = (1.0 - frac) * phases;
        const int k = static_cast<int>(u);
        const double d = u - static_cast<double>(k);
        int base = ip & (ringSize - 1);
        if (base <= 12)
            base += ringSize;
        const double* v = values + static_cast<std::size_t>(k) * taps;
        const double* s = slopes + static_cast<std::size_t>(k) * taps;
        const double* x = r + (base - 12);
        double y = 0.0;
        for (int j = 0; j < taps; ++j)
            y += (v[j] + d * s[j]) * x[j];
        destination[i] = y;
        outputPhase += static_cast<std::uint32_t>(outputStep);
    }
    return i;
}

} // namespace Ostrum
