// The sharing browser and the profile views against the test service: the query each control
// sends (and nothing while hidden), the profile above a user's items with follow and unfollow,
// the followers window and its rows (clicked through the window system), the picture cache, and
// what the profile editor sends.

#include "Source/sharing/juce_ext/views/PatchmartItem.h"
#include "Source/sharing/juce_ext/views/PatchmartLookAndFeels.h"
#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"
#include "Source/sharing/juce_ext/views/ProfilePictureCache.h"
#include "Source/sharing/juce_ext/views/UserProfileComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"
#include "Source/sharing/juce_ext/views/UserProfilesList.h"
#include "tests/sharing/views/juce_ext/ViewFinders.h"
#include "tests/sharing/views/juce_ext/ViewsKit.h"

#include <map>

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;
using Query = std::map<std::string, std::string>;

/** The parameters of a logged search (values as sent: the tests use plain ones). */
Query queryOf(const LoggedRequest& request)
{
    Query query;
    const auto start = request.path.find('?');
    juce::StringArray pairs;
    // Without a "?" the start is the end of the path, which gives no pairs and an empty map.
    // "/v1/presets?page=1&sort=desc_popularity" gives page = 1 and sort = desc_popularity. A pair
    // without "=" is kept with an empty value, and of two equal names the later one wins.
    pairs.addTokens(juce::String(request.path.substr(start == std::string::npos ? request.path.size() : start + 1)), "&", {});
    for (const auto& pair : pairs)
        query[pair.upToFirstOccurrenceOf("=", false, false).toStdString()] =
            juce::URL::removeEscapeChars(pair.fromFirstOccurrenceOf("=", false, false)).toStdString();
    return query;
}

// Searches the whole tree below the parent, depth first, a match before its own descendants. The
// parent itself is not tested, and the search goes on inside a component that matched.
std::vector<juce::Component*> childrenOfType(juce::Component& parent, const std::function<bool(juce::Component&)>& matches)
{
    std::vector<juce::Component*> found;
    for (auto* child : parent.getChildren())
    {
        if (matches(*child))
            found.push_back(child);
        auto nested = childrenOfType(*child, matches);
        found.insert(found.end(), nested.begin(), nested.end());
    }
    return found;
}

