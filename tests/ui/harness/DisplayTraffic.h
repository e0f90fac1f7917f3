#pragma once

// What the toolkit asks of the X server while a test runs: every request it sends (the
// connection's request counter) and, by function, the synchronous requests that wait for the
// server's answer (round trips). The toolkit calls the X library through a table of functions it
// loads at run time; while a DisplayTraffic lives, the round-trip entries of that table count
// their calls. Message thread only; counts nothing without a display.

#include <map>
#include <string>

namespace UiHarness
{

class DisplayTraffic
{
public:
    DisplayTraffic();
    ~DisplayTraffic();
    DisplayTraffic(const DisplayTraffic&) = delete;
    DisplayTraffic& operator=(const DisplayTraffic&) = delete;

    /** Starts counting anew. */
    void clear();

    /** Requests the toolkit sent since the last clear (round trips, drawing and every other). */
    unsigned long requestsSent() const;

    /** Round trips since the last clear, by the X library's function ("XQueryPointer", ...). */
    std::map<std::string, int> roundTrips() const;

    /** The round trips of every function but those named (a comma-separated list). */
    int roundTripsBesides(const std::string& names) const;
};

} // namespace UiHarness
