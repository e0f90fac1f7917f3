// The toolkit's X11 declarations (its display and its table of the X library's functions).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/ui/harness/DisplayTraffic.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiHarness
{
namespace
{
// Shared by all DisplayTraffic objects: the table holds plain function pointers, which cannot
// carry an object, so the counting functions need state they can reach without one.
std::map<std::string, int> counts;
unsigned long firstRequest = 0;

/** One entry of the table, counted: the original function is kept and called. */
template <int Id, typename Result, typename... Args>
struct Counted
{
    // The statics belong to one instantiation. Id keeps two functions of the same signature apart,
    // which would otherwise share one original and one name.
    static inline Result (*original)(Args...) = nullptr;
    static inline const char* name = nullptr;
    static Result call(Args... args)
    {
        // Counted before the call, under the name given at installation; a function seen for the
        // first time starts from zero.
        ++counts[name];
        return original(args...);
    }
};

// Result and Args are deduced from the table entry, so the replacement has exactly the signature
// the toolkit calls through.
template <int Id, typename Result, typename... Args>
void count(Result (*&entry)(Args...), const char* name)
{
    using C = Counted<Id, Result, Args...>;
    // The original is kept on the first installation only. Installing again while the entry
    // already points to call would otherwise store call as its own original, and it would recurse
    // without end.
    if (C::original == nullptr)
    {
        C::original = entry;
        C::name = name;
    }
    entry = &C::call;
}

// The same id must be used as in count, since it selects the statics that hold the original. An
// entry that was never replaced has none and is left alone.
template <int Id, typename Result, typename... Args>
void restore(Result (*&entry)(Args...))
{
    if (Counted<Id, Result, Args...>::original != nullptr)
        entry = Counted<Id, Result, Args...>::original;
}

// The X library's calls the toolkit makes that wait for the server.
#define RIGVALE_ROUND_TRIPS(apply)                                                                                                         \
    apply(0, xGetWindowProperty, "XGetWindowProperty") apply(1, xQueryPointer, "XQueryPointer")                                            \
        apply(2, xGetWindowAttributes, "XGetWindowAttributes") apply(3, xGetGeometry, "XGetGeometry")                                      \
            apply(4, xGetInputFocus, "XGetInputFocus") apply(5, xSync, "XSync") apply(6, xQueryTree, "XQueryTree")                         \
                apply(7, xTranslateCoordinates, "XTranslateCoordinates") apply(8, xInternAtom, "XInternAtom")                              \
                    apply(9, xGetImage, "XGetImage") apply(10, xGetSelectionOwner, "XGetSelectionOwner")

::Display* display()
{
    // Asking must not start the window system, so a toolkit that is not running reads as no
    // display.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace

DisplayTraffic::DisplayTraffic()
{
    // The toolkit must have its display open before this object is made; otherwise the table stays
    // untouched and the counts stay empty.
    if (display() == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
#define RIGVALE_COUNT(id, member, text) count<id>(x.member, text);
    RIGVALE_ROUND_TRIPS(RIGVALE_COUNT)
#undef RIGVALE_COUNT
    clear();
}

DisplayTraffic::~DisplayTraffic()
{
    if (display() == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
#define RIGVALE_RESTORE(id, member, text) restore<id>(x.member);
    RIGVALE_ROUND_TRIPS(RIGVALE_RESTORE)
#undef RIGVALE_RESTORE
}

void DisplayTraffic::clear()
{
    counts.clear();
    // NextRequest is the serial number the connection's next request will get. With 500 noted here
    // and 512 read later, requestsSent gives 12.
    if (::Display* d = display())
        firstRequest = NextRequest(d);
}

unsigned long DisplayTraffic::requestsSent() const
{
    ::Display* d = display();
    return d != nullptr ? NextRequest(d) - firstRequest : 0;
}

std::map<std::string, int> DisplayTraffic::roundTrips() const
{
    std::map<std::string, int> made;
    for (const auto& [name, calls] : counts)
        if (calls > 0)
            made[name] = calls;
    return made;
}

int DisplayTraffic::roundTripsBesides(const std::string& names) const
{
    int total = 0;
    // Commas around both the list and the name make only whole names match: "XSync" is found in
    // ",XSync,XGetImage,", while "XGet" is not. The list must have no spaces after its commas.
    for (const auto& [name, calls] : counts)
        if (("," + names + ",").find("," + name + ",") == std::string::npos)
            total += calls;
    return total;
}

} // namespace UiHarness
