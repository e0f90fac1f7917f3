#pragma once

// The hall of the multi reverb (algorithm 2): a tank of two recirculating halves. Each half takes
// its input through a pre-delay and a band limit, mixes it with the other half's end
// (regeneration, with a low-passed share), damps the mix and sends it through two all-passes with
// decaying delayed paths, four delay lines and two nested all-pass chains, one of them modulated
// and ending in a small feed-forward comb. Its lengths are samples at 34125 Hz, kept as
// milliseconds. The outputs are signed sums of taps into the lines, in two selectable sets.
//
// A plain class: its owner runs the early reflections (reflectLeft, reflectRight) per sample and
// the tank per sample (tick) or a block at a time (process, the same outputs), and tunes it with
// setParameter (framework/dsp/HallReverbParameterSwitch.h), on the thread that processes it. A
// block runs in pieces that each element takes at once (see enginePieceLength), bounded by the
// shortest loop: the all-passes' own lines, the left end that feeds the right half, and the
// modulated reads at their nearest. The space reverb's tank (SpaceReverbEngine.h) is this design with
// longer chains and a shimmer at the entry of each half.
//
// A reset zeroes the lines over the next blocks (StagedLineClear), as the plates do: the owner
// hands it a share per block while the hall is not heard (stepClear), and the hall zeroes what
// is left before it next reads them.

#include "Source/effects/FractionalTappedDelayLine.h"
#include "Source/effects/NestedAllPassFilterChain.h"
#include "framework/dsp/HallReverbParameterSwitch.h"
#include "framework/dsp/IIRFilter.h"
#include "framework/dsp/StagedLineClear.h"

#include <algorithm>

namespace Ostrum
{

/** One all-pass of a hall: coefficient, delayed-path gain, length (ms). */
struct HallAllPassSettings
{
    double a, h, ms;
};

/** What a hall is built from. Lengths are samples at 34125 Hz kept as milliseconds (n / 34.125
    in single precision: 1055 samples are 30.915751 ms). */
struct NestedReverbSettings
{
    double preDelayMs = 10.0;
    double lineMs[8] = {};                   // L1..L4 (left half), R1..R4 (right half)
    HallAllPassSettings tankAllPass[4] = {}; // left first, left second, right first, right second
    HallAllPassSettings chainOuter[4] = {};  // entry 0 of each chain
    HallAllPassSettings chainSecond[4] = {}; // entry 1: the inner all-pass of chains 0 and 1, the second of chains 2 and 3
    HallAllPassSettings modulated[2] = {};   // entry 2 of chains 2 and 3 (ms: the base)
    double excursionMs[2] = {};
    double combA[2] = {}, combB[2] = {}; // entry 3 of chains 2 and 3
    EarlyReflectionTable reflections = EarlyReflectionTable::standard();

    /** The multi reverb's hall. */
    static NestedReverbSettings hall();
    /** The space reverb's tank: the hall with longer modulated chains. */
    static NestedReverbSettings space();
    /** n samples at 34125 Hz in milliseconds, single precision. */
    static double at34125(int n) noexcept { return static_cast<double>(static_cast<float>(n / 34.125)); }
};

template <typename T>
class GriesingerHallReverb
{
public:
    using Chain = NestedAllPassFilterChain<T>;

    /** The band limit of each half: out = the line's output s, the line takes A s + B x. */
    class InputFilter : public BaseCombFilter<T>
    {
    public:
        explicit InputFilter(float rate) : BaseCombFilter<T>(1, T(0.188), T(0.812), rate) {}

        T process(T x) noexcept
        {
            const T s = this->line.readDelayed();
            this->line.write(this->coefficientA * s + this->coefficientB * x);
            this->line.advance();
            return s;
        }

