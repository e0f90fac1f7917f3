/*
 * Carries what the profile views have in common: labels and buttons filled from a user record, the
 * round picture, the follow action and the follower lists. The picture comes from the cache folder
 * or a background download and is passed through a small locked state with a ready flag. Follow
 * and list requests go through the manager's session check, then a job, then a function that
 * updates the component. Those steps hold a SafePointer, because the component may be deleted
 * between them.
 */
#include "Source/sharing/juce_ext/views/UserProfileBase.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/views/ProfilePictureCache.h"
#include "Source/sharing/juce_ext/views/SharingIcons.h"
#include "Source/sharing/juce_ext/views/UserProfileLookAndFeels.h"
#include "Source/sharing/juce_ext/views/UserProfilesList.h"
#include "Source/ui/shell/juce_ext/CachedResampledImage.h"
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

juce::String text(const std::string& utf8) { return juce::String::fromUTF8(utf8.c_str()); }

// The caption is also the component name and the tooltip, so a caller that needs a fixed name must
// set it again afterwards.
void setButtonText(juce::TextButton& button, const juce::String& value)
{
    button.setName(value);
    button.setButtonText(value);
    button.setTooltip(value);
}

juce::String followersText(int32_t count) { return juce::String(count) + " Followers"; }

} // namespace

// Returned by reference, so an assignment redirects later picture lookups; the default is worked
// out once, at the first call.
juce::File& UserProfileBase::pictureFolder()
{
    static juce::File folder = ProfilePictureCache::defaultFolder();
    return folder;
}

UserProfileBase::UserProfileBase(PatchmartUserInfo info, SharingBrowserView* browser, PatchmartManager* managerToUse)
    : userInfo(std::move(info)), mainView(browser), manager(managerToUse)
{
    nameLabel.setName("User Name");
    nameLabel.setText(text(userInfo.name), juce::dontSendNotification);
    nameLabel.setTooltip(text(userInfo.name));
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    setButtonText(followersButton, followersText(userInfo.num_followers));
    setButtonText(followingButton, juce::String(userInfo.num_followees) + " Following");
    followButton.setName("FollowButton");
    // A record that doesn't say whether the user is followed counts as not followed.
    setFollowing(userInfo.is_following.value_or(false));
    // Child components without a look and feel of their own inherit this one; the follow button is
    // given its own.
    setLookAndFeel(&UserProfileLookAndFeel::getInstance());
    followButton.setLookAndFeel(&UserProfileFollowBtnLookAndFeel::getInstance());

    followButton.onClick = [this] { toggleFollow(); };
    followersButton.onClick = [this] { showFollowers(); };
    followingButton.onClick = [this] { showFollowing(); };

    loadPicture();
    if (userInfo.user_type != "regular")
        badge = makeSharingIcon("checked.svg", juce::Colour(0xff2196f5));
}

// Both are detached before the components go, as JUCE requires that no component still refers to a
// look and feel that is destroyed.
UserProfileBase::~UserProfileBase()
{
    followButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

// ---- the picture --------------------------------------------------------------------------------

void UserProfileBase::loadPicture()
{
    // There are three ways to settle: no usable address gives no picture, a cached file is decoded
    // right here, and anything else is downloaded in the background.
    const std::optional<juce::File> file = ProfilePictureCache::fileFor(pictureFolder(), userInfo.image, userInfo.image_url);
    if (!file)
    {
        picture->ready = true;
        return;
    }
    // With no manager there is nothing to download with, so a missing file just loads as a null
    // image and the default icon is drawn.
    if (file->existsAsFile() || manager == nullptr)
    {
        picture->image = juce::ImageFileFormat::loadFrom(*file);
        picture->ready = true;
        return;
    }
    // The job works on captured copies and reads no member of the component, which may be gone by
    // then. The SafePointer is only tested later, on the message thread.
    manager->runInBackground([state = picture, client = manager->shareClient(), url = userInfo.image_url, target = *file,
                              self = juce::Component::SafePointer<juce::Component>(this)] {
        std::vector<uint8_t> bytes;
        juce::Image image;
        // downloadFile returns an error text, empty on success. After a failure the image stays
        // null.
        if (client->downloadFile(url, bytes).empty())
            image = ProfilePictureCache::store(target, bytes);
        {
            const std::scoped_lock hold(state->lock);
            state->image = image;
        }
        // Set after the image, so whoever sees ready finds the final result, and set on failure
        // too, so that nobody waits for a picture that won't come.
        state->ready = true;
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->repaint();
        });
    });
}

juce::Image UserProfileBase::currentPicture()
{
    // A null image stands both for "not settled yet" and for "no picture"; drawing treats them
    // alike.
    if (!picture->ready.load())
        return {};
    const std::scoped_lock hold(picture->lock);
    return picture->image;
}

void UserProfileBase::replacePicture(const juce::Image& image)
{
    {
        // The lock covers only the assignment and is released before the repaint.
        const std::scoped_lock hold(picture->lock);
        picture->image = image;
    }
    picture->ready = true;
    repaint();
}

