// The sharing manager against the local test service: when a session is reused and when it
// signs in, the user-name registration, the trace upload, and jobs that outlive their manager.

#include "Source/sharing/AnswerRules.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"
#include "tests/ui/harness/Heartbeat.h"

#include <thread>

namespace Rigvale::Sharing::test
{
namespace
{

// Drives a manager through its asynchronous flows and checks each one from outside: the requests
// the service logged, the messages and progress windows collected in shown, and the process-wide
// token. A flow is started on the test's own thread, which then pumps until a condition holds, so
// only what is checked before the first pump shows what happened synchronously. SessionTest
// supplies the steps for the name form and the message boxes, and UploadTest adds a trace to send.
// Loops over cases clear what the previous case left behind, because the fixture is set up once
// per test and not per case.
class ListUpdates : public juce::ActionListener
{
public:
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }
    juce::StringArray messages;
};

// Matches the method exactly but the path only as a prefix: rfind from position 0 can succeed
// nowhere but at the start. "/v1/login" therefore also counts a request that carries a query
// string.
int countRequests(TestService& service, const std::string& method, const std::string& path)
{
    int count = 0;
    for (const auto& request : service.requests())
        count += request.method == method && request.path.rfind(path, 0) == 0 ? 1 : 0;
    return count;
}

class SessionTest : public SharingManagerTest
{
protected:
    /** Pumps until the form is open and modal, then types the name and presses "Save username". */
    void submitName(PatchmartManager& manager, const juce::String& name)
    {
        // A non-null window is not enough. The same form stays alive, hidden, while a request or a
        // message is pending, so only the modal state tells that it takes input again.
        ASSERT_TRUE(
            pumpUntil([&] { return manager.getRegisterAlertWindow() != nullptr && manager.getRegisterAlertWindow()->isCurrentlyModal(); }));
        manager.getRegisterWindow()->getNameEditor().setText(name);
        manager.getRegisterWindow()->getSaveButton().triggerClick();
    }

    /** Waits for the next message box, checks its text and dismisses it. */
    void expectMessage(const juce::String& title, const juce::String& text)
    {
        // The number of messages already handled is also the index of the next one, so a message
        // that arrived before this call is found without waiting.
        const size_t before = dismissedCount;
        ASSERT_TRUE(pumpUntil([&] { return shown->messages.size() > before; })) << "no message " << text;
        const auto& message = shown->messages[before];
        EXPECT_EQ(message.title, title);
        EXPECT_EQ(message.text, text);
        ++dismissedCount;
        // Running the callback stands for the user closing the box; the name form, for one, opens
        // again only after it.
        if (message.dismissed)
            message.dismissed();
    }

