#include "framework/dsp/VicanekFilter.h"

#include <cmath>

namespace Ostrum
{

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double shelfConstant = 0.20264236728467555; // 2 / pi^2

// Square root that treats a negative (rounding) argument as 0.
inline double rootOf(double value) noexcept { return value > 0.0 ? std::sqrt(value) : 0.0; }

// The one-pole coefficient that matches a first-order analog factor at DC and Nyquist.
inline double onePoleCoefficient(double v) noexcept { return -v / (v + 1.0 + rootOf(2.0 * v + 1.0)); }
} // namespace

template <typename T>
VicanekFilter<T>::VicanekFilter(int sectionType, float sectionFrequency, float sectionQ, float gainDecibels, float outputGainDecibels,
                                float rate)
    : sampleRate(rate)
    , frequency(sectionFrequency)
    , Q(sectionQ)
    , gain(std::pow(10.0f, 0.05f * gainDecibels))
    , outputGain(std::pow(10.0f, 0.05f * outputGainDecibels))
    , mix(1.0f)
    , type(sectionType)
{
    updateCoefficients();
}

template <typename T>
void VicanekFilter<T>::updateCoefficients() noexcept
{
    // Normalised frequency in single precision, held below Nyquist (at or above it the matched
    // numerator has no real solution) and above 0 (where the matching divides by zero).
    float r = frequency / sampleRate;
    if (!(r >= minimumNormalisedFrequency))
        r = minimumNormalisedFrequency;
    if (r > maximumNormalisedFrequency)
        r = maximumNormalisedFrequency;
    const double w = 2.0 * pi * (double)r;

    const double G = (double)gain;
    double qEffective = (double)Q;
    double z;
    if (type == proportionalPeak)
    {
        const float g = std::sqrt(gain);
        const float q = gain >= 1.0f ? Q / g : Q * g;
        qEffective = (double)q;
        z = 1.0 / (2.0 * qEffective * std::sqrt(G));
    }
    else if (type == peak)
    {
        z = 1.0 / (2.0 * (double)Q * std::sqrt(G));
    }
    else
    {
        z = 1.0 / (2.0 * (double)Q);
    }

    // Poles by the matched z-transform: a1 = -2 e^(-z w) cos(w sqrt(1 - z^2)), or cosh(w sqrt(z^2 - 1))
    // for an overdamped pair, a2 = e^(-2 z w). A heavily overdamped pair (two real poles far
    // apart) would overflow cosh; it is summed from its two real poles instead.
    T newA1;
    if (z <= 1.0)
    {
        newA1 = (T)(-2.0 * std::exp(-z * w) * std::cos(std::sqrt(1.0 - z * z) * w));
    }
    else if (z * w < 300.0)
    {
        newA1 = (T)(-2.0 * std::exp(-z * w) * std::cosh(std::sqrt(z * z - 1.0) * w));
    }
    else
    {
        const double k = std::sqrt(z * z - 1.0);
        newA1 = (T)(-(std::exp(-w / (z + k)) + std::exp(-(z + k) * w)));
    }
    T newA2 = (T)std::exp(-2.0 * z * w);

    const double A1d = (double)newA1;
    const double A2d = (double)newA2;
    const double A0 = (1.0 + A1d + A2d) * (1.0 + A1d + A2d);
    const double A1 = (1.0 - A1d + A2d) * (1.0 - A1d + A2d);
    const double A2 = -4.0 * A2d;
    const double s = std::sin(w / 2.0);
    const double p1 = s * s;
    const double p0 = 1.0 - p1;
    const double p2 = 4.0 * p0 * p1;
    const double R = A0 * p0 + A1 * p1 + A2 * p2;
    const double Tsum = 1.0 + A1d + A2d; // the denominator at DC
    const double Usum = 1.0 - A1d + A2d; // the denominator at Nyquist
    // The analog prototype at Nyquist: f0 = frequency / Nyquist, m = f0^2 and
    // D(q) = sqrt(m / q^2 + (1 - m)^2), so that |H_lp| = m / D(Q), |H_hp| = 1 / D(Q) and
    // |H_bp| = (f0 / Q) / D(Q) there.
    const double f0 = w / pi;
    const double m = f0 * f0;
    const auto D = [m](double q) { return std::sqrt(m / (q * q) + (1.0 - m) * (1.0 - m)); };

    double nb0 = (double)b0;
    double nb1 = (double)b1;
    double nb2 = (double)b2;

    switch (type)
    {
        case lowPass:
            if (alternativeNumerator)
            {
                nb0 = (Tsum + Usum * m / D(qEffective)) / 2.0;
                nb1 = Tsum - nb0;
            }
            else
            {
                const double B1 = (R * qEffective * qEffective - A0 * p0) / p1;
                nb0 = (rootOf(A0) + rootOf(B1)) / 2.0;
                nb1 = rootOf(A0) - nb0;
            }
            nb2 = 0.0;
            break;

        case highPass:
            if (alternativeNumerator)
                nb0 = Usum / (4.0 * D(qEffective));
            else
                nb0 = rootOf(R) * qEffective / (4.0 * p1);
            nb1 = -2.0 * nb0;
            nb2 = nb0;
            break;

        case bandPass:
            if (alternativeNumerator)
            {
                nb1 = -Usum * (f0 / qEffective) / (2.0 * D(qEffective));
                nb0 = (Tsum / (pi * f0 * qEffective) - nb1) / 2.0;
            }
            else
            {
                const double R2 = -A0 + A1 + 4.0 * (p0 - p1) * A2;
                const double B2 = (R - R2 * p1) / (4.0 * p1 * p1);
                const double B1 = R2 + 4.0 * (p1 - p0) * B2;
                nb1 = -rootOf(B1) / 2.0;
                nb0 = (rootOf(B2 + nb1 * nb1) - nb1) / 2.0;
            }
            nb2 = -nb0 - nb1;
            break;

        case peak:
        case proportionalPeak:
        {
            const double R1 = R * G * G;
            const double R2 = (-A0 + A1 + 4.0 * (p0 - p1) * A2) * G * G;
            const double B0 = A0;
            const double B2 = (R1 - R2 * p1 - B0) / (4.0 * p1 * p1);
            const double B1 = R2 + B0 + 4.0 * (p1 - p0) * B2;
            const double W = (rootOf(B0) + rootOf(B1)) / 2.0;
            nb0 = (W + rootOf(W * W + B2)) / 2.0;
            nb1 = (rootOf(B0) - rootOf(B1)) / 2.0;
            nb2 = -B2 / (4.0 * nb0);
            break;
        }

        case highShelf:
        case lowShelf:
        {
            // First order: the pole of step 3 is replaced.
            const double P = type == highShelf ? (1.0 / (G * m) + 1.0) * shelfConstant - 0.5 : (G / m + 1.0) * shelfConstant - 0.5;
            const double Z = type == highShelf ? (G / m + 1.0) * shelfConstant - 0.5 : (1.0 / (G * m) + 1.0) * shelfConstant - 0.5;
            newA1 = (T)onePoleCoefficient(P);
            newA2 = T(0);
            const double zero = onePoleCoefficient(Z);
            const double scale = type == highShelf ? 1.0 : G;
            nb0 = scale * (1.0 + (double)newA1) / (1.0 + zero);
            nb1 = nb0 * zero;
            nb2 = 0.0;
            break;
        }

        default:
            // Not a section type: the numerator stays as it was (and is scaled again below).
            break;
    }

    a1 = newA1;
    a2 = newA2;
    const double g = (double)outputGain;
    b0 = (T)(nb0 * g);
    b1 = (T)(nb1 * g);
    b2 = (T)(nb2 * g);
}

