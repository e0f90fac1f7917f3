/*
 * Reads and writes the editor's state slots by index, holding no copy.
 */
#include "Source/ui/browsers/juce_ext/BrowserMemory.h"

namespace RigvaleBrowsers
{

BrowserMemory::BrowserMemory(EditorStateValues& v) : values(v) {}

const juce::var& BrowserMemory::getStateValue(int index) const
{
    // Static because a reference to it is returned for an index out of range.
    static const juce::var none;
    return index >= 0 && index < EditorStateValues::slotCount ? values.slots[static_cast<size_t>(index)] : none;
}

void BrowserMemory::setStateValue(int index, const juce::var& value) { setEditorStateValue(values, index, value); }

} // namespace RigvaleBrowsers
