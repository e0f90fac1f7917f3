// Resampling a 1024 x 1024 picture to 64 x 64 and to 256 x 256 with the editor's Lanczos filter,
// beside the toolkit's own high-quality rescale of the same picture in the same run, and the
// cached second call of the same size. Rates are source megapixels a second.
// bench/ui/pillow_lanczos.py times Pillow's Lanczos on the same picture beside these rows.
#include "Source/ui/shell/juce_ext/CachedResampledImage.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int side = 1024;

/** The picture both this bench and pillow_lanczos.py make: channel values from the position. */
juce::Image testPicture()
{
    juce::Image image(juce::Image::ARGB, side, side, false);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < side; ++y)
    {
        juce::uint8* p = data.getLinePointer(y);
        for (int x = 0; x < side; ++x, p += 4)
        {
            p[0] = static_cast<juce::uint8>((x * 7 + y * 3) & 255);
            p[1] = static_cast<juce::uint8>((x ^ y) & 255);
            p[2] = static_cast<juce::uint8>(((x * y) >> 4) & 255);
            p[3] = 255;
        }
    }
    return image;
}

void rate(benchmark::State& state)
{
    state.counters["source_MPix/s"] = benchmark::Counter(side * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LanczosDownscale(benchmark::State& state)
{
    const juce::Image source = testPicture();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(resampleImage(source, n, n));
    rate(state);
}
BENCHMARK(BM_LanczosDownscale)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_ToolkitHighQualityRescale(benchmark::State& state)
{
    const juce::Image source = testPicture();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(source.rescaled(n, n, juce::Graphics::highResamplingQuality));
    rate(state);
}
BENCHMARK(BM_ToolkitHighQualityRescale)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_CachedSecondCall(benchmark::State& state)
{
    CachedResampledImage cached(testPicture());
    const int n = static_cast<int>(state.range(0));
    cached.getResampledImage({ 0, 0, side, side }, n, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(cached.getResampledImage({ 0, 0, side, side }, n, n));
}
BENCHMARK(BM_CachedSecondCall)->Arg(64)->Arg(256);
} // namespace
