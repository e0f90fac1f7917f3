#pragma once

// The delay-line conventions every reverb engine of the rig shares, the two comb filters its
// diffusers are made of, and the way the engines set their one-pole records.
//
// A line built with D samples returns the value written D samples earlier. Engines read between
// samples with tapRead; they size each line once (construction, rate change) for the longest delay
// a parameter can ask of it, so that a parameter change only moves a read index and the audio
// thread never reallocates a line (reserveDelay, setDelayWithin).

#include "framework/dsp/DelayLine.h"
#include "framework/dsp/IIRFilter.h"

#include <algorithm>
#include <type_traits>

namespace Ostrum
{

/** ceil(rate * ms / 1000) samples (0 when negative or not finite). */
inline int msToSamples(double ms, float rate) noexcept { return ceilToDelaySamples(static_cast<double>(rate) * ms / 1000.0); }

/** A one-pole low-pass record's pair: state = a x + b state. */
inline void setOnePole(OnePoleLowPassFilter& f, double a, double b) noexcept
{
    f.a = a;
    f.b = b;
}

/** The damping of a tank half: state = (1 - x) in + x state, so that x = 0 passes everything. */
inline void setDamping(OnePoleLowPassFilter& f, double x) noexcept { setOnePole(f, 1.0 - x, x); }

/** Where a tap reads a line: q samples back held at capacity - 2 (so that both slots stay inside
    the buffer), as its whole samples k = trunc(q) and its fraction q - k. A fixed tap takes it
    apart once for its line. */
struct TapPoint
{
    int whole = 0;
    double fraction = 0.0;
};

inline TapPoint tapPointOf(const DelayLine<double>& line, double q) noexcept
{
    q = std::clamp(q, 0.0, static_cast<double>(line.getCapacity() - 2));
    const int k = static_cast<int>(q);
    return { k, q - static_cast<double>(k) };
}

/** The signal at a tap point of the line as it reads with the write index at `write`, between
    whole samples linearly: with i = write - k and j = i - 1 (both wrapped), s[i] + (s[j] - s[i])
    fraction. */
inline double tapReadAt(const DelayLine<double>& line, int write, TapPoint p) noexcept
{
    const int capacity = line.getCapacity();
    const double* s = line.getBuffer();
    int i = write - p.whole;
    if (i < 0)
        i += capacity;
    const int j = i == 0 ? capacity - 1 : i - 1;
    return s[i] + (s[j] - s[i]) * p.fraction;
}

/** The signal at a tap point of the line now. Read before the current sample is written it gives
    the input delayed by q, after the write by q - 1. */
inline double tapRead(const DelayLine<double>& line, TapPoint p) noexcept { return tapReadAt(line, line.getWriteIndex(), p); }

/** The signal q samples back on a line (q >= 0; see TapPoint). */
inline double tapRead(const DelayLine<double>& line, double q) noexcept { return tapRead(line, tapPointOf(line, q)); }

/** The longest piece of a block the engines run element by element (their scratch arrays hold
    this many samples). An element's piece is never longer than its own feedback delay, so that
    no sample of a piece reaches the delayed path of the same piece: each element then reads the
    whole piece's delayed samples first and writes the piece after, with the same arithmetic
    per sample as one sample at a time. */
constexpr int enginePieceLength = 64;

/** The next n samples the line's read index gives (those written n or more samples before
    the ones the owner will write next: the delay at least n), without moving it. */
inline void readAhead(const DelayLine<double>& line, double* out, int n) noexcept
{
    const double* s = line.getBuffer();
    const int r = line.getReadIndex();
    const int first = std::min(n, line.getCapacity() - r);
    std::copy(s + r, s + r + first, out);
    std::copy(s, s + (n - first), out + first);
}

/** f (i, d) for i < n with d the sample readAhead gives at i. */
template <typename F>
inline void forEachAhead(const DelayLine<double>& line, int n, F&& f) noexcept
{
    const double* s = line.getBuffer();
    const int r = line.getReadIndex();
    const int first = std::min(n, line.getCapacity() - r);
    for (int i = 0; i < first; ++i)
        f(i, s[r + i]);
    for (int i = first; i < n; ++i)
        f(i, s[i - first]);
}

/** n samples written from the write index on (of more than the buffer holds, the last ones),
    both indices advanced by n. */
inline void writeAhead(DelayLine<double>& line, const double* in, int n) noexcept
{
    double* s = line.getBuffer();
    const int capacity = line.getCapacity();
    const int skipped = std::max(0, n - capacity);
    const int w = static_cast<int>((static_cast<long long>(line.getWriteIndex()) + skipped) % capacity);
    const int count = n - skipped;
    const int first = std::min(count, capacity - w);
    std::copy(in + skipped, in + skipped + first, s + w);
    std::copy(in + skipped + first, in + n, s);
    line.advance(n);
}

/** y[i] = line.processSample (x[i]) for i < n (n <= enginePieceLength); y may be x. */
inline void delayPiece(DelayLine<double>& line, const double* x, double* y, int n) noexcept
{
    // The first d outputs come from the line's history, the rest from x itself.
    const int d = std::min(line.getDelay(), n);
    double delayed[enginePieceLength];
    readAhead(line, delayed, d);
    writeAhead(line, x, n);
    for (int i = n - 1; i >= d; --i)
        y[i] = x[i - d];
    std::copy(delayed, delayed + d, y);
}

/** What a tap point of the line reads after each of the next n samples (n <= enginePieceLength)
    when the line takes x[i] for them: out[i] as tapRead gives it once x[0..i] are written. Taken
    before the piece is written. */
inline void tapPiece(const DelayLine<double>& line, TapPoint p, const double* x, double* out, int n) noexcept
{
    const int k = p.whole;
    const int capacity = line.getCapacity();
    const double* s = line.getBuffer();
    if (k == 0)
    {
        // The whole-sample slot is the one the next sample takes: it still holds the input a
        // whole buffer earlier.
        for (int i = 0; i < n; ++i)
        {
            const int older = i + 1 - capacity;
            const double o = older < 0 ? s[(line.getWriteIndex() + i + 1) % capacity] : x[older];
            out[i] = o + (x[i] - o) * p.fraction;
        }
        return;
    }
    // e[t] is the line's input t - k samples from the piece's start: its history in the buffer,
    // then x. A tap further back than the piece reads only its history, in place where that does
    // not wrap.
    const double f = p.fraction;
    const int fromHistory = std::min(k, n + 1);
    int slot = line.getWriteIndex() - k;
    if (slot < 0)
        slot += capacity;
    double gathered[enginePieceLength + 1];
    const double* e = s + slot;
    if (fromHistory < n + 1 || slot + n + 1 > capacity)
    {
        const int first = std::min(fromHistory, capacity - slot);
        std::copy(s + slot, s + slot + first, gathered);
        std::copy(s, s + (fromHistory - first), gathered + first);
        std::copy(x, x + (n + 1 - fromHistory), gathered + fromHistory);
        e = gathered;
    }
    for (int i = 0; i < n; ++i)
        out[i] = e[i + 1] + (e[i] - e[i + 1]) * f;
}

/** What a line of `delay` samples needs for a delay of `longest` and a tap read two samples
    further (at least its own delay). */
inline int reservedCapacity(int delay, int longest) noexcept { return std::max({ longest, delay, 0 }) + 2; }

/** Configuration: the line's buffer holds exactly what a delay of `longest` samples needs (and
    a tap read two samples further), at least the current delay; the line is cleared. */
inline void reserveDelay(DelayLine<double>& line, int longest) { line.setCapacity(reservedCapacity(line.getDelay(), longest)); }

/** A line of `delay` samples sized as reserveDelay (line, longest) sizes it, built at that size:
    DelayLine (delay, rate) and then reserveDelay zero a buffer of twice the delay first. */
inline DelayLine<double> reservedLine(int delay, float rate, int longest = 0)
{
    return DelayLine<double>(delay, rate, reservedCapacity(delay, longest));
}

/** Any delay change after the line was sized: held to what the buffer holds, so that it only
    moves the read index. */
inline void setDelayWithin(DelayLine<double>& line, int samples) noexcept
{
    line.setDelaySamples(std::clamp(samples, 0, line.getCapacity() - 2));
}

/** The line's rate change that keeps its delay in milliseconds, with the buffer sized again for
    the delay the line will need at most (maxSamples at the new rate; the delay itself when that
    is more). Configuration. */
inline void rerateLine(DelayLine<double>& line, float rate, int maxSamples)
{
    line.setSampleRateAndCapacity(rate, reservedCapacity(line.delayAtRate(rate), maxSamples));
}

/** A delay-line all-pass with a gain h on its delayed path: d = line output, w = x - A d, the
    line takes w, y = h d + A w. With h = 1 it is (A + z^-D) / (1 + A z^-D); with h < 1 the
    delayed path loses h on every pass. B is kept at 1 and never read. */
template <typename T>
class AllPassFilter : public BaseCombFilter<T>
{
public:
    AllPassFilter(int lengthSamples, T a, T delayedGain, float rate) : BaseCombFilter<T>(lengthSamples, a, T(1), rate), h(delayedGain) {}

