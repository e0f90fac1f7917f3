#pragma once

// The soft-knee compressor law: the hard-knee compressor's followers, threshold and slope, with a
// quadratic knee of width W dB centred on the threshold. The power stage uses it for its supply
// sag (a knee from -32 to +32 dB that only bends loud passages).
//
// Unlike the hard-knee law, whose state follows the excess over the threshold, the state here
// follows the detector level itself in dB, floored at the knee start: a silent detector pulls the
// state down to the knee start, where the gain is exactly 1.
//
// Gain in dB for a state e (knee start S = T - W/2, knee end E = T + W/2):
//     e <= S          0
//     S < e < E       -(1 - slope) / (2 W) * (e - S)^2          (only when W > 0)
//     otherwise       (1 - slope) * (T - e)
// The two pieces meet at E with -(1 - slope) W / 2, so the curve is continuous, and for slopes up
// to 1 it never rises above unity. W = 0 is the hard knee applied to the smoothed level.
//
// A block (process) gives the samples of the sample law, with the logarithms of the detector and
// the exponentials of the gains taken over the block at once: the state's one-pole recursion is
// then the only work that has to wait from one sample to the next.
//
// Threads: as every dynamics law of the framework, it is plain data of the thread that processes;
// its owner calls the setters where it derives its settings, before a block.

#include "framework/dsp/DoubleLanes.h"
#include "framework/dsp/Dynamics.h"

#include <array>
#include <cstddef>
#include <limits>

namespace Ostrum
{

template <typename T>
class SoftKneeCompressor;

template <>
class SoftKneeCompressor<double> : public Compressor<double>
{
public:
    // Knee width 0 (a hard knee) and slope 1 (no compression) until set.
    SoftKneeCompressor(double thresholdDb, double attackMs, double releaseMs, float sampleRate);

    ~SoftKneeCompressor() override = default;

    // Also moves the knee, keeping its width.
    void setThresholdDecibels(double dB) override;

    // Also the knee factor (1 - slope) / (2 W).
    void setSlope(double newSlope) override;

    double computeGain(double detector, double x, double& gain) override;

    // Detecting on the samples it scales; in and out may be the same buffer.
    void process(const double* in, double* out, int n) override;

    // Two compressors (each with its own settings) in one pass, with the result of a.process
    // followed by b.process: the two state recursions share one loop and overlap.
    static void processPair(SoftKneeCompressor& a, const double* inA, double* outA, SoftKneeCompressor& b, const double* inB, double* outB,
                            int n) noexcept;

    // The block of L compressors (lane l is compressor c[l] on its own buffers) in the three
    // passes it makes over each piece: detect (the logarithms of the detector levels), follow (the
    // state's recursion, the one step that waits from one sample to the next, run by a Follower)
    // and apply (the gains). process and processPair run the passes in turn; an owner whose own
    // loop is bounded by a recursion of its own can run the follow steps of one piece inside its
    // loop over the next piece, so that the two chains of dependent operations overlap.
    template <int L>
    class Lanes;

    // A negative width counts as 0.
    virtual void setKneeWidth(double widthDb);
    virtual double getKneeWidth() const { return kneeWidth; }

    double getKneeStart() const { return kneeStart; }
    double getKneeEnd() const { return kneeEnd; }

    // The static law: the gain in dB for a smoothed level of e dB.
    double gainDecibelsForLevel(double e) const noexcept
    {
        return gainDecibels<double>(e, kneeStart, kneeTop(), kneeFactor, 1.0 - slope, thresholdDecibels);
    }

private:
    void updateKnee();

    // The law from its constants: 0 up to the knee start, the knee's parabola below its top, the
    // compressing line from there. All three pieces are formed and one is chosen: a form without
    // branches, for doubles or for a vector of them (each lane then the double's bits), so that
    // a loop over many levels runs on vectors.
    template <typename T>
    [[gnu::always_inline]] static T gainDecibels(T e, T start, T top, T factor, T compression, T threshold) noexcept
    {
        const T zero{};
        const T d = e - start;
        const T inKnee = -factor * d * d;
        const T past = compression * (threshold - e);
        return select(e <= start, zero, select(e < top, inKnee, past));
    }

    // The knee's end, or below every level where the knee has no width (a hard knee).
    double kneeTop() const noexcept { return kneeWidth > 0.0 ? kneeEnd : -std::numeric_limits<double>::infinity(); }

    // The block of L compressors, lane l being compressor c[l] on its own buffers.
    template <int L>
    static void processLanes(SoftKneeCompressor* const* c, const double* const* in, double* const* out, int n) noexcept;

    // 20 log10(x) = (20 / ln 10) ln(x), and 10^(dB / 20) = exp(dB ln 10 / 20): the natural
    // logarithm and exponential cost about half of log10 and pow. The sample and the block forms
    // take them from the same routines, so that both give the same samples.
    static constexpr double decibelsPerNeper = 8.6858896380650365530;
    static constexpr double nepersPerDecibel = 0.11512925464970228420;

    double kneeWidth = 0.0;
    double kneeStart;
    double kneeEnd;
    double kneeFactor = 0.0;
};

template <int L>
class SoftKneeCompressor<double>::Lanes
{
public:
    // The longest piece.
    static constexpr int piece = 64;

    explicit Lanes(SoftKneeCompressor* const* compressors) noexcept
    {
        for (int l = 0; l < L; ++l)
            c[l] = compressors[l];
    }

    // The detector levels of a piece of m samples (at most piece), lane l reading in[l].
    void detect(const double* const* in, int m) noexcept;

    // The state's steps through the detected piece, from each compressor's state on, in the
    // follower's own members: a loop that keeps the follower in its locals while it steps it keeps
    // that state in registers, where none of its stores can reach it, and the step waits on the
    // previous step's arithmetic alone.
    class Follower
    {
    public:
        // Sample i of the detected piece through each lane's state: as follow () with the two
        // followers' steps, attack while the level lies above.
        [[gnu::always_inline]] void operator()(int i) noexcept
        {
            for (int l = 0; l < L; ++l)
            {
                const double level = decibelsPerNeper * values[l][i];
                const double floored = level > start[l] ? level : start[l];
                const double coefficient = floored > state[l] ? attackCoefficient[l] : releaseCoefficient[l];
                state[l] = state[l] + (floored - state[l]) * coefficient;
                values[l][i] = state[l];
            }
        }

        // The state the steps have reached, for apply.
        std::array<double, L> reached() const noexcept
        {
            std::array<double, L> r;
            for (int l = 0; l < L; ++l)
                r[(size_t)l] = state[l];
            return r;
        }

    private:
        friend Lanes;
        double (*values)[piece];
        double start[L], attackCoefficient[L], releaseCoefficient[L], state[L];
    };

    Follower follower() noexcept
    {
        Follower f;
        f.values = values;
        for (int l = 0; l < L; ++l)
        {
            f.start[l] = c[l]->kneeStart;
            f.attackCoefficient[l] = c[l]->attack.getCoefficient();
            f.releaseCoefficient[l] = c[l]->release.getCoefficient();
            f.state[l] = c[l]->gainState;
        }
        return f;
    }

    // The gains of the followed piece of m samples applied from in[l] to out[l] (which may be
    // the same buffer), each lane's reached state handed to its compressor.
    void apply(const std::array<double, L>& reached, const double* const* in, double* const* out, int m) noexcept;

private:
    SoftKneeCompressor* c[L];
    double values[L][piece];
};

} // namespace Ostrum
