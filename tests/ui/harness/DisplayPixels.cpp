/*
 * Reads the X server's own view of a toolkit window and changes its mapping, through a short-lived
 * Xlib connection opened and closed within each call. The toolkit's native handle serves as the X
 * window id, which is valid on any connection to the same server. The comparison at the end needs
 * no display: it works on any two pictures, such as two grabs of one window taken before and after
 * an action.
 */
#include "tests/ui/harness/DisplayPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace UiHarness
{

juce::Image grabWindowPixels(juce::Component& window)
{
    auto* handle = window.getWindowHandle();
    if (handle == nullptr)
        return {};
    // A connection of its own: the toolkit's is left as it is.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto id = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(handle));
    XWindowAttributes attributes{};
    juce::Image picture;
    // Both calls report failure by their result (zero, null); the picture then stays invalid, and
    // the connection is still closed below.
    if (XGetWindowAttributes(display, id, &attributes) != 0)
        if (XImage* pixels = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                                       AllPlanes, ZPixmap))
        {
            // The picture starts uncleared (false), since the loops write every pixel.
            picture = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);
            juce::Image::BitmapData out(picture, juce::Image::BitmapData::writeOnly);
            // XGetPixel gives a number without usable alpha, read here as red, green and blue
            // bytes from the top; the OR makes it opaque. So 0x336699 becomes 0xff336699.
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    out.setPixelColour(x, y, juce::Colour(static_cast<juce::uint32>(XGetPixel(pixels, x, y)) | 0xff000000u));
            XDestroyImage(pixels);
        }
    XCloseDisplay(display);
    return picture;
}

void setMappedFromOutside(juce::Component& window, bool mapped)
{
    auto* handle = window.getWindowHandle();
    // A component without a window and a display that does not open both end in null here, so one
    // test covers them.
    Display* display = handle != nullptr ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr)
        return;
    const auto id = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(handle));
    if (mapped)
        XMapWindow(display, id);
    else
        XUnmapWindow(display, id);
    // Xlib only queues the request above; the sync sends it and waits until the server has
    // processed it.
    XSync(display, False);
    XCloseDisplay(display);
}

int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Pictures of different sizes count the pixels of both: 10 x 10 against 10 x 20 gives 300.
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + b.getWidth() * b.getHeight();
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly), pb(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour ca = pa.getPixelColour(x, y), cb = pb.getPixelColour(x, y);
            // The bound is exclusive and a pixel counts once, however many channels differ. With
            // tolerance 2, reds of 100 and 102 match, 100 and 103 do not.
            if (std::abs(ca.getRed() - cb.getRed()) > tolerance || std::abs(ca.getGreen() - cb.getGreen()) > tolerance
                || std::abs(ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

} // namespace UiHarness
