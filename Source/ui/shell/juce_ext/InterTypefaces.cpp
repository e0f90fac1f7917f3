/*
 * Creates the three typefaces from font data built into the program, so text drawn with them does
 * not depend on installed fonts.
 */
#include "Source/ui/shell/juce_ext/InterTypefaces.h"

#include "Source/ui/fonts/EmbeddedFonts.h"

namespace
{
juce::Typeface::Ptr makeTypeface(RigvaleFonts::EmbeddedFont font) { return juce::Typeface::createSystemTypefaceFor(font.data, font.size); }
} // namespace

InterTypefaces::InterTypefaces()
    : regular(makeTypeface(RigvaleFonts::interRegular()))
    , bold(makeTypeface(RigvaleFonts::interBold()))
    , italic(makeTypeface(RigvaleFonts::interItalic()))
{
}
