// The getters of the product descriptor that hand out toolkit types. Each juce::File is made from
// the same path text as the JUCE-free getters, fixed at its first use.

#include "framework/application/PluginProperties.h"

#include "framework/core/File.h"

#include <juce_core/juce_core.h>

namespace
{
// An unavailable base folder gives an empty path, which stays the toolkit's non-existent file.
juce::File toolkitFile(const Ostrum::String& path) { return Ostrum::File::fromFullPath(path).toJuceFile(); }
} // namespace

juce::File PluginProperties::getUserPresetsFolder()
{
    static const juce::File folder = toolkitFile(getUserPresetsFolderPath());
    return folder;
}

juce::File PluginProperties::getUserTracesFolder()
{
    static const juce::File folder = toolkitFile(getUserTracesFolderPath());
    return folder;
}

juce::File PluginProperties::getCabinetsFolder()
{
    static const juce::File folder = toolkitFile(getCabinetsFolderPath());
    return folder;
}

juce::File PluginProperties::getMimeonToneFile()
{
    static const juce::File file = toolkitFile(getMimeonToneFilePath());
    return file;
}

juce::File PluginProperties::getWhiteNoiseFile()
{
    static const juce::File file = toolkitFile(getWhiteNoiseFilePath());
    return file;
}

juce::String PluginProperties::getUserPresetExtension() { return juce::String(userPresetExtension); }

juce::String PluginProperties::getTraceExtension() { return juce::String(traceExtension); }

juce::String PluginProperties::getCabinetExtension() { return juce::String(cabinetExtension); }

juce::String PluginProperties::getCoreBankName() { return juce::String(coreBankName); }

juce::String PluginProperties::getProductWebPage()
{
    static const juce::String page(productWebPage);
    return page;
}
