#pragma once

// Runs the message loop of a test's own thread (the message thread) for bounded times: every
// asynchronous step of a view (timers, posted calls, modal callbacks, repaints) happens inside
// these calls, and a wait never lasts longer than its time-out.

#include <chrono>
#include <functional>

namespace UiHarness
{

/** Delivers every message waiting now (and those they post, up to a bound); returns how many. */
int dispatchPendingMessages();

/** When the last delivery round began (message thread): a message posted before it waited for
    the pump to come back from its sleep, which a loaded machine lengthens, not for the thread. */
std::chrono::steady_clock::time_point lastDeliveryRound();

/** Pumps messages until the condition holds or the time-out passes; true when it held. Between
    pumps the thread waits a millisecond at a time for new messages (timer ticks). The default
    bound is generous because the whole suite runs beside a test (a window may take seconds to
    show on a loaded machine); a wait still returns as soon as its condition holds. */
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

/** A step each wait runs before it pumps (the toolkit's display sets one: XEventWake.h);
    nullptr for none. */
void setPumpWake(void (*wake)());

/** Pumps messages for the given time (for example a few timer periods of a view). */
void pumpFor(std::chrono::milliseconds duration);

} // namespace UiHarness
