// The Lanczos resampler against a plain double-precision evaluation of the same filter, its
// edge rules and tap counts, and the cache of resampled copies: keys, what is cached, the sizes
// a 0 side gives, and drawing for the display's physical pixels.
#include "Source/ui/shell/LanczosResampler.h"
#include "Source/ui/shell/juce_ext/CachedResampledImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The seed is fixed by the caller, so a case sees the same bytes on each run with the same
// standard library and a failure can be repeated.
Bytes randomPixels(int w, int h, int c, unsigned seed)
{
    std::mt19937 random(seed);
    // The distribution works on int because the standard does not define it for 8-bit types; each
    // draw fits a byte and is narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes pixels(static_cast<std::size_t>(w * h * c));
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>(byte(random));
    return pixels;
}

/** One axis of the filter evaluated directly: for output i, the weights of the source samples
    around i k + (k - 1) / 2 (the sub-pixel phase in steps of 1/1000, as the filter defines it),
    normalised, with the edges clamped. */
std::vector<std::vector<std::pair<int, double>>> referenceAxis(int from, int to)
{
    // k is the number of source samples per output sample. When shrinking, f = 1 / k widens the
    // filter so that it also removes detail the smaller size cannot hold: 64 to 16 gives k = 4 and
    // f = 0.25. When enlarging, f stays 1.
    const double k = static_cast<double>(from) / to, f = k <= 1.0 ? 1.0 : 1.0 / k, a = 3.0;
    // The kernel reaches a / f source samples to each side, rounded up to whole samples. From 64
    // to 16 that is 12, and from 90 to 60 it is 4.5, so 5.
    const int h = static_cast<int>(std::ceil(a / f));
    std::vector<std::vector<std::pair<int, double>>> axis(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i)
    {
        // This lines up the centres of the two grids: with k = 4, output 0 sits at 1.5, the middle
        // of source samples 0 to 3. When enlarging, p can be negative; floor, unlike a cast, then
        // still leaves a fraction from 0 up to 1 (p = -0.25 gives base -1 and fraction 0.75).
        const double p = i * k + (k - 1.0) / 2.0, base = std::floor(p);
        const double position = base + std::round((p - base) * 1000.0) / 1000.0;
        double sum = 0.0;
        // The loop visits exactly 2 h samples. For base 1 and h = 12 these are -10 to 13, so
        // indices outside the source are expected here and clamped below.
        for (int s = static_cast<int>(base) - h + 1; s <= static_cast<int>(base) + h; ++s)
        {
            const double t = s - position;
            double w = 0.0;
            // At the centre the formula below would be 0 / 0; its limit is 1.
            if (std::abs(t) < 1e-12)
                w = 1.0;
            else if (std::abs(t) <= a / f)
            {
                const double x = std::numbers::pi * f * t;
                w = a * std::sin(x) * std::sin(x / a) / (x * x);
            }
            // Clamping can give several taps the same source index. They stay separate entries and
            // their weights add up when the taps are applied, which repeats the edge sample
            // outwards.
            axis[static_cast<std::size_t>(i)].emplace_back(std::clamp(s, 0, from - 1), w);
            sum += w;
        }
        // Dividing by the sum makes the weights of one output add up to 1. Without it a flat area
        // would change its brightness slightly from one output to the next.
        for (auto& tap : axis[static_cast<std::size_t>(i)])
            tap.second /= sum;
    }
    return axis;
}

// Resizes in two passes, first the rows and then the columns, using the weights from
// referenceAxis(). The values between the passes stay unrounded doubles, so the only rounding of
// pixel values is the last step. Rows are packed, with c interleaved channels.
Bytes referenceResize(const Bytes& src, int w, int h, int c, int nw, int nh)
{
    const auto rows = referenceAxis(h, nh), columns = referenceAxis(w, nw);
    std::vector<double> vertical(static_cast<std::size_t>(nh * w * c));
    // A vertical tap reads the same byte column of another row, so x can run over all w * c bytes
    // without treating channels apart.
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < w * c; ++x)
        {
            double v = 0.0;
            for (const auto& [s, weight] : rows[static_cast<std::size_t>(y)])
                v += weight * src[static_cast<std::size_t>(s * w * c + x)];
            vertical[static_cast<std::size_t>(y * w * c + x)] = v;
        }
    Bytes out(static_cast<std::size_t>(nw * nh * c));
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int ch = 0; ch < c; ++ch)
            {
                double v = 0.0;
                for (const auto& [s, weight] : columns[static_cast<std::size_t>(x)])
                    v += weight * vertical[static_cast<std::size_t>((y * w + s) * c + ch)];
                // The filter has negative lobes, so v can fall below 0 or rise above 255 beside a
                // hard edge. Without the clamp the cast to a byte would wrap, turning a slight
                // overshoot of white into near black.
                out[static_cast<std::size_t>((y * nw + x) * c + ch)] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
    return out;
}

