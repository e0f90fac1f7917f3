/*
 * Each tap opens a display connection of its own, fakes the press and release, flushes and closes
 * it again.
 */
#include "tests/ui/desktop/XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace UiHarness
{

bool tapKey(const char* keysymName)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    // An unknown name gives no key symbol, which maps to key code 0.
    return code != 0;
}

} // namespace UiHarness