class ProfileViewsTest : public SharingViewsTest
{
protected:
    void SetUp() override
    {
        SharingViewsTest::SetUp();
        signIn();
        // A random name keeps each test's pictures apart, so none finds a file that another has
        // cached.
        pictures = folderHolder.getFile().getSiblingFile("pictures-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        previousPictures = UserProfileBase::pictureFolder();
        // pictureFolder() returns a reference to a setting shared by all profile components. The
        // old value is saved here and must be put back in TearDown(), or later tests would use a
        // deleted folder.
        UserProfileBase::pictureFolder() = pictures;
        // A desktop window, so clicks come through the window system.
        requester.setBounds(0, 0, 980, 637);
        requester.addToDesktop(0);
        requester.setVisible(true);
        view = std::make_unique<PatchmartMainComponent>(*manager, nullptr);
        // The view is added hidden so that building it sends no search; each test decides when the
        // first one goes out.
        view->setVisible(false);
        requester.addChildComponent(*view);
        view->setBounds(requester.getLocalBounds());
        // Signing in has already made requests. Clearing the log last lets the tests count from
        // zero.
        service.clearLog();
    }

    void TearDown() override
    {
        // Index 0 is the topmost active modal component. Ending it makes the next one the topmost,
        // so the loop runs until none is left, also after a test that stopped halfway.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0))
            modal->exitModalState(0);
        // The callbacks of the closed windows run now, while the view they may refer to still
        // exists.
        pumpFor(50ms);
        // The view holds a reference to the manager, so it goes before the base class takes its
        // own parts down.
        view.reset();
        requester.removeFromDesktop();
        UserProfileBase::pictureFolder() = previousPictures;
        pictures.deleteRecursively();
        SharingViewsTest::TearDown();
    }

    // Reads the service's log afresh at each call and returns the searches in the order in which
    // they arrived.
    std::vector<Query> searches()
    {
        std::vector<Query> found;
        for (const auto& request : service.requestsTo("GET", "/v1/presets"))
            found.push_back(queryOf(request));
        return found;
    }

    /** Waits for the nth search (from 1) and the list's first page. */
    Query awaitSearch(size_t count)
    {
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. The test
        // goes on with an empty query, whose checks then fail.
        EXPECT_TRUE(pumpUntil([&] { return searches().size() >= count; }));
        // The result is ignored: this wait only lets the list settle, so that the next action does
        // not meet a page that is still loading.
        pumpUntil([&] {
            const auto& pages = view->getItemList().getPages();
            return !pages.empty() && pages[0]->loadState == SinglePageItemViewer::filled;
        });
        auto all = searches();
        // Returns the query with the asked number and not the newest one, so an extra search
        // cannot pass for the expected one.
        return all.size() >= count ? all[count - 1] : Query{};
    }

    // Null when the list has no header or one of another type. Tests ask again after each change
    // of user, because the list then gets a different header.
    UserProfileComponent* header() { return dynamic_cast<UserProfileComponent*>(view->getItemList().getHeader()); }

    juce::AlertWindow* listWindow()
    {
        // An alert window counts only if it contains a list of profiles, so other boxes open over
        // the editor are not mistaken for it.
        auto windows = childrenOfType(requester, [](juce::Component& c) {
            return dynamic_cast<juce::AlertWindow*>(&c) != nullptr && findChild<UserProfilesList>(c) != nullptr;
        });
        return windows.empty() ? nullptr : dynamic_cast<juce::AlertWindow*>(windows.front());
    }

    juce::File pictures, previousPictures;
    std::unique_ptr<PatchmartMainComponent> view;
};

TEST_F(ProfileViewsTest, EachControlSendsItsQueryAndNothingGoesOutWhileHidden)
{
    pumpFor(50ms);
    EXPECT_TRUE(searches().empty()); // built with "Most Popular" selected, nothing sent
    EXPECT_EQ(view->getFilterBox().getText(), "All");

    view->setVisible(true);
    Query q = awaitSearch(1);
    EXPECT_EQ(q["sort"], "desc_popularity");
    EXPECT_EQ(q["page"], "1");
    // count() is used because reading a missing key with [] would add it to the map, and the sum
    // would no longer be 0.
    EXPECT_EQ(q.count("entity_type") + q.count("user_name") + q.count("search"), 0u);

    // The id in the box and the number in the query differ: entry 3 asks for entity_type_4. The
    // synchronous notification runs the box's handler inside this call.
    view->getFilterBox().setSelectedId(3, juce::sendNotificationSync); // "Rig"
    q = awaitSearch(2);
    EXPECT_EQ(q["entity_type"], "entity_type_4");

    view->showUserItems("bob"); // keeps sort and filter
    q = awaitSearch(3);
    EXPECT_EQ(q["user_name"], "bob");
    EXPECT_EQ(q["entity_type"], "entity_type_4");

    view->getSortBox().setSelectedId(3, juce::sendNotificationSync); // keeps the user
    q = awaitSearch(4);
    EXPECT_EQ(q["sort"], "desc_datetime");
    EXPECT_EQ(q["user_name"], "bob");

    search(*view, "Crunch"); // drops the user
    q = awaitSearch(5);
    EXPECT_EQ(q["search"], "Crunch");
    EXPECT_EQ(q.count("user_name"), 0u);

    search(*view, {}); // an empty search sends no search text
    q = awaitSearch(6);
    EXPECT_EQ(q.count("search"), 0u);

    view->showUserItems("bob");
    awaitSearch(7);
    // Set without a notification, so the text starts no search of its own and is simply there for
    // the home button to clear.
    view->getSearchEditor().setText("x", false);
    view->getHomeButton().onClick(); // everything back, one request
    q = awaitSearch(8);
    // Home resets sort, filter, user and search text, and each of these could send a search by
    // itself. The pause lets such extra ones arrive before the count is compared: seven before,
    // one for home.
    pumpFor(100ms);
    EXPECT_EQ(searches().size(), 8u);
    EXPECT_EQ(q["sort"], "desc_popularity");
    EXPECT_EQ(q.count("entity_type") + q.count("user_name") + q.count("search"), 0u);
    EXPECT_EQ(view->getSearchEditor().getText(), "");
    EXPECT_EQ(view->getFilterBox().getSelectedId(), 1);

    // The broadcast while hidden sends nothing; the next showing runs page 1 anyway.
    view->getExitButton().onClick();
    EXPECT_FALSE(view->isVisible());
    manager->sendActionMessage(PatchmartManager::listNeedsUpdate);
    // Time for a search that should not come; the count stays at the eight from before the screen
    // was closed.
    pumpFor(150ms);
    EXPECT_EQ(searches().size(), 8u);
    view->setVisible(true);
    q = awaitSearch(9);
    EXPECT_EQ(q["page"], "1");
    // The same broadcast as above, now with the view visible, does send a search: the tenth.
    manager->sendActionMessage(PatchmartManager::listNeedsUpdate);
    awaitSearch(10);
}

TEST_F(ProfileViewsTest, AUserPageShowsTheProfileAndFollowChangesItOnlyOnSuccess)
{
    view->setVisible(true);
    awaitSearch(1);
    // The full list has no header; only a user's page gets one.
    EXPECT_EQ(header(), nullptr);
    view->showUserItems("bob");
    awaitSearch(2);
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr; }));
    // This reference is good only while bob's page is shown. The checks after the switch to alice
    // call header() again.
    UserProfileComponent& bob = *header();
    EXPECT_EQ(bob.getNameLabel().getText(), "bob");
    EXPECT_NE(bob.getBadge(), nullptr); // "verified"
    EXPECT_EQ(bob.getFollowButton().getButtonText(), "Follow");
    EXPECT_EQ(bob.getFollowersButton().getButtonText(), "0 Followers");
    EXPECT_EQ(bob.getFollowingButton().getButtonText(), "1 Following");

    // A refused follow changes nothing and says why.
    service.script({ { "method", "POST" }, { "path_prefix", "/v1/user_actions/follow" }, { "status", 500 }, { "body", "{}" } });
    bob.toggleFollow();
    ASSERT_TRUE(pumpUntil([&] { return !shown->messages.empty(); }));
    EXPECT_EQ(shown->messages[0].title, "User Follow Action Failed");
    EXPECT_EQ(bob.getFollowButton().getButtonText(), "Follow");
    EXPECT_FALSE(bob.getFollowButton().getToggleState());

    bob.toggleFollow();
    ASSERT_TRUE(pumpUntil([&] { return bob.getFollowButton().getButtonText() == "Following"; }));
    EXPECT_TRUE(bob.getFollowButton().getToggleState());
    EXPECT_EQ(bob.getFollowersButton().getButtonText(), "1 Followers");
    // Following bob raises the number of his followers, not the number of users he follows.
    EXPECT_EQ(bob.getFollowingButton().getButtonText(), "1 Following");
    bob.toggleFollow();
    ASSERT_TRUE(pumpUntil([&] { return bob.getFollowButton().getButtonText() == "Follow"; }));
    EXPECT_EQ(bob.getFollowersButton().getButtonText(), "0 Followers");
    // Two POSTs, the refused one and the accepted one, and one DELETE for the unfollow.
    EXPECT_EQ(service.requestsTo("POST", "/v1/user_actions/follow/bob").size(), 2u);
    EXPECT_EQ(service.requestsTo("DELETE", "/v1/user_actions/follow/bob").size(), 1u);

    // One's own page (the service marks alice's items as the signed-in user's) offers no
    // following of oneself; another user's page still does.
    view->showUserItems("alice");
    awaitSearch(3);
    // Waiting for the name and not just for a header matters, as bob's old header may still be in
    // place when the search has been answered.
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && header()->getNameLabel().getText() == "alice"; }));
    // The button may be hidden or left out of the header altogether; either way the user cannot
    // see it.
    EXPECT_FALSE(header()->getFollowButton().isVisible() && header()->getFollowButton().getParentComponent() == header());
    view->showUserItems("bob");
    awaitSearch(4);
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && header()->getNameLabel().getText() == "bob"; }));
    EXPECT_EQ(header()->getFollowButton().getParentComponent(), header());
}

