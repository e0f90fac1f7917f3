// The account sign-in screen: which attempts it sends, its states, a screen destroyed during an
// attempt, and a whole sign-in through the product's account layer against the test service.

#include "Source/sharing/AccountService.h"
#include "Source/sharing/SharingSettings.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/sharing/juce_ext/views/LoginComponent.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"

#include <cmath>
#include <sys/stat.h>

namespace Rigvale::Sharing::test
{
namespace
{

using namespace std::chrono_literals;

/** An account that records the attempts it gets and answers as scripted; an attempt may be held
    until released. */
class ScriptedAccount : public AccountSession
{
public:
    // The screen calls this away from the test's thread, so progress is reported through atomics.
    // The attempt is recorded before entered is set: a test that has seen entered can rely on the
    // record. While held is set the call sleeps in steps of 1 ms, at most 5000 of them, so a test
    // that never releases it ends after some seconds instead of hanging.
    SignInOutcome signIn(const std::string& email, const std::string& password) override
    {
        {
            // The inner scope gives the lock back before the wait; otherwise takeAttempts() would
            // block for as long as an attempt is held.
            const std::lock_guard<std::mutex> hold(lock);
            attempts.push_back(email + "|" + password);
        }
        entered.store(true);
        for (int wait = 0; held.load() && wait < 5000; ++wait)
            std::this_thread::sleep_for(1ms);
        finished.store(true);
        // Tests write the outcome directly, before they start the attempt that returns it.
        const std::lock_guard<std::mutex> hold(lock);
        return outcome;
    }
    // A fixed address that no test types, so finding it in the e-mail field shows that the screen
    // went back to idle and asked the account.
    std::string rememberedEmail() const override { return "remembered@example.com"; }
    bool isSignedIn() const override { return false; }
    std::string refreshAccessToken() override { return "not used"; }
    std::string getAccessToken() const override { return {}; }

    // Hands over the record and empties it under one lock, so each check sees just the attempts
    // made since the previous call.
    std::vector<std::string> takeAttempts()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return std::exchange(attempts, {});
    }

