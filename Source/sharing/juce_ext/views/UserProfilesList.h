#pragma once

#include "Source/sharing/juce_ext/views/UserProfileListItem.h"
#include "Source/ui/shell/juce_ext/CloseButtonX.h"

#include <memory>
#include <vector>

namespace Rigvale::Sharing
{

/** The window content that lists the followers or the followed users of a profile (384 x 456):
    the title, a close button and one scrolling row per user, in the order received. The list
    is a snapshot: following someone in a row changes that row only. Message thread. */
class UserProfilesList : public juce::Component
{
public:
    static constexpr int designWidth = 384;

    UserProfilesList(const juce::String& title, std::vector<PatchmartUserInfo> users, SharingBrowserView* mainView,
                     PatchmartManager* manager);
    ~UserProfilesList() override;

    void resized() override;

    const std::vector<std::unique_ptr<UserProfileListItem>>& getRows() const noexcept { return rows; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getRowHolder() noexcept { return rowHolder; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Button& getCloseButton() noexcept { return *closeButton; }

private:
    juce::Label titleLabel;
    std::vector<std::unique_ptr<UserProfileListItem>> rows;
    std::unique_ptr<CloseButtonX> closeButton;
    juce::Component rowHolder;
    juce::Viewport viewport;
};

} // namespace Rigvale::Sharing
