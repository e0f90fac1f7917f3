/*
 * Builds what the sharing client needs from JUCE: the system information text, the process's
 * configuration and the client with its transport. The system text is gathered only while the
 * configuration is being built, and a client is then made from that configuration.
 */
#include "Source/sharing/juce_ext/PatchmartSetup.h"

#include "Source/sharing/juce_ext/JuceSharingTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Rigvale::Sharing
{

namespace
{

// Each result is a string literal, so the pointer stays valid without an owner.
const char* windowsVersionText()
{
    using OS = juce::SystemStats::OperatingSystemType;
    switch (juce::SystemStats::getOperatingSystemType())
    {
        case OS::Windows11: return "Windows 11";
        case OS::Windows10: return "Windows 10";
        case OS::Windows8_1: return "Windows 8.1";
        case OS::Windows8_0: return "Windows 8.0";
        case OS::Windows7: return "Windows 7";
        case OS::WinVista: return "Windows Vista";
        case OS::WinXP: return "Windows XP";
        case OS::Win2000: return "Windows 2000";
        default: return "Unknown OS";
    }
}

} // namespace

std::string currentSystemInformation()
{
    // A null description becomes empty text, so no null pointer is read as a string.
    const char* format = juce::AudioProcessor::getWrapperTypeDescription(juce::PluginHostType::getPluginLoadedAs());
    return joinSystemInformation(format != nullptr ? format : "", windowsVersionText(), juce::PluginHostType().getHostDescription());
}

const PatchmartClientConfig& configurePatchmartClient(std::string_view productType, std::string_view baseAddress,
                                                      std::string_view productName, std::string_view productVersion)
{
    // If building throws, the static stays unset and the next call tries again with its own
    // arguments.
    static const PatchmartClientConfig config =
        makeClientConfig(productType, baseAddress, productName, productVersion, currentSystemInformation());
    return config;
}

std::unique_ptr<PatchmartClient> makePatchmartClient(const PatchmartClientConfig& config)
{
    return std::make_unique<PatchmartClient>(config, std::make_unique<JuceSharingTransport>());
}

} // namespace Rigvale::Sharing