TEST_F(ProfileViewsTest, TheFollowersWindowAndARowClickThatClosesOnlyItsOwnWindow)
{
    view->setVisible(true);
    view->showUserItems("alice");
    // Two searches are expected: showing the view sends the first and choosing alice the second.
    awaitSearch(2);
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr; }));
    EXPECT_EQ(header()->getBadge(), nullptr); // "regular"

    // An empty list still opens its window; its close button ends it.
    header()->showFollowing();
    ASSERT_TRUE(pumpUntil([&] { return listWindow() != nullptr; }));
    UserProfilesList* list = findChild<UserProfilesList>(*listWindow());
    EXPECT_EQ(list->getTitleLabel().getText(), "Following");
    EXPECT_TRUE(list->getRows().empty());
    // triggerClick() posts the click to the message queue, so the window closes only once messages
    // are pumped. The list pointer is stale after that and is looked up again for the next window.
    list->getCloseButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return listWindow() == nullptr; }));

    // Another modal window of the editor (a question, say) is open under the list.
    juce::Component other;
    other.setBounds(0, 0, 10, 10);
    requester.addAndMakeVisible(other);
    // Made modal before the list's window opens, so it lies beneath it. A row click that ended all
    // modal windows would end this one too, which is checked after the click.
    other.enterModalState(false);

    header()->showFollowers();
    ASSERT_TRUE(pumpUntil([&] { return listWindow() != nullptr; }));
    list = findChild<UserProfilesList>(*listWindow());
    ASSERT_EQ(list->getRows().size(), 1u);
    UserProfileListItem& row = *list->getRows()[0];
    EXPECT_EQ(row.getNameLabel().getText(), "bob");
    EXPECT_NE(row.getBadge(), nullptr);
    EXPECT_FALSE(row.getFollowersButton().isVisible());

    // The row's follow button toggles only; the window stays.
    clickCentre(row.getFollowButton());
    // The button's text changes only after the service has answered. The window must still be
    // there then, although a click elsewhere on the row would have closed it.
    ASSERT_TRUE(pumpUntil([&] { return row.getFollowButton().getButtonText() == "Following"; }));
    EXPECT_NE(listWindow(), nullptr);

    // A click on the name closes the list's window only and lists bob's items.
    clickCentre(row.getNameLabel());
    ASSERT_TRUE(pumpUntil([&] { return view->getUserFilter() == std::optional<std::string>("bob"); }));
    EXPECT_EQ(listWindow(), nullptr);
    EXPECT_TRUE(other.isCurrentlyModal());
    // Ended by hand before the local component leaves scope.
    other.exitModalState(0);
    awaitSearch(3);
    EXPECT_EQ(searches().back()["user_name"], "bob");
}

