#pragma once

// The kit of the sharing manager's and adapter's tests: a fake account, dialogs that record what
// the user would see, trace views that store into a temporary user traces folder, the product's
// adapter over a real trace manager talking to the local test service, and a bounded pump of the
// test thread's message loop.

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"
#include "Source/sharing/juce_ext/RigvalePatchmartProgram.h"
#include "tests/sharing/juce_ext/ServiceKit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Rigvale::Sharing::test
{

/** Starts the toolkit on the test thread once per process (with the atoms a bare virtual
    display lacks). */
void startToolkit();

/** Pumps the test thread's messages until the condition holds or the time passes. */
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));
void pumpFor(std::chrono::milliseconds duration);

/** An account whose answers the test sets; refresh may be held until released. */
class FakeAccount : public AccountSession
{
public:
    SignInOutcome signIn(const std::string&, const std::string&) override { return { "not used", false }; }
    std::string rememberedEmail() const override { return {}; }
    bool isSignedIn() const override { return signedIn.load(); }
    std::string refreshAccessToken() override;
    std::string getAccessToken() const override;

    void set(bool isSignedIn, const std::string& accountToken, const std::string& refreshErrorText = {});
    /** Holds refreshAccessToken until release. */
    void hold() { held.store(true); }
    void release() { held.store(false); }

    std::atomic<bool> signedIn{ false };
    std::atomic<int> refreshes{ 0 };
    std::atomic<bool> refreshFinished{ false };

private:
    std::atomic<bool> held{ false };
    mutable std::mutex lock;
    std::string token;
    std::string refreshError;
};

/** Records every window instead of showing it; a message box is dismissed by dismiss(). */
class RecordingDialogs : public SharingDialogs
{
public:
    struct Shown
    {
        juce::String title, text;
        juce::Component* over;
        std::function<void()> dismissed;
        juce::String button = "OK";
        bool warningIcon = false;
    };

    struct Record
    {
        std::vector<Shown> messages;
        std::vector<juce::String> progressTitles;
        int progressOpen = 0;
        std::vector<juce::String> questions;
        bool answerYes = true;
    };

    explicit RecordingDialogs(std::shared_ptr<Record> into) : record(std::move(into)) {}

    void showAlert(juce::Component& over, const Alert& alert, std::function<void()> dismissed) override;
    void askYesNo(juce::Component& over, const juce::String& title, const juce::String& text, const juce::String& yes,
                  const juce::String& no, std::function<void(bool)> answered) override;
    std::function<void()> showProgress(juce::Component& over, const juce::String& title) override;

private:
    std::shared_ptr<Record> record;
};

/** Trace views that store into the user traces folder and the trace manager's banks. */
class FolderTraceViews : public TraceLibraryViews
{
public:
    FolderTraceViews(NeuralTraceManager& traces, juce::File folder) : traceManager(traces), tracesFolder(std::move(folder)) {}

    std::optional<juce::MemoryBlock> encodeProgramText(const juce::String& programText) override;
    bool createFolder(const juce::String& folderName) override;
    bool addProgram(int bankIndex, const Ostrum::Program& program, const juce::String& name) override;
    void rebuildTraceData() override { ++rebuilds; }

    bool refuseAdding = false;
    int rebuilds = 0;
    std::vector<juce::File> written;

private:
    NeuralTraceManager& traceManager;
    juce::File tracesFolder;
};

/** The product's adapter, with the test service's configuration and the fake account. */
class TestAdapter : public RigvalePatchmartImpl
{
public:
    TestAdapter(NeuralTraceManager& traces, juce::File folder, AccountSession& accountSession)
        : RigvalePatchmartImpl(traces, std::move(folder), "kvntrc")
        , config(testConfig(TestService::get().baseAddress()))
        , account(accountSession)
    {
    }

    const PatchmartClientConfig& getClientConfig() override { return config; }
    AccountSession* getAccountSession() override { return &account; }

private:
    const PatchmartClientConfig config;
    AccountSession& account;
};

/** A trace program of the trace manager's template with the name and metadata entries. */
Ostrum::Program makeTrace(const NeuralTraceManager& traces, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& entries);

/** A service token for the user id that expires that many seconds from now (not issued by the
    service: the session must use it without asking). */
std::string tokenExpiringIn(const std::string& userId, int64_t seconds);

/** The base of the manager's tests: JUCE's message loop on the test thread, a temporary user
    traces folder with a trace manager over it, the fake account and the recording dialogs. */
class SharingManagerTest : public ServiceTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    /** A manager over a fresh adapter, the folder views linked. */
    std::unique_ptr<PatchmartManager> makeManager();

    juce::TemporaryFile folderHolder;
    juce::File tracesFolder;
    std::unique_ptr<NeuralTraceManager> traceManager;
    std::unique_ptr<FolderTraceViews> views;
    static FakeAccount account; // outlives every job
    std::shared_ptr<RecordingDialogs::Record> shown;
    juce::Component requester;
    TestAdapter* adapter = nullptr;
};

} // namespace Rigvale::Sharing::test