        /** Both sides' filters over a piece of n samples in place, as n calls of process each:
            the recursion runs in registers through the one-sample lines, written back after. */
        static void processPieces(InputFilter& left, InputFilter& right, T* x0, T* x1, int n) noexcept
        {
            if (left.line.getDelay() != 1 || right.line.getDelay() != 1)
            {
                for (int i = 0; i < n; ++i)
                {
                    x0[i] = left.process(x0[i]);
                    x1[i] = right.process(x1[i]);
                }
                return;
            }
            T written0[enginePieceLength], written1[enginePieceLength];
            T s0 = left.line.readDelayed(), s1 = right.line.readDelayed();
            const T a0 = left.coefficientA, b0 = left.coefficientB, a1 = right.coefficientA, b1 = right.coefficientB;
            for (int i = 0; i < n; ++i)
            {
                const T u0 = x0[i], u1 = x1[i];
                x0[i] = s0;
                x1[i] = s1;
                s0 = written0[i] = a0 * s0 + b0 * u0;
                s1 = written1[i] = a1 * s1 + b1 * u1;
            }
            writeAhead(left.line, written0, n);
            writeAhead(right.line, written1, n);
        }
    };

    /** The output taps: trunc(rate * n / 34125) samples for these n. */
    static constexpr int outputTapCount = 10;
    static constexpr int outputTapAt34125[outputTapCount] = { 276, 468, 625, 312, 8, 24, 36, 40, 192, 1572 };

    /** The longest pre-delay the lines are sized for; longer ones are held to it. */
    static constexpr double maxPreDelayMs = 200.0;

    GriesingerHallReverb(const NestedReverbSettings& settings, float rate = 44100.0f);
    GriesingerHallReverb(const GriesingerHallReverb&) = delete;
    GriesingerHallReverb& operator=(const GriesingerHallReverb&) = delete;

    void tick(T a, T b) noexcept
    {
        tickWith(a, b, [](int, T*, int) noexcept {});
    }
    /** n ticks: outL[i], outR[i] the outputs after tick (a[i], b[i]). */
    void process(const T* a, const T* b, T* outL, T* outR, int n) noexcept
    {
        processWith(a, b, outL, outR, n, [](int, T*, int) noexcept {});
    }
    T outputLeft() const noexcept { return left; }
    T outputRight() const noexcept { return right; }

    T reflectLeft(T x) noexcept { return reflectSide(0, x); }
    T reflectRight(T x) noexcept { return reflectSide(1, x); }
    /** Both reflections over n samples (EarlyReflections::process). */
    void reflect(const T* xL, const T* xR, T* eL, T* eR, int n) noexcept
    {
        clearing.beforeUse();
        reflections.process(xL, xR, eL, eR, n);
    }

    T getDry() const noexcept { return static_cast<T>(tuning.dry); }
    T getWet() const noexcept { return static_cast<T>(tuning.wet); }
    T getEarlyReflectionLevel() const noexcept { return static_cast<T>(tuning.earlyReflections); }

    /** The ids of HallReverbParameter; never allocates. */
    void setParameter(int id, double x) noexcept { setHallReverbParameter(*this, id, x); }

    /** Configuration: lines keep their milliseconds, filters their cut-off; then reset, its
        lines zeroed at once. */
    void setSampleRate(float rate);
    /** The hall as silent as after construction; its lines are zeroed from here on (see the file
        comment), at the latest when it next processes. */
    void reset() noexcept;
    /** Zeroes up to budget more samples of a reset's lines. */
    void stepClear(long budget) noexcept { clearing.step(budget); }
    /** What a reset left to zero, at once. */
    void finishClear() noexcept { clearing.finish(); }
    bool isClearing() const noexcept { return clearing.isPending(); }

