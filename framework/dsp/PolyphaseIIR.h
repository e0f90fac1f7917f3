#pragma once

// Polyphase IIR half-band resampling: the elliptic half-band design from a prototype record,
// the 2x up- and downsampling stages (two paths of first-order all-pass sections each), and the
// cascade of such stages that runs a signal at 2, 4 or 8 times its rate.
//
// One stage realises H(z) = A(z^2) + z^-1 B(z^2) at its higher rate, where A and B are the
// products of the sections (c + z^-1) / (1 + c z^-1) run at the lower rate. Path A takes the
// even-numbered coefficients of the design, path B the odd-numbered ones.

#include "framework/core/Array.h"
#include "framework/core/OwnedPointersArray.h"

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

// Reallocates an aligned double buffer to n values and copies them; n = 0 frees it (null).
void assignDoubles(double*& buffer, const double* values, int n);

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
    virtual ~PolyphaseIIR2XResampler();

    // Phase delay at very low frequency, in samples of the stage's higher rate.
    float getLatency() const { return latency; }
    int getCoefficientCount() const { return count; }
    double getCoefficientA(int i) const { return coefficients[2 * i]; }
    double getCoefficientB(int i) const { return coefficients[2 * i + 1]; }

    // The stage's response as one direct form in powers of z^-1: numerator of 4n + 2 values and
    // denominator of 4n + 1 values (its leading 1 left out).
    static void expandToDirectForm(int n, const double* coefficientsA, const double* coefficientsB, double* denominator, double* numerator);

protected:
    float latency = 0.0f;
    int count = 0;
    double* coefficients = nullptr; // count pairs {a, b}
    // Previous input and output of every section, both paths side by side, per channel. The
    // output of the last section of path B is what the downsampler carries to the next block.
    double* x0 = nullptr;
    double* y0 = nullptr;
    double* x1 = nullptr;
    double* y1 = nullptr;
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
    ~PolyphaseIIRStageCascade();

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
        if (factor == 1)
        {
            run(in, out, n);
            return;
        }
        if (allocatedBlockSize <= 0)
        {
            clear(out, n);
            return;
        }
        for (int start = 0; start < n; start += allocatedBlockSize)
        {
            const int m = n - start < allocatedBlockSize ? n - start : allocatedBlockSize;
            processMonoAt(0, in + start, out + start, m, run);
        }
    }

    // run (inL, inR, outL, outR, int m) processes both channels at the full rate.
    template <typename Run>
    void processStereo(const double* inL, const double* inR, double* outL, double* outR, int n, Run&& run)
    {
        if (factor == 1)
        {
            run(inL, inR, outL, outR, n);
            return;
        }
        if (allocatedBlockSize <= 0)
        {
            clear(outL, n);
            clear(outR, n);
            return;
        }
        for (int start = 0; start < n; start += allocatedBlockSize)
        {
            const int m = n - start < allocatedBlockSize ? n - start : allocatedBlockSize;
            processStereoAt(0, inL + start, inR + start, outL + start, outR + start, m, run);
        }
    }

private:
    template <typename Run>
    void processMonoAt(int d, const double* in, double* out, int n, Run& run)
    {
        upsamplers[d]->upsample(in, upsampledLeft[(size_t)d], n);
        if (d + 1 == depth)
            run(static_cast<const double*>(upsampledLeft[(size_t)d]), processedLeft[(size_t)d], 2 * n);
        else
            processMonoAt(d + 1, upsampledLeft[(size_t)d], processedLeft[(size_t)d], 2 * n, run);
        downsamplers[d]->downsample(processedLeft[(size_t)d], out, 2 * n);
    }

    template <typename Run>
    void processStereoAt(int d, const double* inL, const double* inR, double* outL, double* outR, int n, Run& run)
    {
        const size_t s = (size_t)d;
        upsamplers[d]->upsampleStereo(inL, inR, upsampledLeft[s], upsampledRight[s], n);
        if (d + 1 == depth)
            run(static_cast<const double*>(upsampledLeft[s]), static_cast<const double*>(upsampledRight[s]), processedLeft[s],
                processedRight[s], 2 * n);
        else
            processStereoAt(d + 1, upsampledLeft[s], upsampledRight[s], processedLeft[s], processedRight[s], 2 * n, run);
        downsamplers[d]->downsampleStereo(processedLeft[s], processedRight[s], outL, outR, 2 * n);
    }

    static void clear(double* out, int n);
    void buildStages(const Array<PolyphaseIIRPrototype<double>>& prototypes);
    void freeBuffers();

    OwnedPointersArray<PolyphaseIIR2XUpsampler<double, 1>> upsamplers;
    OwnedPointersArray<PolyphaseIIR2XDownsampler<double, 1>> downsamplers;
    int maxFactor = 1;
    int bufferSetCount = 0;
    int stageCount = 0;
    int factor = 1;
    int depth = 0;
    std::vector<double*> upsampledLeft, upsampledRight, processedLeft, processedRight;
    int allocatedBlockSize = 0;
};

} // namespace Ostrum
