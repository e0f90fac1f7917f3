/*
 * Painting tools for artwork laid out in design units on an image that holds density pixels to the
 * unit. Ordinary drawing goes through the canvas's graphics context, which carries that scale.
 * Shadows and glows instead rasterise the path into a mask, blur it and write it straight to the
 * image in pixels, so a transform or clip set on the context does not reach them. Text is measured
 * and drawn under one shared lock. The panels and screws combine these steps from back to front,
 * since each layer covers the one before.
 */
#include "tools/artwork/Canvas.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace Artwork
{

// Finds the smallest pixel count whose product with scale, truncated to an integer, still reaches
// designSize. For 332 at 0.37 the division gives 897, but 897 * 0.37 truncates to 331, so the
// first loop moves on to 898. scale must be above zero.
int pixelsFor(int designSize, float scale)
{
    int p = static_cast<int>(std::floor(static_cast<float>(designSize) / scale));
    while (static_cast<int>(static_cast<float>(p) * scale) < designSize)
        ++p;
    // Steps back when a smaller count already suffices, which float rounding in the division can
    // cause; the result never drops below 1 here.
    while (p > 1 && static_cast<int>(static_cast<float>(p - 1) * scale) >= designSize)
        --p;
    return p;
}

// A side of zero or less becomes one pixel. The graphics context is built on the image, so the
// class must declare image ahead of g.
Canvas::Canvas(int pixelWidth, int pixelHeight, float pictureDensity, bool opaque)
    : image(opaque ? juce::Image::RGB : juce::Image::ARGB, std::max(1, pixelWidth), std::max(1, pixelHeight), true,
            juce::SoftwareImageType())
    , density(pictureDensity)
    , g(image)
{
    g.addTransform(juce::AffineTransform::scale(density));
}

namespace
{
/** One pass of a box blur of the given radius over rows (horizontal) or columns of a mask. */
void boxBlurPass(std::vector<float>& values, int width, int height, int radius, bool horizontal)
{
    // A radius below one would average each pixel with itself alone, so the mask stays as it is.
    if (radius < 1)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int stride = horizontal ? 1 : width;
    // The results overwrite the mask in place, so each line is copied first; otherwise the running
    // sum would take in values already blurred.
    std::vector<float> line(static_cast<size_t>(length));
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l)
    {
        float* base = values.data() + (horizontal ? l * width : l);
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = base[i * stride];
        // The window's sum is built once and then slid, so the cost per pixel does not grow with
        // the radius. Positions beyond an end repeat the end pixel: with radius 1 the first sum is
        // line[0] + line[0] + line[1].
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += line[static_cast<size_t>(std::clamp(i, 0, length - 1))];
        for (int i = 0; i < length; ++i)
        {
            base[i * stride] = sum * norm;
            // Moves the window on by one: the value entering on the right is added and the one
            // leaving on the left is taken off, with the same clamping as the first sum.
            sum += line[static_cast<size_t>(std::min(i + radius + 1, length - 1))] - line[static_cast<size_t>(std::max(i - radius, 0))];
        }
    }
}
} // namespace

