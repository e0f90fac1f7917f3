/*
 * Supplies callables that build the sidebar and the software-update view on demand. Making a
 * callable constructs no page and does not touch the update checker; both happen when it is run.
 * Each page is handed the same process-wide checker, so editors of several plug-in instances share
 * its state.
 */
#include "Source/processor/juce_ext/SidebarEditorPages.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "Source/content/juce_ext/JucePackPictures.h"
#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"
#include "Source/ui/shell/sidebar/juce_ext/SidebarComponent.h"

#include "framework/application/PluginProperties.h"

#include <cstdlib>

namespace
{
juce::Image installedPackPicture(const juce::String& name)
{
    const RigvaleProfilesManager& profiles = RigvaleProfilesManager::getInstance();
    const int index = profiles.findPackIndex(Ostrum::String::fromJuceString(name));
    // A negative index means no pack of that name was found; the result is then a null image, and
    // the list is not indexed.
    return index >= 0 ? getPackImage(profiles.getReference(index)) : juce::Image();
}
} // namespace

SoftwareUpdateChecker& productUpdateChecker()
{
    // Initialised on the first call only, so the environment is read once and later changes to the
    // variable have no effect on this checker.
    static SoftwareUpdateChecker checker(
        [] {
            SoftwareUpdateChecker::Settings settings;
            // std::getenv gives null when the variable is unset, and that null is passed on beside
            // the default address.
            settings.serviceAddress =
                RigvaleUpdates::chooseServiceAddress(settings.serviceAddress, std::getenv("RIGVALE_UPDATE_SERVICE_URL"));
            return settings;
        }(),
        std::make_unique<Rigvale::Sharing::JuceSharingTransport>());
    return checker;
}

EditorPageFactory::Maker<SidebarPage> sidebarPageMaker(RigvaleProfilerAudioProcessor& processor, RigvaleBrowsers::BrowserHost& browsers)
{
    // Both captures are references: the processor and the browsers must outlive every call of this
    // callable.
    return [&processor, &browsers](RigEditorHost& host) -> std::unique_ptr<SidebarPage> {
        return std::make_unique<SidebarComponent>(host, SidebarServices{ browsers, processor.getTraceManager(), productUpdateChecker(),
                                                                         PluginProperties::getUserPresetsFolder().getFullPathName(),
                                                                         PluginProperties::getUserTracesFolder().getFullPathName(),
                                                                         installedPackPicture });
    };
}

EditorPageFactory::Maker<juce::Component> softwareUpdatePageMaker()
{
    // The host argument is ignored, as this view is built from the checker alone.
    return [](RigEditorHost&) { return std::make_unique<SoftwareUpdateViewComponent>(productUpdateChecker()); };
}