    // Has to go back to 0 whenever shown->messages is cleared. Left at 2 over an empty list,
    // expectMessage would wait for a third message.
    size_t dismissedCount = 0;
};

TEST_F(SessionTest, AStoredTokenIsReusedOnlyWithMoreThanAMinuteLeft)
{
    struct Case
    {
        int64_t secondsLeft;
        bool signsIn;
    };
    // The limit is 60 seconds: 61 left is reused, while 59 left, though still valid, and -5,
    // already expired, both lead to a new login.
    for (const Case c : { Case{ 61, false }, Case{ 59, true }, Case{ -5, true } })
    {
        SCOPED_TRACE(c.secondsLeft);
        service.reset();
        signIn("alice");
        const std::string userId = PatchmartTokenState::processWide().read().userId;
        // Keeps the signed-in user's id and replaces only the lifetime, so the remaining time
        // alone decides the outcome.
        PatchmartTokenState::processWide().store(tokenExpiringIn(userId, c.secondsLeft));
        auto manager = makeManager();
        int runs = 0;
        // A case that signs in leaves "Authenticating" here, which would spoil the comparison of
        // the next one.
        shown->progressTitles.clear();
        manager->runWithSession(
            &requester, [&runs] { ++runs; }, true);
        // Checked before any pumping: a count of 1 here can only come from a synchronous call.
        EXPECT_EQ(runs, c.signsIn ? 0 : 1) << "the fast path runs the action at once";
        ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
        EXPECT_EQ(countRequests(service, "POST", "/v1/login"), c.signsIn ? 1 : 0);
        EXPECT_EQ(shown->progressTitles, c.signsIn ? std::vector<juce::String>{ "Authenticating" } : std::vector<juce::String>{});
        EXPECT_EQ(shown->progressOpen, 0);
        EXPECT_TRUE(shown->messages.empty());
        // Holds on both paths: a new login must have stored a longer-lived token, and the reused
        // one still has its 61 seconds, which leaves the case about one second to run in.
        EXPECT_GT(PatchmartTokenState::processWide().read().expiryMs, juce::Time::currentTimeMillis() + 60000);
    }
}

TEST_F(SessionTest, FailuresOfTheSignInDropTheActionWithTheirMessage)
{
    struct Case
    {
        bool signedIn;
        const char* accountToken;
        const char* refreshError;
        bool offerRegistration;
        const char* message; // "" none
        int logins;
    };
    // The rows follow the order in which the flow can stop: no account, a failed account refresh,
    // a login the service refuses, and a login without a service user. Only the last two reach the
    // service, hence their single login.
    const Case cases[] = {
        { false, "acct-alice", "", true, "Please log-in through the account section first.", 0 },
        { true, "acct-alice", "The account service is unreachable.", true, "The account service is unreachable.", 0 },
        { true, "acct-unknown", "", true, "Login failed", 1 },
        { true, "acct-newcomer", "", false, "", 1 }, // no service user and no registration offered: silence
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.accountToken + std::string(" ") + c.message);
        service.reset();
        account.set(c.signedIn, c.accountToken, c.refreshError);
        shown->messages.clear();
        auto manager = makeManager();
        bool ran = false;
        manager->runWithSession(
            &requester, [&ran] { ran = true; }, c.offerRegistration);
        // Both conditions are needed to call the flow over: the job has ended and its progress
        // window has closed.
        ASSERT_TRUE(pumpUntil([&] { return manager->getJobs().running() == 0 && shown->progressOpen == 0; }));
        // Gives a late message, form or action time to appear, since the checks below are mostly
        // about things that must not happen.
        pumpFor(std::chrono::milliseconds(50));
        EXPECT_FALSE(ran);
        EXPECT_EQ(manager->getRegisterWindow(), nullptr);
        // An empty expected text means that no box may appear at all, not a box with an empty
        // text.
        ASSERT_EQ(shown->messages.size(), c.message[0] == 0 ? 0u : 1u);
        if (!shown->messages.empty())
        {
            EXPECT_EQ(shown->messages[0].title, "Error");
            EXPECT_EQ(shown->messages[0].text, c.message);
        }
        EXPECT_EQ(countRequests(service, "POST", "/v1/login"), c.logins);
        EXPECT_EQ(countRequests(service, "POST", "/v1/register"), 0);
    }
}

TEST_F(SessionTest, ANewUserChoosesANameAndTheActionRunsWithoutASecondLogin)
{
    account.set(true, "acct-newcomer");
    auto manager = makeManager();
    int runs = 0;
    manager->runWithSession(
        &requester, [&runs] { ++runs; }, true);

    submitName(*manager, "");
    expectMessage("Error", "Please enter user name");
    EXPECT_EQ(countRequests(service, "POST", "/v1/register"), 0) << "an empty name is refused before any request";

    submitName(*manager, "alice");
    // The refusal comes from the service, so this attempt is the first of the two register
    // requests counted below.
    expectMessage("Error", "This user name is taken");
    EXPECT_EQ(manager->getRegisterWindow()->getNameEditor().getText(), "alice") << "the same form opens again with the typed name";

    submitName(*manager, "newcomer1");
    ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
    EXPECT_EQ(manager->getRegisterWindow(), nullptr);
    EXPECT_EQ(manager->getRegisterAlertWindow(), nullptr);
    // The login that found no service user is the only one; a successful registration yields the
    // session by itself.
    EXPECT_EQ(countRequests(service, "POST", "/v1/login"), 1);
    EXPECT_EQ(countRequests(service, "POST", "/v1/register"), 2);
    EXPECT_FALSE(PatchmartTokenState::processWide().read().userId.empty());

    // The session now holds: the next action runs at once.
    manager->runWithSession(
        &requester, [&runs] { ++runs; }, true);
    // No pumping in between, so the second action must have run inside the call, on the fast path.
    EXPECT_EQ(runs, 2);
}

TEST_F(SessionTest, ARegistrationTheServiceAnswersSlowlyLeavesTheWindowThreadFree)
{
    for (const SlowAnswer& c : slowAnswers({ { "method", "POST" }, { "path_prefix", "/v1/register" }, { "status", 201 } }))
    {
        SCOPED_TRACE(c.name);
        service.reset();
        account.set(true, "acct-newcomer");
        shown->messages.clear();
        // Goes together with clearing the messages above; otherwise the second round would wait
        // for a message index that is never reached.
        dismissedCount = 0;
        auto manager = makeManager();
        bool ran = false;
        manager->runWithSession(
            &requester, [&ran] { ran = true; }, true);
        // Scripted once the flow has started, but bound to the register path, so the login before
        // it is answered normally.
        service.script(c.fault);
        submitName(*manager, "newcomer1");

        // Measures from here on how long the message thread keeps an event waiting. A register
        // request made on that thread would hold it for the length of the slow answer and break
        // the 50 ms limit below.
        const UiHarness::MessageThreadHeartbeat heartbeat;
        // The form waits hidden behind the progress window until the client gives up.
        ASSERT_TRUE(pumpUntil([&] { return shown->progressOpen == 1; }));
        expectMessage("Error", ErrorTexts::connection);
        EXPECT_LT(heartbeat.longestWait(), std::chrono::milliseconds(50));
        EXPECT_EQ(shown->progressOpen, 0);
        EXPECT_EQ(manager->getRegisterWindow(), nullptr) << "the flow ended";
        EXPECT_FALSE(ran);
    }
}

