/*
 * Fills the editor's state slots with their starting values and guards later writes by index.
 */
#include "Source/ui/shell/juce_ext/RigEditorHost.h"

// The position in the list is the slot index: the first value, 1, is currentView and the tenth, 0,
// is midiSettingsTab.
EditorStateValues::EditorStateValues()
{
    // The slots' kinds are fixed: each view reads its own as the kind it wrote.
    slots = { juce::var(1),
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
              juce::var(false) };
}

void setEditorStateValue(EditorStateValues& values, int index, const juce::var& value)
{
    // Index 16 is the last accepted; -1 is rejected before the cast could turn it into a huge
    // index.
    if (index >= 0 && index < EditorStateValues::slotCount)
        values.slots[static_cast<size_t>(index)] = value;
}
