#include "tests/ui/harness/GuiTestEnvironment.h"

#include "tests/ui/harness/MessagePump.h"
#include "tests/ui/harness/XEventWake.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace UiHarness
{
namespace
{
/** A bare virtual display runs no window manager, and the window-manager atoms the toolkit looks
    up (without creating them) would not exist: it would then set window properties with no
    atom, which the server refuses. Atoms outlive the connection that made them. */
void makeWindowManagerAtoms()
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    for (const char* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE",
           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR",
           "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA" })
        XInternAtom(display, name, False);
    XSync(display, False);
    XCloseDisplay(display);
}
} // namespace

GuiToolkit::GuiToolkit()
{
#ifdef RIGVALE_BUILD_DATA_ROOT
    // The product reads its archive below the data root; a test command may choose its own.
    setenv("RIGVALE_DATA_DIR", RIGVALE_BUILD_DATA_ROOT, 0);
#endif
    // Without a display of its own the toolkit would open ":0", whichever server that is (another
    // test's virtual display, which can go away under it): name one that does not exist.
    setenv("DISPLAY", ":65535", 0);
    makeWindowManagerAtoms();
    toolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    setPumpWake(&wakeToolkitEventReader);
}

GuiToolkit::~GuiToolkit()
{
    // Windows and timers of a test are gone by now; what is still queued is dropped with the
    // message manager.
    setPumpWake(nullptr);
    closeToolkitEventWake();
    toolkit.reset();
}

} // namespace UiHarness
