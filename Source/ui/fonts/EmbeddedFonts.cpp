/*
 * Pairs each font array compiled into the program with its length. Only the pointer is handed out,
 * so callers neither copy nor free the bytes.
 */
#include "Source/ui/fonts/EmbeddedFonts.h"

#include "RigvaleFontData.h"

namespace RigvaleFonts
{
namespace
{
// Converts the int length to the size_t that EmbeddedFont holds.
EmbeddedFont font(const char* data, int size) { return { data, static_cast<size_t>(size) }; }
} // namespace

EmbeddedFont interRegular() { return font(RigvaleFontData::InterRegular_otf, RigvaleFontData::InterRegular_otfSize); }
EmbeddedFont interBold() { return font(RigvaleFontData::InterBold_otf, RigvaleFontData::InterBold_otfSize); }
EmbeddedFont interItalic() { return font(RigvaleFontData::InterItalic_otf, RigvaleFontData::InterItalic_otfSize); }
EmbeddedFont sevenSegment() { return font(RigvaleFontData::DSEG7ClassicRegular_ttf, RigvaleFontData::DSEG7ClassicRegular_ttfSize); }
} // namespace RigvaleFonts
