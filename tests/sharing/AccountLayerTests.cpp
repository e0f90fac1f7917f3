/*
 * Exercises the account layer without a network: the address check, the file that remembers an
 * account, and the service that signs in and renews tokens. Service tests queue answers in a
 * transport record, call the service, then inspect the requests in that record and the text left
 * on disk. The record, the file and the clock belong to the fixture, so a second service built in
 * the same test acts as a later session that knows only what the file holds. An answer has to be
 * queued before the call that consumes it.
 */
#include "Source/sharing/AccountService.h"
#include "Source/sharing/EmailAddressCheck.h"
#include "tests/sharing/FakeTransport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace Rigvale::Sharing;
using Rigvale::Sharing::test::FakeTransport;

namespace
{

// A file that cannot be opened reads as an empty string, not as an error.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/** A temporary configuration folder; the account file lies two folders below it. */
struct ConfigFolder
{
    ConfigFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "rigvale-account-tests-XXXXXX").string();
        base = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~ConfigFolder()
    {
        std::error_code ignored;
        // The overload with an error code does not report failures by throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(base, ignored);
    }
    // Only the path is formed here. The folders between base and the file do not exist yet;
    // writing the account file has to create them.
    std::string filePath() const { return base + "/Korvane/Rigvale Sola/Account.json"; }

    std::string base;
};

// The lifetime is in seconds, while the fixture's clock counts milliseconds. With verified false
// the answer still has status 200 and tokens, but must not sign the user in.
SharingResponse tokensAnswer(const std::string& access, const std::string& refresh, int expiresIn = 3600, bool verified = true)
{
    return FakeTransport::answered(
        200,
        nlohmann::json{ { "access_token", access }, { "refresh_token", refresh }, { "expires_in", expiresIn }, { "verified", verified } }
            .dump());
}

class AccountServiceTest : public ::testing::Test
{
protected:
    // Every service gets its own transport object and account file object over the same shared
    // record and path. The clock reads nowMs at each call, so a test can move time on under a
    // living service, which must not outlive the fixture.
    std::unique_ptr<AccountService> makeService()
    {
        return std::make_unique<AccountService>("http://127.0.0.1:9", std::make_unique<FakeTransport>(transport),
                                                AccountFile(config.filePath()), [this] { return nowMs; });
    }

    ConfigFolder config;
    std::shared_ptr<FakeTransport::Shared> transport = std::make_shared<FakeTransport::Shared>();
    int64_t nowMs = 1'000'000;
};

} // namespace

TEST(EmailAddressCheck, MatchesTheAddressPatternAsTyped)
{
    const struct
    {
        const char* text;
        bool sendable;
    } cases[] = {
        { "alice@example.com", true },
        { "a.b-c_d@mail.example.co", true }, // two dots in the domain
        { "x@a.b.c.d", true },               // more dots: the classes hold the dot
        { "Alice@Example.COM", true },       // capitals pass (they are sent lower-cased)
        { "alice@example", false },          // no dot after "@"
        { "@example.com", false },           // nothing before "@"
        { "alice@example.com ", false },     // a trailing blank, as typed
        { " alice@example.com", false },
        { "", false },
        { "alice@@example.com", false },
        { "al ice@example.com", false },
        { "alice@example.com\n", false },
    };
    // The quotes in the message make leading and trailing blanks visible when a row fails.
    for (const auto& c : cases)
        EXPECT_EQ(isSendableEmailAddress(c.text), c.sendable) << "'" << c.text << "'";
}