// Returns the path's blurred coverage and sets area to its place on the image in pixels. The image
// is null when nothing of the spread shape falls on the canvas, and callers must test for that
// before using it.
juce::Image Canvas::blurredMask(const juce::Path& path, float blur, juce::Point<float> offset, juce::Rectangle<int>& area) const
{
    const float blurPixels = blur * density;
    // Leaves room for the blur to fade out. A blur of 3 at density 2 is 6 pixels, giving a margin
    // of 14, while the three passes of radius 4 reach 12.
    const int margin = static_cast<int>(std::ceil(blurPixels * 2.0f)) + 2;
    const auto transform = juce::AffineTransform::translation(offset).scaled(density);
    area = path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(margin).getIntersection(image.getBounds());
    if (area.isEmpty())
        return {};
    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        // The mask's origin is the corner of area, so the path is shifted back by that corner
        // after scaling.
        mg.fillPath(path, transform.translated(static_cast<float>(-area.getX()), static_cast<float>(-area.getY())));
    }
    // Three box passes in each direction approximate a gaussian of the blur's width.
    const int w = area.getWidth(), h = area.getHeight();
    std::vector<float> values(static_cast<size_t>(w * h));
    {
        const juce::Image::BitmapData data(mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[static_cast<size_t>(y * w + x)] = *data.getPixelPointer(x, y) / 255.0f;
    }
    const int radius = std::max(1, static_cast<int>(std::lround(blurPixels / 1.7f)));
    for (int pass = 0; pass < 3; ++pass)
    {
        boxBlurPass(values, w, h, radius, true);
        boxBlurPass(values, w, h, radius, false);
    }
    const juce::Image::BitmapData data(mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *data.getPixelPointer(x, y) =
                static_cast<juce::uint8>(std::clamp(values[static_cast<size_t>(y * w + x)], 0.0f, 1.0f) * 255.0f + 0.5f);
    return mask;
}

void Canvas::shadow(const juce::Path& path, juce::Colour colour, float blur, juce::Point<float> offset)
{
    juce::Rectangle<int> area;
    const juce::Image mask = blurredMask(path, blur, offset, area);
    if (mask.isNull())
        return;
    // A fresh context without the density scale, because area and mask are already in pixels.
    juce::Graphics pg(image);
    pg.reduceClipRegion(area);
    pg.setColour(colour);
    // The last argument makes the mask act as a stencil for the current colour instead of being
    // drawn as a picture.
    pg.drawImageAt(mask, area.getX(), area.getY(), true);
}

void Canvas::glow(const juce::Path& path, juce::Colour colour, float blur)
{
    juce::Rectangle<int> area;
    const juce::Image mask = blurredMask(path, blur, {}, area);
    if (mask.isNull())
        return;
    // Additive light: each pixel gains the glow's colour in proportion to the mask.
    const juce::Image::BitmapData glowMask(mask, juce::Image::BitmapData::readOnly);
    // Opened on area alone, so x and y address the same spot here and in the mask.
    juce::Image::BitmapData pixels(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Image::BitmapData::readWrite);
    const float a = colour.getFloatAlpha();
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const float m = *glowMask.getPixelPointer(x, y) / 255.0f * a;
            if (m <= 0.0f)
                continue;
            const juce::Colour c = pixels.getPixelColour(x, y);
            // Sums are capped at 255 so that bright spots saturate instead of wrapping round. A
            // base of 100 under a light of 200 with m at 0.5 becomes 200.
            const auto add = [m](juce::uint8 base, juce::uint8 light) {
                return static_cast<juce::uint8>(std::min(255.0f, base + light * m));
            };
            // Opacity rises with the light, so a glow also shows over transparent parts of a
            // picture.
            const float alpha = std::min(1.0f, c.getFloatAlpha() + m);
            pixels.setPixelColour(x, y,
                                  juce::Colour(add(c.getRed(), colour.getRed()), add(c.getGreen(), colour.getGreen()),
                                               add(c.getBlue(), colour.getBlue()), alpha));
        }
}

// Divides the picture's pixels by its own density to get design units: 200 pixels at density 2
// cover 100 units. The saved state keeps this transform from later drawing.
void Canvas::drawPicture(const juce::Image& picture, juce::Point<float> topLeft, float pictureDensity)
{
    g.saveState();
    g.addTransform(juce::AffineTransform::scale(1.0f / pictureDensity).translated(topLeft));
    g.drawImageAt(picture, 0, 0);
    g.restoreState();
}

// ---- typefaces and text ------------------------------------------------------------------------------

namespace
{
juce::Typeface::Ptr typefaceOf(const RigvaleFonts::EmbeddedFont& embedded)
{
    return juce::Typeface::createSystemTypefaceFor(embedded.data, embedded.size);
}
} // namespace

juce::Font font(Face face, float height, float tracking)
{
    // Each typeface is created from its embedded data on the first call and shared by later ones.
    static const juce::Typeface::Ptr regular = typefaceOf(RigvaleFonts::interRegular());
    static const juce::Typeface::Ptr bold = typefaceOf(RigvaleFonts::interBold());
    static const juce::Typeface::Ptr italic = typefaceOf(RigvaleFonts::interItalic());
    static const juce::Typeface::Ptr display = typefaceOf(RigvaleFonts::sevenSegment());
    const juce::Typeface::Ptr& chosen = face == Face::bold      ? bold
                                        : face == Face::italic  ? italic
                                        : face == Face::display ? display
                                                                : regular;
    juce::Font f(chosen);
    f.setHeight(height);
    // Tracking is a proportion of the height: 0.32 at height 14 adds 4.48 units per character.
    f.setExtraKerningFactor(tracking);
    return f;
}

