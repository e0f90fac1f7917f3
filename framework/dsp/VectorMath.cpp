#include "framework/dsp/VectorMath.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Ostrum
{

namespace
{
// ln 2 split so that k * ln2High is exact for every exponent k of a double.
constexpr double ln2High = 6.93147180369123816490e-01;
constexpr double ln2Low = 1.90821492927058770002e-10;
constexpr double log2e = 1.44269504088896338700e+00;
// Adding 1.5 * 2^52 rounds a double of magnitude below 2^51 to an integer held in the low bits.
constexpr double roundingShifter = 6755399441055744.0;
constexpr std::uint64_t shifterBits = 0x4338000000000000ull;

// Arguments inside this bound take the fast path; exp overflows above 709.78 and reaches the
// subnormals below -708.39, both left to the library.
constexpr double exponentBound = 708.0;

// log(1 + f) = f - f^2/2 + s (f^2/2 + R(s^2)) with s = f / (2 + f), for sqrt(1/2) <= 1 + f <
// sqrt(2); the minimax coefficients of R are the classic ones of that reduction.
constexpr double lg1 = 6.666666666666735130e-01;
constexpr double lg2 = 3.999999999940941908e-01;
constexpr double lg3 = 2.857142874366239149e-01;
constexpr double lg4 = 2.222219843214978396e-01;
constexpr double lg5 = 1.818357216161805012e-01;
constexpr double lg6 = 1.531383769920937332e-01;
constexpr double lg7 = 1.479819860511658591e-01;

// The bits of sqrt(1/2): mantissas from here up are counted in the next binade's exponent.
constexpr std::uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdull;
constexpr std::uint64_t oneBits = 0x3ff0000000000000ull;
constexpr std::uint64_t mantissaMask = 0x000fffffffffffffull;
constexpr double smallestNormal = 2.2250738585072014e-308;
constexpr double largestFinite = 1.7976931348623157e308;

inline double logOfNormal(double x) noexcept
{
    // x = 2^e m with sqrt(1/2) <= m < sqrt(2), found on the bits alone.
    const std::uint64_t u = std::bit_cast<std::uint64_t>(x) + (oneBits - sqrtHalfBits);
    const double e = std::bit_cast<double>((u >> 52) + (shifterBits - 1023)) - roundingShifter;
    const double m = std::bit_cast<double>((u & mantissaMask) + sqrtHalfBits);
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double r = w * (lg2 + w * (lg4 + w * lg6)) + z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const double halfSquare = 0.5 * f * f;
    return e * ln2High - ((halfSquare - (s * (halfSquare + r) + e * ln2Low)) - f);
}

inline double expOfBounded(double x) noexcept
{
    // x = k ln 2 + r with |r| <= ln 2 / 2, then e^r by its Taylor series to the 13th power (the
    // first term left out is below 1e-17 of the result) and 2^k on the exponent bits.
    const double shifted = x * log2e + roundingShifter;
    const double k = shifted - roundingShifter;
    const double r = (x - k * ln2High) - k * ln2Low;
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const std::uint64_t kBits = std::bit_cast<std::uint64_t>(shifted) - shifterBits;
    return p * std::bit_cast<double>((kBits + 1023) << 52);
}

// The loops, compiled once per instruction set; arguments off the fast path are redone by the
// library afterwards (a branch the vector loop does not contain).
[[gnu::always_inline]] inline void logLoop(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Any bits give a finite mantissa and exponent here; what lies off the normal range is
        // redone.
        out[i] = logOfNormal(in[i]);
    }
}

[[gnu::always_inline]] inline void expLoop(const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Arguments beyond the bound give some number here and are redone.
        out[i] = expOfBounded(in[i]);
    }
}

void logPortable(const double* in, double* out, int n) noexcept { logLoop(in, out, n); }
void expPortable(const double* in, double* out, int n) noexcept { expLoop(in, out, n); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OSTRUM_VECTOR_MATH_AVX2 1
[[gnu::target("avx2")]] void logAvx2(const double* in, double* out, int n) noexcept { logLoop(in, out, n); }
[[gnu::target("avx2")]] void expAvx2(const double* in, double* out, int n) noexcept { expLoop(in, out, n); }
#endif

using Loop = void (*)(const double*, double*, int) noexcept;

struct Loops
{
    Loop log = logPortable;
    Loop exp = expPortable;
};

// The portable loops from the start (constant initialisation); the vector ones replace them while
// the library loads, so that the audio thread never meets a first-use guard.
constinit Loops loops;

[[maybe_unused]] const bool loopsChosen = [] {
#if OSTRUM_VECTOR_MATH_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
    {
        loops.log = logAvx2;
        loops.exp = expAvx2;
    }
#endif
    return true;
}();

bool offLogPath(double x) noexcept { return !(x >= smallestNormal && x <= largestFinite); }
bool offExpPath(double x) noexcept { return !(x >= -exponentBound && x <= exponentBound); }
double libraryLog(double x) noexcept { return std::log(x); }
double libraryExp(double x) noexcept { return std::exp(x); }

// A piece at a time through a copy of its arguments, so that the library can redo the arguments
// off the fast path after out (which may be in) is written.
constexpr int piece = 64;

template <bool (*offFastPath)(double) noexcept, double (*library)(double) noexcept>
void runInPieces(Loop loop, const double* in, double* out, int n) noexcept
{
    double x[piece];
    for (int done = 0; done < n; done += piece)
    {
        const int m = n - done < piece ? n - done : piece;
        for (int i = 0; i < m; ++i)
            x[i] = in[done + i];
        loop(x, out + done, m);
        for (int i = 0; i < m; ++i)
        {
            if (offFastPath(x[i]))
                out[done + i] = library(x[i]);
        }
    }
}

} // namespace

void naturalLogarithms(const double* in, double* out, int n) noexcept { runInPieces<offLogPath, libraryLog>(loops.log, in, out, n); }

void exponentials(const double* in, double* out, int n) noexcept { runInPieces<offExpPath, libraryExp>(loops.exp, in, out, n); }

double naturalLogarithm(double x) noexcept { return offLogPath(x) ? libraryLog(x) : logOfNormal(x); }

double exponential(double x) noexcept { return offExpPath(x) ? libraryExp(x) : expOfBounded(x); }

} // namespace Ostrum
