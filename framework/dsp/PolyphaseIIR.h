#pragma once

// Polyphase IIR half-band resampling: the elliptic half-band design from a prototype record,
// the 2x up- and downsampling stages (two paths of first-order all-pass sections each), and the
// cascade of such stages that runs a signal at 2, 4 or 8 times its rate.
//
// One stage realises H(z) = A(z^2) + z^-1 B(z^2) at its higher rate, where A and B are the
// products of the sections (c + z^-1) / (1 + c z^-1) run at the lower rate. Path A takes the
// even-numbered coefficients of the design, path B the odd-numbered ones.

#include "framework/core/AlignedBuffer.h"
#include "framework/core/Array.h"
#include "framework/core/OwnedPointersArray.h"

#include <algorithm>
#include <complex>
#include <memory>
#include <vector>

namespace Ostrum
{

//==============================================================================
// Design record of one stage: normalised transition bandwidth t (0 < t < 0.5; the pass band ends
// at (1 - 2t) / 4 and the stop band starts at (1 + 2t) / 4 of the stage's higher rate),
// stop-band attenuation in dB (used only when coefficientCount is 0) and the number of all-pass
// coefficients per path (0: derived from the attenuation).
template <typename T>
struct PolyphaseIIRPrototype
{
    T transitionBandwidth = T(0);
    T attenuation = T(0);
    int coefficientCount = 0;

    bool operator==(const PolyphaseIIRPrototype&) const = default;
};

// The system's three stages, sharpest first: {0.01, 0, 8}, {0.025, 0, 4}, {0.05, 0, 2}.
Array<PolyphaseIIRPrototype<double>> makeDefaultPolyphasePrototypes();

//==============================================================================
// A polynomial with owned coefficients, lowest power first.
template <typename T>
class Polynomial;

template <>
class Polynomial<double>
{
public:
    explicit Polynomial(int degree);
    Polynomial(std::initializer_list<double> coefficients);
    Polynomial(const Polynomial& other);
    Polynomial(Polynomial&&) noexcept = default;
    Polynomial& operator=(Polynomial&&) noexcept = default;
    virtual ~Polynomial() = default;

    static const Polynomial& one();
    static Polynomial multiply(const Polynomial& a, const Polynomial& b);

    int getDegree() const { return degree; }
    double operator[](int i) const { return coefficients[(size_t)i]; }
    double& operator[](int i) { return coefficients[(size_t)i]; }

private:
    std::unique_ptr<double[]> coefficients;
    int degree = 0;
};

// H(z) = numerator(z) / (1 + sum of denominator[i - 1] z^-i), numerator with degree + 1 and
// denominator with degree values, at z^-1 = exp(-j 2 pi frequency / sampleRate).
std::complex<double> evaluateTransferFunction(const double* numerator, const double* denominator, int degree, double frequency,
                                              double sampleRate);

// Coefficient number index (0-based) of the half-band design with selectivity k, nome q and
// filter order N.
double computeHalfBandCoefficient(int index, double k, double q, int order);

// Coefficients per path of a prototype: its count, or (count 0) the count its attenuation needs.
int computeHalfBandCoefficientCount(const PolyphaseIIRPrototype<double>& prototype);

// The 2 * count coefficients of a prototype: even-numbered to a, odd-numbered to b.
void designHalfBand(const PolyphaseIIRPrototype<double>& prototype, std::vector<double>& a, std::vector<double>& b);

//==============================================================================
// The second template argument selects the kernel form; 1 is the two-lane vector kernel (both
// paths of a section side by side), the only form built.
template <typename T, int Vectorised>
class PolyphaseIIR2XResampler;

template <>
class PolyphaseIIR2XResampler<double, 1>
{
public:
    PolyphaseIIR2XResampler(const double* coefficientsA, const double* coefficientsB, int count);
    PolyphaseIIR2XResampler(const PolyphaseIIR2XResampler&) = delete;
    PolyphaseIIR2XResampler& operator=(const PolyphaseIIR2XResampler&) = delete;

    virtual void reset();
    virtual void clearCoefficients();
    virtual void setBlockSize(int n);
    virtual ~PolyphaseIIR2XResampler() = default;

    // Phase delay at very low frequency, in samples of the stage's higher rate.
    float getLatency() const { return latency; }
    int getCoefficientCount() const { return count; }
    double getCoefficientA(int i) const { return coefficients[static_cast<std::size_t>(2 * i)]; }
    double getCoefficientB(int i) const { return coefficients[static_cast<std::size_t>(2 * i + 1)]; }

    // The stage's response as one direct form in powers of z^-1: numerator of 4n + 2 values and
    // denominator of 4n + 1 values (its leading 1 left out).
    static void expandToDirectForm(int n, const double* coefficientsA, const double* coefficientsB, double* denominator, double* numerator);

protected:
    /** One channel (state x0, y0) or two (also x1, y1) through the stage's kernels, up or down. */
    template <bool Up>
    void runChannels(int channels, const double* const* in, double* const* out, int n);

    float latency = 0.0f;
    int count = 0;
    AlignedBuffer<double> coefficients; // count pairs {a, b}
    // Previous input and output of every section, both paths side by side, per channel. The
    // output of the last section of path B is what the downsampler carries to the next block.
    AlignedBuffer<double> x0, y0, x1, y1;
};

template <typename T, int Vectorised>
class PolyphaseIIR2XUpsampler;

template <>
class PolyphaseIIR2XUpsampler<double, 1> : public PolyphaseIIR2XResampler<double, 1>
{
public:
    using PolyphaseIIR2XResampler<double, 1>::PolyphaseIIR2XResampler;

