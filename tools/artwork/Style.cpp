/*
 * Builds the dark and the light colour set, each once on its first call, and hands out a reference
 * to that one constant object for the rest of the run. C++ guards such a first call, so render
 * threads may ask together.
 */
#include "tools/artwork/Style.h"

namespace Artwork
{

const Theme& Theme::darkTheme()
{
    // Values go by position in the field order of Theme. Swapping two colours still compiles, so
    // change both places together.
    static const Theme theme{ true,
                              juce::Colour(0xff0b0b0c),
                              Palette::panelBlack,
                              juce::Colour(0xff222224),
                              juce::Colour(0xff070707),
                              juce::Colour(0xff3a3a3d),
                              juce::Colour(0xff000000),
                              Palette::white,
                              Palette::grey,
                              Palette::lilac,
                              Palette::green,
                              Palette::darkLavender };
    return theme;
}

const Theme& Theme::lightTheme()
{
    // Accent and active are both purple here, where the dark theme has lilac and green.
    static const Theme theme{ false,
                              juce::Colour(0xffeeeded),
                              Palette::lightGrey,
                              juce::Colour(0xfff4f3f3),
                              juce::Colour(0xffc9c8c8),
                              juce::Colour(0xffffffff),
                              juce::Colour(0xff9a9999),
                              Palette::textBlack,
                              Palette::midGrey,
                              Palette::purple,
                              Palette::purple,
                              Palette::lavender };
    return theme;
}

} // namespace Artwork
