#pragma once

// A key of the display's keyboard pressed and released as a user would, through the X server's
// test extension (the desktop tests' virtual display). The X headers stay in the .cpp.

namespace UiHarness
{

/** Taps the key of the X key symbol name ("Escape", "Return"); false without a display. */
bool tapKey(const char* keysymName);

} // namespace UiHarness
