/*
 * Stands in for the account, the dialogs and the trace views around a sharing manager, so that
 * tests can steer them and read back what happened. SetUp builds the folder, trace manager, views
 * and dialog record in that order, and makeManager then joins them to a new adapter and manager.
 * Saved traces are written as JSON files and also added to the trace manager's banks, keeping disk
 * and memory in step. The account is shared by all tests of the fixture and is reset for each one,
 * with a lock and atomics because a refresh may run on another thread.
 */
#include "tests/sharing/manager/juce_ext/SharingKit.h"

#include "Source/neural_mimeon/training/CaptureTraining.h"

#include "framework/core/File.h"
#include "framework/core/JSON.h"
#include "framework/core/juce_ext/JuceString.h"

#include "tests/ui/harness/GuiTestEnvironment.h"
#include "tests/ui/harness/MessagePump.h"

#include <thread>

namespace Rigvale::Sharing::test
{

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return UiHarness::pumpUntil(condition, timeout);
}

void pumpFor(std::chrono::milliseconds duration) { UiHarness::pumpFor(duration); }

// ---- the fake account ---------------------------------------------------------------------------

std::string FakeAccount::refreshAccessToken()
{
    // Counted before the wait, so a test can see that a refresh has begun while it is still held.
    ++refreshes;
    // The wait ends after 5000 sleeps of a millisecond even without a release, so a forgotten one
    // cannot hang the run. The lock is not yet taken, which leaves set and getAccessToken free to
    // run meanwhile.
    for (int wait = 0; held.load() && wait < 5000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::lock_guard<std::mutex> hold(lock);
    refreshFinished.store(true);
    return refreshError;
}

std::string FakeAccount::getAccessToken() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return token;
}

void FakeAccount::set(bool isSignedIn, const std::string& accountToken, const std::string& refreshErrorText)
{
    // Token and error text change together under the lock, so a reader on another thread never
    // meets a half-written string. The counters start afresh, and clearing the hold also lets a
    // waiting refresh go on.
    const std::lock_guard<std::mutex> hold(lock);
    signedIn.store(isSignedIn);
    token = accountToken;
    refreshError = refreshErrorText;
    refreshes.store(0);
    refreshFinished.store(false);
    held.store(false);
}

// ---- the recording dialogs ----------------------------------------------------------------------

void RecordingDialogs::showAlert(juce::Component& over, const Alert& alert, std::function<void()> dismissed)
{
    // The callback is stored and not called, so the message counts as open until the test runs it.
    record->messages.push_back({ alert.title, alert.text, &over, std::move(dismissed), alert.button, alert.warningIcon });
}

void RecordingDialogs::askYesNo(juce::Component&, const juce::String& title, const juce::String& text, const juce::String& yes,
                                const juce::String& no, std::function<void(bool)> answered)
{
    record->questions.push_back(title + "|" + text + "|" + yes + "|" + no);
    // The answer arrives before askYesNo returns, unlike that of a real window.
    answered(record->answerYes);
}

std::function<void()> RecordingDialogs::showProgress(juce::Component&, const juce::String& title)
{
    record->progressTitles.push_back(title);
    ++record->progressOpen;
    // Copies of the returned function share one flag, so closing twice lowers the count only once.
    // The weak pointer makes a close that comes after the record is gone do nothing.
    return [weak = std::weak_ptr<Record>(record), closed = std::make_shared<bool>(false)] {
        if (auto r = weak.lock(); r != nullptr && !*closed)
        {
            *closed = true;
            --r->progressOpen;
        }
    };
}

// ---- the folder views ---------------------------------------------------------------------------

std::optional<juce::MemoryBlock> FolderTraceViews::encodeProgramText(const juce::String& programText)
{
    // The text passes through as plain UTF-8, without the terminating zero.
    return juce::MemoryBlock(programText.toRawUTF8(), programText.getNumBytesAsUTF8());
}

bool FolderTraceViews::createFolder(const juce::String& folderName)
{
    // An existing directory also counts as success.
    if (!tracesFolder.getChildFile(folderName).createDirectory())
        return false;
    auto& banks = traceManager.getTraceBanks();
    banks.setBank(Ostrum::ProgramBank(Ostrum::String::fromUTF8(folderName.toRawUTF8()), banks.descriptor), false);
    return true;
}