// Red grows with x and green with y, so a copy that is shifted, mirrored or cut from the wrong
// area differs from the right one. The product is formed before the integer division; x / w alone
// would be 0 everywhere.
juce::Image gradientImage(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt(x, y, juce::Colour::fromRGB(static_cast<juce::uint8>(x * 255 / w), static_cast<juce::uint8>(y * 255 / h), 90));
    return image;
}
} // namespace

TEST(LanczosResampler, MatchesADoublePrecisionEvaluationWithinOneStep)
{
    struct Case
    {
        int w, h, c, nw, nh;
    };
    const Case cases[] = {
        { 64, 64, 4, 16, 16 }, // down by 4 on both axes: one bank
        { 37, 23, 3, 11, 40 }, // down across, up along
        { 20, 30, 1, 53, 41 }, // up on both axes
        { 128, 9, 4, 64, 9 },  // one axis kept at its size
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << "x" << k.c << " -> " << k.nw << "x" << k.nh);
        const Bytes src = randomPixels(k.w, k.h, k.c, static_cast<unsigned>(k.w * 31 + k.nh));
        Bytes out(static_cast<std::size_t>(k.nw * k.nh * k.c));
        // Both buffers hold packed rows, the layout referenceResize() also reads and writes, so
        // the two results can be compared byte by byte.
        LanczosResampler().resize(src.data(), k.w, k.h, 0, out.data(), k.nw, k.nh, 0, k.c);
        const Bytes expected = referenceResize(src, k.w, k.h, k.c, k.nw, k.nh);
        int worst = 0;
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap. Only the largest one is kept, which gives one failure per case instead of one per
        // byte.
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - expected[i]));
        EXPECT_LE(worst, 1);
    }
}

TEST(LanczosResampler, TapCountsFollowTheScale)
{
    struct Case
    {
        int from, to, taps;
    };
    // The expected count is 2 * ceil(3 * max(1, from / to)): 64 to 16 gives 2 * 12 = 24, 90 to 60
    // gives 2 * ceil(4.5) = 10, and enlarging or keeping the size gives 6.
    const Case cases[] = { { 64, 16, 24 }, { 16, 40, 6 }, { 30, 30, 6 }, { 90, 60, 10 } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        const Bytes src = randomPixels(k.from, 4, 1, 3);
        Bytes out(static_cast<std::size_t>(k.to * 4));
        // The resampler is a named object here, unlike in the other tests, because its banks are
        // read after the call.
        LanczosResampler resampler;
        resampler.resize(src.data(), k.from, 4, 0, out.data(), k.to, 4, 0, 1);
        EXPECT_EQ(resampler.horizontalBank().taps(), k.taps);
        EXPECT_EQ(resampler.verticalBank().taps(), 6); // 4 lines kept: scale 1
    }
}

TEST(LanczosResampler, EdgesAreClampedAndEmptySourcesGiveZeros)
{
    // With a single source pixel each tap is clamped to index 0. As the weights add up to 1, the
    // whole output must equal that pixel exactly, without the tolerance of one step.
    const std::uint8_t pixel[4] = { 200, 17, 99, 255 };
    Bytes out(10 * 10 * 4, 0);
    LanczosResampler().resize(pixel, 1, 1, 0, out.data(), 10, 10, 0, 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], pixel[i % 4]) << "at byte " << i;

    // The buffer starts with a value other than 0, so the check proves that the resampler writes
    // the zeros rather than leaving the output untouched.
    Bytes zeros(6 * 3 * 2, 0xab);
    LanczosResampler().resize(pixel, 0, 5, 0, zeros.data(), 6, 3, 0, 2);
    EXPECT_EQ(zeros, Bytes(zeros.size(), 0));
}

