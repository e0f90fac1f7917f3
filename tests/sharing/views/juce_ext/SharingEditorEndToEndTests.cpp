// One whole session of the sharing page inside the plug-in's own editor, on a real processor
// whose sharing manager talks to the test service: sign in on the page's sign-in screen, browse,
// search, open a user's page from an author's name, follow, like, download a trace into the
// user's traces folder, upload one, edit the own profile, sign out. Each step is written as a
// picture of the whole editor into the folder named by RIGVALE_SHARING_SHOTS (when set).

#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/AccountService.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/sharing/juce_ext/views/PatchmartItem.h"
#include "Source/sharing/juce_ext/views/SharingEditorPage.h"
#include "Source/sharing/juce_ext/views/UserProfileComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"
#include "Source/ui/shell/juce_ext/RigvaleProfilerAudioProcessorEditor.h"
#include "framework/application/PluginProperties.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"
#include "tests/sharing/views/juce_ext/ViewFinders.h"
#include "tests/ui/harness/SamplePictures.h"

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;

class SharingInTheEditor : public ServiceTest
{
protected:
    static void SetUpTestSuite() { startToolkit(); }

    void SetUp() override
    {
        ServiceTest::SetUp();
        // The product reads the service's address from the user's documents (a folder of the
        // test's own under the virtual display's script) and signs in through the account layer
        // installed before the processor is made.
        const juce::File documents = Ostrum::File::getSpecialLocation(Ostrum::File::documentsFolder).toJuceFile();
        const juce::File addressFile = RigvalePatchmartImpl::overrideFileIn(documents);
        ASSERT_TRUE(addressFile.getParentDirectory().createDirectory());
        ASSERT_TRUE(addressFile.replaceWithText(service.baseAddress()));
        accountFile = documents.getSiblingFile("account-" + juce::String(juce::Random::getSystemRandom().nextInt64()) + ".json");
        account = std::make_unique<AccountService>(service.baseAddress(), std::make_unique<JuceSharingTransport>(),
                                                   AccountFile(accountFile.getFullPathName().toStdString()));
        AccountSession::install(account.get());
        processor = std::make_unique<RigvaleProfilerAudioProcessor>();
        editor.reset(dynamic_cast<RigvaleProfilerAudioProcessorEditor*>(processor->createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            editor->removeFromDesktop();
            processor->editorBeingDeleted(editor.get());
        }
        editor.reset();
        pumpFor(20ms);
        processor.reset();
        AccountSession::install(nullptr);
        account.reset();
        accountFile.deleteFile();
        ServiceTest::TearDown();
    }

    void shoot(const char* name)
    {
        pumpFor(60ms);
        shots.write(*editor, name);
    }

    SessionShots shots;
    juce::File accountFile;
    std::unique_ptr<AccountService> account;
    std::unique_ptr<RigvaleProfilerAudioProcessor> processor;
    std::unique_ptr<RigvaleProfilerAudioProcessorEditor> editor;
};

TEST_F(SharingInTheEditor, OneWholeSession)
{
    auto* page = dynamic_cast<SharingEditorPage*>(&editor->getSharingView());
    ASSERT_NE(page, nullptr) << "the editor holds the sharing page";
    ASSERT_NE(page->getSignInScreen(), nullptr);
    PatchmartMainComponent& browser = page->getBrowser();
    LoginComponent& login = *page->getSignInScreen();

    // The sidebar's sharing entry shows the page: signed out, it offers the sign-in screen.
    page->setVisible(true);
    ASSERT_TRUE(login.isShowing());
    ASSERT_FALSE(browser.isVisible());
    login.getEmailField().setText("alice@example.com");
    login.getPasswordField().setText("alice-password");
    shoot("01-sign-in");

    // Signed in, the page turns to the browser, which lists the most popular items.
    login.attemptSignIn();
    ASSERT_TRUE(pumpUntil([&] { return account->isSignedIn() && browser.isShowing() && firstPageFilled(browser); }));
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(editor->getFooter().overlayShown || (editor->timerCallback(), editor->getFooter().overlayShown));
    shoot("02-browse");

    // Search.
    search(browser, "Fuzz");
    ASSERT_TRUE(
        pumpUntil([&] { return firstCard(browser) != nullptr && firstCard(browser)->getInfo().name.find("Fuzz") != std::string::npos; }));
    shoot("03-search");

    // A user's page, from the author's name on the first card (the fuzz traces are bob's).
    PatchmartItem* bobsCard = firstCard(browser);
    ASSERT_EQ(bobsCard->getInfo().user_name, "bob");
    ASSERT_TRUE(clickAuthor(*bobsCard));
    const auto header = [&] { return dynamic_cast<UserProfileComponent*>(browser.getItemList().getHeader()); };
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && header()->getNameLabel().getText() == "bob" && firstPageFilled(browser); }));
    EXPECT_TRUE(header()->getFollowButton().isShowing()) << "another user's profile offers following";
    shoot("04-user-page");

    // Follow.
    clickCentre(header()->getFollowButton());
    ASSERT_TRUE(pumpUntil([&] { return header()->getFollowButton().getButtonText() == "Following"; }));
    shoot("05-follow");

    // Like.
    ASSERT_NE(firstCard(browser), nullptr);
    PatchmartItem& card = *firstCard(browser);
    card.toggleLike();
    ASSERT_TRUE(pumpUntil([&] { return card.getInfo().liked; }));
    shoot("06-like");

    // Download into a folder of the user's traces.
    card.showDownloadDialog();
    ASSERT_NE(card.getDownloadDialog(), nullptr);
    pumpFor(20ms);
    card.getDownloadDialog()->getTextEditor("BankName")->setText("From Swapdeck");
    shoot("07-download-dialog");
    card.getDownloadDialog()->exitModalState(1);
    const juce::File stored = PluginProperties::getUserTracesFolder()
                                  .getChildFile("From Swapdeck")
                                  .getChildFile(juce::String(card.getInfo().name) + "." + PluginProperties::getTraceExtension());
    ASSERT_TRUE(pumpUntil([&] { return stored.existsAsFile(); })) << stored.getFullPathName();
    ASSERT_TRUE(pumpUntil([&] { return card.getInfo().downloaded; }));
    shoot("08-downloaded");
    if (auto* box = alertTitled(*editor, "Success"))
        box->exitModalState(0);

    // Upload one of the user's traces: the success box, then the list reloads on the manager's
    // broadcast; the own page offers no following of oneself.
    browser.showUserItems("alice");
    browser.getSortBox().setSelectedId(3, juce::sendNotificationSync); // newest first
    ASSERT_TRUE(pumpUntil([&] { return header() != nullptr && header()->getNameLabel().getText() == "alice"; }));
    auto program = std::make_shared<RigvalePatchmartProgram>(
        makeTrace(processor->getTraceManager(), "Session Upload", { { "TraceType", "Stomp + Amp + Cab" }, { "Amplifier", "Plexi" } }));
    processor->getPatchmartManager().uploadProgram(program, &browser);
    ASSERT_TRUE(pumpUntil([&] { return alertTitled(*editor, "Success") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] {
        if (!firstPageFilled(browser) || header() == nullptr)
            return false;
        for (auto& item : browser.getItemList().getPages()[0]->getItems())
            if (item->getInfo().name == "Session Upload")
                return true;
        return false;
    }));
    EXPECT_FALSE(header()->getFollowButton().isShowing()) << "one's own profile offers no following";
    shoot("09-uploaded");
    alertTitled(*editor, "Success")->exitModalState(0);

    // Edit the profile: a new bio and picture, sent with OK.
    clickCentre(browser.getUserButton());
    ASSERT_TRUE(pumpUntil([&] { return findChild<UserProfileEditor>(*editor) != nullptr; }));
    UserProfileEditor& profile = *findChild<UserProfileEditor>(*editor);
    profile.getBioEditor().setText("Tone chaser. Plays loud, records quiet.", true);
    pumpFor(20ms); // the change notification
    juce::TemporaryFile pictureFile(".png");
    ASSERT_TRUE(UiHarness::writePortraitFile(UiHarness::samplePortrait(), pictureFile.getFile()));
    profile.imageChosen(pictureFile.getFile());
    shoot("10-edit-profile");
    profile.findParentComponentOfClass<juce::AlertWindow>()->exitModalState(1);
    ASSERT_TRUE(pumpUntil([&] { return !service.requestsTo("POST", "/v1/user_info").empty(); }));
    EXPECT_NE(service.requestsTo("POST", "/v1/user_info")[0].body.find("Tone chaser"), std::string::npos);
    browser.showUserItems("alice");
    ASSERT_TRUE(pumpUntil(
        [&] { return header() != nullptr && header()->getBioEditor().getText().startsWith("Tone chaser") && header()->isImageReady(); }));
    EXPECT_FALSE(header()->getFollowButton().isShowing());
    shoot("11-profile-saved");

    // Sign out: the page's next showing offers the sign-in screen again.
    account->signOut();
    EXPECT_FALSE(account->isSignedIn());
    page->setVisible(false);
    page->setVisible(true);
    EXPECT_TRUE(login.isShowing());
    EXPECT_FALSE(browser.isVisible());
    shoot("12-signed-out");
}

} // namespace
} // namespace Rigvale::Sharing::test
