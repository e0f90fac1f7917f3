#pragma once

#include "Source/sharing/PatchmartRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Rigvale::Sharing
{

/** What the item list and its cards need of the sharing browser view that holds them: listing
    one user's items, the component their progress windows cover, and the profile header shown
    above a user's items. The browser view outlives the list and every card. Message thread. */
class SharingBrowserView
{
public:
    virtual ~SharingBrowserView() = default;

    /** Lists the user's items under the user's profile header. */
    virtual void showUserItems(const std::string& userName) = 0;

    /** The browser view itself. */
    virtual juce::Component& getBrowserComponent() = 0;

    /** The header above a user's items (600 x 200 design units); ownProfile when the page showed
        the user's items as the signed-in user's own. This default shows the user's name and
        counts on the profile band; the browser's profile view replaces it. */
    virtual std::unique_ptr<juce::Component> makeProfileHeader(const PatchmartUserInfo& user, bool ownProfile);
};

} // namespace Rigvale::Sharing