    // What the parameter switch sets.
    HallReverbValues& values() noexcept { return tuning; }
    const HallReverbValues& values() const noexcept { return tuning; }
    void setPreDelayMs(double ms) noexcept;
    InputFilter& inputFilter(int side) noexcept { return side == 0 ? inputFilterLeft : inputFilterRight; }
    OnePoleLowPassFilter& dampingFilter(int side) noexcept { return side == 0 ? dampLeft : dampRight; }
    AllPassFilter<T>& tankAllPass(int i) noexcept { return tankAp[i]; }
    AllPassFilter<T>& chainAllPass(int chain, int entry) noexcept
    {
        if (entry == 2)
            return *modulatedEntries[chain - 2];
        return *chainEntries[chain][entry];
    }
    BaseCombFilter<T>& chainComb(int chain) noexcept { return *combEntries[chain - 2]; }
    LowFrequencyOscillator& chainOscillator(int chain) noexcept { return modulatedEntries[chain - 2]->lfo; }

    /** A bound on the gain of one tank half from the entry of its first all-pass to its end, at
        the present coefficients (each all-pass, nested or not, bounded over its inner element's
        bound; the combs by the sum of their two gains). The tank cannot ring ever louder while
        the regeneration keeps 0.5 r times this below 1 (the mix of a half passes at most half
        of the other half's end, and damping, band limit and high-pass never gain). Huge when an
        all-pass coefficient nears -1 against a small delayed-path gain, where such an all-pass
        does gain that much. */
    double halfGainBound() noexcept;

    /** The largest loop gain among the halves' all-passes: |A| times the bound of the element
        inside it (1 for a plain all-pass). Where it reaches 1 an all-pass rings without end or
        grows whatever the regeneration: at a coefficient of -1, or where lossy inner all-passes
        near -1 gain enough around their resonances to carry the loop of the all-pass around
        them. */
    double mostAllPassLoopGain() noexcept;

    // Inspection.
    double getOutputTap(int i) const noexcept { return outputTaps[i]; }
    const DelayLine<T>& getPreDelay(int side) const noexcept { return side == 0 ? preDelayLeft : preDelayRight; }
    const DelayLine<T>& getTankLine(int i) const noexcept { return lines[i]; }
    const Chain& getChain(int c) const noexcept { return chains[c]; }
    float getSampleRate() const noexcept { return sampleRate; }

protected:
    /** One tick with entry (side, d, n) making what enters the first tank all-pass of a half of
        its damped mix d[0..n) in place (the hall passes d itself). */
    template <typename Entry>
    void tickWith(T a, T b, Entry&& entry) noexcept
    {
        T l, r;
        processWith(&a, &b, &l, &r, 1, entry);
    }

    /** n ticks with entry as in tickWith, run in pieces that each element takes at once. */
    template <typename Entry>
    void processWith(const T* a, const T* b, T* outL, T* outR, int n, Entry&& entry) noexcept
    {
        clearing.beforeUse();
        for (int done = 0; done < n;)
        {
            const int k =
                std::min({ n - done, longestFixedPiece, modulatedEntries[0]->longestPiece(), modulatedEntries[1]->longestPiece() });
            processPiece(a + done, b + done, outL + done, outR + done, k, entry);
            done += k;
        }
    }

    float sampleRate;
    EarlyReflections<T> reflections;
    InputFilter inputFilterLeft, inputFilterRight;
    DelayLine<T> inputDelayLeft, inputDelayRight;
    OnePoleLowPassFilter dampLeft, dampRight, regenLPLeft, regenLPRight;
    DelayLine<T> preDelayLeft, preDelayRight;
    DelayLine<T> lines[8];
    AllPassFilter<T> tankAp[4];
    Chain chains[4];
    HallReverbValues tuning;
    double preDelayMs;
    double outputTaps[outputTapCount] = {};
    // The output taps taken apart on the lines they read, in the order tickWith reads them; see
    // updateOutputTaps.
    static constexpr int outputPointCount = 11;
    // Line (0..7: L1..L4, R1..R4) and tap (-1: one sample) of each output point, nodes 1 first.
    static constexpr int lineOfPoint[outputPointCount] = { 3, 5, 6, 2, 3, 2, 1, 6, 2, 3, 6 };
    static constexpr int tapOfPoint[outputPointCount] = { 4, 2, 1, 3, 9, 7, -1, 8, 0, 6, 5 };
    TapPoint outputPoints[outputPointCount];
    // What each output point read over the current piece.
    T tapValues[outputPointCount][enginePieceLength] = {};
    // The longest piece the all-passes' own loops and the left end allow (the modulated
    // all-passes add theirs from their oscillators' depth).
    int longestFixedPiece = 1;
    T left = T(0), right = T(0);
    StagedLineClear<T> clearing;

private:
    T reflectSide(int side, T x) noexcept
    {
        clearing.beforeUse();
        return side == 0 ? reflections.left(x) : reflections.right(x);
    }

