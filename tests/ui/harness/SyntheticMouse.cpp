/*
 * Builds mouse events and hands them to components in two ways. mouseEventAt, drag and click work
 * in the target's own coordinates, and the latter two call its handlers directly, so the target
 * must survive the whole gesture. clickThroughPeer converts the point to window coordinates and
 * lets the toolkit find the receiver.
 */
#include "tests/ui/harness/SyntheticMouse.h"

namespace UiHarness
{
namespace
{
juce::MouseEvent eventAt(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt, int clicks,
                         bool dragged)
{
    // Press and event share one time, so a handler that asks how long the button was held reads
    // zero.
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure, 0.0f,
                            0.0f, 0.0f, 0.0f, &target, &target, now, downAt, now, clicks, dragged);
}
} // namespace

juce::MouseEvent mouseEventAt(juce::Component& target, juce::Point<float> at, int clicks, juce::ModifierKeys buttons)
{
    return eventAt(target, at, buttons, at, clicks, false);
}

void drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys buttons)
{
    target.mouseDown(eventAt(target, from, buttons, from, 1, false));
    for (int i = 1; i <= steps; ++i)
    {
        // Equal steps that end on the target point: from 0 to 80 in 8 steps gives 10, 20 and so on
        // to 80.
        const juce::Point<float> at = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        target.mouseDrag(eventAt(target, at, buttons, from, 1, true));
    }
    target.mouseUp(eventAt(target, to, buttons, from, 1, true));
}

void click(juce::Component& target, juce::Point<float> at, int clicks, juce::ModifierKeys buttons)
{
    for (int i = 1; i <= clicks; ++i)
    {
        target.mouseDown(eventAt(target, at, buttons, at, i, false));
        target.mouseUp(eventAt(target, at, buttons, at, i, false));
        // The double click follows the second release; a count of 3 adds another press and release
        // but no second double click.
        if (i == 2)
            target.mouseDoubleClick(eventAt(target, at, buttons, at, i, false));
    }
}

void clickThroughPeer(juce::Component& target, juce::Point<float> at)
{
    juce::ComponentPeer* peer = target.getPeer();
    jassert(peer != nullptr);
    if (peer == nullptr)
        return;
    const juce::Point<float> position = peer->globalToLocal(target.localPointToGlobal(at));
    const auto send = [&](juce::ModifierKeys buttons) {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, buttons, juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    // A move without buttons puts the pointer there before the press, and the last event, again
    // without buttons, is the release.
    send({});
    send(juce::ModifierKeys::leftButtonModifier);
    send({});
}

} // namespace UiHarness
