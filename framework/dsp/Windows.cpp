#include "framework/dsp/Windows.h"

#include "framework/dsp/BufferUtilities.h"

#include <cmath>
#include <vector>

namespace Ostrum
{

namespace
{

constexpr double pi = 3.14159265358979323846;

// a0 - a1 cos t + a2 cos 2t - a3 cos 3t, t = 2 pi i / (N - 1), as a cubic in g = -cos t with
// cos t and sin t stepped by rotation; the first half is computed and mirrored.
void fillCosineSum(double* out, int N, double a0, double a1, double a2, double a3)
{
    if (N == 1)
    {
        out[0] = a0 + a1 + a2 + a3;
        return;
    }
    const double step = 2.0 * pi / static_cast<double>(N - 1);
    const double cs = std::cos(step), sn = std::sin(step);
    const double p0 = a0 - a2, p1 = a1 - 3.0 * a3, p2 = 2.0 * a2, p3 = 4.0 * a3;
    double c = 1.0, s = 0.0;
    for (int i = 0; i <= N / 2; ++i)
    {
        const double g = -c;
        const double v = p0 + g * (p1 + g * (p2 + g * p3));
        out[i] = v;
        out[N - 1 - i] = v;
        const double nc = c * cs - s * sn;
        s = s * cs + c * sn;
        c = nc;
    }
}

void fillGaussian(double* out, int N, double parameter)
{
    const double b = (static_cast<double>(N) * parameter) * (static_cast<double>(N) * parameter);
    double value, ratio, factor;
    int i;
    if (N % 2 == 1)
    {
        i = (N - 1) / 2;
        value = 1.0;
        ratio = std::exp(-2.0 / b);
        factor = std::exp(-4.0 / b);
    }
    else
    {
        i = N / 2;
        value = std::exp(-0.5 / b);
        ratio = std::exp(-4.0 / b);
        factor = ratio;
    }
    for (; i < N; ++i)
    {
        out[i] = value;
        out[N - 1 - i] = value;
        value *= ratio;
        ratio *= factor;
    }
}

// Modified Bessel function of order 0 by its power series, stopping after the first term that
// changes the sum by no more than 1e-15.
double besselI0(double x)
{
    double sum = 1.0, t = 1.0;
    for (int k = 1; k < 1000; ++k)
    {
        t *= (x * 0.5) / static_cast<double>(k);
        const double before = sum;
        sum += t * t;
        if (sum - before <= 1e-15)
            break;
    }
    return sum;
}

} // namespace

void fillWindow(double* out, int N, int windowType, double parameter)
{
    if (N <= 0 || windowType < 0 || windowType > 15)
        return;
    if (windowType == 3)
    {
        fillCosineSum(out, N, 0.42323, 0.49755, 0.07922, 0.0);
        return;
    }
    if (windowType == 4)
    {
        fillCosineSum(out, N, 0.35875, 0.48829, 0.14128, 0.01168);
        return;
    }
    if (windowType == 7)
    {
        fillGaussian(out, N, parameter);
        return;
    }

    const double n = static_cast<double>(N);
    const double d = n - 1.0; // intervals of the symmetric windows
    const double m = d / 2.0;
    const bool single = N == 1;
    const double beta = pi * parameter;
    const double i0Beta = windowType == 11 ? besselI0(beta) : 1.0;
    for (int k = 0; k < N; ++k)
    {
        const double i = static_cast<double>(k);
        // Types that divide by N - 1 have no value of their own for N = 1: a single sample is 1.
        const double c1 = single ? 1.0 : std::cos(2.0 * pi * i / d);
        double v = 1.0;
        switch (windowType)
        {
            case 0: v = single ? 1.0 : 1.0 - std::abs(i - m) * 2.0 / d; break;
            case 1: v = single ? 1.0 : 0.62 - 0.48 * std::abs(i / d - 0.5) - 0.38 * c1; break;
            case 2: v = single ? 1.0 : 0.42 - 0.5 * c1 + 0.08 * std::cos(4.0 * pi * i / d); break;
            case 5: v = single ? 1.0 : std::cos(pi * i / d - pi / 2.0); break;
            case 6:
                v = single ? 1.0
                           : 1.0 - 1.93 * c1 + 1.29 * std::cos(4.0 * pi * i / d) - 0.388 * std::cos(6.0 * pi * i / d)
                                 + 0.028 * std::cos(8.0 * pi * i / d);
                break;
            case 8: v = single ? 1.0 : 0.54 - 0.46 * c1; break;
            case 9: v = (25.0 / 46.0 - (21.0 / 46.0) * std::cos(2.0 * pi * i / n)) / (0.54 * n); break;
            case 10: v = single ? 1.0 : (1.0 - c1) / 2.0; break;
            case 11:
            {
                if (single)
                    break;
                const double r = (i - m) / m;
                const double q = 1.0 - r * r;
                v = besselI0(beta * std::sqrt(q > 0.0 ? q : 0.0)) / i0Beta;
                break;
            }
            case 12:
            {
                if (single)
                    break;
                const double x = (2.0 * i / d - 1.0) * pi;
                v = x == 0.0 ? 1.0 : std::sin(x) / x;
                break;
            }
            case 13: v = 1.0; break;
            case 14: v = (2.0 / n) * (n / 2.0 - std::abs(i - m)); break;
            case 15:
            {
                const double r = (2.0 * i - d) / (n + 1.0);
                v = 1.0 - r * r;
                break;
            }
            default: break;
        }
        out[k] = v;
    }
}

void fillCentredWindow(double* out, int n, double fraction, int kind, double parameter)
{
    for (int i = 0; i < n; ++i)
        out[i] = 0.0;
    if (n <= 0 || !(fraction > 0.0))
        return;
    const int w = static_cast<int>(static_cast<double>(n) * fraction);
    const double gain = std::sqrt(1.0 / fraction);
    if (w <= n)
    {
        const int offset = (n - w) / 2;
        fillWindow(out + offset, w, kind, parameter);
        for (int i = offset; i < offset + w; ++i)
            out[i] *= gain;
        return;
    }
    std::vector<double> wide(static_cast<std::size_t>(w), 0.0);
    fillWindow(wide.data(), w, kind, parameter);
    const int offset = (w - n) / 2;
    for (int i = 0; i < n; ++i)
        out[i] = gain * wide[static_cast<std::size_t>(offset + i)];
}

double meanOfBuffer(const double* values, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    return sum / static_cast<double>(n);
}

float normaliseBuffer(float* data, int n, float gain)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += std::abs(data[i]);
    if (sum == 0.0f)
        return 0.0f;
    const float f = 1.0f / sum;
    multiplyInPlace<float>(f, data, n);
    multiplyInPlace<float>(gain, data, n);
    return f * gain;
}

} // namespace Ostrum
