#include "Source/ui/browsers/juce_ext/BrowserMemory.h"

namespace RigvaleBrowsers
{

BrowserMemory::BrowserMemory()
    : state{ juce::var(1),
             juce::var(0),
             juce::var(juce::String()),
             juce::var(-1),
             juce::var(false),
             juce::var(juce::String()),
             juce::var(juce::String()),
             juce::var(false),
             juce::var(juce::String()),
             juce::var(0),
             juce::var(false),
             juce::var(0),
             juce::var(false),
             juce::var(0),
             juce::var(juce::String()),
             juce::var(juce::String()),
             juce::var(false) }
{
}

const juce::var& BrowserMemory::getStateValue(int index) const
{
    static const juce::var none;
    return index >= 0 && index < stateValueCount ? state[static_cast<size_t>(index)] : none;
}

void BrowserMemory::setStateValue(int index, const juce::var& value)
{
    if (index >= 0 && index < stateValueCount)
        state[static_cast<size_t>(index)] = value;
}

} // namespace RigvaleBrowsers
