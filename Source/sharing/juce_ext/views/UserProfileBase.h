#pragma once

#include "Source/sharing/PatchmartRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

class CachedResampledImage;

namespace Rigvale::Sharing
{

class PatchmartManager;
class SharingBrowserView;

/** The common part of every view of one sharing user (the profile above a user's items, a row of
    a followers list, the profile editor): the user's record, the name label, the two count
    buttons, the follow button and the verified mark, the user's picture drawn in a circle, and
    the buttons' actions (follow or unfollow, list the followers or the users followed). It adds
    none of its children: each view adds what it shows and lays it out.

    The picture comes from the picture cache (no request when it is there) or is fetched once on
    the manager's worker thread with the client's bounded plain request: a stalled picture server
    never holds up the view, and a view destroyed meanwhile is never touched (the fetch keeps its
    own state and repaints through a weak reference). imageReady is set once the picture state is
    settled (loaded, none, or the fetch ended), after the picture was stored.

    The follow state and the followers count change only after the service agreed. */
class UserProfileBase : public juce::Component
{
public:
    UserProfileBase(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager);
    ~UserProfileBase() override;

    /** Draws the picture (or the default one) clipped to the ellipse in the area. */
    void drawProfileImage(juce::Graphics& g, juce::Rectangle<float> area);

    bool isImageReady() const noexcept { return picture->ready.load(); }

    /** The buttons' actions. */
    void toggleFollow();
    void showFollowers();
    void showFollowing();

    const PatchmartUserInfo& getUserInfo() const noexcept { return userInfo; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::TextButton& getFollowersButton() noexcept { return followersButton; }
    juce::TextButton& getFollowingButton() noexcept { return followingButton; }
    juce::TextButton& getFollowButton() noexcept { return followButton; }
    juce::Drawable* getBadge() const noexcept { return badge.get(); }

    /** The picture cache's folder (tests move it). */
    static juce::File& pictureFolder();

protected:
    /** A design box scaled by the unit and widened to whole pixels. */
    static juce::Rectangle<int> scaled(float x, float y, float width, float height, float unit)
    {
        return (juce::Rectangle<float>(x, y, width, height) * unit).getSmallestIntegerContainer();
    }
    /** The width of the user's name in the font, rounded up. */
    float nameWidth(const juce::Font& font) const;
    /** The badge's box: after the name's text when it follows the name. */
    void placeBadge(juce::Rectangle<float> box);
    /** Replaces the picture with one the user chose (the profile editor). */
    void replacePicture(const juce::Image& image);
    /** The current picture, or a null image. */
    juce::Image currentPicture();

    PatchmartUserInfo userInfo;
    SharingBrowserView* const mainView;
    PatchmartManager* const manager;
    juce::Label nameLabel;
    juce::TextButton followersButton;
    juce::TextButton followingButton;
    juce::TextButton followButton;
    std::unique_ptr<juce::Drawable> badge;

private:
    /** The picture as the fetch hands it over: stored under the lock, then ready set. */
    struct Picture
    {
        std::mutex lock;
        juce::Image image;
        std::atomic<bool> ready{ false };
    };

    void loadPicture();
    void followFinished(const std::string& error);
    void showUserList(bool followers);
    void showUserListWindow(const juce::String& title, std::vector<PatchmartUserInfo> users);
    void setFollowing(bool following);

    std::shared_ptr<Picture> picture = std::make_shared<Picture>();
    std::unique_ptr<CachedResampledImage> profileImage; // made from picture on the message thread
    juce::Image profileSource;
};

} // namespace Rigvale::Sharing
