#pragma once

// Finders for what the sharing views show inside a component, and a click at a component's
// centre through its window, as the display's mouse would give it.

#include "tests/ui/harness/SyntheticMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Rigvale::Sharing::test
{

/** The first component of that type below the parent, depth first. */
template <typename T>
T* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (auto* nested = findChild<T>(*child))
            return nested;
    }
    return nullptr;
}

/** The alert window of that title among the parent's children (an embedded box). */
inline juce::AlertWindow* alertTitled(juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
        if (auto* window = dynamic_cast<juce::AlertWindow*>(child); window != nullptr && window->getName() == title)
            return window;
    return nullptr;
}

inline void clickCentre(juce::Component& target) { UiHarness::clickThroughPeer(target, target.getLocalBounds().getCentre().toFloat()); }

} // namespace Rigvale::Sharing::test
