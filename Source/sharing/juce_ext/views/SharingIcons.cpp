/*
 * Parses a drawing at its first request, keeps it in a process-wide map and hands out recoloured
 * copies.
 */
#include "Source/sharing/juce_ext/views/SharingIcons.h"

#include "Source/content/RigvaleResourceLoader.h"

#include <map>

namespace Rigvale::Sharing
{

std::unique_ptr<juce::Drawable> makeSharingIcon(const juce::String& entryName, juce::Colour colour)
{
    // Kept until the process ends (a missing drawing is remembered as null).
    static auto& parsed = *new std::map<juce::String, std::unique_ptr<juce::Drawable>>();
    auto found = parsed.find(entryName);
    if (found == parsed.end())
        found = parsed.emplace(entryName, RigvaleResourceLoader::getDrawable(entryName)).first;
    if (found->second == nullptr)
        return nullptr;
    // Only the copy is recoloured: replacing black in the kept drawing would leave later calls no
    // black to replace.
    std::unique_ptr<juce::Drawable> copy = found->second->createCopy();
    copy->replaceColour(juce::Colours::black, colour);
    return copy;
}

} // namespace Rigvale::Sharing