    struct HalfBounds
    {
        double gain = 1.0, mostLoopGain = 0.0;
    };
    HalfBounds halfBounds(int side) noexcept;
    void updateOutputTaps() noexcept;
    void updateLongestFixedPiece() noexcept;

    template <typename Entry>
    void processPiece(const T* a, const T* b, T* outL, T* outR, int n, Entry& entry) noexcept;
    /** One half over a piece from its entry x (overwritten); end takes what its last line gives. */
    void runHalf(int side, T* x, const double* m, T* end, int n) noexcept;
    /** A line of the halves (0..7) over a piece, the output taps on it read after every sample. */
    void runTappedLine(int index, const T* x, T* y, int n) noexcept;

    // A chain's nesting over a piece through its elements as built, without a virtual call per
    // element: chains 0 and 1 an all-pass around an all-pass, chains 2 and 3 two all-passes around
    // the modulated one around the comb.
    void runChain(int c, T* x, int n) noexcept
    {
        typename Chain::AllPassElement* const* e = chainEntries[c];
        e[0]->processPieceAround(x, x, n, [e](const T* w, T* v, int k) noexcept { e[1]->processPiece(w, v, k); });
    }
    void runModulatedChain(int side, T* x, const double* m, int n) noexcept
    {
        typename Chain::AllPassElement* const* e = chainEntries[2 + side];
        typename Chain::ModulatedAllPassElement& modulated = *modulatedEntries[side];
        typename Chain::FeedforwardCombElement& comb = *combEntries[side];
        const auto centre = [&](const T* w, T* v, int k) noexcept {
            modulated.processPieceAround(w, m, v, k, [&comb](const T* u, T* c, int j) noexcept { comb.processPiece(u, c, j); });
        };
        e[0]->processPieceAround(x, x, n, [&](const T* w, T* v, int k) noexcept { e[1]->processPieceAround(w, v, k, centre); });
    }

