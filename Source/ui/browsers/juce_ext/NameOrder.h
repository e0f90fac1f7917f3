#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace RigvaleBrowsers
{

/** The order of every list of folder, program, trace and pack names: natural comparison ignoring
    case, so runs of digits compare by their value ("Lead 2" before "Lead 10"). */
inline bool namesInOrder(const juce::String& a, const juce::String& b) { return a.compareNatural(b, false) < 0; }

/** The indices sorted by the names nameOf gives them. Sorts the index list, not the named
    things; names that compare equal may come in either order. */
template <typename NameOf>
void sortIndicesByName(std::vector<int>& indices, NameOf nameOf)
{
    std::sort(indices.begin(), indices.end(), [&nameOf](int a, int b) { return namesInOrder(nameOf(a), nameOf(b)); });
}

/** The reserved name of the built-in default bank and program: never listed, never a target. */
inline const juce::String& reservedDefaultName()
{
    static const juce::String name("Default");
    return name;
}

} // namespace RigvaleBrowsers
