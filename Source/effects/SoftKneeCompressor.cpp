#include "Source/effects/SoftKneeCompressor.h"

#include "framework/dsp/VectorMath.h"

#include <cmath>

namespace Ostrum
{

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
    SoftKneeCompressor* self = this;
    processLanes<1>(&self, &in, &out, n);
}

void SoftKneeCompressor<double>::processPair(SoftKneeCompressor& a, const double* inA, double* outA, SoftKneeCompressor& b,
                                             const double* inB, double* outB, int n) noexcept
{
    SoftKneeCompressor* const c[2] = { &a, &b };
    const double* const in[2] = { inA, inB };
    double* const out[2] = { outA, outB };
    processLanes<2>(c, in, out, n);
}

template <int L>
void SoftKneeCompressor<double>::Lanes<L>::detect(const double* const* in, int m) noexcept
{
    for (int l = 0; l < L; ++l)
    {
        for (int i = 0; i < m; ++i)
            values[l][i] = std::abs(in[l][i]);
        naturalLogarithms(values[l], values[l], m);
    }
}

template <int L>
void SoftKneeCompressor<double>::Lanes<L>::apply(const std::array<double, L>& reached, const double* const* in, double* const* out,
                                                 int m) noexcept
{
    for (int l = 0; l < L; ++l)
    {
        SoftKneeCompressor& compressor = *c[l];
        compressor.gainState = reached[(size_t)l];
        // At slope 1 every gain is exactly 1 (the law gives 0 dB for every level): the state
        // still follows (for a later slope) but no gain is formed and nothing is scaled.
        if (compressor.slope == 1.0)
        {
            if (out[l] != in[l])
                for (int i = 0; i < m; ++i)
                    out[l][i] = in[l][i];
            compressor.lastGain = 1.0;
            continue;
        }
        // The gains apart from the recursion, which so never waits on the knee's branches: two
        // levels at a time without branches (SSE2 on every x86-64 processor), then the last one.
        const double start = compressor.kneeStart, top = compressor.kneeTop(), factor = compressor.kneeFactor;
        const double compression = 1.0 - compressor.slope, threshold = compressor.thresholdDecibels;
        const DoubleLanes startPair = start, topPair = top, factorPair = factor;
        const DoubleLanes compressionPair = compression, thresholdPair = threshold;
        const DoubleLanes perDecibelPair = nepersPerDecibel;
        int i = 0;
        for (; i + 2 <= m; i += 2)
        {
            const DoubleLanes e = _mm_loadu_pd(values[l] + i);
            _mm_storeu_pd(values[l] + i,
                          (gainDecibels(e, startPair, topPair, factorPair, compressionPair, thresholdPair) * perDecibelPair).v);
        }
        for (; i < m; ++i)
            values[l][i] = gainDecibels(values[l][i], start, top, factor, compression, threshold) * nepersPerDecibel;
        // e^0 is exactly 1, the gain below the knee.
        exponentials(values[l], values[l], m);
        for (int i = 0; i < m; ++i)
            out[l][i] = values[l][i] * in[l][i];
        compressor.lastGain = values[l][m - 1];
    }
}

template class SoftKneeCompressor<double>::Lanes<1>;
template class SoftKneeCompressor<double>::Lanes<2>;

template <int L>
void SoftKneeCompressor<double>::processLanes(SoftKneeCompressor* const* c, const double* const* in, double* const* out, int n) noexcept
{
    // A piece at a time: the detector levels of the piece, the state through them, then the
    // piece's gains. Only the state's recursion waits from one sample to the next, so that is the
    // loop the lanes share.
    constexpr int piece = Lanes<L>::piece;
    Lanes<L> lanes(c);
    for (int done = 0; done < n; done += piece)
    {
        const int m = n - done < piece ? n - done : piece;
        const double* pieceIn[L];
        double* pieceOut[L];
        for (int l = 0; l < L; ++l)
        {
            pieceIn[l] = in[l] + done;
            pieceOut[l] = out[l] + done;
        }
        lanes.detect(pieceIn, m);
        typename Lanes<L>::Follower follower = lanes.follower();
        for (int i = 0; i < m; ++i)
            follower(i);
        lanes.apply(follower.reached(), pieceIn, pieceOut, m);
    }
}

} // namespace Ostrum
