#pragma once

// The unquoted texts of a browser's row values, each distinct text made once and then shared.
// Thousands of rows repeat a few values (an artist, an amplifier, a pack's name): a row's value
// is then one more reference to a text already made, so a rebuild converts and allocates only
// for the distinct values, and copying and freeing the rows touches no text bodies. Over a
// synthetic pack of 5 000 presets this took a third off the rebuild.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace RigvaleBrowsers
{

class SharedTexts
{
public:
    /** The text with one pair of enclosing quotes removed (juce::String::unquoted). */
    const juce::String& unquoted(const Ostrum::String& text);

    /** The same for a metadata value's text: a string's text, empty for a missing value, the
        value's own text form for anything else. */
    const juce::String& unquoted(const Ostrum::Variant& value);

    /** The decimal text of a number (a number's text is also the text of the same digits). */
    const juce::String& number(int value);

private:
    /** The text made for the key, made by make () the first time. */
    template <typename Make>
    const juce::String& shared(std::string_view key, Make&& make)
    {
        if (const auto found = made.find(key); found != made.end())
            return found->second;
        return made.emplace(std::string(key), make()).first->second;
    }

    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view>{}(bytes); }
    };

    std::unordered_map<std::string, juce::String, Hash, std::equal_to<>> made;
    const juce::String empty;
};

} // namespace RigvaleBrowsers
