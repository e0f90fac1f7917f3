#pragma once

#include "Source/sharing/juce_ext/views/UserProfileBase.h"

namespace Rigvale::Sharing
{

/** The profile above a user's items in the sharing browser (600 x 200 design units): picture,
    name with the verified mark, the bio in a read-only box that wraps and scrolls, the follow
    button (not on the signed-in user's own profile) and the two count buttons. Message thread. */
class UserProfileComponent : public UserProfileBase
{
public:
    static constexpr int designWidth = 600;

    UserProfileComponent(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager, bool ownProfile = false);
    ~UserProfileComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor& getBioEditor() noexcept { return bioEditor; }

private:
    juce::TextEditor bioEditor;
};

} // namespace Rigvale::Sharing
