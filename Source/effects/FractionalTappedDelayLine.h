#pragma once

// The early reflections of the reverb engines: a delay line read by weighted taps at fractional
// offsets, and the reflection table the engines build their two lines (left, right) from.

#include "Source/effects/ReverbDelayLines.h"
#include "framework/core/AlignedBuffer.h"
#include "framework/dsp/IIRFilter.h"

#include <vector>

namespace Ostrum
{

/** Offsets (ms) and gains of the early reflections of each side. A settings record carries one;
    the engine adds its taps to its own two lines. */
struct EarlyReflectionTable
{
    std::vector<double> leftMs, rightMs, leftGains, rightGains;

    /** The rig's table: left 19.7, 29.3, 37.8, 42.2, 67.1 ms, right 13.3, 18.2, 20.9, 24.3, 43.1 ms. */
    static EarlyReflectionTable standard();
};

/** The low-pass every engine runs its reflections through: 1000 Hz (0.12470798082478986 at
    44.1 kHz), at the rate. */
void initReflectionLowPass(OnePoleLowPassFilter& f, float rate) noexcept;

template <typename T>
class FractionalTappedDelayLine
{
public:
    /** A line of one second at the rate (44100 samples at 44.1 kHz), no taps, room for 16. */
    explicit FractionalTappedDelayLine(float rate);
    virtual ~FractionalTappedDelayLine() = default;

    /** Configuration: a tap ms later (its offset rate * ms / 1000 samples, fractional, at least
        0, held inside the line) with the gain. The tap arrays double when full. */
    void addTap(double ms, T gain);

    /** The left or right side of a table, added tap by tap. */
    void addTaps(const std::vector<double>& ms, const std::vector<double>& gains);

    /** The sum of the taps (each gain times the signal its offset back, read before x is written),
        then x enters the line: a tap at offset q gives x delayed by q samples. */
    T process(T x) noexcept
    {
        T sum = T(0);
        for (int t = 0; t < tapCount; ++t)
            sum += gains[static_cast<std::size_t>(t)] * tapRead(line, points[static_cast<std::size_t>(t)]);
        line.write(x);
        line.advance();
        return sum;
    }

    /** out[i] = process (x[i]) for i < n; out is not x. */
    void processBlock(const T* x, T* out, int n) noexcept
    {
        for (int done = 0; done < n; done += enginePieceLength)
            processPiece(x + done, out + done, std::min(enginePieceLength, n - done));
    }

    /** Configuration: every offset keeps its time in milliseconds, the line its second. */
    void setSampleRate(float rate);

    /** Clears the line. */
    void reset() noexcept { line.clear(); }
    /** The line itself, for an owner that zeroes it over several blocks (StagedLineClear). */
    DelayLine<T>& getLine() noexcept { return line; }

    int getTapCount() const noexcept { return tapCount; }
    int getTapCapacity() const noexcept { return static_cast<int>(offsets.size()); }
    double getTapOffset(int t) const noexcept { return offsets[static_cast<std::size_t>(t)]; }
    T getTapGain(int t) const noexcept { return gains[static_cast<std::size_t>(t)]; }

private:
    /** Every offset's tap point on the line. */
    void updatePoints() noexcept;

    void processPiece(const T* x, T* out, int n) noexcept
    {
        for (int t = 0; t < tapCount; ++t)
            if (points[static_cast<std::size_t>(t)].whole < 1)
            {
                // A tap on the slot being written reads the input a whole line earlier.
                for (int i = 0; i < n; ++i)
                    out[i] = process(x[i]);
                return;
            }
        std::fill(out, out + n, T(0));
        T v[enginePieceLength];
        for (int t = 0; t < tapCount; ++t)
        {
            // Read before each sample's write, a tap k samples back reads what a read after the
            // write reads k + 1 samples back.
            const TapPoint p = points[static_cast<std::size_t>(t)];
            tapPiece(line, { p.whole + 1, p.fraction }, x, v, n);
            const T g = gains[static_cast<std::size_t>(t)];
            for (int i = 0; i < n; ++i)
                out[i] += g * v[i];
        }
        writeAhead(line, x, n);
    }

    DelayLine<T> line;
    AlignedBuffer<double> offsets;
    AlignedBuffer<T> gains;
    AlignedBuffer<TapPoint> points;
    int tapCount = 0;
};

/** The early reflections of an engine: a tapped line per side, each through the reflection
    low-pass. */
template <typename T>
struct EarlyReflections
{
    EarlyReflections(const EarlyReflectionTable& table, float rate) : lineLeft(rate), lineRight(rate)
    {
        lineLeft.addTaps(table.leftMs, table.leftGains);
        lineRight.addTaps(table.rightMs, table.rightGains);
        initReflectionLowPass(lowPassLeft, rate);
        initReflectionLowPass(lowPassRight, rate);
    }

    T left(T x) noexcept { return static_cast<T>(lowPassLeft.processSample(lineLeft.process(x))); }
    T right(T x) noexcept { return static_cast<T>(lowPassRight.processSample(lineRight.process(x))); }

    /** eL[i] = left (xL[i]) and eR[i] = right (xR[i]) for i < n; without xR the right side does
        not run. The outputs are not the inputs. */
    void process(const T* xL, const T* xR, T* eL, T* eR, int n) noexcept
    {
        lineLeft.processBlock(xL, eL, n);
        OnePoleLowPassFilter l = lowPassLeft;
        if (xR == nullptr)
        {
            for (int i = 0; i < n; ++i)
                eL[i] = static_cast<T>(l.processSample(eL[i]));
            lowPassLeft = l;
            return;
        }
        lineRight.processBlock(xR, eR, n);
        OnePoleLowPassFilter r = lowPassRight;
        for (int i = 0; i < n; ++i)
        {
            eL[i] = static_cast<T>(l.processSample(eL[i]));
            eR[i] = static_cast<T>(r.processSample(eR[i]));
        }
        lowPassLeft = l;
        lowPassRight = r;
    }

    /** Configuration: the taps keep their milliseconds, the low-passes their cut-off. */
    void setSampleRate(float rate)
    {
        lineLeft.setSampleRate(rate);
        lineRight.setSampleRate(rate);
        lowPassLeft.setSampleRate(rate);
        lowPassRight.setSampleRate(rate);
    }

    void reset() noexcept
    {
        lineLeft.reset();
        lineRight.reset();
        lowPassLeft.reset();
        lowPassRight.reset();
    }

    FractionalTappedDelayLine<T> lineLeft, lineRight;
    OnePoleLowPassFilter lowPassLeft, lowPassRight;
};

extern template class FractionalTappedDelayLine<double>;

} // namespace Ostrum
