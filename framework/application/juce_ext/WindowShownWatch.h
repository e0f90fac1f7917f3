#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Ostrum::juce_ext
{

/** Whether the display shows a desktop window, known from the display's own notices instead of
    asked on every call.

    The toolkit's showing test asks the X server for the window manager's state of the window, a
    synchronous round trip, each time it is called; the editor's 33 ms pump called it for every
    view it ticked, some 180 times a second, and still ticked a window that was unmapped (an
    unmapped window carries no such state). Here the first question about a window starts
    watching it and each of its ancestors (mapped, unmapped, moved to another parent, destroyed)
    on a display connection of this watch's own, which the message loop reads when the server
    sends something; later questions ask the display nothing, and every change is told to the
    listeners.

    Message thread only. Without an X display a window counts as shown unless the toolkit says
    it is minimised. */
class WindowShownWatch
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A watched window was shown or hidden (the listener asks isShown again). */
        virtual void windowShownChanged() = 0;
    };

    /** Whether the peer's window is viewable: it and every window above it mapped. */
    static bool isShown(juce::ComponentPeer& peer);

    static void addListener(Listener& listener);
    static void removeListener(Listener& listener);
};

} // namespace Ostrum::juce_ext
