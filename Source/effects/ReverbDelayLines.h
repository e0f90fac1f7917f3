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

/** The signal at a tap point of the line, between whole samples linearly: with i = write - k and
    j = i - 1 (both wrapped), s[i] + (s[j] - s[i]) fraction. Read before the current sample is
    written it gives the input delayed by q, after the write by q - 1. */
inline double tapRead(const DelayLine<double>& line, TapPoint p) noexcept
{
    const int capacity = line.getCapacity();
    const double* s = line.getBuffer();
    int i = line.getWriteIndex() - p.whole;
    if (i < 0)
        i += capacity;
    const int j = i == 0 ? capacity - 1 : i - 1;
    return s[i] + (s[j] - s[i]) * p.fraction;
}

/** The signal q samples back on a line (q >= 0; see TapPoint). */
inline double tapRead(const DelayLine<double>& line, double q) noexcept { return tapRead(line, tapPointOf(line, q)); }

/** Configuration: the line's buffer holds exactly what a delay of `longest` samples needs (and
    a tap read two samples further), at least the current delay; the line is cleared. */
inline void reserveDelay(DelayLine<double>& line, int longest) { line.setCapacity(std::max(longest, line.getDelay()) + 2); }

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
    line.setSampleRate(rate);
    reserveDelay(line, maxSamples);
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

    /** The gain of the delayed path (an engine's "decay"), written directly by the engines. */
    T h;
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