TEST(EmailAddressCheck, ALongHostileTextFailsAtOnce)
{
    // A pasted text of a megabyte would take the recursive matcher past the end of the stack
    // (the process would crash here).
    const std::string hostile = std::string(1 << 20, 'a') + "@" + std::string(1 << 20, 'b') + ".com";
    // The text has over two million characters, so the length has to be checked before any pattern
    // matching that recurses per character.
    EXPECT_FALSE(isSendableEmailAddress(hostile));
    // The longest address that can exist still passes.
    const std::string longest = std::string(64, 'a') + "@" + std::string(185, 'b') + ".com";
    // 64 + 1 + 185 + 4 characters make 254. One more letter in front, tried below, gives 255 and
    // must be refused although its characters are all allowed.
    ASSERT_EQ(longest.size(), 254u);
    EXPECT_TRUE(isSendableEmailAddress(longest));
    EXPECT_FALSE(isSendableEmailAddress("x" + longest));
}

TEST(AccountFile, IsWrittenForItsOwnerOnlyAndAnOpenFileIsNotTrusted)
{
    ConfigFolder config;
    const AccountFile file(config.filePath());
    const mode_t oldMask = umask(0); // the mode must not depend on a permissive umask
    ASSERT_TRUE(file.write({ "alice@example.com", "refresh-1" }));
    // The mask belongs to the whole process, so it is put back straight after the write.
    umask(oldMask);

    // The keyword struct is needed because a function named stat hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(stat(config.filePath().c_str(), &info), 0);
    // Masking with 0777 drops the file type bits and leaves the permissions alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((config.base + "/Korvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto record = file.read();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->email, "alice@example.com");
    EXPECT_EQ(record->refreshToken, "refresh-1");
    // Writing must not leave a ".tmp" file beside the account file.
    EXPECT_FALSE(std::filesystem::exists(config.filePath() + ".tmp"));

    // A file others may read could have been planted or read: it is not used.
    chmod(config.filePath().c_str(), 0644);
    EXPECT_FALSE(file.read().has_value());
    // Rewriting replaces it with an owner-only file again.
    ASSERT_TRUE(file.write({ "alice@example.com", "" }));
    ASSERT_EQ(stat(config.filePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // With an empty token the word "refresh" must be absent altogether, so neither the old token
    // nor a key of that name remains.
    EXPECT_EQ(readWhole(config.filePath()).find("refresh"), std::string::npos);
}

TEST_F(AccountServiceTest, SignInSendsTheCredentialsOnceAndKeepsOnlyTheRefreshTokenAndTheAddress)
{
    transport->answers.push_back(tokensAnswer("access-1", "refresh-1"));
    auto service = makeService();
    EXPECT_FALSE(service->isSignedIn());

    const SignInOutcome outcome = service->signIn("alice@example.com", "s3cret-Passw0rd");
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_TRUE(outcome.signedIn);
    EXPECT_TRUE(service->isSignedIn());
    EXPECT_EQ(service->getAccessToken(), "access-1");
    EXPECT_EQ(service->rememberedEmail(), "alice@example.com");
    EXPECT_EQ(service->refreshAccessToken(), ""); // still fresh: no request
    // The refresh above must have added no request: the clock has not moved, so all 3600 seconds
    // are left.
    ASSERT_EQ(transport->sent.size(), 1u);
    const SharingRequest& sent = transport->sent[0];
    EXPECT_EQ(sent.url, "http://127.0.0.1:9/account/signin");
    EXPECT_GT(sent.connectTimeoutMs, 0);
    EXPECT_GT(sent.timeLimitMs, 0);
    // Parsing without exceptions turns a malformed body into a discarded value, which fails the
    // comparison below instead of aborting the test. Comparing JSON values also ignores the order
    // of keys.
    const auto body = nlohmann::json::parse(std::string(sent.bytes.begin(), sent.bytes.end()), nullptr, false);
    EXPECT_EQ(body, (nlohmann::json{ { "email", "alice@example.com" }, { "password", "s3cret-Passw0rd" } }));

    const std::string stored = readWhole(config.filePath());
    EXPECT_NE(stored.find("refresh-1"), std::string::npos);
    EXPECT_NE(stored.find("alice@example.com"), std::string::npos);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(stored.find("access-1"), std::string::npos);

    // A new session of the plug-in is signed in from the file and renews its access token.
    transport->answers.push_back(tokensAnswer("access-2", "refresh-2"));
    auto next = makeService();
    EXPECT_TRUE(next->isSignedIn());
    EXPECT_EQ(next->rememberedEmail(), "alice@example.com");
    // The access token is not stored, so a new session is signed in but holds none until its first
    // refresh.
    EXPECT_EQ(next->getAccessToken(), "");
    EXPECT_EQ(next->refreshAccessToken(), "");
    EXPECT_EQ(next->getAccessToken(), "access-2");
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[1].url, "http://127.0.0.1:9/account/refresh");
    EXPECT_NE(readWhole(config.filePath()).find("refresh-2"), std::string::npos); // the rotated token is kept
}

TEST_F(AccountServiceTest, OutcomesOfSignInAndRefresh)
{
    struct Case
    {
        const char* what;
        SharingResponse answer;
        std::string error;
        bool signedIn;
    };
    // A response left as constructed stands for a request that got no answer.
    SharingResponse noAnswer;
    SharingResponse tooLarge = FakeTransport::answered(200, "");
    tooLarge.outcome = SharingResponse::Outcome::tooLarge;
    // No row signs in, so none leaves a refresh token for the next. Unverified accounts give an
    // empty error with signedIn false, so an empty error alone does not mean success. The 5000
    // letter text is cut to 300 plus three dots.
    const std::vector<Case> cases = {
        { "wrong password", FakeTransport::answered(401, R"({"error":"Wrong e-mail address or password."})"),
          "Wrong e-mail address or password.", false },
        { "needs verification", tokensAnswer("access-1", "", 3600, false), "", false },
        { "no answer", noAnswer, AccountService::unreachableText, false },
        { "answer too large", tooLarge, "The answer of the account service is too large.", false },
        { "no token", FakeTransport::answered(200, R"({"expires_in":60})"), AccountService::unexpectedText, false },
        { "not JSON", FakeTransport::answered(500, "<html>"), AccountService::unexpectedText, false },
        { "long text cut", FakeTransport::answered(403, nlohmann::json{ { "detail", std::string(5000, 'x') } }.dump()),
          std::string(300, 'x') + "...", false },
    };
    for (const auto& c : cases)
    {
        transport->answers.push_back(c.answer);
        auto service = makeService();
        const SignInOutcome outcome = service->signIn("alice@example.com", "pw");
        EXPECT_EQ(outcome.error, c.error) << c.what;
        EXPECT_EQ(outcome.signedIn, c.signedIn) << c.what;
        EXPECT_EQ(service->isSignedIn(), c.signedIn) << c.what;
    }

    // An access token near its end is renewed; a refused refresh signs out and says so.
    transport->answers.push_back(tokensAnswer("access-1", "refresh-1", 90));
    auto service = makeService();
    ASSERT_TRUE(service->signIn("alice@example.com", "pw").signedIn);
    // The token was issued for 90 seconds, and 90 - 31 leaves 59, which must already count as too
    // little.
    nowMs += 31'000; // 59 s left
    transport->answers.push_back(FakeTransport::answered(401, R"({"error":"Session expired"})"));
    EXPECT_EQ(service->refreshAccessToken(), AccountService::expiredText);
    EXPECT_FALSE(service->isSignedIn());
    EXPECT_EQ(service->getAccessToken(), "");
    // The refused token is removed from the file as well, so a later session does not start signed
    // in with it. The address is kept for the next sign-in.
    EXPECT_EQ(readWhole(config.filePath()).find("refresh-1"), std::string::npos);
    EXPECT_EQ(service->rememberedEmail(), "alice@example.com");
    // No answer is queued for this call; without a refresh token the service has nothing to send.
    EXPECT_EQ(service->refreshAccessToken(), AccountService::notSignedInText);
}
