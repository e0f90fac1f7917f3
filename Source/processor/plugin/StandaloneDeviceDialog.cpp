// The standalone program's device dialog for the settings page's "Audio & MIDI" entry: the
// holder's own audio and MIDI device chooser, with the channel limits of the holder's channel
// configurations and the processor's buses. Compiled into the standalone program alone (its
// wrapper defines the holder), which installs it while it starts.
#include "Source/ui/shell/juce_ext/SettingsComponent.h"
#include "Source/ui/shell/juce_ext/StandaloneDeviceSettings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{

std::optional<int> firstBusChannels(juce::AudioProcessor& processor, bool isInput)
{
    if (auto* bus = processor.getBus(isInput, 0))
        return bus->getDefaultLayout().size();
    return std::nullopt;
}

void showDeviceDialog()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr || holder->processor == nullptr)
        return;
    std::vector<std::pair<short, short>> configurations;
    for (const auto& configuration : holder->channelConfiguration)
        configurations.emplace_back(configuration.numIns, configuration.numOuts);
    const SettingsComponent::ChannelLimits limits = SettingsComponent::channelLimits(
        configurations, firstBusChannels(*holder->processor, true), firstBusChannels(*holder->processor, false));

    auto chooser =
        std::make_unique<juce::AudioDeviceSelectorComponent>(holder->deviceManager, limits.minimumInputs, limits.maximumInputs,
                                                             limits.minimumOutputs, limits.maximumOutputs, true, false, true, false);
    chooser->setSize(500, 550);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(chooser.release());
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

const bool installed = [] {
    StandaloneDeviceSettings::install(&showDeviceDialog);
    return true;
}();

} // namespace
