// The processor's sharing manager: a sharing job still running when the host deletes the
// plug-in instance finishes without touching it, and its result is dropped.
#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"

#include "tests/application/TemporaryRoots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

using namespace std::chrono_literals;

/** A signed-in account whose token refresh waits until it is released, then fails. */
class HeldAccount : public Rigvale::Sharing::AccountSession
{
public:
    Rigvale::Sharing::SignInOutcome signIn(const std::string&, const std::string&) override { return { "not used", false }; }
    std::string rememberedEmail() const override { return {}; }
    bool isSignedIn() const override { return true; }
    std::string refreshAccessToken() override
    {
        entered.store(true);
        for (int wait = 0; held.load() && wait < 5000; ++wait)
            std::this_thread::sleep_for(1ms);
        finished.store(true);
        return "The account service is unreachable.";
    }
    std::string getAccessToken() const override { return {}; }

    std::atomic<bool> held{ true }, entered{ false }, finished{ false };
};

TEST(ProcessorSharing, AnInstanceDeletedWhileASharingJobRunsDropsTheJobsResult)
{
    // No display: the toolkit would otherwise try ":0", which may be a bare virtual display of
    // another test run. The sharing windows are then not shown, which this test does not need.
    setenv("DISPLAY", ":65000", 1);
    juce::ScopedJuceInitialiser_GUI toolkit;
    HeldAccount account;
    Rigvale::Sharing::AccountSession::install(&account);
    auto processor = std::make_unique<RigvaleProfilerAudioProcessor>();
    juce::Component requester;
    bool ran = false;
    processor->getPatchmartManager().runWithSession(
        &requester, [&ran] { ran = true; }, true);
    for (int wait = 0; !account.entered.load() && wait < 5000; ++wait)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(account.entered.load());
    const std::weak_ptr<Rigvale::Sharing::PatchmartClient> client = processor->getPatchmartManager().shareClient();

    std::thread releaser([&account] {
        std::this_thread::sleep_for(200ms);
        account.held.store(false);
    });
    processor.reset(); // the host deletes the instance while the job waits for the account
    releaser.join();
    EXPECT_TRUE(account.finished.load()) << "the deletion waited for the job";
    EXPECT_TRUE(client.expired()) << "the job let go of the client";

    for (const auto until = std::chrono::steady_clock::now() + 100ms; std::chrono::steady_clock::now() < until;)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(ran);
    EXPECT_EQ(requester.getNumChildComponents(), 0) << "no alert for a deleted instance";
    Rigvale::Sharing::AccountSession::install(nullptr);
}

} // namespace