namespace
{
// Held while measuring and drawing, so text from several threads is handled one piece at a time. A
// thread that already holds it may enter again.
std::recursive_mutex& textLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

float textWidth(const juce::Font& f, const juce::String& text)
{
    const std::lock_guard<std::recursive_mutex> locked(textLock());
    return f.getStringWidthFloat(text);
}

void printCentred(juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& f, juce::Colour colour)
{
    // One font height of slack keeps rounding from cutting off a letter: a text 50 wide at height
    // 10 gets a box of 60 by 14.
    const float width = textWidth(f, text) + f.getHeight();
    printIn(g, text, juce::Rectangle<float>(width, f.getHeight() * 1.4f).withCentre(centre), f, colour, juce::Justification::centred);
}

void printIn(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& f, juce::Colour colour,
             juce::Justification justification)
{
    const std::lock_guard<std::recursive_mutex> locked(textLock());
    g.setFont(f);
    g.setColour(colour);
    g.drawText(text, box, justification, false);
}

juce::ColourGradient verticalGradient(juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    return juce::ColourGradient(top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
}

// ---- panels --------------------------------------------------------------------------------------------

void raisedPanel(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour top, juce::Colour bottom, juce::Colour edgeLight,
                 juce::Colour outline)
{
    juce::Path body;
    body.addRoundedRectangle(area, corner);
    // Blur and drop grow with the corner: a corner of 10 gives a blur of 11 and a drop of 3.5.
    canvas.shadow(body, juce::Colours::black.withAlpha(0.55f), corner * 0.9f + 2.0f, { 0.0f, corner * 0.25f + 1.0f });
    auto& g = canvas.graphics();
    g.setGradientFill(verticalGradient(area, top, bottom));
    g.fillPath(body);
    // The lit edge fades out towards the bottom: light comes from above.
    juce::ColourGradient rim(edgeLight, area.getX(), area.getY(), edgeLight.withAlpha(0.0f), area.getX(),
                             area.getY() + area.getHeight() * 0.5f, false);
    g.setGradientFill(rim);
    g.strokePath(body, juce::PathStrokeType(1.0f), juce::AffineTransform());
    g.setColour(outline);
    juce::Path outer;
    // Lies half a unit outside the body, so the dark line frames the lit rim instead of covering
    // it whole.
    outer.addRoundedRectangle(area.expanded(0.5f), corner + 0.5f);
    g.strokePath(outer, juce::PathStrokeType(0.8f));
}

void recessedWell(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, juce::Colour shadowEdge,
                  juce::Colour lightEdge)
{
    juce::Path well;
    well.addRoundedRectangle(area, corner);
    g.setColour(fill);
    g.fillPath(well);
    g.saveState();
    g.reduceClipRegion(well);
    // An inner shadow along the top edge.
    juce::Path lip;
    // Two offset rectangles under the even-odd rule fill only where they differ. With the well's
    // top at 20 they start at 19 and 21.5, so the clip leaves a shadow from 20 to 21.5; the strip
    // below the well is clipped away.
    lip.addRoundedRectangle(area.expanded(3.0f).translated(0.0f, 2.0f), corner + 3.0f);
    lip.addRoundedRectangle(area.translated(0.0f, 1.5f), corner);
    lip.setUsingNonZeroWinding(false);
    g.setColour(shadowEdge);
    g.fillPath(lip);
    // The clip must go before the rim is stroked, or the outer half of that line would be lost.
    g.restoreState();
    juce::ColourGradient rim(lightEdge.withAlpha(0.0f), area.getX(), area.getCentreY(), lightEdge, area.getX(), area.getBottom(), false);
    g.setGradientFill(rim);
    g.strokePath(well, juce::PathStrokeType(0.8f));
}

void screw(Canvas& canvas, juce::Point<float> centre, float radius, float slotAngle)
{
    juce::Path head;
    head.addEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
    canvas.shadow(head, juce::Colours::black.withAlpha(0.6f), radius * 0.5f, { 0.0f, radius * 0.3f });
    auto& g = canvas.graphics();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe6e6e6), centre.x - radius * 0.6f, centre.y - radius * 0.7f,
                                           juce::Colour(0xff5a5a5a), centre.x + radius * 0.7f, centre.y + radius, true));
    g.fillPath(head);
    g.setColour(juce::Colour(0xff2a2a2a));
    // Two bars at right angles form a cross; slotAngle is in radians.
    for (float a : { slotAngle, slotAngle + juce::MathConstants<float>::halfPi })
    {
        const juce::Point<float> d(std::cos(a) * radius * 0.72f, std::sin(a) * radius * 0.72f);
        g.drawLine(juce::Line<float>(centre - d, centre + d), radius * 0.28f);
    }
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre), radius * 0.12f);
}

} // namespace Artwork
