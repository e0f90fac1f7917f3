#include "framework/core/juce_ext/JuceString.h"

namespace Ostrum
{

String String::fromJuceString(const juce::String& s) { return fromUTF8(s.toRawUTF8()); }

void String::assignJuceString(const juce::String& s) { assignUTF8(s.toRawUTF8()); }

juce::String String::toJuceString() const { return juce_ext::toJuceString(*this); }

namespace juce_ext
{

juce::String toJuceString(const String& text)
{
    const char* bytes = text.toUTF8();
    if (bytes == nullptr || *bytes == 0)
        return {};

    size_t size = 0;
    int64_t codePoints = 0;
    if (isNormalisedUTF8(bytes, size, codePoints))
        return juce::String::fromUTF8(bytes, static_cast<int>(size));

    // Raw texts (taken as they are from files) may hold malformed sequences; JUCE's own UTF-8
    // walk trusts lead bytes, so hand it the normalised form.
    const String normalised = String::fromUTF8(bytes);
    return juce::String::fromUTF8(normalised.toUTF8(), static_cast<int>(normalised.getSizeInBytes()));
}

} // namespace juce_ext
} // namespace Ostrum
