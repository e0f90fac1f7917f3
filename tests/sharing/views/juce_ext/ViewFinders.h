#pragma once

// Finders for what the sharing views show inside a component, a click at a component's centre
// through its window, as the display's mouse would give it, and the pictures a whole session's
// steps are written as.

#include "Source/sharing/juce_ext/views/PatchmartItem.h"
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

/** A left click at the target's centre through its window. */
inline void clickCentre(juce::Component& target) { UiHarness::clickThroughPeer(target, target.getLocalBounds().getCentre().toFloat()); }

/** True once the browser's first page has arrived and holds items. */
inline bool firstPageFilled(PatchmartMainComponent& browser)
{
    const auto& pages = browser.getItemList().getPages();
    return !pages.empty() && pages[0]->loadState == SinglePageItemViewer::filled && !pages[0]->getItems().empty();
}

/** The first card of the browser's first page; nullptr before the page arrived. */
inline PatchmartItem* firstCard(PatchmartMainComponent& browser)
{
    return firstPageFilled(browser) ? browser.getItemList().getPages()[0]->getItems()[0].get() : nullptr;
}

/** A search as a user starts it: the text in the search field, then Return. */
inline void search(PatchmartMainComponent& browser, const juce::String& text)
{
    browser.getSearchEditor().setText(text, false);
    browser.getSearchEditor().onReturnKey();
}

/** Clicks the card's author name through its window; false when the card shows no such label. */
inline bool clickAuthor(PatchmartItem& card)
{
    for (auto* child : card.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == juce::String(card.getInfo().user_name))
        {
            clickCentre(*label);
            return true;
        }
    return false;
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

} // namespace Rigvale::Sharing::test
