#include "Source/effects/RBJFilter.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

template <typename T, template <typename> class S>
RBJFilter<T, S>::RBJFilter(int type, double f0, double q, double gainDb, double outputGainDb, float rate)
    : FilterProcessor<T, 2, S, 6>(rate), filterType(type), frequency(f0), gain(gainDb), outputGain(outputGainDb), quality(q)
{
    computeCoefficients();
}

template <typename T, template <typename> class S>
void RBJFilter<T, S>::computeCoefficients()
{
    T* a = this->coefficients.digitalDenominator;
    T* b = this->coefficients.digitalNumerator;
    if (!enabled)
    {
        a[0] = b[0] = T(1);
        a[1] = a[2] = b[1] = b[2] = T(0);
        return;
    }

    constexpr double twoPi = 6.283185307179586476925286766559;
    const double A = std::pow(10.0, gain / 40.0);
    const double w0 = twoPi * frequency / static_cast<double>(this->sampleRate);
    const double cosW = std::cos(w0);
    const double sinW = std::sin(w0);
    const double alpha = sinW / (2.0 * quality);
    const double shelf = 2.0 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    switch (filterType)
    {
        case lowPass:
            b0 = (1.0 - cosW) / 2.0, b1 = 1.0 - cosW, b2 = (1.0 - cosW) / 2.0;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case highPass:
            b0 = (1.0 + cosW) / 2.0, b1 = -(1.0 + cosW), b2 = (1.0 + cosW) / 2.0;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case bandPass:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case notch:
            b0 = 1.0, b1 = -2.0 * cosW, b2 = 1.0;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case lowShelf:
            b0 = A * ((A + 1.0) - (A - 1.0) * cosW + shelf);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) - (A - 1.0) * cosW - shelf);
            a0 = (A + 1.0) + (A - 1.0) * cosW + shelf;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
            a2 = (A + 1.0) + (A - 1.0) * cosW - shelf;
            break;
        case highShelf:
            b0 = A * ((A + 1.0) + (A - 1.0) * cosW + shelf);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
            b2 = A * ((A + 1.0) + (A - 1.0) * cosW - shelf);
            a0 = (A + 1.0) - (A - 1.0) * cosW + shelf;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
            a2 = (A + 1.0) - (A - 1.0) * cosW - shelf;
            break;
        case peaking:
        case peakingScaledBandwidth:
        {
            // The scaled kind narrows the numerator's bandwidth by the smaller of A and 1 / A.
            const double alphaB = filterType == peaking ? alpha : sinW / (2.0 * quality * std::min(A, 1.0 / A));
            b0 = 1.0 + alphaB * A, b1 = -2.0 * cosW, b2 = 1.0 - alphaB * A;
            a0 = 1.0 + alpha / A, a1 = -2.0 * cosW, a2 = 1.0 - alpha / A;
            break;
        }
        case allPass:
            b0 = 1.0 - alpha, b1 = -2.0 * cosW, b2 = 1.0 + alpha;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        default: return;
    }
    const double g = std::pow(10.0, outputGain * 0.05);
    a[0] = T(1);
    a[1] = static_cast<T>(a1 / a0);
    a[2] = static_cast<T>(a2 / a0);
    b[0] = static_cast<T>(g * b0 / a0);
    b[1] = static_cast<T>(g * b1 / a0);
    b[2] = static_cast<T>(g * b2 / a0);
}

template class RBJFilter<double, TDFII>;

} // namespace Ostrum