TEST_F(ProfileViewsTest, ACardsAuthorNameClickedThroughTheWindowListsTheAuthor)
{
    view->setVisible(true);
    awaitSearch(1);
    ASSERT_FALSE(view->getItemList().getPages().empty());
    auto& items = view->getItemList().getPages()[0]->getItems();
    ASSERT_FALSE(items.empty());
    PatchmartItem& card = *items[0];
    // A copy, because the click replaces the list's contents and with them the card this name
    // comes from.
    const std::string author = card.getInfo().user_name;
    ASSERT_TRUE(clickAuthor(card));
    ASSERT_TRUE(pumpUntil([&] { return searches().size() >= 2; }));
    EXPECT_EQ(view->getUserFilter(), std::optional<std::string>(author));
    EXPECT_EQ(searches().back()["user_name"], author);
}

// Goes through the cache in stages that build on each other: names that are refused, file names by
// address, a first fetch, a read from the file, and then failing fetches after the file has been
// deleted.
TEST_F(ProfileViewsTest, ThePictureCache)
{
    const std::string url = service.baseAddress() + "/images/1001.jpg";
    // Names that are no plain file name are no picture: nothing requested, nothing written.
    for (const std::string name : { "../x", "a/b", ".", "..", "", "a\\b" })
    {
        // The picture's name varies while its address is a good one, so it is the name alone that
        // must stop the fetch.
        PatchmartUserInfo user{ "eve", "regular", 0, 0, name, "", url, std::nullopt };
        UserProfileComponent profile(user, view.get(), manager.get());
        // Ready straight after construction means that there is nothing to wait for, not that a
        // picture was found.
        EXPECT_TRUE(profile.isImageReady()) << name;
    }
    // A good name without an address gives no file either, since the address is part of the key.
    EXPECT_FALSE(ProfilePictureCache::fileFor(pictures, "x.jpg", "").has_value());
    // A request started by mistake would reach the service during this pause, before the log and
    // the folder are checked.
    pumpFor(50ms);
    EXPECT_TRUE(service.requestsTo("GET", "/images").empty());
    EXPECT_EQ(pictures.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    // Keyed by the address: one user naming a picture like another's gets a file of its own.
    const auto own = ProfilePictureCache::fileFor(pictures, "1001.jpg", url);
    // Same picture name, different address. The file names must differ, and the ".." inside the
    // address must not lead out of the picture folder, as the parent checks below confirm.
    const auto copy = ProfilePictureCache::fileFor(pictures, "1001.jpg", service.baseAddress() + "/images/evil/../1001.jpg");
    ASSERT_TRUE(own && copy);
    EXPECT_NE(own->getFileName(), copy->getFileName());
    EXPECT_EQ(own->getParentDirectory(), pictures);
    EXPECT_EQ(copy->getParentDirectory(), pictures);

    // alice gets a picture; a header fetches it once, later headers read the file.
    juce::Image square(juce::Image::RGB, 220, 220, true);
    square.clear(square.getBounds(), juce::Colours::green);
    PatchmartProfileUpdate update;
    update.profilePicture = encodeProfilePicture(square, 220);
    // The client's calls return an error text, so an empty string is success. The user is then
    // read back to get the picture name and address that the service assigned.
    ASSERT_EQ(client->updateUserInfo(update, nullptr), "");
    PatchmartUserInfoResult alice;
    ASSERT_EQ(client->getUserInfo(alice), "");
    {
        UserProfileComponent first(alice.user, view.get(), manager.get());
        ASSERT_TRUE(pumpUntil([&] { return first.isImageReady(); }));
    }
    EXPECT_EQ(service.requestsTo("GET", "/images/").size(), 1u);
    const auto cached = ProfilePictureCache::fileFor(pictures, alice.user.image, alice.user.image_url);
    ASSERT_TRUE(cached && cached->existsAsFile());
    // Ready without any pumping, and the number of requests stays at one: the picture came from
    // the file the first header left.
    UserProfileComponent second(alice.user, view.get(), manager.get());
    EXPECT_TRUE(second.isImageReady());
    EXPECT_EQ(service.requestsTo("GET", "/images/").size(), 1u);

    // Garbage is not kept; a stalled picture server holds nobody up, and a header gone during the
    // fetch is not touched.
    cached->deleteFile();
    service.script({ { "method", "GET" }, { "path_prefix", "/images/" }, { "status", 200 }, { "body", "not a picture" } });
    {
        UserProfileComponent garbage(alice.user, view.get(), manager.get());
        // The header becomes ready after a failed fetch too, so nothing waits forever for a broken
        // picture; the data that could not be decoded leaves no file.
        ASSERT_TRUE(pumpUntil([&] { return garbage.isImageReady(); }));
    }
    EXPECT_FALSE(cached->exists());
    service.script({ { "method", "GET" }, { "path_prefix", "/images/" }, { "delay_ms", 4000 }, { "status", 200 }, { "body", "x" } });
    const auto started = std::chrono::steady_clock::now();
    {
        UserProfileComponent stalled(alice.user, view.get(), manager.get());
        EXPECT_FALSE(stalled.isImageReady());
    }
    // The scripted answer takes 4000 ms. Staying below 500 ms shows that neither building nor
    // destroying the header waits for it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    // Pumps messages after the header is gone, so a late callback that still used it would run
    // here.
    pumpFor(100ms);
}

TEST_F(ProfileViewsTest, TheProfileEditorSendsOnlyWhatChanged)
{
    PatchmartUserInfoResult alice;
    ASSERT_EQ(client->getUserInfo(alice), "");
    requester.setSize(980, 637);
    // Asks the log at each call. The counts in this test run on from block to block: none, then
    // one for the bio, then two with the picture.
    const auto posts = [&] { return service.requestsTo("POST", "/v1/user_info"); };
    {
        UserProfileEditor editor(alice.user, view.get(), manager.get());
        requester.addAndMakeVisible(editor);
        EXPECT_EQ(editor.getNameLabel().getX(), 105); // no badge
        EXPECT_FALSE(editor.getFollowButton().isVisible());
        // Nothing was edited, so saving must not send a request at all, not even an empty one.
        editor.saveChanges();
        pumpFor(150ms);
        EXPECT_TRUE(posts().empty());
    }
    {
        UserProfileEditor editor(alice.user, view.get(), manager.get());
        requester.addAndMakeVisible(editor);
        // The true argument asks for a change notification. JUCE delivers it through the message
        // queue, so the editor knows of the change only after the pumping below.
        editor.getBioEditor().setText("Plays loud.", true);
        pumpFor(20ms); // the change notification
        EXPECT_TRUE(editor.isBioChanged());
        editor.saveChanges();
        ASSERT_TRUE(pumpUntil([&] { return posts().size() == 1; }));
        // The body is a multipart form, in which each part carries its field name. Looking for the
        // names shows which fields were sent.
        EXPECT_NE(posts()[0].body.find("name=\"bio\""), std::string::npos);
        EXPECT_EQ(posts()[0].body.find("name=\"profile_pic\""), std::string::npos);
    }
    {
        // A 400 x 300 picture: its centred square (from x 50) as a 220 x 220 JPEG, no bio part.
        juce::Image source(juce::Image::RGB, 400, 300, true);
        source.clear(source.getBounds(), juce::Colours::red);
        // The blue square starts at (400 - 300) / 2 = 50 and leaves a red stripe of 50 pixels on
        // either side. A wrong crop, or a picture squeezed to a square, would bring red to the
        // edges.
        source.clear({ 50, 0, 300, 300 }, juce::Colours::blue);
        juce::TemporaryFile file(".png");
        {
            // The inner scope closes the stream, so the file is complete before the editor reads
            // it. PNG is lossless and keeps the two colours exact.
            juce::FileOutputStream out(file.getFile());
            juce::PNGImageFormat().writeImageToStream(source, out);
        }
        UserProfileEditor editor(alice.user, view.get(), manager.get());
        requester.addAndMakeVisible(editor);
        // A file that cannot be read must leave the editor unchanged, so that saving would send no
        // picture.
        editor.imageChosen(juce::File("/no/such/picture.png"));
        EXPECT_FALSE(editor.isImageChanged());
        editor.imageChosen(file.getFile());
        ASSERT_TRUE(editor.isImageChanged());
        const PatchmartProfileUpdate update = editor.makeUpdate();
        EXPECT_FALSE(update.bio.has_value());
        ASSERT_TRUE(update.profilePicture.has_value());
        const juce::Image sent = juce::ImageFileFormat::loadFrom(update.profilePicture->data(), update.profilePicture->size());
        EXPECT_EQ(sent.getWidth(), 220);
        EXPECT_EQ(sent.getHeight(), 220);
        // Two points near opposite corners and the centre. Scaled up by 300 / 220, pixel 1 lies
        // about 1.4 pixels inside the crop, still in the blue; if the whole width had been
        // squeezed in, it would be red. The limit of 200 instead of 255 leaves room for JPEG
        // losses.
        for (const auto& [x, y] : { std::pair{ 1, 1 }, std::pair{ 110, 110 }, std::pair{ 218, 218 } })
            EXPECT_GT(sent.getPixelAt(x, y).getBlue(), 200) << x << "," << y;
        editor.saveChanges();
        ASSERT_TRUE(pumpUntil([&] { return posts().size() == 2; }));
        EXPECT_EQ(posts()[1].body.find("name=\"bio\""), std::string::npos);
        EXPECT_TRUE(shown->messages.empty()); // the service took the 220 x 220 JPEG
    }
    {
        // Clearing the bio sends an empty bio part.
        alice.user.bio = "Plays loud.";
        UserProfileEditor editor(alice.user, view.get(), manager.get());
        requester.addAndMakeVisible(editor);
        editor.getBioEditor().setText({}, true);
        pumpFor(20ms);
        // An empty text and no value are different: the first clears the bio at the service, the
        // second leaves it alone.
        EXPECT_EQ(editor.makeUpdate().bio, std::optional<std::string>(""));
    }
    // A 220 x 220 square is encoded as it is.
    juce::Image exact(juce::Image::RGB, 220, 220, true);
    EXPECT_FALSE(encodeProfilePicture(exact, 220).empty());
}

TEST_F(ProfileViewsTest, TheUserButtonOpensTheOwnProfileEvenWhenItsPictureStalls)
{
    // alice's picture exists at the service but its server stalls.
    juce::Image square(juce::Image::RGB, 220, 220, true);
    PatchmartProfileUpdate update;
    update.profilePicture = encodeProfilePicture(square, 220);
    // This upload is itself a POST to the user's data, and it is the one request counted at the
    // end of the test.
    ASSERT_EQ(client->updateUserInfo(update, nullptr), "");
    service.script({ { "method", "GET" }, { "path_prefix", "/images/" }, { "delay_ms", 30000 }, { "status", 200 }, { "body", "x" } });
    view->setVisible(true);
    awaitSearch(1);
    view->openProfileEditor();
    const auto dialog = [&]() -> UserProfileEditor* { return findChild<UserProfileEditor>(requester); };
    // The dialog may wait for the picture up to its own limit, pictureWaitMs; the four seconds on
    // top are for the other requests and the window.
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }, std::chrono::milliseconds(PatchmartMainComponent::pictureWaitMs + 4000)));
    EXPECT_EQ(dialog()->getNameLabel().getText(), "alice");
    auto* window = dialog()->findParentComponentOfClass<juce::AlertWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Edit Profile");
    // The result 0 is Cancel. The count below stays at the one upload made during the preparation.
    window->exitModalState(0); // Cancel: nothing sent
    pumpFor(100ms);
    EXPECT_EQ(service.requestsTo("POST", "/v1/user_info").size(), 1u);
}

} // namespace
} // namespace Rigvale::Sharing::test