    std::mutex lock;
    std::vector<std::string> attempts;
    // The first member is the error text, the second tells whether the account is ready for use.
    // The default, no error and true, is a successful sign-in.
    SignInOutcome outcome{ {}, true };
    // held is set by the test and read by the running attempt; entered and finished go the other
    // way. An attempt sets both but never clears them, so a test that reuses the account must
    // reset what it wants to watch again.
    std::atomic<bool> held{ false }, entered{ false }, finished{ false };
};

/** Collects the screen's action messages. */
struct Messages : juce::ActionListener
{
    void actionListenerCallback(const juce::String& message) override { received.add(message); }
    juce::StringArray received;
};

// JUCE paints one outline colour for a focused field and another for an unfocused one. Both must
// be red, so the answer does not depend on where the focus is.
bool isRed(juce::TextEditor& field)
{
    return field.findColour(juce::TextEditor::outlineColourId) == juce::Colour(0xffff0000)
           && field.findColour(juce::TextEditor::focusedOutlineColourId) == juce::Colour(0xffff0000);
}

// True only when all five fields and buttons are enabled. Each enabled one adds 1 and each
// disabled one takes 1 away, so a single disabled control gives 4 - 1 = 3. False therefore means
// that at least one is disabled, not that all are. Labels, the spinner and an open alert box are
// not counted.
bool controlsEnabled(LoginComponent& screen)
{
    int enabled = 0;
    for (auto* child : screen.getChildren())
        if (dynamic_cast<juce::TextEditor*>(child) != nullptr || dynamic_cast<juce::Button*>(child) != nullptr)
            enabled += child->isEnabled() ? 1 : -1;
    return enabled == 5;
}

// Looks at direct children only, because the screen's error box is a child of the screen and not a
// desktop window. A box that is already hidden but not yet removed does not count.
juce::AlertWindow* shownAlert(juce::Component& over)
{
    for (auto* child : over.getChildren())
        if (auto* window = dynamic_cast<juce::AlertWindow*>(child); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

// The texts come in child order, so a comparison with an expected list also fixes the order and
// the number of the buttons.
juce::StringArray buttonTexts(juce::Component& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.add(button->getButtonText());
    return texts;
}

class LoginScreenTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture is built, because the tests create JUCE components.
    static void SetUpTestSuite() { startToolkit(); }

    void SetUp() override
    {
        // The second argument is the pause between the start of an attempt and its request. Zero
        // keeps the tests quick; the test of destruction passes a long one.
        screen = std::make_unique<LoginComponent>(account, 0ms);
        screen->addActionListener(&messages);
        screen->setVisible(true);
    }

    void TearDown() override
    {
        // The release must come before the reset: the screen's destruction waits for a running
        // request, which would otherwise sleep through its whole limit.
        account.held.store(false);
        screen.reset();
        pumpFor(50ms); // posted outcomes for the deleted screen run now and find nobody
    }

    // The false argument sets the texts without a change notification, so nothing but the attempt
    // itself reacts to them.
    void type(const juce::String& email, const juce::String& password)
    {
        screen->getEmailField().setText(email, false);
        screen->getPasswordField().setText(password, false);
    }

    ScriptedAccount account;
    Messages messages;
    std::unique_ptr<LoginComponent> screen;
};

// The rows share one screen and their order matters. The row before the last leaves both fields
// red, which is what gives the last row, otherwise a repeat of the first, something to clear.
TEST_F(LoginScreenTest, TheFieldCheckMarksTheRightFieldsAndSendsOnlyValidAttempts)
{
    struct Case
    {
        const char* email;
        const char* password;
        bool emailRed, passwordRed;
        const char* sent; // the attempt the account receives, or null
    };
    const Case cases[] = {
        { "alice@example.com", "pw", false, false, "alice@example.com|pw" },
        { "Alice@Example.COM", "Pass Word ", false, false, "alice@example.com|Pass Word " }, // lower-cased; the password as typed
        { "alice@example", "pw", true, false, nullptr },                                     // no dot after "@"
        { "@example.com", "pw", true, false, nullptr },                                      // nothing before "@"
        { "alice@example.com ", "pw", true, false, nullptr },                                // a trailing blank
        { "alice@example.com", "", false, true, nullptr },                                   // only the password is marked
        { "", "", true, true, nullptr },
        { "alice@example.com", "pw", false, false, "alice@example.com|pw" }, // a valid attempt clears the red outlines
    };
    for (const auto& c : cases)
    {
        type(c.email, c.password);
        screen->attemptSignIn();
        // The outlines are checked without pumping messages first, so attemptSignIn() has to mark
        // the fields before it returns.
        EXPECT_EQ(isRed(screen->getEmailField()), c.emailRed) << c.email;
        EXPECT_EQ(isRed(screen->getPasswordField()), c.passwordRed) << c.email;
        if (c.sent != nullptr)
        {
            // Waits for the action message rather than for the attempt: the message follows the
            // account's answer, so the record is complete by then. The comparison below also fails
            // on a second attempt.
            ASSERT_TRUE(pumpUntil([&] { return messages.received.size() == 1; })) << c.email;
            EXPECT_EQ(account.takeAttempts(), std::vector<std::string>{ c.sent });
            messages.received.clear();
            // After an accepted attempt the controls stay disabled, and the next row could not
            // start without this reset.
            screen->setVisible(false); // back to idle for the next attempt
            screen->setVisible(true);
        }
        else
        {
            // Gives a wrongly sent attempt time to reach the account before the record is found
            // empty.
            pumpFor(20ms);
            EXPECT_TRUE(account.takeAttempts().empty()) << c.email;
            EXPECT_TRUE(controlsEnabled(*screen));
        }
    }
    // A pasted text of a megabyte fails the check without a stall.
    type(juce::String::repeatedString("a", 1 << 20) + "@b.com", "pw");
    // The address has 1,048,576 letters before "@b.com" and is otherwise well formed, so its
    // length is what makes it invalid.
    screen->attemptSignIn();
    EXPECT_TRUE(isRed(screen->getEmailField()));
}

TEST_F(LoginScreenTest, ReturnInEitherFieldStartsAnAttempt)
{
    for (juce::TextEditor* field : { &screen->getEmailField(), &screen->getPasswordField() })
    {
        type("alice@example.com", "pw");
        // The key goes straight to the field, so neither keyboard focus nor a desktop window is
        // needed.
        field->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(pumpUntil([&] { return messages.received.size() == 1; })) << field->getName();
        // One press must give one attempt, and the key must be consumed: a line break in the text
        // would become part of the address or password.
        EXPECT_EQ(account.takeAttempts().size(), 1u);
        EXPECT_EQ(field->getText().containsChar('\n'), false);
        messages.received.clear();
        screen->setVisible(false);
        screen->setVisible(true);
    }
}

TEST_F(LoginScreenTest, SpinnerAndControlsFollowIdleWaitingAndDone)
{
    struct Case
    {
        // An error text decides first and opens a box. Without one, true means signed in and false
        // means that the address still has to be verified.
        SignInOutcome outcome;
        const char* message; // the action message, or null for an error
    };
    const Case cases[] = {
        { { {}, true }, LoginComponent::loginSucceeded },
        { { {}, false }, LoginComponent::loginRequiresVerification },
        { { "Wrong e-mail address or password.", false }, nullptr },
    };
    for (const auto& c : cases)
    {
        // The outcome and the hold must be in place before attemptSignIn(), since the attempt may
        // reach the account at once. The hold keeps the screen in its waiting state long enough to
        // be looked at.
        account.outcome = c.outcome;
        account.held.store(true);
        account.finished.store(false);
        type("alice@example.com", "pw");
        EXPECT_FALSE(screen->getSpinner().isVisible());
        screen->attemptSignIn();
        ASSERT_TRUE(pumpUntil([&] { return screen->getSpinner().isVisible(); }));
        EXPECT_FALSE(controlsEnabled(*screen)); // waiting
        account.held.store(false);
        ASSERT_TRUE(pumpUntil([&] { return !screen->getSpinner().isVisible(); }));
        // JUCE delivers action messages through the message queue, so the spinner may be gone
        // before the message has arrived.
        pumpFor(30ms);
        if (c.message != nullptr)
        {
            EXPECT_EQ(messages.received, juce::StringArray(c.message));
            EXPECT_FALSE(controlsEnabled(*screen)); // done: stays disabled
            // Showing the screen again brings it back to idle, with the remembered address and
            // no password.
            screen->setVisible(false);
            // These checks stand between hiding and showing, so it is the hiding that has to reset
            // the screen.
            EXPECT_TRUE(controlsEnabled(*screen));
            EXPECT_EQ(screen->getEmailField().getText(), "remembered@example.com");
            EXPECT_EQ(screen->getPasswordField().getText(), "");
            screen->setVisible(true);
        }
        else
        {
            EXPECT_TRUE(messages.received.isEmpty());
            EXPECT_TRUE(controlsEnabled(*screen)); // back to idle, the fields keep their texts
            EXPECT_EQ(screen->getPasswordField().getText(), "pw");
            juce::AlertWindow* box = shownAlert(*screen);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->getName(), "Error");
            EXPECT_EQ(box->getNumButtons(), 1);
            EXPECT_EQ(buttonTexts(*box), juce::StringArray("Close"));
            // Closes the box, so the screen is no longer blocked by a modal child and a later
            // search for an alert cannot find this one.
            box->exitModalState(0);
            pumpFor(20ms);
        }
        messages.received.clear();
        // The returned attempts are dropped on purpose; the call just empties the record for the
        // next row.
        account.takeAttempts();
    }
}

TEST_F(LoginScreenTest, AScreenDestroyedDuringAnAttemptDropsTheOutcome)
{
    // During the request: the destruction waits for it, and its outcome finds nobody.
    account.held.store(true);
    type("alice@example.com", "pw");
    screen->attemptSignIn();
    // Without this wait the screen could be destroyed before the request began, which is the other
    // case tested below.
    ASSERT_TRUE(pumpUntil([&] { return account.entered.load(); }));
    // The test's own thread is blocked inside screen.reset() while the request runs, so the
    // release has to come from another thread.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        account.held.store(false);
    });
    screen.reset();
    // The thread must be joined before it leaves scope, since destroying a joinable std::thread
    // terminates the program.
    releaser.join();
    EXPECT_TRUE(account.finished.load());
    // Runs whatever the attempt had posted for the screen; none of it may turn into an action
    // message.
    pumpFor(50ms);
    EXPECT_TRUE(messages.received.isEmpty());

    // During the pause before the request: the destruction ends it at once, with no request.
    ScriptedAccount quiet;
    // The pause of 1500 ms is longer than the 1000 ms allowed below, so a destructor that slept
    // through the pause would fail, while a slow machine still has room.
    auto paused = std::make_unique<LoginComponent>(quiet, 1500ms);
    paused->getEmailField().setText("alice@example.com");
    paused->getPasswordField().setText("pw");
    paused->attemptSignIn();
    const auto start = std::chrono::steady_clock::now();
    paused.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(quiet.entered.load());
}

