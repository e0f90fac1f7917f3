#pragma once

// The toolkit reads its X connection only when the connection's socket turns readable. Its own
// round trips (a focus query, a pointer query from a menu's timer) read the events that arrived
// before their reply into the client library's queue, where they wait until more data arrives;
// on a virtual display where nothing else happens (a button released over a still pointer) that
// can be never. While the harness pumps, it sends the toolkit's hidden message window a message
// of its own now and then, so whatever waits in that queue is handled within a few milliseconds.

namespace UiHarness
{

/** Sends the toolkit's message window one ignored client message, at most every few
    milliseconds; nothing without a display. Message thread only. */
void wakeToolkitEventReader();

/** Closes the harness's connection once the server has taken what it sent; before the toolkit
    shuts down (its message window goes with it). */
void closeToolkitEventWake();

} // namespace UiHarness