    T processSample(T x) noexcept
    {
        const T d = this->line.readDelayed();
        const T w = x - this->coefficientA * d;
        this->line.write(w);
        this->line.advance();
        return h * d + this->coefficientA * w;
    }

    /** in and out may be the same buffer. */
    void processBlock(const T* in, T* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    /** n samples (at most enginePieceLength and at most the line's delay) as n processSample
        calls, with inner (w, v, n) making what the line takes (v) of w: the element an owner
        nests inside the all-pass (none: pass w itself). x and y may be the same buffer. */
    template <typename Inner>
    void processPieceAround(const T* x, T* y, int n, Inner&& inner) noexcept
    {
        // The output needs only the delayed path and w: made first, so that the inner element
        // and the line's writes come after every read.
        T w[enginePieceLength];
        const T a = this->coefficientA, g = h;
        forEachAhead(this->line, n, [&](int i, T d) noexcept {
            w[i] = x[i] - a * d;
            y[i] = g * d + a * w[i];
        });
        writeInner(w, n, inner);
    }
    void processPiece(const T* x, T* y, int n) noexcept { processPieceAround(x, y, n, nullptr); }

    /** The gain of the delayed path (an engine's "decay"), written directly by the engines. */
    T h;

protected:
    /** The line takes inner (w) for the n samples of w (w itself for a null inner). */
    template <typename Inner>
    void writeInner(const T* w, int n, Inner&& inner) noexcept
    {
        if constexpr (std::is_null_pointer_v<std::decay_t<Inner>>)
            writeAhead(this->line, w, n);
        else
        {
            T v[enginePieceLength];
            inner(w, v, n);
            writeAhead(this->line, v, n);
        }
    }
};

/** A comb of one delayed path and one direct path; its processing law belongs to the element
    that holds it (the nested chain's feed-forward comb). */
template <typename T>
class FeedforwardCombFilter : public BaseCombFilter<T>
{
public:
    FeedforwardCombFilter(int lengthSamples, T a, T b, float rate) : BaseCombFilter<T>(lengthSamples, a, b, rate) {}
};

} // namespace Ostrum
