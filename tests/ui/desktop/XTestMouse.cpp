#include "tests/ui/desktop/XTestMouse.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace UiHarness
{
namespace
{
Display* x(void* display) { return static_cast<Display*>(display); }
} // namespace

XTestMouse::XTestMouse() : display(XOpenDisplay(nullptr)) {}

XTestMouse::~XTestMouse()
{
    if (display != nullptr)
        XCloseDisplay(x(display));
}

void XTestMouse::moveTo(juce::Point<int> screen)
{
    XTestFakeMotionEvent(x(display), -1, screen.x, screen.y, CurrentTime);
    XFlush(x(display));
}

void XTestMouse::button(bool down, unsigned int number)
{
    XTestFakeButtonEvent(x(display), number, down ? True : False, CurrentTime);
    XFlush(x(display));
}

} // namespace UiHarness
