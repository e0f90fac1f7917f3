#pragma once

// Finders for what the sharing views show inside a component, a click at a component's centre
// through its window, as the display's mouse would give it, and the pictures a whole session's
// steps are written as.

#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"
#include "tests/ui/harness/Snapshots.h"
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

/** The first label directly inside the parent that shows the text (an item card's author). */
inline juce::Label* labelShowing(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

/** True once the browser's first page has arrived and holds items. */
inline bool firstPageFilled(PatchmartMainComponent& browser)
{
    const auto& pages = browser.getItemList().getPages();
    return !pages.empty() && pages[0]->loadState == SinglePageItemViewer::filled && !pages[0]->getItems().empty();
}

/** The pictures of a session's steps, written into the folder named by RIGVALE_SHARING_SHOTS
    (nothing is written when it is unset). */
class SessionShots
{
public:
    void write(juce::Component& window, const char* name) const
    {
        if (folder != juce::File())
            UiHarness::writePng(UiHarness::snapshot(window), folder.getChildFile(juce::String(name) + ".png"));
    }

private:
    const juce::String named = juce::SystemStats::getEnvironmentVariable("RIGVALE_SHARING_SHOTS", {});
    const juce::File folder = named.isNotEmpty() ? juce::File(named) : juce::File();
};

inline void clickCentre(juce::Component& target) { UiHarness::clickThroughPeer(target, target.getLocalBounds().getCentre().toFloat()); }

} // namespace Rigvale::Sharing::test