TEST(CachedResampledImage, KeysAndWhatIsCached)
{
    // The key holds the target size, then the area's position and size. Both parts are needed,
    // since copies of one size can come from different areas.
    EXPECT_EQ(CachedResampledImage::cacheKey({ 0, 0, 512, 512 }, 64, 64), "64_64__0_0_512_512");
    EXPECT_EQ(CachedResampledImage::cacheKey({ 3, 7, 20, 10 }, 5, 9), "5_9__3_7_20_10");

    const juce::Image source = gradientImage(400, 200);
    CachedResampledImage cached(source);
    // The == of juce::Image asks whether two handles share the same pixel data, not whether their
    // pixels look alike. That is why it can show below whether a copy was made or reused.
    const juce::Rectangle<int> all = source.getBounds();
    // The area's own size is the source itself; no copy is made.
    EXPECT_TRUE(cached.getResampledImage(all, 400, 200) == source);
    EXPECT_TRUE(cached.getResampledImage(all, 0, 0) == source);

    // The same size and area twice: one resampling (the pixel data is shared with the entry).
    const juce::Image first = cached.getResampledImage(all, 64, 64);
    EXPECT_EQ(first.getWidth(), 64);
    EXPECT_TRUE(cached.getResampledImage(all, 64, 64) == first);
    EXPECT_FALSE(cached.getResampledImage({ 0, 0, 200, 200 }, 64, 64) == first);

    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // A side of 0 is worked out from the area's proportions, here 400 x 200: height 100 gives 100
    // * 400 / 200 = 200, and width 100 gives 50. With both sides given, as in 30 x 70, the
    // proportions are not kept.
    for (const Case& k : { Case{ 0, 100, 200, 100 }, Case{ 100, 0, 100, 50 }, Case{ 30, 70, 30, 70 } })
    {
        const juce::Image copy = cached.getResampledImage(all, k.w, k.h);
        EXPECT_EQ(copy.getWidth(), k.expectedW);
        EXPECT_EQ(copy.getHeight(), k.expectedH);
        EXPECT_EQ(copy.getFormat(), juce::Image::ARGB);
    }
}

TEST(CachedResampledImage, DegenerateSourcesAndAreasGiveNullImages)
{
    CachedResampledImage null{ juce::Image() };
    EXPECT_FALSE(null.getResampledImage({ 0, 0, 10, 10 }, 0, 5).isValid());

    CachedResampledImage cached(gradientImage(40, 20));
    // An area without width or height has no proportions from which the 0 side could be worked
    // out.
    EXPECT_FALSE(cached.getResampledImage({ 5, 5, 0, 0 }, 0, 10).isValid());
    EXPECT_FALSE(cached.getResampledImage({ 5, 5, 0, 8 }, 10, 0).isValid());
    EXPECT_FALSE(cached.getResampledImage({ 0, 0, 40, 20 }, -4, 10).isValid());
    // The missing height would be 1 * 2 / 40 = 0.05.
    EXPECT_FALSE(cached.getResampledImage({ 0, 0, 40, 2 }, 1, 0).isValid()); // the height rounds to 0
}

TEST(CachedResampledImage, DrawsACopyMadeForThePhysicalPixels)
{
    const juce::Image source = gradientImage(300, 160);
    CachedResampledImage cached(source);
    juce::Image screen(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(screen);
        g.addTransform(juce::AffineTransform::scale(2.0f)); // a display scale of 2
        // The target is in logical units: 100 x 50 at scale 2 covers the whole 200 x 100 screen
        // image. A copy made for 100 x 50 would be enlarged by the graphics context and differ
        // from the one fetched below.
        cached.draw(g, { 0, 0, 100, 50 });
    }
    // What reached the screen is the 200 x 100 copy, pixel for pixel: nothing scaled it again.
    const juce::Image copy = cached.getResampledImage(source.getBounds(), 200, 100);
    ASSERT_TRUE(copy.isValid());
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            differing += screen.getPixelAt(x, y) != copy.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST(CachedResampledImage, EveryPixelFormatTheResamplerTakes)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        juce::Image source(format, 8, 8, true);
        source.clear(source.getBounds(), juce::Colours::white);
        const juce::Image copy = resampleImage(source, 3, 5);
        ASSERT_TRUE(copy.isValid());
        EXPECT_EQ(copy.getFormat(), format);
        // This is the centre of the 3 x 5 copy. Across, 8 / 3 source pixels per output widen the
        // filter to 8 samples a side, so its taps run past both edges; white survives only with
        // clamped edges and normalised weights.
        EXPECT_EQ(copy.getPixelAt(1, 2), source.getPixelAt(0, 0)); // a flat source stays flat
    }
}
