/*
 * Looks texts up by their bytes and converts only on a miss; a returned reference stays valid
 * while this object lives, since map entries are never erased.
 */
#include "Source/ui/browsers/juce_ext/SharedTexts.h"

namespace RigvaleBrowsers
{

const juce::String& SharedTexts::unquoted(const Ostrum::String& text)
{
    const char* bytes = text.toUTF8();
    if (bytes == nullptr || *bytes == 0)
        return empty;
    // The key still carries any quotes, so a quoted and a bare spelling get separate entries.
    return shared(std::string_view(bytes, static_cast<size_t>(text.getSizeInBytes())), [&text] { return text.toJuceString().unquoted(); });
}

const juce::String& SharedTexts::unquoted(const Ostrum::Variant& value)
{
    if (value.isString())
        return unquoted(value.getString());
    return value.isNull() ? empty : unquoted(value.toString());
}

const juce::String& SharedTexts::number(int value)
{
    return shared(std::to_string(value), [value] { return juce::String(value); });
}

} // namespace RigvaleBrowsers
