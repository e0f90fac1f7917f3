/*
 * Shows one user as a row and turns a click on it into a new query in the browser. A listener on
 * the row and its children brings each mouse release to rowClicked, which uses the component
 * clicked to leave the follow button's clicks alone. For other clicks it posts the query change
 * and then ends the list window's modal state, so the query waits in the message queue until the
 * click has been handled.
 */
#include "Source/sharing/juce_ext/views/UserProfileListItem.h"

#include "Source/sharing/juce_ext/views/SharingBrowserView.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

UserProfileListItem::UserProfileListItem(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager)
    : UserProfileBase(std::move(info), mainView, manager)
{
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(followButton);
    if (badge != nullptr)
        addAndMakeVisible(*badge);
    // The true includes nested children; without it a click on the name label would not reach the
    // row.
    addMouseListener(&rowListener, true);
}

UserProfileListItem::~UserProfileListItem() { removeMouseListener(&rowListener); }

void UserProfileListItem::paint(juce::Graphics& g)
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    drawProfileImage(g, juce::Rectangle<float>(0.0f, 1.0f, 58.0f, 58.0f) * u);
}

void UserProfileListItem::resized()
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    const juce::Font nameFont = juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(19.2f * u);
    nameLabel.setFont(nameFont);
    nameLabel.setBounds(scaled(77, 21, 195, 24, u));
    followButton.setBounds(scaled(274, 19, 100, 32, u));
    placeBadge((juce::Rectangle<float>(88, 25, 27, 16) * u).translated(nameWidth(nameFont), 0.0f));
}

void UserProfileListItem::rowClicked(const juce::Component* clicked)
{
    if (clicked == &followButton || followButton.isParentOf(clicked))
        return;
    // The browser's query changes after the window closed; the browser outlives its lists, but
    // the posted call checks that its component still exists all the same.
    if (mainView != nullptr)
        juce::MessageManager::callAsync([browser = mainView,
                                         alive = juce::Component::SafePointer<juce::Component>(&mainView->getBrowserComponent()),
                                         name = userInfo.name] {
            // The name is a copy, because the row may be destroyed with its window before this
            // call runs.
            if (alive != nullptr)
                browser->showUserItems(name);
        });
    if (auto* window = findParentComponentOfClass<juce::AlertWindow>())
        window->exitModalState(0);
}

} // namespace Rigvale::Sharing
