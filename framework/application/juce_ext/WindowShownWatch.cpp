// The toolkit's X11 declarations (its display and its table of the X library's functions, which
// it loads at run time) are seen only in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "framework/application/juce_ext/WindowShownWatch.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace Ostrum::juce_ext
{
namespace
{
#if JUCE_LINUX
/** The watched windows on a connection of the watch's own. Made on the first question, after the
    toolkit's display (so deleted before it at shut-down, while the X library is still loaded). */
class Watch : public juce::DeletedAtShutdown
{
public:
    static Watch* get()
    {
        if (instance() == nullptr)
            instance() = new Watch();
        return instance()->connection != nullptr ? instance() : nullptr;
    }

    ~Watch() override
    {
        if (connection != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback(x().xConnectionNumber(connection));
            x().xCloseDisplay(connection);
        }
        instance() = nullptr;
    }

    bool isShown(::Window window)
    {
        auto found = windows.find(window);
        if (found == windows.end())
            found = windows.emplace(window, watch(window)).first;
        return found->second.shown();
    }

    juce::ListenerList<WindowShownWatch::Listener> listeners;

private:
    struct Watched
    {
        std::vector<std::pair<::Window, bool>> chain; // the window, then its ancestors below the root; mapped
        bool shown() const
        {
            return !chain.empty() && std::all_of(chain.begin(), chain.end(), [](const auto& w) { return w.second; });
        }
    };

    Watch()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (system == nullptr || !system->isX11Available() || system->getDisplay() == nullptr)
            return;
        connection = x().xOpenDisplay(DisplayString(system->getDisplay()));
        if (connection != nullptr)
            juce::LinuxEventLoop::registerFdCallback(x().xConnectionNumber(connection), [this](int) { readNotices(); });
    }

    static Watch*& instance()
    {
        static Watch* watch = nullptr;
        return watch;
    }

    static juce::X11Symbols& x() { return *juce::X11Symbols::getInstance(); }

    /** A window may be destroyed by its owner at any time, and the X library's default answer to
        a request about a window that is gone ends the process: while the watch asks, errors are
        dropped (the handler is the process's, so the toolkit's is put back after). */
    class DroppingErrors
    {
    public:
        explicit DroppingErrors(::Display* d) : display(d), previous(x().xSetErrorHandler(&drop)) {}
        ~DroppingErrors()
        {
            x().xSync(display, False); // the answers to what was asked come in now
            x().xSetErrorHandler(previous);
        }

    private:
        static int drop(::Display*, XErrorEvent*) { return 0; }
        ::Display* display;
        XErrorHandler previous;
    };

    /** Selects the notices of the window and its ancestors, then reads whether each is mapped: in
        that order, so that no change falls between the two. Later changes come as notices. */
    Watched watch(::Window window)
    {
        DroppingErrors dropping(connection);
        Watched watched;
        for (::Window w = window; w != 0;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x().xQueryTree(connection, w, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                x().xFree(children);
            x().xSelectInput(connection, w, StructureNotifyMask);
            XWindowAttributes attributes{};
            const bool mapped = x().xGetWindowAttributes(connection, w, &attributes) != 0 && attributes.map_state != IsUnmapped;
            watched.chain.emplace_back(w, mapped);
            w = parent == root ? 0 : parent;
        }
        return watched;
    }

    /** What the notices say, with no request to the server. */
    void readNotices()
    {
        bool changed = false;
        while (connection != nullptr && x().xPending(connection) > 0)
        {
            XEvent event;
            x().xNextEvent(connection, &event);
            const ::Window about = event.xany.window;
            for (auto it = windows.begin(); it != windows.end();)
            {
                auto& chain = it->second.chain;
                const auto link = std::find_if(chain.begin(), chain.end(), [about](const auto& w) { return w.first == about; });
                if (link == chain.end())
                {
                    ++it;
                    continue;
                }
                if (event.type == DestroyNotify && event.xdestroywindow.window == it->first)
                {
                    it = windows.erase(it);
                    continue;
                }
                const bool before = it->second.shown();
                if (event.type == ReparentNotify)
                    it->second = watch(it->first);
                else if (event.type == MapNotify || event.type == UnmapNotify)
                    link->second = event.type == MapNotify;
                changed = changed || before != it->second.shown();
                ++it;
            }
        }
        if (changed)
            listeners.call([](WindowShownWatch::Listener& l) { l.windowShownChanged(); });
    }

    ::Display* connection = nullptr;
    std::map<::Window, Watched> windows;
};
#endif
} // namespace

bool WindowShownWatch::isShown(juce::ComponentPeer& peer)
{
#if JUCE_LINUX
    if (Watch* watch = Watch::get())
        return watch->isShown(static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle())));
#endif
    return !peer.isMinimised();
}

void WindowShownWatch::addListener(Listener& listener)
{
#if JUCE_LINUX
    if (Watch* watch = Watch::get())
        watch->listeners.add(&listener);
#else
    juce::ignoreUnused(listener);
#endif
}

void WindowShownWatch::removeListener(Listener& listener)
{
#if JUCE_LINUX
    if (Watch* watch = Watch::get())
        watch->listeners.remove(&listener);
#else
    juce::ignoreUnused(listener);
#endif
}

} // namespace Ostrum::juce_ext
