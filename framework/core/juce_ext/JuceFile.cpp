#include "framework/core/File.h"

#include <juce_core/juce_core.h>

namespace Ostrum
{

File File::fromJuceString(const juce::String& text) { return fromFullPath(String::fromJuceString(text)); }

File File::fromJuceFile(const juce::File& file) { return fromJuceString(file.getFullPathName()); }

juce::File File::toJuceFile() const
{
    if (path.isEmpty())
        return juce::File();
    return juce::File(path.toJuceString());
}

} // namespace Ostrum
