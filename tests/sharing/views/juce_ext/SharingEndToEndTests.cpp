// One whole session of the sharing page in a window of its own, against the test service and
// with the editor's real embedded windows: sign in on the account screen, browse, search, open a
// user's page from an author's name, follow, like, download a trace into a user folder, upload
// one, edit the own profile, sign out. Each step is written as a picture into the folder named by
// RIGVALE_SHARING_SHOTS (when set), so the run can be looked at.

#include "Source/sharing/AccountService.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/sharing/juce_ext/views/LoginComponent.h"
#include "Source/sharing/juce_ext/views/PatchmartItem.h"
#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"
#include "Source/sharing/juce_ext/views/UserProfilesList.h"
#include "tests/sharing/views/juce_ext/ViewFinders.h"
#include "tests/sharing/views/juce_ext/ViewsKit.h"
#include "tests/ui/harness/SamplePictures.h"

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;

class SharingSessionTest : public SharingViewsTest
{
protected:
    void SetUp() override
    {
        SharingViewsTest::SetUp();
        configuration = tracesFolder.getSiblingFile(tracesFolder.getFileName() + "-config");
        pictures = tracesFolder.getSiblingFile(tracesFolder.getFileName() + "-pictures");
        previousPictures = UserProfileBase::pictureFolder();
        UserProfileBase::pictureFolder() = pictures;
    }

    void TearDown() override
    {
        UserProfileBase::pictureFolder() = previousPictures;
        pictures.deleteRecursively();
        configuration.deleteRecursively();
        SharingViewsTest::TearDown();
    }

    void shoot(juce::Component& window, const char* name)
    {
        pumpFor(150ms);
        shots.write(window, name);
    }

    SessionShots shots;
    juce::File configuration, pictures, previousPictures;
};

