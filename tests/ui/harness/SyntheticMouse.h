#pragma once

// Mouse gestures delivered straight to a component (no display needed): the events a press, a
// drag and a release would bring, in the component's own coordinates. As the toolkit does, the
// release (and a double click after it) carries the buttons that were held, so a right click is
// still a right click when it ends.

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiHarness
{

/** The event of a press or a release at a point of the target (clicks counts a double click as
    2), for a handler called directly. */
juce::MouseEvent mouseEventAt(juce::Component& target, juce::Point<float> at, int clicks = 1,
                              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

/** Presses at from, moves to to in steps, releases there. */
void drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8,
          juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

/** A press and a release at one point (clicks counts a double click as 2). */
void click(juce::Component& target, juce::Point<float> at, int clicks = 1,
           juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

/** A left click at a point of the target as the window system would bring it: through the peer
    of the target's window (which must be on the desktop), so that the component under the
    pointer gets it with everything the toolkit adds: mouse listeners, modal checks, focus. */
void clickThroughPeer(juce::Component& target, juce::Point<float> at);

} // namespace UiHarness
