#include "Source/effects/GriesingerHallReverb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Ostrum
{

NestedReverbSettings NestedReverbSettings::hall()
{
    NestedReverbSettings s;
    const int lineSamples[8] = { 2, 1055, 344, 1572, 1, 1460, 500, 16 };
    for (int i = 0; i < 8; ++i)
        s.lineMs[i] = at34125(lineSamples[i]);
    s.tankAllPass[0] = { 0.375, 0.844, at34125(239) };
    s.tankAllPass[1] = { 0.312, 0.906, at34125(392) };
    s.tankAllPass[2] = { 0.375, 0.844, at34125(205) };
    s.tankAllPass[3] = { 0.312, 0.906, at34125(329) };
    const int outer[4] = { 612, 368, 1264, 1340 };
    const int second[4] = { 1944, 2032, 816, 688 };
    for (int c = 0; c < 4; ++c)
    {
        s.chainOuter[c] = { 0.406, 0.844, at34125(outer[c]) };
        s.chainSecond[c] = { 0.25, 0.938, at34125(second[c]) };
    }
    s.modulated[0] = { 0.25, 0.938, at34125(1212) };
    s.modulated[1] = { 0.25, 0.938, at34125(1452) };
    s.excursionMs[0] = at34125(121);
    s.excursionMs[1] = at34125(5);
    s.combA[0] = 0.219;
    s.combB[0] = 0.781;
    s.combA[1] = 0.812;
    s.combB[1] = 0.188;
    return s;
}

NestedReverbSettings NestedReverbSettings::space()
{
    NestedReverbSettings s = hall();
    s.chainOuter[2].ms = at34125(2528);
    s.chainSecond[2].ms = at34125(1632);
    s.modulated[0].ms = at34125(2424);
    s.excursionMs[0] = at34125(242);
    s.chainOuter[3].ms = at34125(2680);
    s.chainSecond[3].ms = at34125(1376);
    s.modulated[1].ms = at34125(2904);
    s.excursionMs[1] = at34125(10);
    return s;
}

template <typename T>
GriesingerHallReverb<T>::GriesingerHallReverb(const NestedReverbSettings& s, float rate)
    : sampleRate(rate)
    , reflections(s.reflections, rate)
    , inputFilterLeft(rate)
    , inputFilterRight(rate)
    , inputDelayLeft(1, 44100.0f)
    , inputDelayRight(1, 44100.0f)
    , preDelayLeft(reservedLine(msToSamples(s.preDelayMs, rate), rate, msToSamples(maxPreDelayMs, rate)))
    , preDelayRight(reservedLine(msToSamples(s.preDelayMs, rate), rate, msToSamples(maxPreDelayMs, rate)))
    , lines{ reservedLine(msToSamples(s.lineMs[0], rate), rate), reservedLine(msToSamples(s.lineMs[1], rate), rate),
             reservedLine(msToSamples(s.lineMs[2], rate), rate), reservedLine(msToSamples(s.lineMs[3], rate), rate),
             reservedLine(msToSamples(s.lineMs[4], rate), rate), reservedLine(msToSamples(s.lineMs[5], rate), rate),
             reservedLine(msToSamples(s.lineMs[6], rate), rate), reservedLine(msToSamples(s.lineMs[7], rate), rate) }
    , tankAp{ AllPassFilter<T>(msToSamples(s.tankAllPass[0].ms, rate), static_cast<T>(s.tankAllPass[0].a),
                               static_cast<T>(s.tankAllPass[0].h), rate),
              AllPassFilter<T>(msToSamples(s.tankAllPass[1].ms, rate), static_cast<T>(s.tankAllPass[1].a),
                               static_cast<T>(s.tankAllPass[1].h), rate),
              AllPassFilter<T>(msToSamples(s.tankAllPass[2].ms, rate), static_cast<T>(s.tankAllPass[2].a),
                               static_cast<T>(s.tankAllPass[2].h), rate),
              AllPassFilter<T>(msToSamples(s.tankAllPass[3].ms, rate), static_cast<T>(s.tankAllPass[3].a),
                               static_cast<T>(s.tankAllPass[3].h), rate) }
    , preDelayMs(s.preDelayMs)
{
    setOnePole(dampLeft, 0.688, 0.312);
    setOnePole(dampRight, 0.688, 0.312);
    setOnePole(regenLPLeft, 0.125, 0.875);
    setOnePole(regenLPRight, 0.125, 0.875);
    for (OnePoleLowPassFilter* f : { &dampLeft, &dampRight, &regenLPLeft, &regenLPRight })
        f->sampleRate = rate;

    for (auto& ap : tankAp)
        reserveDelay(ap.getLine(), ap.getLine().getDelay());

    using AllPass = typename Chain::AllPassElement;
    const auto samples = [rate](double ms) { return msToSamples(ms, rate); };
    for (int c = 0; c < 4; ++c)
    {
        const HallAllPassSettings& second = s.chainSecond[c];
        if (c >= 2)
        {
            const int m = c - 2;
            combEntries[m] = &chains[c].template wrap<typename Chain::FeedforwardCombElement>(static_cast<T>(s.combA[m]),
                                                                                              static_cast<T>(s.combB[m]), rate);
            modulatedEntries[m] = &chains[c].template wrap<typename Chain::ModulatedAllPassElement>(
                samples(s.modulated[m].ms), samples(s.excursionMs[m]), static_cast<T>(s.modulated[m].a), static_cast<T>(s.modulated[m].h),
                rate);
        }
        chainEntries[c][1] =
            &chains[c].template wrap<AllPass>(samples(second.ms), static_cast<T>(second.a), static_cast<T>(second.h), rate);
        const HallAllPassSettings& outer = s.chainOuter[c];
        chainEntries[c][0] = &chains[c].template wrap<AllPass>(samples(outer.ms), static_cast<T>(outer.a), static_cast<T>(outer.h), rate);
    }
    updateOutputTaps();
    updateLongestFixedPiece();

    std::vector<DelayLine<T>*> staged = { &reflections.lineLeft.getLine(),
                                          &reflections.lineRight.getLine(),
                                          &inputFilterLeft.getLine(),
                                          &inputFilterRight.getLine(),
                                          &inputDelayLeft,
                                          &inputDelayRight,
                                          &preDelayLeft,
                                          &preDelayRight };
    for (auto& line : lines)
        staged.push_back(&line);
    for (auto& ap : tankAp)
        staged.push_back(&ap.getLine());
    for (auto& chain : chains)
        chain.listLines(staged);
    clearing.setLines(std::move(staged));
}

namespace
{

/** The largest gain of (A + h u) / (1 + A u) for |u| <= inner: the all-pass with its inner
    element's gain bounded by inner; on the edge of the disk, at u = +inner or -inner. */
double allPassBound(double a, double h, double inner) noexcept
{
    double most = 0.0;
    for (const double u : { inner, -inner })
    {
        const double below = std::abs(1.0 + a * u);
        if (below < 1e-12)
            return std::numeric_limits<double>::infinity();
        most = std::max(most, std::abs(a + h * u) / below);
    }
    return most;
}

/** The bounds of nested all-passes taken from the inside out: each one's loop gain |A| inner
    and, as the new inner, its own bound. */
struct NestingBound
{
    double inner;
    double mostLoopGain = 0.0;

    template <typename AllPass>
    NestingBound& around(const AllPass& ap) noexcept
    {
        const double a = static_cast<double>(ap.getA());
        mostLoopGain = std::max(mostLoopGain, std::abs(a) * inner);
        inner = allPassBound(a, static_cast<double>(ap.h), inner);
        return *this;
    }
};

} // namespace

template <typename T>
typename GriesingerHallReverb<T>::HalfBounds GriesingerHallReverb<T>::halfBounds(int side) noexcept
{
    NestingBound first{ 1.0 }, second{ 1.0 }, chain{ 1.0 };
    first.around(tankAp[2 * side]);
    second.around(tankAp[2 * side + 1]);
    chain.around(chainAllPass(side, 1)).around(chainAllPass(side, 0));
    BaseCombFilter<T>& comb = chainComb(2 + side);
    NestingBound modulated{ std::abs(static_cast<double>(comb.getA())) + std::abs(static_cast<double>(comb.getB())) };
    const int c = 2 + side;
    modulated.around(chainAllPass(c, 2)).around(chainAllPass(c, 1)).around(chainAllPass(c, 0));
    HalfBounds bounds;
    for (const NestingBound* n : { &first, &second, &chain, &modulated })
    {
        bounds.gain *= n->inner;
        bounds.mostLoopGain = std::max(bounds.mostLoopGain, n->mostLoopGain);
    }
    return bounds;
}

template <typename T>
double GriesingerHallReverb<T>::halfGainBound() noexcept
{
    return std::max(halfBounds(0).gain, halfBounds(1).gain);
}

template <typename T>
double GriesingerHallReverb<T>::mostAllPassLoopGain() noexcept
{
    return std::max(halfBounds(0).mostLoopGain, halfBounds(1).mostLoopGain);
}

template <typename T>
void GriesingerHallReverb<T>::setPreDelayMs(double ms) noexcept
{
    preDelayMs = ms;
    const int n = msToSamples(ms, sampleRate);
    setDelayWithin(preDelayLeft, n);
    setDelayWithin(preDelayRight, n);
}

template <typename T>
void GriesingerHallReverb<T>::updateOutputTaps() noexcept
{
    for (int i = 0; i < outputTapCount; ++i)
        outputTaps[i] = std::max(0.0, std::trunc(static_cast<double>(sampleRate) * outputTapAt34125[i] / 34125.0));
    for (int p = 0; p < outputPointCount; ++p)
        outputPoints[p] = tapPointOf(lines[lineOfPoint[p]], tapOfPoint[p] < 0 ? 1.0 : outputTaps[tapOfPoint[p]]);
}

template <typename T>
void GriesingerHallReverb<T>::updateLongestFixedPiece() noexcept
{
    int longest = std::min(enginePieceLength, lines[3].getDelay());
    for (const auto& ap : tankAp)
        longest = std::min(longest, ap.getLine().getDelay());
    for (int c = 0; c < 4; ++c)
        for (int e = 0; e < 2; ++e)
            longest = std::min(longest, chainEntries[c][e]->getLine().getDelay());
    longestFixedPiece = std::max(1, longest);
}

template <typename T>
void GriesingerHallReverb<T>::setSampleRate(float rate)
{
    reflections.setSampleRate(rate);
    for (InputFilter* f : { &inputFilterLeft, &inputFilterRight })
    {
        f->setSampleRate(rate);
        reserveDelay(f->getLine(), 0);
    }
    for (OnePoleLowPassFilter* f : { &dampLeft, &dampRight, &regenLPLeft, &regenLPRight })
        f->setSampleRate(rate);
    rerateLine(preDelayLeft, rate, msToSamples(maxPreDelayMs, rate));
    rerateLine(preDelayRight, rate, msToSamples(maxPreDelayMs, rate));
    for (auto& line : lines)
        rerateLine(line, rate, 0);
    for (auto& ap : tankAp)
    {
        ap.setSampleRate(rate);
        reserveDelay(ap.getLine(), 0);
    }
    for (auto& chain : chains)
        chain.setSampleRate(rate);
    sampleRate = rate;
    setPreDelayMs(preDelayMs);
    updateOutputTaps();
    updateLongestFixedPiece();
    // Configuration: the zeroing is done here, not in the first block.
    reset();
    clearing.finish();
}

template <typename T>
void GriesingerHallReverb<T>::reset() noexcept
{
    clearing.start();
    for (OnePoleLowPassFilter* f :
         { &reflections.lowPassLeft, &reflections.lowPassRight, &dampLeft, &dampRight, &regenLPLeft, &regenLPRight })
        f->reset();
    for (auto& chain : chains)
        chain.resetExceptLines();
    left = right = T(0);
}

template class GriesingerHallReverb<double>;

} // namespace Ostrum
