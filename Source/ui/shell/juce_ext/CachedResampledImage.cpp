/*
 * Scales one source picture to requested sizes and keeps the results in a map. getResampledImage
 * first settles the final size, then returns the clipped source when no scaling is needed, or a
 * map entry that resampleImage fills on the first request. draw comes in through the same path
 * after converting its target to physical pixels. The source is set once in the constructor, so
 * entries cannot go stale; nothing evicts them either.
 */
#include "Source/ui/shell/juce_ext/CachedResampledImage.h"

#include "Source/ui/shell/LanczosResampler.h"

#include <map>

namespace
{
int channelsOf(juce::Image::PixelFormat format)
{
    // The count doubles as a support test: 0 makes resampleImage return a null image.
    switch (format)
    {
        case juce::Image::ARGB: return 4;
        case juce::Image::RGB: return 3;
        case juce::Image::SingleChannel: return 1;
        default: return 0;
    }
}
} // namespace

juce::Image resampleImage(const juce::Image& source, int width, int height)
{
    const int c = source.isValid() ? channelsOf(source.getFormat()) : 0;
    if (c == 0 || width < 1 || height < 1)
        return {};
    const int w = source.getWidth(), h = source.getHeight();
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    // The resampler is told the channel count but no pixel stride, so pixels must be packed: an
    // RGB bitmap stored with 4 bytes per pixel would be read out of step.
    if (in.pixelStride != c)
        return {};

    // The resampler reads and writes rows through their strides, so the bitmaps are used in
    // place rather than copied into packed buffers first.
    juce::Image result(source.getFormat(), width, height, false);
    const juce::Image::BitmapData out(result, juce::Image::BitmapData::writeOnly);
    LanczosResampler().resize(in.data, w, h, in.lineStride, out.data, width, height, out.lineStride, c);
    return result;
}

struct CachedResampledImage::Impl
{
    juce::Image source;
    std::map<std::string, juce::Image> cache;
};

CachedResampledImage::CachedResampledImage(const juce::Image& source) : impl(std::make_unique<Impl>()) { impl->source = source; }

CachedResampledImage::~CachedResampledImage() = default;

std::shared_ptr<CachedResampledImage> CachedResampledImage::create(const juce::Image& source)
{
    return std::make_shared<CachedResampledImage>(source);
}

std::string CachedResampledImage::cacheKey(juce::Rectangle<int> area, int width, int height)
{
    return std::to_string(width) + "_" + std::to_string(height) + "__" + std::to_string(area.getX()) + "_" + std::to_string(area.getY())
           + "_" + std::to_string(area.getWidth()) + "_" + std::to_string(area.getHeight());
}

juce::Image CachedResampledImage::getResampledImage(juce::Rectangle<int> area, int width, int height)
{
    // Pictures come from the network: a failed decode or an empty area must not reach the
    // aspect-ratio divisions below.
    if (!impl->source.isValid() || area.isEmpty() || width < 0 || height < 0)
        return {};
    if (width == 0 && height == 0)
    {
        width = area.getWidth();
        height = area.getHeight();
    }
    else if (width == 0)
        width = juce::roundToInt(static_cast<double>(height) / area.getHeight() * area.getWidth());
    else if (height == 0)
        height = juce::roundToInt(static_cast<double>(width) / area.getWidth() * area.getHeight());
    // Rounding can bring a derived side to 0: width 1 for a 400 x 100 area gives a height of 0.25,
    // rounded to 0.
    if (width < 1 || height < 1)
        return {};

    // The clipped image shares the source's pixels, so drawing into the image returned just below
    // would change the source.
    juce::Image sub = impl->source.getClippedImage(area);
    if (width == area.getWidth() && height == area.getHeight())
        return sub;
    // The key is built after a 0 side has been filled in: for a 200 x 100 area, requests for 0 x
    // 50 and 100 x 50 share one entry.
    const std::string key = cacheKey(area, width, height);
    auto entry = impl->cache.find(key);
    if (entry == impl->cache.end())
        entry = impl->cache.emplace(key, resampleImage(sub, width, height)).first;
    return entry->second;
}

void CachedResampledImage::draw(juce::Graphics& g, juce::Rectangle<int> target)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A 40 x 40 target at scale 1.5 asks for a 60 x 60 image, which the 1/s transform below draws
    // back at 40 x 40 logical units.
    const int w = juce::roundToInt(static_cast<float>(target.getWidth()) * s);
    const int h = juce::roundToInt(static_cast<float>(target.getHeight()) * s);
    juce::Graphics::ScopedSaveState state(g);
    // The image already matches the physical pixels, so a smoothing filter would only blur it; the
    // saved state restores the caller's quality setting.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    const juce::Image img = getResampledImage(impl->source.getBounds(), w, h);
    if (img.isValid() && !g.isClipEmpty())
        g.drawImageTransformed(
            img, juce::AffineTransform::scale(1.0f / s).translated(static_cast<float>(target.getX()), static_cast<float>(target.getY())));
}
