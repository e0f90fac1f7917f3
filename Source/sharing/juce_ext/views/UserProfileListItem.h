#pragma once

#include "Source/sharing/juce_ext/views/UserProfileBase.h"

namespace Rigvale::Sharing
{

/** One row of a followers or following list (376 x 60 design units): picture, name, verified
    mark and follow button. A click anywhere but on the follow button closes the list's own
    window (only that one: other modal windows of the editor stay) and then lists the user's
    items in the sharing browser. Message thread. */
class UserProfileListItem : public UserProfileBase
{
public:
    static constexpr int designWidth = 376;

    UserProfileListItem(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager);
    ~UserProfileListItem() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The click on the row (or on one of its children). */
    void rowClicked(const juce::Component* clicked);

private:
    class ThisMouseListener : public juce::MouseListener
    {
    public:
        explicit ThisMouseListener(UserProfileListItem& owner) : row(owner) {}
        void mouseUp(const juce::MouseEvent& event) override { row.rowClicked(event.originalComponent); }

    private:
        UserProfileListItem& row;
    };

    ThisMouseListener rowListener{ *this };
};

} // namespace Rigvale::Sharing