namespace Rigvale::Sharing::test
{
namespace
{

/** The brightness of a choice box painted on black, at the points. */
std::vector<float> brightnessAt(const char* property, std::initializer_list<juce::Point<int>> points)
{
    // Paints the box into an image without any window. The property is set before painting because
    // the look reads it to choose the arrows; with null none is set.
    juce::ComboBox box;
    box.setLookAndFeel(&PatchmartSortLookAndFeel::getInstance());
    if (property != nullptr)
        box.getProperties().set(property, true);
    box.addItem("Newest", 3);
    box.setSize(145, 36);
    juce::Image picture(juce::Image::ARGB, 145, 36, true);
    {
        juce::Graphics g(picture);
        // The image starts transparent. The black ground gives every unpainted point a brightness
        // of 0, so whatever the box draws stands out.
        g.fillAll(juce::Colours::black);
        box.paintEntireComponent(g, false);
    }
    box.setLookAndFeel(nullptr);
    std::vector<float> found;
    for (const auto& p : points)
        found.push_back(picture.getPixelAt(p.x, p.y).getBrightness());
    return found;
}

TEST(PatchmartSortLookTest, TheChoiceBoxDrawsTheArrowsItsPropertyAsksFor)
{
    // This test has no fixture that would start the toolkit for it.
    startToolkit();
    // With h = 36, u = h / 65: the sort arrows' shafts lie at x 125.9 and 132.5, the chevrons'
    // tips at (130, 12.7) and (130, 23.3); between the chevrons and left of every arrow is empty.
    struct Case
    {
        const char* property;
        // The first two points lie on the sort arrows, the next two on the chevrons and the last
        // on empty ground. Each kind of arrow is thus checked for being there and for the other
        // kind being absent.
        std::vector<bool> lit; // at (126, 17), (132, 19), (130, 13), (130, 23), (110, 18)
    };
    const Case cases[] = {
        { "DrawSortArrows", { true, true, false, false, false } },
        { "DrawChoiceArrows", { false, false, true, true, false } },
        { nullptr, { false, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        const auto found = brightnessAt(c.property, { { 126, 17 }, { 132, 19 }, { 130, 13 }, { 130, 23 }, { 110, 18 } });
        // Brightness runs from 0 to 1. The limit of 0.35 accepts a line that covers a pixel only
        // in part and is drawn dimmer by the smoothing.
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i] > 0.35f, c.lit[i]) << (c.property != nullptr ? c.property : "none") << " point " << i << ": " << found[i];
    }
}

} // namespace
} // namespace Rigvale::Sharing::test