void UserProfileBase::drawProfileImage(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Restores the caller's clip region on every way out, including the early return below.
    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path circle;
    circle.addEllipse(area);
    g.reduceClipRegion(circle);
    g.setColour(juce::Colour(0xff222222));
    g.fillRect(area);
    const juce::Image image = currentPicture();
    if (image.isValid())
    {
        // Comparing two juce::Image objects tests whether they share the same pixel data, not the
        // pixels, so it is cheap per paint. The resampled copy is rebuilt only when another
        // picture has arrived.
        if (profileImage == nullptr || !(profileSource == image))
        {
            profileImage = std::make_unique<CachedResampledImage>(image);
            profileSource = image;
        }
        profileImage->draw(g, area.toNearestInt());
        return;
    }
    // The default icon takes 52/101 of the circle: 52 pixels when the area is 101 wide. The
    // drawing may be missing, and then only the dark disc shows.
    if (auto icon = makeSharingIcon("Artist Pack Icon.svg", juce::Colours::black))
        icon->drawWithin(g, area.withSizeKeepingCentre(area.getWidth() * 52.0f / 101.0f, area.getHeight() * 52.0f / 101.0f),
                         juce::RectanglePlacement::centred, 1.0f);
}

// Rounded up so that the text fits whole: 80.2 becomes 81.
float UserProfileBase::nameWidth(const juce::Font& font) const { return std::ceil(font.getStringWidthFloat(nameLabel.getText())); }

void UserProfileBase::placeBadge(juce::Rectangle<float> box)
{
    if (badge == nullptr)
        return;
    // Grows the box outwards to whole pixels, so 10.4 to 20.6 becomes 10 to 21.
    const juce::Rectangle<int> pixels = box.getSmallestIntegerContainer();
    badge->setTransformToFit(pixels.toFloat(), juce::RectanglePlacement::centred);
}

// ---- follow and the user lists ------------------------------------------------------------------

void UserProfileBase::setFollowing(bool following)
{
    setButtonText(followButton, following ? "Following" : "Follow");
    // setButtonText has just named the button after its caption, so the fixed name is put back.
    followButton.setName("FollowButton");
    followButton.setToggleState(following, juce::dontSendNotification);
}

void UserProfileBase::toggleFollow()
{
    // The session check and the job can outlast this component, so each stage tests the pointer
    // before using it.
    const juce::Component::SafePointer<UserProfileBase> self(this);
    manager->runWithSession(
        this,
        [self] {
            if (self == nullptr)
                return;
            juce::Component* parent = self->getParentComponent();
            // Client, name and current state are copied before the job starts, so its body touches
            // no component. The state at that moment picks the direction: a followed user is
            // unfollowed.
            self->manager->runJob(parent != nullptr ? *parent : *self.getComponent(), *self, "Loading",
                                  [self, client = self->manager->shareClient(), name = self->userInfo.name,
                                   following = self->userInfo.is_following.value_or(false)] {
                                      const std::string error = following ? client->unfollowUser(name) : client->followUser(name);
                                      return std::function<void()>([self, error] {
                                          if (self != nullptr)
                                              self->followFinished(error);
                                      });
                                  });
        },
        false);
}

// An empty error means success. On failure the record, button and count stay as they were.
void UserProfileBase::followFinished(const std::string& error)
{
    if (!error.empty())
    {
        manager->getDialogs().showMessage(*getTopLevelComponent(), "User Follow Action Failed", text(error), nullptr);
        return;
    }
    // The record is updated locally without fetching it again: with 12 followers and not followed,
    // a success gives "13 Followers" and a button reading "Following".
    const bool following = !userInfo.is_following.value_or(false);
    userInfo.is_following = following;
    userInfo.num_followers += following ? 1 : -1;
    setFollowing(following);
    setButtonText(followersButton, followersText(userInfo.num_followers));
}

void UserProfileBase::showFollowers() { showUserList(true); }
void UserProfileBase::showFollowing() { showUserList(false); }

void UserProfileBase::showUserList(bool followers)
{
    const juce::Component::SafePointer<UserProfileBase> self(this);
    manager->runWithSession(
        this,
        [self, followers] {
            if (self == nullptr)
                return;
            juce::Component* parent = self->getParentComponent();
            self->manager->runJob(parent != nullptr ? *parent : *self.getComponent(), *self, "Loading",
                                  [self, followers, client = self->manager->shareClient(), name = self->userInfo.name] {
                                      // Shared, because std::function needs a copyable lambda and
                                      // the list has to pass from the job to the function it
                                      // returns.
                                      auto list = std::make_shared<PatchmartUserList>();
                                      const std::string error =
                                          followers ? client->getFollowers(name, *list) : client->getFollowees(name, *list);
                                      // The captured pointer is const in here but the list it
                                      // points to isn't, so the users can be moved out without a
                                      // mutable lambda.
                                      return std::function<void()>([self, followers, error, list] {
                                          if (self == nullptr)
                                              return;
                                          if (!error.empty())
                                              self->manager->getDialogs().showMessage(
                                                  *self->getTopLevelComponent(), "User Following Data Action Failed", text(error), nullptr);
                                          else
                                              self->showUserListWindow(followers ? "Followers" : "Following", std::move(list->users));
                                      });
                                  });
        },
        false);
}

void UserProfileBase::showUserListWindow(const juce::String& title, std::vector<PatchmartUserInfo> users)
{
    // Without a display no window is built and the fetched users are dropped.
    if (!hasDisplay())
        return;
    juce::AlertWindow* window =
        createEmbeddedAlertWindow(juce::MessageBoxIconType::NoIcon, {}, {}, getTopLevelComponent(), &PopupAlertsLookAndFeel::getInstance());
    auto list = std::make_shared<UserProfilesList>(title, std::move(users), mainView, manager);
    // An AlertWindow doesn't own its custom components, so the shared pointer is also handed to
    // showEmbeddedModal below.
    window->addCustomComponent(list.get());
    showEmbeddedModal(window, nullptr, false, list);
}

} // namespace Rigvale::Sharing
