#pragma once

// The display's pointer, moved and pressed as a user would, through the X server's test
// extension (the desktop tests' virtual display). The X headers stay in the .cpp: their macros
// clash with the toolkit's and the test framework's names.

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiHarness
{

class XTestMouse
{
public:
    static constexpr unsigned int leftButton = 1, rightButton = 3;

    XTestMouse();
    ~XTestMouse();
    XTestMouse(const XTestMouse&) = delete;
    XTestMouse& operator=(const XTestMouse&) = delete;

    bool isOpen() const { return display != nullptr; }

    void moveTo(juce::Point<int> screen);
    void button(bool down, unsigned int number = leftButton);

    /** Moves to from until target hears the pointer there, presses, moves to to in steps with the
        messages pumped between them, and releases. False when target did not see the pointer,
        the press or the release in time (each waited for with a bound). */
    bool drag(juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 10, unsigned int number = leftButton);

private:
    void* display; // the X display connection
};

} // namespace UiHarness