bool FolderTraceViews::addProgram(int bankIndex, const Ostrum::Program& program, const juce::String& name)
{
    // Refusing comes first, so neither the disk nor the bank is touched.
    if (refuseAdding)
        return false;
    // The index is used unchecked and must name an existing bank.
    auto& bank = traceManager.getTraceBanks().banks[bankIndex];
    Ostrum::File file;
    const Ostrum::String relative =
        Ostrum::String::fromUTF8((Ostrum::juce_ext::toJuceString(bank.name) + "/" + name + ".kvntrc").toRawUTF8());
    // The relative path is the bank and the name, such as "Downloads/Crunch.kvntrc"; if joining it
    // to the traces folder fails, nothing is written.
    if (!Ostrum::joinConfined(Ostrum::File::fromJuceFile(tracesFolder), relative, file).ok)
        return false;
    // Renaming a copy leaves the caller's program alone and makes the stored name match the file
    // name.
    Ostrum::Program copy(program);
    copy.setName(Ostrum::String::fromUTF8(name.toRawUTF8()));
    Ostrum::Variant json = Ostrum::Variant::makeObject(8);
    copy.toJson(json);
    // The file is written before the bank and the list are updated, so a failed write leaves both
    // as they were.
    if (!file.toJuceFile().replaceWithText(Ostrum::juce_ext::toJuceString(Ostrum::JSON::write(json))))
        return false;
    bank.addProgram(copy, false);
    written.push_back(file.toJuceFile());
    return true;
}

// ---- traces and tokens --------------------------------------------------------------------------

Ostrum::Program makeTrace(const NeuralTraceManager& traces, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& entries)
{
    Ostrum::Program trace(traces.getDefaultTraceProgram());
    trace.setName(Ostrum::String::fromUTF8(name.c_str()));
    for (const auto& [key, value] : entries)
    {
        const Ostrum::String k = Ostrum::String::fromUTF8(key.c_str());
        const Ostrum::Variant v = Ostrum::Variant::fromUTF8(value.c_str());
        // The template already holds many keys, and those are overwritten instead of added again.
        // If the entries repeat a key, the last value wins.
        if (trace.findMetadata(k) == nullptr)
            trace.addMetadata(k, v);
        else
            trace.setMetadataValue(k, v);
    }
    return trace;
}

std::string tokenExpiringIn(const std::string& userId, int64_t seconds)
{
    // Turns ordinary Base64 into the URL form that tokens use: two characters are swapped and the
    // padding is cut.
    const auto base64url = [](const std::string& text) {
        return juce::Base64::toBase64(text.data(), text.size()).replace("+", "-").replace("/", "_").trimCharactersAtEnd("=").toStdString();
    };
    // The clock gives milliseconds and the claim needs seconds; a negative argument makes a token
    // that has already expired.
    const int64_t expiry = juce::Time::currentTimeMillis() / 1000 + seconds;
    // The user id is inserted without escaping, so it must not contain quotes or backslashes.
    const std::string claims = "{\"sub\":\"" + userId + "\",\"exp\":" + std::to_string(expiry) + "}";
    return base64url("{\"alg\":\"none\"}") + "." + base64url(claims) + "." + base64url("sig");
}

// ---- the fixture --------------------------------------------------------------------------------

FakeAccount SharingManagerTest::account;

void startToolkit()
{
    // Later calls find the pointer set and do nothing, so each suite may call this freely.
    static UiHarness::GuiToolkit* toolkit = nullptr; // kept until the process ends
    if (toolkit == nullptr)
        toolkit = new UiHarness::GuiToolkit();
}

void SharingManagerTest::SetUpTestSuite() { startToolkit(); }

void SharingManagerTest::TearDownTestSuite() {}

void SharingManagerTest::SetUp()
{
    ServiceTest::SetUp();
    // The holder only supplies an unused temporary path; the next line makes a directory there.
    tracesFolder = folderHolder.getFile();
    ASSERT_TRUE(tracesFolder.createDirectory());
    traceManager =
        std::make_unique<NeuralTraceManager>(tracesFolder.getFullPathName(), "kvntrc", "/installed/MimeonTone.wav", nullptr, nullptr,
                                             std::make_unique<Ostrum::UnavailableCaptureTraining>(), NeuralTraceManager::SignedInRunner());
    traceManager->registerUserTraces();
    views = std::make_unique<FolderTraceViews>(*traceManager, tracesFolder);
    // The account is static, so this clears what the previous test left and signs in again.
    account.set(true, "acct-alice");
    shown = std::make_shared<RecordingDialogs::Record>();
    requester.setSize(800, 600);
}

void SharingManagerTest::TearDown()
{
    // The folder holds files by now, so it has to be removed with its contents.
    tracesFolder.deleteRecursively();
    ServiceTest::TearDown();
}

std::unique_ptr<PatchmartManager> SharingManagerTest::makeManager()
{
    auto owned = std::make_unique<TestAdapter>(*traceManager, tracesFolder, account);
    // The pointer is taken before ownership moves into the manager. It is valid only while that
    // manager lives, and a further call redirects it to the newer adapter.
    adapter = owned.get();
    adapter->setViewLinks(views.get());
    return std::make_unique<PatchmartManager>(std::move(owned), std::make_unique<RecordingDialogs>(shown));
}

} // namespace Rigvale::Sharing::test
