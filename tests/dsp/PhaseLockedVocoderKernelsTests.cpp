// The vocoder's frame kernels: the processor's own form (AVX2 where it has it) gives exactly the
// values of the portable form, and the sine and cosine follow the library's within an ulp or two.

#include "framework/dsp/PhaseLockedVocoderKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using Ostrum::VocoderKernels;

namespace
{

// A power spectrum with the outside entries -2 .. n + 1 readable, ties and silent bins included.
std::vector<double> powers(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    std::vector<double> p(static_cast<std::size_t>(n) + 4, 0.0);
    // Store index k holds bin k - 2, which leaves two zero entries on each side of the n bins. The
    // test for 17 comes first, so index 221 (13 * 17) is silent and not 0.5.
    for (int k = 2; k < n + 2; ++k)
        p[static_cast<std::size_t>(k)] = k % 17 == 0 ? 0.0 : k % 13 == 0 ? 0.5 : d(rng);
    return p;
}

} // namespace

TEST(PhaseLockedVocoderKernels, ProcessorFormEqualsThePortableForm)
{
    const VocoderKernels& fast = Ostrum::vocoderKernels();
    const VocoderKernels& portable = Ostrum::portableVocoderKernels();
    // 1027 is 4 * 256 + 3, so a form that takes four doubles at a time also has to handle three
    // left over.
    const int n = 1027;
    std::vector<double> store = powers(n, 1);
    const double* p = store.data() + 2;
    std::vector<double> re(n), im(n);
    std::mt19937 rng(2);
    std::normal_distribution<double> g;
    for (int k = 0; k < n; ++k)
        re[static_cast<std::size_t>(k)] = g(rng), im[static_cast<std::size_t>(k)] = g(rng);

    std::vector<double> a(n), b(n);
    fast.power(re.data(), im.data(), a.data(), n);
    portable.power(re.data(), im.data(), b.data(), n);
    EXPECT_EQ(a, b);

    std::vector<double> ma(n), ia(n), mb(n), ib(n);
    fast.magnitudes(p, ma.data(), ia.data(), n);
    portable.magnitudes(p, mb.data(), ib.data(), n);
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(ia, ib);
    EXPECT_EQ(ia[15], 0.0); // bin 15 is silent (k = 17 in the store)

    // Starts 0 to 59 meet every alignment to a group of four. The longer ranges can hold several
    // equal values, as bins 10 to 41 hold the silent bins 15 and 32, and both forms must then
    // settle on the same bin.
    for (int a0 = 0; a0 < 60; ++a0)
        for (int length : { 1, 2, 11, 12, 13, 31, 200 })
        {
            const int end = std::min(n - 1, a0 + length);
            if (a0 >= end)
                continue;
            ASSERT_EQ(fast.valleyEnd(p, a0, end), portable.valleyEnd(p, a0, end)) << a0 << " " << length;
            ASSERT_EQ(fast.strongest(p, a0, end), portable.strongest(p, a0, end)) << a0 << " " << length;
        }

    // Region moves: shifts down and up, fractional and whole, outputs that overlap.
    std::vector<double> magnitudeStore(static_cast<std::size_t>(n) + 4, 0.0), inverse(n);
    for (int k = 0; k < n; ++k)
    {
        magnitudeStore[static_cast<std::size_t>(k) + 2] = std::sqrt(p[k]);
        // A silent bin gets 0 as its inverse, since 1 / sqrt(0) would put infinity into the move.
        inverse[static_cast<std::size_t>(k)] = p[k] > 0.0 ? 1.0 / std::sqrt(p[k]) : 0.0;
    }
    // One buffer holds the real half and then the imaginary half. It is not cleared between
    // shifts, so each move runs on what the earlier ones left.
    std::vector<double> outA(2 * n, 0.0), outB(2 * n, 0.0);
    for (double shift : { -0.5 * 300.25, -17.0, -3.999999999, 0.0, 2.5 })
    {
        Ostrum::VocoderRegionMove move{
            re.data(), im.data(), magnitudeStore.data() + 2, inverse.data(), outA.data(), outA.data() + n, 0, 0, shift + 0.5, shift,
            0.6,       -0.8
        };
        // These limits keep the targets inside the output. Shift -150.125 starts at bin 151, which
        // lands at 0.875; shift 2.5 ends at 1023, so the last bin, 1022, lands at 1024.5, below
        // 1027.
        move.first = std::max(0, static_cast<int>(-shift) + 1);
        move.end = std::min(n, n - static_cast<int>(shift) - 2);
        fast.moveRegion(move);
        move.outRe = outB.data();
        move.outIm = outB.data() + n;
        portable.moveRegion(move);
    }
    EXPECT_EQ(outA, outB);

    std::vector<double> x(1001), sa(x.size()), ca(x.size()), sb(x.size()), cb(x.size());
    // The arguments run from -3655 to 3655 with an exact 0 at i = 500, and 1001 values leave one
    // over after groups of four.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (static_cast<double>(i) - 500.0) * 7.31;
    fast.sinCos(x.data(), sa.data(), ca.data(), static_cast<int>(x.size()));
    portable.sinCos(x.data(), sb.data(), cb.data(), static_cast<int>(x.size()));
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(ca, cb);
}

TEST(PhaseLockedVocoderKernels, SineAndCosineWithinTwoUlpsOfTheLibrary)
{
    std::vector<double> x;
    for (double v = -7000.0; v < 7000.0; v += 0.01234567)
        x.push_back(v);
    for (double v : { 0.0, 1e-300, 3.141592653589793, 1.5707963267948966, -0.7853981633974483, 6400.123 })
        x.push_back(v);
    std::vector<double> s(x.size()), c(x.size());
    Ostrum::vocoderKernels().sinCos(x.data(), s.data(), c.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        // The bound is absolute: doubles just above 1 are 2.22e-16 apart, and 4.5e-16 is just over
        // two such steps.
        ASSERT_NEAR(s[i], std::sin(x[i]), 4.5e-16) << x[i];
        ASSERT_NEAR(c[i], std::cos(x[i]), 4.5e-16) << x[i];
    }
}
