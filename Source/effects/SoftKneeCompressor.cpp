#include "Source/effects/SoftKneeCompressor.h"

#include "framework/dsp/VectorMath.h"

#include <cmath>

namespace Ostrum
{

namespace
{
// 20 log10(x) = (20 / ln 10) ln(x), and 10^(dB / 20) = exp(dB ln 10 / 20): the natural logarithm
// and exponential cost about half of log10 and pow. The sample and the block forms take them
// from the same routines, so that both give the same samples.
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

double SoftKneeCompressor<double>::computeGain(double detector, double x, double& gain)
{
    // A silent (or NaN) detector gives the knee start, never -inf, so the state stays finite.
    const double start = kneeStart;
    const double level = decibelsPerNeper * naturalLogarithm(std::abs(detector));
    const double floored = level > start ? level : start;

    follow(floored, gainState);
    const double state = gainState;

    // 0 dB (below the knee, or no compression at all) needs no exponential.
    const double dB = gainDecibelsForLevel(state);
    gain = dB == 0.0 ? 1.0 : exponential(dB * nepersPerDecibel);
    return gain * x;
}

void SoftKneeCompressor<double>::process(const double* in, double* out, int n)
{
    // A piece at a time: the detector levels of the piece, the state through them, then the
    // piece's gains.
    constexpr int piece = 64;
    double values[piece];
    const double start = kneeStart;
    const double attackCoefficient = attack.getCoefficient();
    const double releaseCoefficient = release.getCoefficient();
    // At slope 1 every gain is exactly 1: the state still follows (for a later slope) but
    // nothing is scaled.
    const bool scales = slope != 1.0;
    for (int done = 0; done < n; done += piece)
    {
        const int m = n - done < piece ? n - done : piece;
        for (int i = 0; i < m; ++i)
            values[i] = std::abs(in[done + i]);
        naturalLogarithms(values, values, m);

        // As follow () with the two followers' steps: attack while the level lies above.
        double state = gainState;
        for (int i = 0; i < m; ++i)
        {
            const double level = decibelsPerNeper * values[i];
            const double floored = level > start ? level : start;
            const double coefficient = floored > state ? attackCoefficient : releaseCoefficient;
            state = state + (floored - state) * coefficient;
            values[i] = state;
        }
        gainState = state;
        // The gains apart from the recursion, which so never waits on the knee's branches.
        for (int i = 0; i < m; ++i)
            values[i] = gainDecibelsForLevel(values[i]) * nepersPerDecibel;

        if (!scales)
        {
            if (out != in)
                for (int i = 0; i < m; ++i)
                    out[done + i] = in[done + i];
            lastGain = 1.0;
            continue;
        }
        // e^0 is exactly 1, the gain below the knee.
        exponentials(values, values, m);
        for (int i = 0; i < m; ++i)
            out[done + i] = values[i] * in[done + i];
        lastGain = values[m - 1];
    }
}

} // namespace Ostrum
