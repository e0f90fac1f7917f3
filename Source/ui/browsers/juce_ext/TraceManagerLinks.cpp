#include "Source/ui/browsers/juce_ext/TraceManagerLinks.h"

namespace RigvaleBrowsers
{

std::optional<juce::MemoryBlock> TraceManagerLinks::encodeProgramText(const juce::String& programText)
{
    juce::MemoryBlock bytes = ProgramManagerComponent::encodeProgramText(programText);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool TraceManagerLinks::addProgram(int bankIndex, const Ostrum::Program& program, const juce::String& name)
{
    // Stored under the name the service gave, without a name dialog, and not loaded.
    return manager.addProgram(program, bankIndex, name, false, false, false);
}

void TraceManagerLinks::rebuildTraceData()
{
    if (rebuildBrowser)
        rebuildBrowser();
}

} // namespace RigvaleBrowsers
