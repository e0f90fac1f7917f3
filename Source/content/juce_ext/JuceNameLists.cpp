#include "Source/content/juce_ext/JuceNameLists.h"

#include "Source/content/StartupNameLists.h"

namespace RigvaleNameLists
{
namespace
{
template <size_t n>
juce::StringArray toStringArray(const std::array<const char*, n>& names)
{
    juce::StringArray array;
    for (const char* name : names)
        array.add(juce::String::fromUTF8(name));
    return array;
}
} // namespace

const juce::StringArray& presetBrowserColumnNames()
{
    static const juce::StringArray names = toStringArray(presetBrowserColumns);
    return names;
}

const juce::StringArray& traceBrowserColumnNames()
{
    static const juce::StringArray names = toStringArray(traceBrowserColumns);
    return names;
}

const juce::StringArray& mimeonWizardStepNames()
{
    static const juce::StringArray names = toStringArray(mimeonWizardSteps);
    return names;
}

const juce::StringArray& mimeonWizardShortStepNames()
{
    static const juce::StringArray names = toStringArray(mimeonWizardShortSteps);
    return names;
}
} // namespace RigvaleNameLists
