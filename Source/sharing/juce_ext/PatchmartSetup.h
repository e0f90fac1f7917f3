#pragma once

#include "Source/sharing/PatchmartClient.h"

#include <memory>
#include <string>
#include <string_view>

namespace Rigvale::Sharing
{

/** The process's client configuration, built on the first call (safely from any thread) from
    these texts and the system information, and kept until the module unloads: later calls
    return the same record whatever they pass, so the base address is read once per process. */
const PatchmartClientConfig& configurePatchmartClient(std::string_view productType, std::string_view baseAddress,
                                                      std::string_view productName, std::string_view productVersion);

/** The system information header's text: the plug-in format the module was loaded as, the
    Windows version ("Unknown OS" on every other system) and the host's description. */
std::string currentSystemInformation();

/** A client that sends its requests through JUCE's web streams, sharing the process's token
    state. */
std::unique_ptr<PatchmartClient> makePatchmartClient(const PatchmartClientConfig& config);

} // namespace Rigvale::Sharing
