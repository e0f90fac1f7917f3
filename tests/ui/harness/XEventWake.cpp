#include "tests/ui/harness/XEventWake.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace juce
{
// The toolkit's hidden window (juce_gui_basics, Linux): client messages to it are read and
// dropped, and it lives as long as the toolkit's display connection; 0 without a display.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace UiHarness
{
namespace
{
/** A connection of the harness's own to the toolkit's display, opened once. */
class WakeConnection
{
public:
    WakeConnection() : display(XOpenDisplay(nullptr))
    {
        if (display != nullptr)
            wakeAtom = XInternAtom(display, "RIGVALE_HARNESS_WAKE", False);
    }
    ~WakeConnection()
    {
        // Waits until the server has taken every message sent: an answer about one it refused
        // (its window already gone) comes now, to the toolkit's error handler, which drops it,
        // rather than after the toolkit restored the default handler, which ends the process.
        if (display != nullptr)
        {
            XSync(display, False);
            XCloseDisplay(display);
        }
    }
    WakeConnection(const WakeConnection&) = delete;
    WakeConnection& operator=(const WakeConnection&) = delete;

    void send(::Window target)
    {
        if (display == nullptr)
            return;
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        // No event mask: the server gives the message to the client that made the window.
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    }

private:
    Display* display;
    Atom wakeAtom = 0;
};

std::unique_ptr<WakeConnection> connection;
std::chrono::steady_clock::time_point lastWake;
} // namespace

void wakeToolkitEventReader()
{
    const ::Window target = juce::juce_messageWindowHandle;
    if (target == 0)
        return;
    // Often enough that a waiting event is handled promptly, rarely enough to cost nothing.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWake < std::chrono::milliseconds(3))
        return;
    lastWake = now;
    if (connection == nullptr)
        connection = std::make_unique<WakeConnection>();
    connection->send(target);
}

void closeToolkitEventWake() { connection.reset(); }

} // namespace UiHarness
