#pragma once

// The surfaces the pages are built of: the page behind everything, panels and control plates,
// tolex-covered boxes, grille cloth, metal, and the small hardware printed on them.

#include "tools/artwork/Canvas.h"

namespace Artwork
{

/** The page: a dark or light vertical gradient over the whole canvas. */
void pageBackground(Canvas& canvas, const Theme& theme);

/** A raised panel in the theme's colours. */
void controlPanel(Canvas& canvas, juce::Rectangle<float> area, const Theme& theme, float corner = 8.0f);

/** A box covered in fine-grained tolex, with rounded corners and a piping line. */
void tolexBox(Canvas& canvas, juce::Rectangle<float> area, float corner, const Theme& theme);

/** Woven grille cloth in a rounded opening. */
void grilleCloth(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour base);

/** A plate of brushed metal (or anodised colour) with a bevelled edge. */
void metalPlate(Canvas& canvas, juce::Rectangle<float> area, float corner, juce::Colour base);

/** A cabinet's front: tolex frame round a grille cloth. */
void cabinetFront(Canvas& canvas, juce::Rectangle<float> area, const Theme& theme);

/** The dark ring of a baffle's cut-out round a speaker. */
void speakerCutOut(Canvas& canvas, juce::Point<float> centre, float radius);

/** A printed knob scale: n ticks over the knob's 270-degree travel, just outside radius. */
void knobScale(juce::Graphics& g, juce::Point<float> centre, float radius, int ticks, juce::Colour ink);

/** A small metal name plate centred on a point, as cabinets carry. */
void metalBadge(Canvas& canvas, juce::Point<float> centre, const juce::String& name);

/** A lit jewel pilot lamp. */
void pilotLight(Canvas& canvas, juce::Point<float> centre, float radius);

/** A quarter-inch jack socket. */
void jack(Canvas& canvas, juce::Point<float> centre, float radius);

} // namespace Artwork
