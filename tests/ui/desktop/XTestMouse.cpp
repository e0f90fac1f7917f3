/*
 * Fakes pointer motion and buttons on one display connection held for the object's lifetime. A
 * drag pumps messages and waits for the target's state, since the events come back through the X
 * server asynchronously.
 */
#include "tests/ui/desktop/XTestMouse.h"

#include "tests/ui/harness/MessagePump.h"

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

bool XTestMouse::drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps, unsigned int number)
{
    // Each poll repeats the move, so a target that was not ready at first can still hear it.
    const bool over = pumpUntil(
        [&] {
            moveTo(from);
            return target.isMouseOver();
        },
        std::chrono::milliseconds(5000));
    if (!over)
        return false;
    button(true, number);
    if (!pumpUntil([&] { return target.isMouseButtonDown(true); }))
        return false;
    for (int step = 1; step <= steps; ++step)
    {
        // Multiplying before dividing makes the last step land exactly on to: 25 pixels in 10
        // steps give 2 first and 25 at the end.
        moveTo(from + (to - from) * step / steps);
        pumpFor(std::chrono::milliseconds(5));
    }
    button(false, number);
    return pumpUntil([&] { return !target.isMouseButtonDown(true); });
}

} // namespace UiHarness
