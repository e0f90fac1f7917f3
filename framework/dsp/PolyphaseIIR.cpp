/*
 * Designs elliptic half-band filters and runs them as 2x resamplers whose two all-pass paths sit
 * side by side in the two lanes of an SSE2 register. A prototype record becomes a selectivity and
 * a nome, these give the coefficients, and each stage stores them as interleaved pairs. During a
 * block, runStage hands the pairs and the channel's filter state to a kernel unrolled for the
 * section count, or to a loop for counts without one. The state goes back to the stage's buffers
 * at the end of the block, so a signal may be cut into blocks. The cascade builds one up and one
 * down stage per record, and must have its buffers sized before it can process at a factor above
 * 1.
 */
#include "framework/dsp/PolyphaseIIR.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace Ostrum
{

namespace
{
constexpr double pi = 3.141592653589793;

// q^e for a non-negative integer e, by repeated squaring.
double integerPower(double q, long long e)
{
    // Each set bit of e multiplies in the matching square: e = 6 (binary 110) skips q, then takes
    // q^2 and q^4. With e = 0 the loop does not run and the result is 1, which the first series
    // term relies on.
    double result = 1.0;
    double base = q;
    while (e > 0)
    {
        if ((e & 1) != 0)
            result *= base;
        base *= base;
        e >>= 1;
    }
    return result;
}

// Nome of the elliptic design for transition bandwidth t, and the selectivity k.
void computeTransitionParameters(double t, double& k, double& q)
{
    // For t between 0 and 0.5 the tangent lies between 0 and 1, and so does k. A sharper filter
    // pushes k towards 1: t = 0.01 gives about 0.939, t = 0.05 about 0.729.
    const double kk = std::tan((1.0 - 2.0 * t) * pi / 4.0);
    k = kk * kk;
    const double r = std::pow(1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double e4 = e * e * e * e;
    // Horner form of e + 2 e^5 + 15 e^9 + 150 e^13, the start of the series for the nome. It is
    // accurate because e stays below 0.5 and is usually far smaller; t = 0.05 gives e of about
    // 0.047.
    q = (((150.0 * e4 + 15.0) * e4 + 2.0) * e4 + 1.0) * e;
}

// A series whose terms fall like q^(i^2) converges in a handful of terms; the cap only stops a
// run-away loop on a malformed prototype (non-finite terms).
constexpr int maximumSeriesTerms = 1000;

//==============================================================================
// Kernels. s[0] is the previous input of section 0 and s[j + 1] the previous output of section
// j, which is also the previous input of section j + 1, so N + 1 two-lane registers hold the
// whole state. Each section computes y = c * (x - y1) + x1.
template <int N>
struct Kernel
{
    // Only the first pair of x is read, because the previous input of a later section is the
    // previous output of the section before it. The aligned loads fault on addresses that are not
    // multiples of 16 bytes.
    static void load(const double* coefficients, const double* x, const double* y, __m128d* c, __m128d* s)
    {
        for (int j = 0; j < N; ++j)
            c[j] = _mm_load_pd(coefficients + 2 * j);
        s[0] = _mm_load_pd(x);
        for (int j = 0; j < N; ++j)
            s[j + 1] = _mm_load_pd(y + 2 * j);
    }

    // Writes the full x array although load needs only its first pair, so the buffers end up in
    // the layout sectionsInMemory uses, with a separate x and y pair per section.
    static void store(double* x, double* y, const __m128d* s)
    {
        for (int j = 0; j < N; ++j)
        {
            _mm_store_pd(x + 2 * j, s[j]);
            _mm_store_pd(y + 2 * j, s[j + 1]);
        }
    }

    // Runs one sample pair through the chain, path A in the low lane and path B in the high lane.
    // At step j, s[j] still holds the old input and s[j + 1] the old output. So y must be computed
    // before s[j] is overwritten, and s[j + 1] is left for the next step to read as its old input.
    static inline __m128d sections(const __m128d* c, __m128d* s, __m128d v)
    {
#pragma GCC unroll 32
        for (int j = 0; j < N; ++j)
        {
            const __m128d y = _mm_add_pd(_mm_mul_pd(c[j], _mm_sub_pd(v, s[j + 1])), s[j]);
            s[j] = v;
            v = y;
        }
        // The loop replaces s[0] to s[N - 1] only; the last output has to be saved here, as the
        // feedback of the last section and as the value the downsampler reads for path B.
        s[N] = v;
        return v;
    }

    // C channels in one pass: their chains are independent, so one hides the other's latency.
    template <int C>
    static void upsample(const double* coefficients, double* const* x, double* const* y, const double* const* in, double* const* out, int n)
    {
        // Coefficients and state live in locals for the whole block, so the compiler can keep them
        // in registers instead of going through memory at each sample.
        __m128d c[N];
        __m128d s[C][N + 1];
        for (int ch = 0; ch < C; ++ch)
            load(coefficients, x[ch], y[ch], c, s[ch]);
        // The input sample feeds both lanes, and the resulting pair is written as two consecutive
        // outputs, path A first. That interleaving provides the one-sample delay of path B at the
        // higher rate. An all-pass section has unit gain at DC, so no make-up gain is needed.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < C; ++ch)
                _mm_storeu_pd(out[ch] + 2 * i, sections(c, s[ch], _mm_set1_pd(in[ch][i])));
        for (int ch = 0; ch < C; ++ch)
            store(x[ch], y[ch], s[ch]);
    }

    template <int C>
    static void downsample(const double* coefficients, double* const* x, double* const* y, const double* const* in, double* const* out,
                           int n)
    {
        __m128d c[N];
        __m128d s[C][N + 1];
        for (int ch = 0; ch < C; ++ch)
            load(coefficients, x[ch], y[ch], c, s[ch]);
        const __m128d half = _mm_set1_pd(0.5);
        // An odd n would drop its last sample. Output k is written after inputs 2k and 2k + 1 are
        // read, which is what lets out be the same array as in.
        for (int k = 0; k < n / 2; ++k)
            for (int ch = 0; ch < C; ++ch)
            {
                // Path B of the previous pair, carried in the state across blocks.
                const __m128d previousB = _mm_unpackhi_pd(s[ch][N], s[ch][N]);
                // previousB has to be taken before this call, which overwrites s[ch][N]. The
                // output is then half of path A of this pair plus path B of the pair before, the
                // delay z^-1 at the higher rate.
                const __m128d v = sections(c, s[ch], _mm_loadu_pd(in[ch] + 2 * k));
                out[ch][k] = _mm_cvtsd_f64(_mm_mul_sd(_mm_add_sd(v, previousB), half));
            }
        for (int ch = 0; ch < C; ++ch)
            store(x[ch], y[ch], s[ch]);
    }
};

// Any other count: the same arithmetic with the state in memory.
inline __m128d sectionsInMemory(int count, const double* coefficients, double* x, double* y, __m128d v)
{
    // Same order rule as in the register kernel: the old x and y of a section are read before the
    // new ones are stored. Here each section keeps its own x, so the state is twice as large.
    for (int j = 0; j < count; ++j)
    {
        const __m128d c = _mm_load_pd(coefficients + 2 * j);
        const __m128d out1 = _mm_add_pd(_mm_mul_pd(c, _mm_sub_pd(v, _mm_load_pd(y + 2 * j))), _mm_load_pd(x + 2 * j));
        _mm_store_pd(x + 2 * j, v);
        _mm_store_pd(y + 2 * j, out1);
        v = out1;
    }
    return v;
}

void upsampleGeneric(int count, const double* coefficients, double* x, double* y, const double* in, double* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        _mm_storeu_pd(out + 2 * i, sectionsInMemory(count, coefficients, x, y, _mm_set1_pd(in[i])));
    }
}

void downsampleGeneric(int count, const double* coefficients, double* x, double* y, const double* in, double* out, int n)
{
    const __m128d half = _mm_set1_pd(0.5);
    // Points at the output pair of the last section, so count must be at least 1; runStage ensures
    // this. last[1] is path B and is read before the sections run, since they overwrite it.
    double* last = y + 2 * (count - 1);
    for (int k = 0; k < n / 2; ++k)
    {
        const __m128d previousB = _mm_set_sd(last[1]);
        const __m128d v = sectionsInMemory(count, coefficients, x, y, _mm_loadu_pd(in + 2 * k));
        out[k] = _mm_cvtsd_f64(_mm_mul_sd(_mm_add_sd(v, previousB), half));
    }
}

using KernelFunction = void (*)(const double*, double* const*, double* const*, const double* const*, double* const*, int);

// The register kernels of one count: up and down for one channel, then for two.
struct KernelSet
{
    // Indexed by the number of channels minus one.
    KernelFunction up[2];
    KernelFunction down[2];
};

template <int... Ns>
const KernelSet* pickKernels(int count, std::integer_sequence<int, Ns...>)
{
    // The table is built at compile time, one entry per count in the list. Being static, it
    // outlives the call, so the returned pointer stays valid.
    static constexpr KernelSet sets[] = { { { &Kernel<Ns>::template upsample<1>, &Kernel<Ns>::template upsample<2> },
                                            { &Kernel<Ns>::template downsample<1>, &Kernel<Ns>::template downsample<2> } }... };
    // The fold below walks the table in step with the list and remembers the matching entry. A
    // count that is not listed leaves this null, which sends the caller to the generic loop.
    const KernelSet* found = nullptr;
    int i = 0;
    ((count == Ns ? (void)(found = &sets[i]) : (void)0, ++i), ...);
    return found;
}

// Counts with a register kernel: 1 to 12 (the system's stages use 8, 4 and 2).
using RegisterCounts = std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12>;

const KernelSet* kernelsFor(int count) { return pickKernels(count, RegisterCounts{}); }

// One stage (up or down) on C channels: the register kernel of its count, else each channel in
// the generic loop; a stage without sections passes its input on both paths.
template <bool Up, int C>
void runStage(int count, const double* coefficients, double* const* x, double* const* y, const double* const* in, double* const* out, int n)
{
    if (count > 0)
    {
        if (const auto* k = kernelsFor(count))
            (Up ? k->up : k->down)[C - 1](coefficients, x, y, in, out, n);
        else
            for (int ch = 0; ch < C; ++ch)
                (Up ? upsampleGeneric : downsampleGeneric)(count, coefficients, x[ch], y[ch], in[ch], out[ch], n);
        return;
    }
    // Without sections both paths are plain wires. Going up repeats each sample; going down
    // averages the even sample with the odd one before it. From a cleared state, 1 2 3 4 gives 0.5
    // (1 + 0) = 0.5 and 0.5 (3 + 2) = 2.5, and 4 is kept for the next block.
    for (int ch = 0; ch < C; ++ch)
    {
        if constexpr (Up)
            for (int i = 0; i < n; ++i)
                out[ch][2 * i] = out[ch][2 * i + 1] = in[ch][i];
        else
            // Path B of the last pair is carried in y[1].
            for (int k = 0; k < n / 2; ++k)
            {
                out[ch][k] = 0.5 * (in[ch][2 * k] + y[ch][1]);
                y[ch][1] = in[ch][2 * k + 1];
            }
    }
}
} // namespace

//==============================================================================
Array<PolyphaseIIRPrototype<double>> makeDefaultPolyphasePrototypes()
{
    // The counts are given, so the attenuation of 0 is never used. The first stage runs at the
    // lowest rate, where the signal reaches closest to the band edge and the transition must be
    // narrowest; later stages have more room and manage with fewer sections.
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.add({ 0.01, 0.0, 8 });
    prototypes.add({ 0.025, 0.0, 4 });
    prototypes.add({ 0.05, 0.0, 2 });
    return prototypes;
}

//==============================================================================
Polynomial<double>::Polynomial(int degreeToUse) : coefficients(new double[(size_t)degreeToUse + 1]()), degree(degreeToUse) {}

// An empty list becomes the constant 0 with degree 0, so there is at least one coefficient to
// read.
Polynomial<double>::Polynomial(std::initializer_list<double> values)
    : coefficients(new double[values.size() == 0 ? 1 : values.size()]()), degree(values.size() == 0 ? 0 : (int)values.size() - 1)
{
    int i = 0;
    for (double v : values)
        coefficients[(size_t)i++] = v;
}

Polynomial<double>::Polynomial(const Polynomial& other) : coefficients(new double[(size_t)other.degree + 1]), degree(other.degree)
{
    std::memcpy(coefficients.get(), other.coefficients.get(), ((size_t)degree + 1) * sizeof(double));
}

// Created on the first call and shared from then on; callers copy it when they need a starting
// value to multiply up.
const Polynomial<double>& Polynomial<double>::one()
{
    static const Polynomial<double> unit{ 1.0 };
    return unit;
}

// Plain convolution of the coefficients: {1, 2} times {3, 1} gives {3, 7, 2}. It adds into the
// result, so it depends on the degree constructor zeroing its array.
Polynomial<double> Polynomial<double>::multiply(const Polynomial& a, const Polynomial& b)
{
    Polynomial<double> result(a.degree + b.degree);
    for (int i = 0; i <= a.degree; ++i)
        for (int j = 0; j <= b.degree; ++j)
            result.coefficients[(size_t)(i + j)] += a.coefficients[(size_t)i] * b.coefficients[(size_t)j];
    return result;
}

std::complex<double> evaluateTransferFunction(const double* numerator, const double* denominator, int degree, double frequency,
                                              double sampleRate)
{
    const double w = -2.0 * pi * frequency / sampleRate;
    const std::complex<double> step(std::cos(w), std::sin(w));
    // Holds z^-i, advanced by one multiplication per step so that sine and cosine are computed
    // only once. The denominator's leading 1 is not in the array, hence its start at 1 and the
    // index i - 1.
    std::complex<double> power(1.0, 0.0);
    std::complex<double> num(numerator[0], 0.0);
    std::complex<double> den(1.0, 0.0);
    for (int i = 1; i <= degree; ++i)
    {
        power *= step;
        num += numerator[i] * power;
        den += denominator[i - 1] * power;
    }
    return num / den;
}

// Evaluates an elliptic function as a ratio of two theta series in the nome, then maps the result
// to an all-pass coefficient. The alternating terms shrink very quickly, and each sum stops once a
// term no longer matters.
double computeHalfBandCoefficient(int index, double k, double q, int order)
{
    const double c = index + 1;

    double num = 0.0;
    for (int i = 0; i < maximumSeriesTerms; ++i)
    {
        const double sign = (i % 2 == 0) ? 1.0 : -1.0;
        const double term = sign * integerPower(q, (long long)i * (i + 1)) * std::sin((2 * i + 1) * c * pi / order);
        num += term;
        if (std::abs(term) <= 1e-100)
            break;
    }
    num *= std::pow(q, 0.25);

    // The textbook form has a factor 2 on the numerator and 1 + 2 (sum) below. Starting at 0.5
    // halves the denominator, so the 2 cancels.
    double den = 0.5;
    for (int i = 1; i < maximumSeriesTerms; ++i)
    {
        const double sign = (i % 2 == 0) ? 1.0 : -1.0;
        const double term = sign * integerPower(q, (long long)i * i) * std::cos(2 * i * c * pi / order);
        den += term;
        if (std::abs(term) <= 1e-100)
            break;
    }

    // As w goes from 0 to k, x falls from 1 to 0 and the coefficient rises from 0 to 1.
    // Coefficients below 1 in magnitude keep the section's pole inside the unit circle.
    const double ratio = num / den;
    const double w = ratio * ratio;
    const double x = std::sqrt((1.0 - w / k) * (1.0 - w * k)) / (1.0 + w);
    return (1.0 - x) / (1.0 + x);
}

// An explicit count wins. Otherwise the attenuation gives a filter order, which is made odd and
// turned into an even count per path, from 2 to 50. For 80 dB at t = 0.05 the order comes out near
// 12.99, is cut to 12 and raised to 13; then m = 6, n = 3, and n is rounded up to 4.
int computeHalfBandCoefficientCount(const PolyphaseIIRPrototype<double>& prototype)
{
    if (prototype.coefficientCount > 0)
        return prototype.coefficientCount;

    double k = 0.0, q = 0.0;
    computeTransitionParameters(prototype.transitionBandwidth, k, q);
    double a = std::pow(10.0, -prototype.attenuation / 10.0);
    a = a / (1.0 - a);
    const double orderValue = std::log(a * a / 16.0) / std::log(q);
    // A malformed record (attenuation 0, transition outside 0 .. 0.5) gives no finite order;
    // it is held to a range the design can carry instead of an undefined conversion.
    int order = std::isfinite(orderValue) ? (int)std::fmin(std::fmax(orderValue, 1.0), 201.0) : 1;
    if (order % 2 == 0)
        ++order;
    if (order == 1)
        return 2;
    const int m = (order - 1) / 2;
    int n = (m + (m % 2 != 0 ? 1 : 0)) / 2;
    if (n % 2 != 0)
        ++n;
    return n;
}

void designHalfBand(const PolyphaseIIRPrototype<double>& prototype, std::vector<double>& a, std::vector<double>& b)
{
    const int n = computeHalfBandCoefficientCount(prototype);
    double k = 0.0, q = 0.0;
    computeTransitionParameters(prototype.transitionBandwidth, k, q);
    // The order that goes with 2n coefficients: n = 8 gives order 33 and indices 0 to 15. This is
    // recomputed from the rounded count, so it can exceed the order the attenuation asked for.
    const int order = 4 * n + 1;
    a.assign((size_t)n, 0.0);
    b.assign((size_t)n, 0.0);
    for (int j = 0; j < n; ++j)
    {
        a[(size_t)j] = computeHalfBandCoefficient(2 * j, k, q, order);
        b[(size_t)j] = computeHalfBandCoefficient(2 * j + 1, k, q, order);
    }
}

//==============================================================================
PolyphaseIIR2XResampler<double, 1>::PolyphaseIIR2XResampler(const double* coefficientsA, const double* coefficientsB, int n)
    : count(n > 0 ? n : 0)
{
    // Interleaved {a, b} pairs and the state, aligned so that the two-lane kernels load them
    // directly; one pair at least, so that a stage without sections still carries its state.
    const std::size_t values = 2 * static_cast<std::size_t>(count > 0 ? count : 1);
    for (AlignedBuffer<double>* buffer : { &coefficients, &x0, &y0, &x1, &y1 })
        buffer->allocate(values);
    // Path a goes in the low lane and path b in the high lane, the order in which the kernels
    // write and read sample pairs.
    for (int i = 0; i < count; ++i)
    {
        coefficients[static_cast<std::size_t>(2 * i)] = coefficientsA[i];
        coefficients[static_cast<std::size_t>(2 * i + 1)] = coefficientsB[i];
    }

    // Latency is measured on the response itself: the phase at a very low frequency, divided by -2
    // pi f. At f = 0.0001 the phase stays within half a turn, and atan2 unambiguous, for delays
    // below 5000 samples. Only the angle counts, so the missing factor 0.5 of the downsampler is
    // harmless. Without sections the latency stays 0.
    if (count > 0)
    {
        std::vector<double> numerator((size_t)(4 * count + 2), 0.0);
        std::vector<double> denominator((size_t)(4 * count + 2), 0.0);
        expandToDirectForm(count, coefficientsA, coefficientsB, denominator.data(), numerator.data());
        const double f = 0.0001;
        const auto h = evaluateTransferFunction(numerator.data(), denominator.data(), 4 * count + 1, f, 1.0);
        latency = (float)(std::atan2(h.imag(), h.real()) / (-2.0 * pi * f));
    }
}

// Touches the signal history of both channels but not the coefficients, so the stage can go on
// with a new signal.
void PolyphaseIIR2XResampler<double, 1>::reset()
{
    for (AlignedBuffer<double>* state : { &x0, &y0, &x1, &y1 })
        state->clear();
}

void PolyphaseIIR2XResampler<double, 1>::clearCoefficients() { coefficients.clear(); }

// Nothing to do here: the kernels hold no storage that depends on the block length.
void PolyphaseIIR2XResampler<double, 1>::setBlockSize(int) {}

// Works in powers of z^-1 at the higher rate, where a section reads (c + z^-2) / (1 + c z^-2).
// Path B starts from {0, 1}, its extra delay, and its denominator from {1, 0}, padded with a zero
// so that both cross products reach the same degree.
void PolyphaseIIR2XResampler<double, 1>::expandToDirectForm(int n, const double* coefficientsA, const double* coefficientsB,
                                                            double* denominator, double* numerator)
{
    const Polynomial<double>& one = Polynomial<double>::one();
    Polynomial<double> numeratorA(one), denominatorA(one);
    Polynomial<double> numeratorB = Polynomial<double>::multiply(one, Polynomial<double>{ 0.0, 1.0 });
    Polynomial<double> denominatorB = Polynomial<double>::multiply(one, Polynomial<double>{ 1.0, 0.0 });
    for (int j = 0; j < n; ++j)
    {
        numeratorA = Polynomial<double>::multiply(numeratorA, Polynomial<double>{ coefficientsA[j], 0.0, 1.0 });
        denominatorA = Polynomial<double>::multiply(denominatorA, Polynomial<double>{ 1.0, 0.0, coefficientsA[j] });
        numeratorB = Polynomial<double>::multiply(numeratorB, Polynomial<double>{ coefficientsB[j], 0.0, 1.0 });
        denominatorB = Polynomial<double>::multiply(denominatorB, Polynomial<double>{ 1.0, 0.0, coefficientsB[j] });
    }

    // Puts both paths over the common denominator. For n = 1 with coefficients a and b the summed
    // numerator is a, b, 1 + ab, 1 + ab, b, a.
    const Polynomial<double> termA = Polynomial<double>::multiply(numeratorA, denominatorB);
    const Polynomial<double> termB = Polynomial<double>::multiply(numeratorB, denominatorA);
    const Polynomial<double> denominatorAB = Polynomial<double>::multiply(denominatorA, denominatorB);

    // Both terms have degree 4n + 1; the shorter would be added into the longer.
    const Polynomial<double>& longer = termA.getDegree() >= termB.getDegree() ? termA : termB;
    const Polynomial<double>& shorter = termA.getDegree() >= termB.getDegree() ? termB : termA;
    const double scale = denominatorAB[0];
    for (int i = 0; i <= longer.getDegree(); ++i)
        numerator[i] = (longer[i] + (i <= shorter.getDegree() ? shorter[i] : 0.0)) / scale;
    for (int i = 1; i <= denominatorAB.getDegree(); ++i)
        denominator[i - 1] = denominatorAB[i] / scale;
}

template <bool Up>
void PolyphaseIIR2XResampler<double, 1>::runChannels(int channels, const double* const* in, double* const* out, int n)
{
    double* x[] = { x0.data(), x1.data() };
    double* y[] = { y0.data(), y1.data() };
    // Turns the run-time channel count into the template argument the kernels need. For one
    // channel the second state pair is passed along but not touched.
    if (channels == 1)
        runStage<Up, 1>(count, coefficients.data(), x, y, in, out, n);
    else
        runStage<Up, 2>(count, coefficients.data(), x, y, in, out, n);
}

void PolyphaseIIR2XUpsampler<double, 1>::upsample(const double* in, double* out, int n) { runChannels<true>(1, &in, &out, n); }

void PolyphaseIIR2XUpsampler<double, 1>::upsampleStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    const double* in[] = { inL, inR };
    double* out[] = { outL, outR };
    runChannels<true>(2, in, out, n);
}

