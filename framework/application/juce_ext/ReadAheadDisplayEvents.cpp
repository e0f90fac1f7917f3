// The toolkit's X11 declarations (its display and its table of the X library's functions) are
// seen only here and in WindowShownWatch.cpp.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/application/juce_ext/ReadAheadDisplayEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace Ostrum::juce_ext
{

void dispatchReadAheadDisplayEvents()
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    ::Display* display = system->getDisplay();
    juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x.xEventsQueued(display, QueuedAlready);
    }
    // The toolkit's own reader of the connection: it dispatches every queued event.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x.xConnectionNumber(display));
#endif
}

} // namespace Ostrum::juce_ext