TEST_F(SharingSessionTest, OneWholeSession)
{
    const std::string accountPath = configuration.getChildFile("Account.json").getFullPathName().toStdString();
    AccountService account(service.baseAddress(), std::make_unique<JuceSharingTransport>(), AccountFile(accountPath));
    auto adapter = std::make_unique<TestAdapter>(*traceManager, tracesFolder, account);
    adapter->setViewLinks(views.get());
    PatchmartManager product(std::move(adapter), SharingDialogs::makeEmbedded());

    juce::Component window;
    window.setOpaque(true);
    window.setBounds(0, 0, 980, 637);
    window.addToDesktop(0);
    window.setVisible(true);
    LoginComponent login(account, 0ms);
    PatchmartMainComponent browser(product, nullptr);
    browser.setVisible(false);
    window.addChildComponent(browser);
    browser.setBounds(window.getLocalBounds());
    window.addAndMakeVisible(login);
    login.setBounds(window.getLocalBounds().withSizeKeepingCentre(480, 360));

    // Sign in.
    login.getEmailField().setText("alice@example.com");
    login.getPasswordField().setText("alice-password");
    shoot(window, "01-sign-in");
    login.attemptSignIn();
    ASSERT_TRUE(pumpUntil([&] { return account.isSignedIn(); }));
    shoot(window, "02-signed-in");
    for (auto* child : login.getChildren())
        if (auto* box = dynamic_cast<juce::AlertWindow*>(child))
            box->exitModalState(0);
    login.setVisible(false);

    // Browse: the most popular items.
    browser.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return firstPageFilled(browser); }));
    shoot(window, "03-browse");

    // Search.
    search(browser, "Fuzz");
    ASSERT_TRUE(
        pumpUntil([&] { return firstCard(browser) != nullptr && firstCard(browser)->getInfo().name.find("Fuzz") != std::string::npos; }));
    shoot(window, "04-search");

    // A user's page, from the author's name on the first card (the fuzz traces are bob's).
    PatchmartItem* bobsCard = firstCard(browser);
    ASSERT_EQ(bobsCard->getInfo().user_name, "bob");
    ASSERT_TRUE(clickAuthor(*bobsCard));
    const auto header = [&] { return dynamic_cast<UserProfileComponent*>(browser.getItemList().getHeader()); };
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && firstPageFilled(browser); }));
    EXPECT_EQ(header()->getNameLabel().getText(), "bob");
    shoot(window, "05-user-page");

    // Follow.
    clickCentre(header()->getFollowButton());
    ASSERT_TRUE(pumpUntil([&] { return header()->getFollowButton().getButtonText() == "Following"; }));
    shoot(window, "06-follow");

    // bob's followers: alice, now.
    clickCentre(header()->getFollowersButton());
    ASSERT_TRUE(pumpUntil([&] { return findChild<UserProfilesList>(window) != nullptr; }));
    ASSERT_EQ(findChild<UserProfilesList>(window)->getRows().size(), 1u);
    shoot(window, "06b-followers");
    clickCentre(findChild<UserProfilesList>(window)->getCloseButton());
    ASSERT_TRUE(pumpUntil([&] { return findChild<UserProfilesList>(window) == nullptr; }));

    // Like.
    ASSERT_NE(firstCard(browser), nullptr);
    PatchmartItem& card = *firstCard(browser);
    card.toggleLike();
    ASSERT_TRUE(pumpUntil([&] { return card.getInfo().liked; }));
    shoot(window, "07-like");

    // Download into a user folder.
    card.showDownloadDialog();
    ASSERT_NE(card.getDownloadDialog(), nullptr);
    pumpFor(20ms);
    card.getDownloadDialog()->getTextEditor("BankName")->setText("From Swapdeck");
    shoot(window, "08-download-dialog");
    card.getDownloadDialog()->exitModalState(1);
    const juce::File stored = tracesFolder.getChildFile("From Swapdeck").getChildFile(juce::String(card.getInfo().name) + ".kvntrc");
    ASSERT_TRUE(pumpUntil([&] { return stored.existsAsFile(); }));
    ASSERT_TRUE(pumpUntil([&] { return card.getInfo().downloaded; }));
    shoot(window, "09-downloaded");
    if (auto* box = alertTitled(window, "Success"))
        box->exitModalState(0);

    // Upload one: the success box, then the list reloads on the manager's broadcast.
    browser.showUserItems("alice");
    browser.getSortBox().setSelectedId(3, juce::sendNotificationSync); // newest first
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && header()->getNameLabel().getText() == "alice"; }));
    const size_t before = service.requests().size();
    auto program = std::make_shared<RigvalePatchmartProgram>(
        makeTrace(*traceManager, "Session Upload", { { "TraceType", "Stomp + Amp + Cab" }, { "Amplifier", "Plexi" } }));
    product.uploadProgram(program, &browser);
    ASSERT_TRUE(pumpUntil([&] { return alertTitled(window, "Success") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] {
        if (!firstPageFilled(browser))
            return false;
        for (auto& item : browser.getItemList().getPages()[0]->getItems())
            if (item->getInfo().name == "Session Upload")
                return true;
        return false;
    }));
    EXPECT_GT(service.requests().size(), before);
    shoot(window, "10-uploaded");
    alertTitled(window, "Success")->exitModalState(0);

    // Edit the profile: a new bio and picture, sent with OK.
    clickCentre(browser.getUserButton());
    ASSERT_TRUE(pumpUntil([&] { return findChild<UserProfileEditor>(window) != nullptr; }));
    UserProfileEditor& editor = *findChild<UserProfileEditor>(window);
    editor.getBioEditor().setText("Tone chaser. Plays loud, records quiet.", true);
    pumpFor(20ms); // the change notification
    juce::TemporaryFile pictureFile(".png");
    ASSERT_TRUE(UiHarness::writePortraitFile(UiHarness::samplePortrait(), pictureFile.getFile()));
    editor.imageChosen(pictureFile.getFile());
    shoot(window, "11-edit-profile");
    editor.findParentComponentOfClass<juce::AlertWindow>()->exitModalState(1);
    ASSERT_TRUE(pumpUntil([&] { return !service.requestsTo("POST", "/v1/user_info").empty(); }));
    pumpFor(300ms);
    EXPECT_NE(service.requestsTo("POST", "/v1/user_info")[0].body.find("Tone chaser"), std::string::npos);
    browser.getHomeButton().onClick();
    ASSERT_TRUE(pumpUntil([&] { return header() == nullptr && firstPageFilled(browser); }));
    browser.showUserItems("alice");
    ASSERT_TRUE(pumpUntil(
        [&] { return header() != nullptr && header()->getBioEditor().getText().startsWith("Tone chaser") && header()->isImageReady(); }));
    shoot(window, "12-profile-saved");

    // Sign out: the sharing page's next action asks for a sign-in again.
    account.signOut();
    EXPECT_FALSE(account.isSignedIn());
    browser.setVisible(false);
    login.setVisible(true);
    shoot(window, "13-signed-out");
    window.removeFromDesktop();
}

} // namespace
} // namespace Rigvale::Sharing::test
