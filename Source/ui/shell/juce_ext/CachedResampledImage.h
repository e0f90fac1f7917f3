#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

/** One source picture (a profile picture, artwork) that is drawn sharply at any size: each size
    asked for is resampled once with the Lanczos filter and kept, by size and source area, for as
    long as this object lives. Message thread (paint calls) only. */
class CachedResampledImage
{
public:
    explicit CachedResampledImage(const juce::Image& source);
    virtual ~CachedResampledImage();

    static std::shared_ptr<CachedResampledImage> create(const juce::Image& source);

    /** The area of the source resampled to width x height. A 0 side follows the area's aspect
        ratio; both 0 mean the area's size. The area's own size returns the clipped source itself
        (not cached). A null source, an empty area or a size that rounds below 1 gives a null
        image, as does a pixel format the resampler does not take (it is cached as null). */
    juce::Image getResampledImage(juce::Rectangle<int> area, int width, int height);

    /** Draws the whole source into the rectangle from a copy made for the context's physical
        pixels, so that nothing is scaled again on the way to the screen. */
    void draw(juce::Graphics& g, juce::Rectangle<int> target);

    /** The cache key of a size and a source area: "w_h__x_y_areaWidth_areaHeight". */
    static std::string cacheKey(juce::Rectangle<int> area, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** A new image of the source's pixel format resampled to width x height with the Lanczos filter
    (premultiplied alpha filtered like the other channels); a null image for a null source, a size
    below 1 or a format other than ARGB, RGB or single channel. */
juce::Image resampleImage(const juce::Image& source, int width, int height);