template <typename T>
void VicanekFilter<T>::initUnityPeak(float sectionFrequency, float sectionQ, float rate) noexcept
{
    init(*this, peak, sectionFrequency, sectionQ, rate);
}

template <typename T>
void VicanekFilter<T>::setGainDecibels(float decibels) noexcept
{
    gain = std::pow(10.0f, 0.05f * decibels);
    updateCoefficients();
}

namespace
{
// Four samples a pass.
template <typename T, typename Sample>
void runSectionBlock(VicanekFilter<T>& section, const Sample* in, Sample* out, int n) noexcept
{
    VicanekSectionRegisters<T> s(section);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        out[i] = (Sample)s.step((T)in[i]);
        out[i + 1] = (Sample)s.step((T)in[i + 1]);
        out[i + 2] = (Sample)s.step((T)in[i + 2]);
        out[i + 3] = (Sample)s.step((T)in[i + 3]);
    }
    for (; i < n; ++i)
        out[i] = (Sample)s.step((T)in[i]);
    s.storeTo(section);
}
} // namespace

template <typename T>
void VicanekFilter<T>::process(const T* in, T* out, int n) noexcept
{
    runSectionBlock<T, T>(*this, in, out, n);
}

template <typename T>
void VicanekFilter<T>::processFloat(const float* in, float* out, int n) noexcept
{
    runSectionBlock<T, float>(*this, in, out, n);
}

template <typename T>
void processFloatPair(VicanekFilter<T>& first, VicanekFilter<T>& second, const float* in, float* out, int n) noexcept
{
    // Each sample goes through both sections before the next one, so the second section's
    // recursion runs while the first one waits on its own: about the time of one section.
    VicanekSectionRegisters<T> a(first), b(second);
    for (int i = 0; i < n; ++i)
    {
        const float between = (float)a.step((T)in[i]);
        out[i] = (float)b.step((T)between);
    }
    a.storeTo(first);
    b.storeTo(second);
}

template <typename T>
void init(VicanekFilter<T>& section, int type, float frequency, float Q, float sampleRate) noexcept
{
    section.type = type;
    section.frequency = frequency;
    section.Q = Q;
    section.sampleRate = sampleRate;
    section.gain = 1.0f;
    section.outputGain = 1.0f;
    section.mix = 1.0f;
    section.alternativeNumerator = false;
    section.a0 = T(1);
    section.a1 = section.a2 = section.b0 = section.b1 = section.b2 = T(0);
    section.reset();
    section.updateCoefficients();
}

template <typename T>
void initDefaultPeak(VicanekFilter<T>& section, float sampleRate) noexcept
{
    init(section, VicanekFilter<T>::proportionalPeak, 1000.0f, 0.70710677f, sampleRate);
}

template struct VicanekFilter<double>;
template void processFloatPair<double>(VicanekFilter<double>&, VicanekFilter<double>&, const float*, float*, int) noexcept;
template void init<double>(VicanekFilter<double>&, int, float, float, float) noexcept;
template void initDefaultPeak<double>(VicanekFilter<double>&, float) noexcept;

} // namespace Ostrum