namespace Rigvale::Sharing::test
{
namespace
{

// Forces two searches to be answered in the opposite order to the one in which they were sent, and
// checks that the view still shows the later one.
TEST_F(ProfileViewsTest, AnAnswerToAnEarlierQueryNeverReplacesTheLaterOne)
{
    // The full list answers slowly (one page of one item of alice's); bob's page, asked for after
    // it, arrives first.
    const nlohmann::json slowPage = { { "current_page", 1 },
                                      { "page_size", 33 },
                                      { "total_pages", 1 },
                                      { "items",
                                        { { { "id", "p1001" },
                                            { "name", "Trace 01 Crunch" },
                                            { "entity_type", "entity_type_1" },
                                            { "download_count", 0 },
                                            { "like_count", 0 },
                                            { "user_name", "alice" },
                                            { "user_type", "regular" },
                                            { "created_at", "2024-01-01T13:00:00Z" } } } } };
    // The script serves one request only, so the first search gets the slow page after 600 ms and
    // bob's search gets the service's normal, quick answer.
    service.script({ { "method", "GET" },
                     { "path_prefix", "/v1/presets" },
                     { "delay_ms", 600 },
                     { "times", 1 },
                     { "status", 200 },
                     { "headers", { { "Content-Type", "application/json" } } },
                     { "body", slowPage.dump() } });
    view->setVisible(true);
    // The first search must reach the service before bob's is sent, or bob's would take the
    // scripted answer and the order would not be reversed.
    pumpFor(100ms);
    view->showUserItems("bob");
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr; }));
    // Together with the 100 ms above this is well past the delay of 600 ms, so the late answer has
    // been handled when the checks run.
    pumpFor(1000ms); // the slow answer has come and gone
    // The full list has no header, so a late answer that replaced bob's page would have removed
    // this one.
    ASSERT_NE(header(), nullptr);
    ASSERT_FALSE(view->getItemList().getPages().empty());
    // The slow page holds a single item of alice's; any trace of it in the list would fail here.
    for (const auto& card : view->getItemList().getPages()[0]->getItems())
        EXPECT_EQ(card->getInfo().user_name, "bob");
}

} // namespace
} // namespace Rigvale::Sharing::test