TEST_F(SessionTest, TheFormGoesWithItsComponentAndCancelDropsTheAction)
{
    account.set(true, "acct-newcomer");
    auto manager = makeManager();
    bool ran = false;
    {
        // The form becomes a child of this component, so leaving the block destroys its parent
        // while the form is still open.
        juce::Component host;
        manager->runWithSession(
            &host, [&ran] { ran = true; }, true);
        ASSERT_TRUE(pumpUntil([&] { return manager->getRegisterAlertWindow() != nullptr; }));
        EXPECT_EQ(manager->getRegisterAlertWindow()->getParentComponent(), &host);
    }
    // Checked without pumping: the manager must have let go of the form by the time the host's
    // destructor returns.
    EXPECT_EQ(manager->getRegisterWindow(), nullptr);
    EXPECT_EQ(manager->getRegisterAlertWindow(), nullptr);

    // The same manager is used again, which also shows that losing a form does not block the next
    // flow.
    manager->runWithSession(
        &requester, [&ran] { ran = true; }, true);
    ASSERT_TRUE(
        pumpUntil([&] { return manager->getRegisterAlertWindow() != nullptr && manager->getRegisterAlertWindow()->isCurrentlyModal(); }));
    manager->getRegisterWindow()->getCancelButton().triggerClick();
    // triggerClick only posts the click, so the form is still there until messages are pumped.
    ASSERT_TRUE(pumpUntil([&] { return manager->getRegisterWindow() == nullptr; }));
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(ran);
    EXPECT_EQ(countRequests(service, "POST", "/v1/register"), 0);
}

// ---- the upload ---------------------------------------------------------------------------------

class UploadTest : public SessionTest
{
protected:
    // With an empty id the trace is left without an owner; a given id is what the ownership check
    // of the upload looks at.
    std::shared_ptr<RigvalePatchmartProgram> crunch(const std::string& userId = {})
    {
        // The metadata order differs on purpose from the order the upload is expected to send, and
        // the recording has a full path so that shortening it can be seen.
        auto program = std::make_shared<RigvalePatchmartProgram>(
            makeTrace(*traceManager, "Crunch",
                      { { "TraceType", "Stomp + Amp + Cab" },
                        { "Notes", "Edge of break-up" },
                        { "Amplifier", "Plexi" },
                        { "InstrumentType", "Guitar" },
                        { "ProcessedMimeonAudioFilePath", "/home/player/Recordings/take1.wav" } }));
        if (!userId.empty())
            program->setUserId(userId);
        return program;
    }
};