void PolyphaseIIR2XDownsampler<double, 1>::downsample(const double* in, double* out, int n) { runChannels<false>(1, &in, &out, n); }

void PolyphaseIIR2XDownsampler<double, 1>::downsampleStereo(const double* inL, const double* inR, double* outL, double* outR, int n)
{
    const double* in[] = { inL, inR };
    double* out[] = { outL, outR };
    runChannels<false>(2, in, out, n);
}

//==============================================================================
PolyphaseIIRStageCascade::PolyphaseIIRStageCascade(const Array<PolyphaseIIRPrototype<double>>& prototypes) { buildStages(prototypes); }

// Starts at the largest factor with every stage active. Buffer sets are created here without
// memory; setBlockSize gives them their size. The vectors a and b are reused between stages
// because each stage copies its coefficients.
void PolyphaseIIRStageCascade::buildStages(const Array<PolyphaseIIRPrototype<double>>& prototypes)
{
    stageCount = prototypes.getCount();
    bufferSetCount = stageCount;
    maxFactor = 1 << stageCount;
    factor = maxFactor;
    depth = stageCount;

    std::vector<double> a, b;
    for (int i = 0; i < stageCount; ++i)
    {
        designHalfBand(prototypes[i], a, b);
        const int n = (int)a.size();
        upsamplers.add(new PolyphaseIIR2XUpsampler<double, 1>(a.data(), b.data(), n));
        downsamplers.add(new PolyphaseIIR2XDownsampler<double, 1>(a.data(), b.data(), n));
    }
    for (auto* set : { &upsampled[0], &upsampled[1], &processed[0], &processed[1] })
        set->resize(static_cast<std::size_t>(bufferSetCount));
}

