#pragma once

namespace Ostrum::juce_ext
{

/** Hands the toolkit the display events that waited unread in its X library's queue.

    The toolkit reads its X connection only when the connection's socket turns readable. Any
    synchronous request made elsewhere on the message thread reads whatever events arrived before
    its reply into the library's queue, where they wait until the server sends something more;
    the toolkit's own removal of a window is one such request (it waits for the server after
    destroying it), and the exposures of the editor under a closed menu, alert or prompt arrive
    just before that reply. On a display where nothing else happens they waited for the next
    mouse move, and the closed window's picture stayed on the editor.

    Cheap enough for every tick: it looks at the queue's length without asking the server, and
    runs the toolkit's reader only when something waits. Message thread only; nothing without an
    X display. */
void dispatchReadAheadDisplayEvents();

} // namespace Ostrum::juce_ext
