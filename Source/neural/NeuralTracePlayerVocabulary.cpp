#include "Source/neural/NeuralTracePlayerVocabulary.h"

namespace Ostrum::TracePlayerVocabulary
{

namespace
{
template <std::size_t N>
std::array<String, N> makeStrings(const std::array<const char*, N>& texts)
{
    std::array<String, N> strings;
    for (std::size_t i = 0; i < N; ++i)
        strings[i] = String::fromUTF8(texts[i]);
    return strings;
}
} // namespace

const String& metadataKey(MetadataKey key)
{
    static const auto strings = makeStrings(metadataKeyTexts);
    return strings[static_cast<std::size_t>(key)];
}

const String& traceType(TraceType type)
{
    static const auto strings = makeStrings(traceTypeTexts);
    return strings[static_cast<std::size_t>(type)];
}

const String& tonestackId(int index)
{
    static const auto strings = makeStrings(tonestackIdTexts);
    return strings[static_cast<std::size_t>(index)];
}

} // namespace Ostrum::TracePlayerVocabulary