TEST_F(LoginScreenTest, TheLinksOpenTheAccountPages)
{
    std::vector<juce::String> opened;
    // Replaces the screen's way of opening a page, so the test collects the addresses and no
    // browser starts.
    screen->openAddress = [&](const juce::URL& address) { opened.push_back(address.toString(false)); };
    for (auto* child : screen->getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*>(child))
            screen->buttonClicked(link);
    // The addresses arrive in child order, so recovery must be added to the screen before
    // registration.
    EXPECT_EQ(opened, (std::vector<juce::String>{ SharingSettings::accountRecoveryAddress, SharingSettings::accountRegistrationAddress }));
}

TEST_F(LoginScreenTest, TheLinksTakeTheAccentOfTheLookTheyAreShownWithReadablyOnItsSurface)
{
    // A screen made under one look and shown under others: its links follow the one shown, and an
    // accent as dark as the surface (the light theme's purple on the dialogs' dark grey) is lifted.
    struct Look : juce::LookAndFeel_V4
    {
        // Sets the two colours the links depend on: the accent is read from the progress bar's
        // foreground and the surface from the alert window's background.
        Look(juce::Colour accent, juce::Colour surface)
        {
            setColour(juce::ProgressBar::foregroundColourId, accent);
            setColour(juce::AlertWindow::backgroundColourId, surface);
        }
    };
    const juce::Colour green(0xff43fe65), purple(0xff8216b1), darkSurface(0xff161616), lightSurface(0xffe8e8e8);
    Look greenOnDark(green, darkSurface), purpleOnDark(purple, darkSurface), purpleOnLight(purple, lightSurface);
    juce::Component parent;
    parent.setLookAndFeel(&purpleOnLight);
    // Hidden first, so that being added to the parent is a real change to visible under the
    // parent's look.
    screen->setVisible(false);
    parent.addAndMakeVisible(*screen);
    // In JUCE's perceived brightness the purple is about 0.32, the dark surface 0.09 and the light
    // one 0.91. The purple is thus 0.59 away from the light surface and stays as it is, but only
    // 0.23 from the dark one, where it has to be lifted. The green, about 0.84, is far from the
    // dark surface.
    const struct
    {
        Look* look;
        juce::Colour surface;
        bool accentKept;
    } cases[] = { { &greenOnDark, darkSurface, true }, { &purpleOnLight, lightSurface, true }, { &purpleOnDark, darkSurface, false } };
    for (const auto& c : cases)
    {
        parent.setLookAndFeel(c.look);
        screen->setVisible(false);
        screen->setVisible(true);
        const juce::Colour accent = c.look->findColour(juce::ProgressBar::foregroundColourId);
        for (auto* child : screen->getChildren())
            if (auto* link = dynamic_cast<juce::HyperlinkButton*>(child))
            {
                const juce::Colour shown = link->findColour(juce::HyperlinkButton::textColourId);
                EXPECT_EQ(shown == accent, c.accentKept) << shown.toDisplayString(true).toStdString();
                EXPECT_GE(std::abs(shown.getPerceivedBrightness() - c.surface.getPerceivedBrightness()),
                          LoginComponent::minimumLinkContrast - 0.01f);
                // JUCE measures hue from 0 to 1, so 0.05 allows 18 degrees of a full circle.
                EXPECT_NEAR(shown.getHue(), accent.getHue(), 0.05f) << "the accent's hue stays";
            }
    }
    // The screen belongs to the fixture and outlives the parent, and the looks are local: both
    // ties are cut before these locals are destroyed.
    parent.removeChildComponent(screen.get());
    parent.setLookAndFeel(nullptr);
}