TEST_F(UploadTest, ATraceArrivesAsTheServicesFormThenSuccessAndTheListUpdate)
{
    signIn("alice");
    auto manager = makeManager();
    ListUpdates updates;
    manager->addActionListener(&updates);
    auto program = crunch();
    const Ostrum::Program stored = program->getProgram();
    manager->uploadProgram(program, &requester);
    expectMessage("Success", "Trace uploaded successfully.");
    // The list update reaches listeners through the message queue, so it may come after the
    // success message.
    ASSERT_TRUE(pumpUntil([&] { return updates.messages.size() == 1; }));
    EXPECT_EQ(updates.messages[0], "Patchmart list needs update");
    // updates is declared after manager and so is destroyed first; it has to be unregistered while
    // both exist.
    manager->removeActionListener(&updates);
    EXPECT_EQ(shown->progressTitles, std::vector<juce::String>{ "Uploading" });

    std::vector<LoggedRequest> uploads;
    for (auto& request : service.requests())
        if (request.method == "POST" && request.path == "/v1/presets")
            uploads.push_back(request);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& body = uploads[0].body;
    // In a multipart form an empty line separates a part's headers from its value, so this matches
    // the whole value and not just its beginning.
    EXPECT_NE(body.find("name=\"entity_type\"\r\n\r\nentity_type_4\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"name\"\r\n\r\nCrunch\r\n"), std::string::npos);
    EXPECT_NE(body.find("filename=\"Crunch.ph\""), std::string::npos);
    // The metadata: the searchable keys the trace holds, in the fixed order whatever the trace's.
    const size_t metadata = body.find("name=\"entity_metadata\"");
    ASSERT_NE(metadata, std::string::npos);
    size_t last = metadata;
    // Each key must be found further on than the one before. The trace holds them as TraceType,
    // Notes, Amplifier, InstrumentType, so copying its order would fail at "Amplifier".
    for (const char* key : { "\"TraceType\"", "\"InstrumentType\"", "\"Amplifier\"", "\"Notes\"" })
    {
        const size_t at = body.find(key, metadata);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // The uploaded copy names the recording by its file name only, and carries the uploader.
    const size_t file = body.find("filename=\"Crunch.ph\"");
    EXPECT_EQ(body.find("/home/player", file), std::string::npos);
    EXPECT_NE(body.find("take1.wav", file), std::string::npos);
    const std::string userId = PatchmartTokenState::processWide().read().userId;
    EXPECT_NE(body.find(userId, file), std::string::npos);
    EXPECT_EQ(juce::String(stored.metadataValue(Ostrum::String::fromUTF8("ProcessedMimeonAudioFilePath")).toString().toStdString()),
              "/home/player/Recordings/take1.wav")
        << "the user's trace keeps its path";
}

TEST_F(UploadTest, RefusalsComeBeforeAnyRequest)
{
    signIn("alice");
    const std::string own = PatchmartTokenState::processWide().read().userId;
    struct Case
    {
        std::string userId;
        bool linked;
        const char* message;
    };
    // The first row fails on the owner alone. The second passes that check with the user's own id
    // and fails later, when the trace cannot be serialized without its view links.
    const Case cases[] = { { "u-somebody-else", true, "Cannot upload Trace - it was originally made by another user." },
                           { own, false, "Cannot upload file - error during serialization." } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Signing in has already logged requests; without this the check for an empty log would
        // fail.
        service.clearLog();
        auto manager = makeManager();
        // The loop does not put the links back, so the unlinked case stands last.
        if (!c.linked)
            adapter->setViewLinks(nullptr);
        manager->uploadProgram(crunch(c.userId), &requester);
        expectMessage("Error", c.message);
        pumpFor(std::chrono::milliseconds(30));
        EXPECT_TRUE(service.requests().empty());
    }
}

TEST_F(UploadTest, AFailedUploadShowsTheServicesTextAndNoListUpdate)
{
    signIn("alice");
    auto manager = makeManager();
    ListUpdates updates;
    manager->addActionListener(&updates);
    service.script({ { "method", "POST" }, { "path_prefix", "/v1/presets" }, { "status", 500 }, { "times", 1 } });
    manager->uploadProgram(crunch(), &requester);
    expectMessage("Error", "Unexpected server error. Please try again later.");
    // The list update would arrive asynchronously, so its absence means something only after some
    // pumping.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(updates.messages.isEmpty());
    manager->removeActionListener(&updates);
}

// ---- lifetimes ----------------------------------------------------------------------------------

TEST_F(SessionTest, AManagerDestroyedWhileItsJobRunsDropsTheResult)
{
    auto manager = makeManager();
    // Keeps the account refresh from returning, so the job stays in the middle of its work until
    // release is called.
    account.hold();
    bool ran = false;
    manager->runWithSession(
        &requester, [&ran] { ran = true; }, true);
    ASSERT_TRUE(pumpUntil([&] { return account.refreshes.load() == 1; }));
    // Only a weak reference is kept; a shared one held by the test would keep the client alive and
    // make the later check meaningless.
    const std::weak_ptr<PatchmartClient> client = manager->shareClient();
    // The release has to come from another thread, because the reset below blocks this one until
    // the job ends. Released after the reset on this thread, neither would ever finish.
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        account.release();
    });
    manager.reset(); // waits for the job
    releaser.join();
    // The refresh had run to its end when reset returned, which shows that the destructor waited
    // and did not abandon the job.
    EXPECT_TRUE(account.refreshFinished.load());
    EXPECT_TRUE(client.expired()) << "the job let go of the client";
    // Lets a result already posted to the message thread arrive, now that its manager is gone.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(shown->messages.empty());
    EXPECT_EQ(shown->progressOpen, 0) << "the progress window still closes";
}

TEST_F(SessionTest, AResultForADeletedComponentIsDropped)
{
    auto manager = makeManager();
    bool ran = false;
    {
        juce::Component host;
        account.hold();
        manager->runWithSession(
            &host, [&ran] { ran = true; }, true);
        // The job must be inside the refresh before the host goes, or the test would not cover a
        // result that comes too late.
        ASSERT_TRUE(pumpUntil([&] { return account.refreshes.load() == 1; }));
    }
    account.release();
    ASSERT_TRUE(pumpUntil([&] { return manager->getJobs().running() == 0; }));
    // A job that has ended may still have its result queued for the message thread, so pumping
    // goes on before the checks.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(shown->messages.empty());
}

} // namespace
} // namespace Rigvale::Sharing::test
