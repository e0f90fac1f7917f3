#pragma once

// The product's pictograms, drawn once as vector shapes on a 24 x 24 grid: written out as the
// archive's SVG icons (filled in one colour that the views recolour) and drawn into the footer's
// buttons, so an icon and a button that show one thing show it alike.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Artwork
{

enum class Glyph
{
    dropDown,
    power,
    powerButton,
    muteOff,
    muteOn,
    phaseInvert,
    arrowLeft,
    arrowRight,
    addFolder,
    addFile,
    save,
    file,
    folder,
    folderOpen,
    reset,
    search,
    close,
    dice,
    filter,
    resetArrow,
    star,
    speaker,
    artist,
    resize,
    inputLevel,
    lockOpen,
    lockClosed,
    lock,
    folderStack,
    neural,
    swapdeck,
    gear,
    update,
    traceAmp,
    traceAmpCab,
    traceStomp,
    traceStompAmp,
    traceStompAmpCab,
    modeDefault,
    modeAdvanced,
    info,
    warning,
    checked,
    downArrow,
    trashCan,
    heartFilled,
    heartEmpty,
    home,
    artistPack,
    // Only drawn into buttons.
    stomps,
    ampCab,
    equaliser,
    effects,
    midi
};

/** One filled shape of a glyph (24 x 24 units); a shape with holes is filled even-odd. */
struct GlyphPart
{
    juce::Path path;
    bool evenOdd = false;
};

std::vector<GlyphPart> glyphParts(Glyph glyph);

/** The glyph's outline fitted (centred, proportions kept) into a box, all parts together. */
juce::Path glyphPath(Glyph glyph, juce::Rectangle<float> box);

/** Fills the glyph fitted into a box in the current colour. */
void fillGlyph(juce::Graphics& g, Glyph glyph, juce::Rectangle<float> box);

/** The glyph as an SVG document of a 24 x 24 view box, every shape filled with the colour. */
juce::String glyphSvg(Glyph glyph, juce::Colour fill);

} // namespace Artwork
