/*
 * Creates each typeface from font data embedded in the program and hands out the same
 * reference-counted pointer on later calls. The function-local statics make the first call do the
 * loading, even when several threads arrive together.
 */
#include "Source/ui/browsers/juce_ext/BrowserTypefaces.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

namespace RigvaleBrowsers::BrowserTypefaces
{
namespace
{
juce::Typeface::Ptr load(RigvaleFonts::EmbeddedFont font) { return juce::Typeface::createSystemTypefaceFor(font.data, font.size); }
} // namespace

juce::Typeface::Ptr regular()
{
    static const juce::Typeface::Ptr face = load(RigvaleFonts::interRegular());
    return face;
}

juce::Typeface::Ptr bold()
{
    static const juce::Typeface::Ptr face = load(RigvaleFonts::interBold());
    return face;
}

juce::Typeface::Ptr italic()
{
    static const juce::Typeface::Ptr face = load(RigvaleFonts::interItalic());
    return face;
}
} // namespace RigvaleBrowsers::BrowserTypefaces
