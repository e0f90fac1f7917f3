#pragma once

// A window as the display has it: its pixels read back from the X server (not painted by the
// test), so a test sees what a user would, including what other windows left on it; and its
// mapping changed from another client, as a window manager minimising and restoring it does.

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiHarness
{

/** The pixels of the component's window as the display shows them (RGB, the window's size); an
    invalid image without a display or a window. */
juce::Image grabWindowPixels(juce::Component& window);

/** Unmaps or maps the component's window from a connection of the test's own (the toolkit is not
    told); waits until the server has done it. */
void setMappedFromOutside(juce::Component& window, bool mapped);

/** How many pixels of two pictures of one size differ in colour by more than the tolerance in a
    channel (alpha ignored); every pixel when their sizes differ. */
int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance = 0);

} // namespace UiHarness