    // The chains' elements as built: entries 0 and 1 of each chain, entry 2 (modulated) and 3
    // (the comb) of chains 2 and 3.
    typename Chain::AllPassElement* chainEntries[4][2] = {};
    typename Chain::ModulatedAllPassElement* modulatedEntries[2] = {};
    typename Chain::FeedforwardCombElement* combEntries[2] = {};
};

template <typename T>
template <typename Entry>
void GriesingerHallReverb<T>::processPiece(const T* a, const T* b, T* outL, T* outR, int n, Entry& entry) noexcept
{
    // Each half's end feeds the other half's mix. The left end's piece was written a whole line
    // ago (the line is never shorter than a piece), the right half runs first and its end's
    // piece comes out of its own last line before the left half needs it.
    T endLeft[enginePieceLength], endRight[enginePieceLength];
    readAhead(lines[3], endLeft, n);

    T fL[enginePieceLength], fR[enginePieceLength];
    delayPiece(preDelayLeft, a, fL, n);
    delayPiece(preDelayRight, b, fR, n);
    InputFilter::processPieces(inputFilterLeft, inputFilterRight, fL, fR, n);

    // Tuned alike (the switch sets both the same way) the modulated chains' oscillators are in
    // step, and one sine serves both.
    double m[2][enginePieceLength];
    LowFrequencyOscillator& oscillatorLeft = modulatedEntries[0]->lfo;
    LowFrequencyOscillator& oscillatorRight = modulatedEntries[1]->lfo;
    for (int i = 0; i < n; ++i)
        LowFrequencyOscillator::stepPair(oscillatorLeft, oscillatorRight, true, oscillatorLeft.isInStepWith(oscillatorRight), m[0][i],
                                         m[1][i]);

    // The mix of a half in place of its input f: the input one sample later, the other half's end
    // g times the regeneration and a low-passed share of that.
    const auto mix = [n](DelayLine<T>& inputDelay, OnePoleLowPassFilter& regenLP, OnePoleLowPassFilter& damp, T* f, const T* end,
                         T r) noexcept {
        delayPiece(inputDelay, f, f, n);
        OnePoleLowPassFilter regen = regenLP, d = damp;
        for (int i = 0; i < n; ++i)
        {
            const T g = r * end[i];
            const T s = static_cast<T>(regen.processSample(g));
            f[i] = static_cast<T>(d.processSample(T(0.344) * g + T(0.156) * s + T(0.5) * f[i]));
        }
        regenLP = regen;
        damp = d;
    };
    const T r = static_cast<T>(tuning.regeneration);
    mix(inputDelayRight, regenLPRight, dampRight, fR, endLeft, -r);
    entry(1, fR, n);
    runHalf(1, fR, m[1], endRight, n);
    mix(inputDelayLeft, regenLPLeft, dampLeft, fL, endRight, r);
    entry(0, fL, n);
    runHalf(0, fL, m[0], endLeft, n);

    // The output taps, each at its point on its line (outputPoints), as runTappedLine read them:
    // the second set (nodes 1) or the first.
    const T(*v)[enginePieceLength] = tapValues;
    if (tuning.outputNodes == 1)
        for (int i = 0; i < n; ++i)
        {
            outL[i] = static_cast<T>(0.125 * v[0][i] + 0.938 * v[1][i] + 0.438 * v[2][i] - 0.438 * v[3][i]);
            outR[i] = static_cast<T>(0.125 * v[4][i] + 0.438 * v[5][i] + 0.938 * v[6][i] - 0.438 * v[7][i]);
        }
    else
        for (int i = 0; i < n; ++i)
        {
            outL[i] = static_cast<T>(1.25 * 0.938 * v[8][i]);
            outR[i] = static_cast<T>(1.25 * 0.469 * v[9][i] + 1.25 * 0.938 * v[10][i]);
        }
    left = outL[n - 1];
    right = outR[n - 1];
}

template <typename T>
void GriesingerHallReverb<T>::runHalf(int side, T* x, const double* m, T* end, int n) noexcept
{
    const int l = 4 * side;
    tankAp[2 * side].processPiece(x, x, n);
    runTappedLine(l, x, x, n);
    tankAp[2 * side + 1].processPiece(x, x, n);
    runTappedLine(l + 1, x, x, n);
    runChain(side, x, n);
    runTappedLine(l + 2, x, x, n);
    runModulatedChain(side, x, m, n);
    runTappedLine(l + 3, x, end, n);
}

template <typename T>
void GriesingerHallReverb<T>::runTappedLine(int index, const T* x, T* y, int n) noexcept
{
    DelayLine<T>& line = lines[index];
    const int first = tuning.outputNodes == 1 ? 0 : 8, last = tuning.outputNodes == 1 ? 8 : outputPointCount;
    for (int p = first; p < last; ++p)
        if (lineOfPoint[p] == index)
            tapPiece(line, outputPoints[p], x, tapValues[p], n);
    delayPiece(line, x, y, n);
}

extern template class GriesingerHallReverb<double>;

} // namespace Ostrum