    // n input samples, 2n output samples. out may not overlap in.
    void upsample(const double* in, double* out, int n);
    void upsampleStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
};

template <typename T, int Vectorised>
class PolyphaseIIR2XDownsampler;

template <>
class PolyphaseIIR2XDownsampler<double, 1> : public PolyphaseIIR2XResampler<double, 1>
{
public:
    using PolyphaseIIR2XResampler<double, 1>::PolyphaseIIR2XResampler;

    // n input samples (n even) at the higher rate, n / 2 output samples. out may be in.
    void downsample(const double* in, double* out, int n);
    void downsampleStereo(const double* inL, const double* inR, double* outL, double* outR, int n);
};

//==============================================================================
// The stages of an oversampler and their working buffers: stage i works between rate * 2^i and
// rate * 2^(i + 1). The active factor is a power of two from 1 to 2^stages; the processing runs
// a callable at the full rate between the upsampling and the downsampling.
class PolyphaseIIRStageCascade
{
public:
    // One stage per record, in order; the records are only read.
    explicit PolyphaseIIRStageCascade(const Array<PolyphaseIIRPrototype<double>>& prototypes);
    PolyphaseIIRStageCascade(const PolyphaseIIRStageCascade&) = delete;
    PolyphaseIIRStageCascade& operator=(const PolyphaseIIRStageCascade&) = delete;

    int getMaxFactor() const { return maxFactor; }
    int getStageCount() const { return stageCount; }
    int getFactor() const { return factor; }
    int getDepth() const { return depth; }
    int getAllocatedBlockSize() const { return allocatedBlockSize; }

    // The supported factor a request runs at: the largest power of two not above it, within
    // 1 .. maxFactor (a request of 6 runs at 4, of 3 at 2).
    int roundFactor(int requested) const;

    // Sets the factor (rounded as above). Returns false, and resets nothing, when the rounded
    // factor is the current one; otherwise stores it and resets every stage.
    bool setFactor(int requested);

    // Sizes the buffers for host blocks of up to n samples (they only grow) and tells stage i
    // its block size n * 2^i.
    void setBlockSize(int n);

    void reset();

    // Sum over the active stages i of (up latency + down latency) / 2^(i + 1), in host samples.
    float getLatency() const;

    PolyphaseIIR2XUpsampler<double, 1>& getUpsampler(int stage) { return *upsamplers[stage]; }
    PolyphaseIIR2XDownsampler<double, 1>& getDownsampler(int stage) { return *downsamplers[stage]; }

    // run (const double* in, double* out, int m) processes m samples at the full rate. A block
    // longer than the sized one is processed in slices of that size (the output is the same);
    // with no buffers sized yet and a factor above 1 the output is silence.
    template <typename Run>
    void processMono(const double* in, double* out, int n, Run&& run)
    {
        process<1>({ in }, { out }, n, [&](const double* const* x, double* const* y, int m) { run(x[0], y[0], m); });
    }

    // run (inL, inR, outL, outR, int m) processes both channels at the full rate.
    template <typename Run>
    void processStereo(const double* inL, const double* inR, double* outL, double* outR, int n, Run&& run)
    {
        process<2>({ inL, inR }, { outL, outR }, n,
                   [&](const double* const* x, double* const* y, int m) { run(x[0], x[1], y[0], y[1], m); });
    }

private:
    template <int C, typename Run>
    void process(const double* const (&in)[C], double* const (&out)[C], int n, Run&& run)
    {
        if (factor == 1)
            return run(in, out, n);
        for (int c = 0; c < C; ++c)
            if (allocatedBlockSize <= 0 && n > 0)
                std::fill(out[c], out[c] + n, 0.0);
        for (int start = 0; allocatedBlockSize > 0 && start < n; start += allocatedBlockSize)
        {
            const double* x[C];
            double* y[C];
            for (int c = 0; c < C; ++c)
            {
                x[c] = in[c] + start;
                y[c] = out[c] + start;
            }
            processAt<C>(0, x, y, std::min(n - start, allocatedBlockSize), run);
        }
    }

    // Stage d: up into its buffers, the next stage (or run at the full rate), then down into out.
    template <int C, typename Run>
    void processAt(int d, const double* const* in, double* const* out, int n, Run& run)
    {
        double* up[C];
        double* full[C];
        for (int c = 0; c < C; ++c)
        {
            up[c] = upsampled[c][static_cast<std::size_t>(d)].data();
            full[c] = processed[c][static_cast<std::size_t>(d)].data();
        }
        if constexpr (C == 1)
            upsamplers[d]->upsample(in[0], up[0], n);
        else
            upsamplers[d]->upsampleStereo(in[0], in[1], up[0], up[1], n);
        if (d + 1 == depth)
            run(up, full, 2 * n);
        else
            processAt<C>(d + 1, up, full, 2 * n, run);
        if constexpr (C == 1)
            downsamplers[d]->downsample(full[0], out[0], 2 * n);
        else
            downsamplers[d]->downsampleStereo(full[0], full[1], out[0], out[1], 2 * n);
    }

    void buildStages(const Array<PolyphaseIIRPrototype<double>>& prototypes);

    OwnedPointersArray<PolyphaseIIR2XUpsampler<double, 1>> upsamplers;
    OwnedPointersArray<PolyphaseIIR2XDownsampler<double, 1>> downsamplers;
    int maxFactor = 1;
    int bufferSetCount = 0;
    int stageCount = 0;
    int factor = 1;
    int depth = 0;
    // Per channel and stage: the upsampled input and the processed signal the stage takes down.
    std::vector<AlignedBuffer<double>> upsampled[2], processed[2];
    int allocatedBlockSize = 0;
};

} // namespace Ostrum
