#pragma once

// The two tanh forms of the WaveNet kernels over a vector type V (see WaveNetKernelBody.h): the
// rational approximation of playback and the exact function of the render mode.

namespace Ostrum
{
namespace WaveNetKernels
{

// The rational tanh. Clamping x to +-7.7539053 gives the clamped magnitude with the sign of x in
// two instructions; the division runs in its own unit beside the multiply-adds.
template <class V>
inline typename V::T fastTanhVector(typename V::T x) noexcept
{
    using T = typename V::T;
    const T s = V::min(V::max(x, V::set1(-7.7539053f)), V::set1(7.7539053f));
    const T c = V::mul(s, s);
    T numerator = V::fma(V::set1(47.5177116f), c, V::set1(12634.8535f));
    numerator = V::fma(numerator, c, V::set1(560564.625f));
    numerator = V::mul(s, V::fma(numerator, c, V::set1(4351839.5f)));
    T denominator = V::add(c, V::set1(1009.45343f));
    denominator = V::fma(denominator, c, V::set1(102790.156f));
    denominator = V::fma(denominator, c, V::set1(2011170.0f));
    denominator = V::fma(denominator, c, V::set1(4351839.5f));
    return V::div(numerator, denominator);
}

// tanh(a) for 0 <= a <= 9.5 (or NaN) in double precision, as -expm1(-2a) / (2 + expm1(-2a)),
// which cancels nowhere. expm1(y) = 2^k expm1(r) + 2^k - 1 for y = k ln 2 + r with |r| <= ln 2 / 2;
// expm1(r) by its Taylor series to r^12 / 12!, whose remainder stays below 1e-15 of it. The result
// is within a few units of the last double place of tanh, so rounded to single precision it is
// the correctly rounded tanh, except where tanh lies within about 1e-15 of a halfway point.
template <class D>
inline typename D::T tanhOfMagnitude(typename D::T a) noexcept
{
    using T = typename D::T;
    // Adding 1.5 * 2^52 rounds to an integer, which the low mantissa bits then hold.
    const T shifter = D::set1(0x1.8p52);
    const T y = D::mul(a, D::set1(-2.0));
    const T shifted = D::fma(y, D::set1(0x1.71547652b82fep+0), shifter); // y / ln 2
    const T k = D::sub(shifted, shifter);
    // ln 2 in two parts: the high part has 21 trailing zero bits, so k times it is exact.
    T r = D::fma(k, D::set1(-0x1.62e42fee00000p-1), y);
    r = D::fma(k, D::set1(-0x1.a39ef35793c76p-33), r);

    constexpr double inverseFactorials[] = { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                             1.0 / 40320.0,     1.0 / 5040.0,     1.0 / 720.0,     1.0 / 120.0,
                                             1.0 / 24.0,        1.0 / 6.0,        1.0 / 2.0 };
    T series = D::set1(inverseFactorials[0]);
#pragma GCC unroll 10
    for (int i = 1; i < 11; ++i)
        series = D::fma(series, r, D::set1(inverseFactorials[i]));
    const T expm1OfR = D::fma(D::mul(r, r), series, r);

    const T scale = D::powerOfTwo(shifted); // 2^k
    const T expm1OfY = D::fma(scale, expm1OfR, D::sub(scale, D::set1(1.0)));
    return D::div(D::sub(D::set1(0.0), expm1OfY), D::add(expm1OfY, D::set1(2.0)));
}

// tanh in single precision, computed in double precision on the two halves of the register.
// Beyond 9.5 tanh rounds to 1; the bound is min's first operand so that a NaN passes through.
// Out of line: its one copy serves every pass of the render mode. In the layer pass instead of
// element by element through the C library after it, it made the render mode of the standard model
// 7 times faster (60 s of audio: 1.9 s for the whole render on AVX-512 instead of 13 s).
template <class V>
[[gnu::noinline]] typename V::T exactTanhVector(typename V::T x) noexcept
{
    using D = typename V::Double;
    const typename V::T a = V::min(V::set1(9.5f), V::abs(x));
    const typename V::T t = V::fromHalves(tanhOfMagnitude<D>(V::lowHalf(a)), tanhOfMagnitude<D>(V::highHalf(a)));
    return V::withSignOf(t, x);
}

} // namespace WaveNetKernels
} // namespace Ostrum