// Requests of 1 or less, including negative ones, give 1, and large ones stop at maxFactor: with
// three stages, 100 gives 8.
int PolyphaseIIRStageCascade::roundFactor(int requested) const
{
    int rounded = 1;
    while (rounded * 2 <= requested && rounded * 2 <= maxFactor)
        rounded *= 2;
    return rounded;
}

bool PolyphaseIIRStageCascade::setFactor(int requested)
{
    const int f = roundFactor(requested);
    if (f == factor)
        return false;
    factor = f;
    // Clears inactive stages too, so a stage that comes into use does not start from the history
    // of an earlier signal.
    reset();
    depth = 0;
    // Counts the halvings down to 1: factor 8 gives depth 3, factor 1 gives 0. The depth tells
    // processAt at which stage to call the full-rate callable.
    for (int remaining = f; remaining >= 2; remaining /= 2)
        ++depth;
    return true;
}

void PolyphaseIIRStageCascade::setBlockSize(int n)
{
    if (n > allocatedBlockSize)
    {
        // Every new buffer is allocated before an old one is released, so a failure leaves the
        // old set.
        std::vector<AlignedBuffer<double>> fresh[4];
        for (auto& set : fresh)
        {
            set.resize(static_cast<std::size_t>(bufferSetCount));
            // Stage i puts out 2^(i + 1) samples per host sample: for n = 512 the stages get 1024,
            // 2048 and 4096. Stages above the current depth are sized as well, so setFactor never
            // has to allocate.
            for (int i = 0; i < bufferSetCount; ++i)
                set[static_cast<std::size_t>(i)].allocate(static_cast<std::size_t>(n) << (i + 1));
        }
        // The swaps only exchange storage; the old buffers end up in fresh and are released when
        // it goes out of scope.
        upsampled[0].swap(fresh[0]);
        upsampled[1].swap(fresh[1]);
        processed[0].swap(fresh[2]);
        processed[1].swap(fresh[3]);
        allocatedBlockSize = n;
    }
    for (int i = 0; i < stageCount; ++i)
    {
        upsamplers[i]->setBlockSize(n << i);
        downsamplers[i]->setBlockSize(n << i);
    }
}

void PolyphaseIIRStageCascade::reset()
{
    for (auto* u : upsamplers)
        u->reset();
    for (auto* d : downsamplers)
        d->reset();
}

float PolyphaseIIRStageCascade::getLatency() const
{
    float latency = 0.0f;
    for (int i = 0; i < depth; ++i)
    {
        // A stage's latency is counted at its own higher rate, 2^(i + 1) times the host rate. At
        // stage 1 the divisor is 4, so 4 samples up and 4 down add 2 host samples. Factor 1 has no
        // active stage and reports 0.
        const float scale = (float)(2 << i);
        latency += upsamplers[i]->getLatency() / scale + downsamplers[i]->getLatency() / scale;
    }
    return latency;
}

} // namespace Ostrum
