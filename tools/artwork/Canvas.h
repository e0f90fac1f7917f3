#pragma once

// The drawing surface of every picture and the few primitives all of them share: design units
// scaled to pixels, the embedded typefaces, printed text, soft shadows and bevelled panels.

#include "tools/artwork/Style.h"

#include <juce_graphics/juce_graphics.h>

namespace Artwork
{

/** The smallest pixel count p for which (int)(p * scale), computed in single precision as the
    views compute it, gives the design size: a picture of p pixels shown at that scale has exactly
    the design size. */
int pixelsFor(int designSize, float scale);

/** A picture being drawn. Its pixels are the design size times the density; graphics() draws in
    design units, so every drawing reads in the coordinates of the view that shows it. */
class Canvas
{
public:
    /** A picture of the given pixel size whose design size is pixels / density. */
    Canvas(int pixelWidth, int pixelHeight, float density, bool opaque = false);

    juce::Graphics& graphics() { return g; }
    const juce::Image& getImage() const { return image; }
    float getDensity() const { return density; }
    float designWidth() const { return static_cast<float>(image.getWidth()) / density; }
    float designHeight() const { return static_cast<float>(image.getHeight()) / density; }
    juce::Rectangle<float> designBounds() const { return { 0.0f, 0.0f, designWidth(), designHeight() }; }

    /** A soft shadow of the path (design units): the path's shape, blurred by blur design units
        and moved by offset, in colour, under what is drawn next. */
    void shadow(const juce::Path& path, juce::Colour colour, float blur, juce::Point<float> offset = {});

    /** A soft glow around the path: the shadow drawn additively. */
    void glow(const juce::Path& path, juce::Colour colour, float blur);

    /** Draws another picture (pixel for pixel when the densities agree) at a design position. */
    void drawPicture(const juce::Image& picture, juce::Point<float> topLeft, float pictureDensity);

private:
    juce::Image blurredMask(const juce::Path& path, float blur, juce::Point<float> offset, juce::Rectangle<int>& area) const;

    juce::Image image;
    float density;
    juce::Graphics g;
};

enum class Face
{
    regular,
    bold,
    italic,
    display // the seven-segment face
};

/** A font of the embedded typefaces at a height in design units; tracking adds letter spacing
    (a fraction of the height). */
juce::Font font(Face face, float height, float tracking = 0.0f);

/** The width of a text in a font. Text is measured and drawn one thread at a time (the typeface
    library is not thread-safe), so every use goes through these functions. */
float textWidth(const juce::Font& font, const juce::String& text);

/** Prints text centred on a point (design units) in one line. */
void printCentred(juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& font, juce::Colour colour);

/** Prints text in a box with a justification. */
void printIn(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour,
             juce::Justification justification);

/** A vertical gradient from top to bottom colour over the rectangle. */
juce::ColourGradient verticalGradient(juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom);

/** A raised rounded panel: a soft shadow, a body shaded from top to bottom, a lit upper edge and
    a dark outline. */
void raisedPanel(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour top, juce::Colour bottom, juce::Colour edgeLight,
                 juce::Colour outline);

/** A recessed rounded well: darker inside, its upper inner edge in shadow and its lower edge
    catching light. */
void recessedWell(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, juce::Colour shadowEdge,
                  juce::Colour lightEdge);

/** A screw head with a cross slot (decoration of panels and enclosures). */
void screw(Canvas& canvas, juce::Point<float> centre, float radius, float slotAngle);

/** Deterministic pseudo-random numbers in 0..1 for textures (the same sequence on every run). */
class Noise
{
public:
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xffffffu) / 16777215.0f;
    }

private:
    uint32_t state;
};

} // namespace Artwork
