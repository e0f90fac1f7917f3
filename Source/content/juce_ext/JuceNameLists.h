#pragma once

// The name lists that the views read as the toolkit's string arrays, each built on its first use
// from the constant list of StartupNameLists.h and kept until the module is unloaded.

#include <juce_core/juce_core.h>

namespace RigvaleNameLists
{
const juce::StringArray& presetBrowserColumnNames();
const juce::StringArray& traceBrowserColumnNames();
const juce::StringArray& mimeonWizardStepNames();
const juce::StringArray& mimeonWizardShortStepNames();
} // namespace RigvaleNameLists
