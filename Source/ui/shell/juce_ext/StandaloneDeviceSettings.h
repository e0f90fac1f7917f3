#pragma once

// The standalone application's device dialog, as the shared plug-in library reaches it: the
// dialog needs the standalone holder, which only the standalone program compiles, so that program
// installs how to show it when it starts and the settings page calls what was installed.
// Message thread only.

namespace StandaloneDeviceSettings
{

using Show = void (*)();

/** Installed once by the standalone program before its window exists. */
void install(Show show);

/** What was installed; nullptr in a plug-in. */
Show installed();

} // namespace StandaloneDeviceSettings
