#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Rigvale::Sharing
{

/** A copy of the archive's drawing of that name with its opaque black replaced by the colour,
    or null when the archive has no such drawing. Each drawing is parsed once per process (a page
    of 33 cards asks for 150 of them) and copied per call. Message thread. */
std::unique_ptr<juce::Drawable> makeSharingIcon(const juce::String& entryName, juce::Colour colour);

/** The like button's hearts. */
inline constexpr const char* heartFilledIcon = "IconHeartFilled.svg";
inline constexpr const char* heartEmptyIcon = "IconHeartEmpty.svg";

} // namespace Rigvale::Sharing