// ---- the product's account layer behind the screen ---------------------------------------------

class AccountSignInTest : public SharingManagerTest
{
};

// One screen and one account go through a refusal, an unverified address and a success. The
// success must come last, because all checks after the loop read the state it leaves: the stored
// file, the remembered address and the token.
TEST_F(AccountSignInTest, SigningInThroughTheScreenLetsTheManagerLogInAndKeepsTheRefreshTokenPrivate)
{
    const juce::File configuration = tracesFolder.getSiblingFile(tracesFolder.getFileName() + "-config");
    const std::string accountPath = configuration.getChildFile("Korvane/Rigvale Sola/Account.json").getFullPathName().toStdString();
    struct Case
    {
        const char* email;
        const char* password;
        const char* message; // null: an error box
    };
    const Case cases[] = {
        { "alice@example.com", "wrong", nullptr },
        { "unverified@example.com", "unverified-password", LoginComponent::loginRequiresVerification },
        { "Alice@Example.com", "alice-password", LoginComponent::loginSucceeded },
    };
    // Declared before the screen, which uses it by reference, so it is destroyed after the screen.
    AccountService product(service.baseAddress(), std::make_unique<JuceSharingTransport>(), AccountFile(accountPath));
    LoginComponent screen(product, 0ms);
    Messages messages;
    screen.addActionListener(&messages);
    requester.addAndMakeVisible(screen);
    for (const auto& c : cases)
    {
        screen.getEmailField().setText(c.email);
        screen.getPasswordField().setText(c.password);
        screen.attemptSignIn();
        // Either result ends the wait, so a wrong one fails in the checks below instead of running
        // into the time limit.
        ASSERT_TRUE(pumpUntil([&] { return !messages.received.isEmpty() || shownAlert(screen) != nullptr; })) << c.email;
        if (c.message == nullptr)
        {
            ASSERT_NE(shownAlert(screen), nullptr);
            shownAlert(screen)->exitModalState(0);
            pumpFor(20ms);
        }
        else
            EXPECT_EQ(messages.received, juce::StringArray(c.message));
        messages.received.clear();
        // Resets the screen for the next row and, after the last one, makes it fetch the
        // remembered address checked below.
        screen.setVisible(false);
        screen.setVisible(true);
    }
    EXPECT_TRUE(product.isSignedIn());
    EXPECT_EQ(product.rememberedEmail(), "alice@example.com");
    EXPECT_EQ(screen.getEmailField().getText(), "alice@example.com");

    // The file holds the refresh token for the owner alone, and never the password.
    struct stat info
    {
    };
    ASSERT_EQ(stat(accountPath.c_str(), &info), 0);
    // The mask removes the file type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const juce::String stored = juce::File(accountPath).loadFileAsString();
    EXPECT_TRUE(stored.contains("refresh-"));
    EXPECT_FALSE(stored.contains("alice-password"));
    EXPECT_FALSE(stored.contains("acct-alice")); // the access token stays in memory

    // The manager logs in to the sharing service with the account's access token.
    auto owned = std::make_unique<TestAdapter>(*traceManager, tracesFolder, product);
    PatchmartManager manager(std::move(owned), std::make_unique<RecordingDialogs>(shown));
    bool ran = false;
    manager.runWithSession(
        &requester, [&] { ran = true; }, false);
    // A dialog message also ends the wait, so a refused login shows up at once as ran still being
    // false.
    ASSERT_TRUE(pumpUntil([&] { return ran || !shown->messages.empty(); }));
    EXPECT_TRUE(ran);

    // A new session of the plug-in is signed in from the file alone.
    AccountService nextSession(service.baseAddress(), std::make_unique<JuceSharingTransport>(), AccountFile(accountPath));
    // A second account object on the same file has no access token in memory yet. It counts as
    // signed in because of the stored refresh token, and refreshAccessToken() trades that for an
    // access token; an empty string is its success.
    EXPECT_TRUE(nextSession.isSignedIn());
    EXPECT_EQ(nextSession.refreshAccessToken(), "");
    EXPECT_EQ(nextSession.getAccessToken(), "acct-alice");
    requester.removeChildComponent(&screen);
    // Removes the account file, so a later run does not start signed in.
    configuration.deleteRecursively();
}

} // namespace
} // namespace Rigvale::Sharing::test
