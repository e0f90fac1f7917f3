#include "Source/effects/SoftKneeCompressor.h"

#include <cmath>

namespace Ostrum
{

namespace
{
// 20 log10(x) = (20 / ln 10) ln(x), and 10^(dB / 20) = exp(dB ln 10 / 20): the natural logarithm
// and exponential cost about half of log10 and pow.
constexpr double decibelsPerNeper = 8.6858896380650365530;
constexpr double nepersPerDecibel = 0.11512925464970228420;
} // namespace

SoftKneeCompressor<double>::SoftKneeCompressor(double thresholdDb, double attackMs, double releaseMs, float sampleRate)
    : Compressor<double>(thresholdDb, attackMs, releaseMs, sampleRate), kneeStart(thresholdDb), kneeEnd(thresholdDb)
{
}

void SoftKneeCompressor<double>::setThresholdDecibels(double dB)
{
    Compressor<double>::setThresholdDecibels(dB);
    updateKnee();
}

void SoftKneeCompressor<double>::setSlope(double newSlope)
{
    Compressor<double>::setSlope(newSlope);
    updateKnee();
}

void SoftKneeCompressor<double>::setKneeWidth(double widthDb)
{
    kneeWidth = widthDb > 0.0 ? widthDb : 0.0;
    updateKnee();
}

void SoftKneeCompressor<double>::updateKnee()
{
    const double width = kneeWidth;
    const double threshold = thresholdDecibels;
    kneeStart = threshold - width * 0.5;
    kneeEnd = threshold + width * 0.5;
    // Only read inside a knee of positive width; 0 keeps it finite for W = 0.
    const double k = slope;
    kneeFactor = width > 0.0 ? (1.0 - k) / (2.0 * width) : 0.0;
}

double SoftKneeCompressor<double>::gainDecibelsForLevel(double e) const
{
    const double start = kneeStart;
    if (e <= start)
        return 0.0;
    if (e < kneeEnd && kneeWidth > 0.0)
    {
        const double d = e - start;
        return -kneeFactor * d * d;
    }
    return (1.0 - slope) * (thresholdDecibels - e);
}

double SoftKneeCompressor<double>::computeGain(double detector, double x, double& gain)
{
    // A silent (or NaN) detector gives the knee start, never -inf, so the state stays finite.
    const double start = kneeStart;
    const double level = decibelsPerNeper * std::log(std::abs(detector));
    const double floored = level > start ? level : start;

    follow(floored, gainState);
    const double state = gainState;

    // 0 dB (below the knee, or no compression at all) needs no exponential.
    const double dB = gainDecibelsForLevel(state);
    gain = dB == 0.0 ? 1.0 : std::exp(dB * nepersPerDecibel);
    return gain * x;
}

} // namespace Ostrum
