#include "Source/ui/shell/juce_ext/StandaloneDeviceSettings.h"

namespace StandaloneDeviceSettings
{
namespace
{
// Constant-initialised: the program installs it during its own static initialisation.
Show current = nullptr;
} // namespace

void install(Show show) { current = show; }

Show installed() { return current; }

} // namespace StandaloneDeviceSettings
