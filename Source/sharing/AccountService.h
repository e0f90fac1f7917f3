#pragma once

#include "Source/sharing/AccountFile.h"
#include "Source/sharing/AccountSession.h"
#include "Source/sharing/SharingTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Rigvale::Sharing
{

/** The product's account layer: an HTTP client of the account service at a configurable base
    address.

      POST <base>/account/signin  {"email", "password"}
           200 {"access_token", "refresh_token"?, "expires_in", "verified"?}; else {"error"} or {"detail"}
      POST <base>/account/refresh {"refresh_token"}
           200 {"access_token", "refresh_token"?, "expires_in"}; 401 when the refresh token is no longer valid

    The access token lives in memory only. The refresh token and the last e-mail address are kept
    in the account file (owner-only, never the settings file), so a new session of the plug-in is
    signed in without the password, which is never stored. Nothing of the tokens or the password is
    ever logged. Thread-safe: one lock guards the state, never held over a request. */
class AccountService : public AccountSession
{
public:
    using Clock = std::function<int64_t()>; // milliseconds

    /** The account file is read once here (its refresh token makes the session signed in). */
    AccountService(std::string baseAddress, std::unique_ptr<SharingTransport> transport, AccountFile file, Clock clock = {});

    SignInOutcome signIn(const std::string& email, const std::string& password) override;
    std::string rememberedEmail() const override;
    bool isSignedIn() const override;
    std::string refreshAccessToken() override;
    std::string getAccessToken() const override;

    /** Forgets the tokens and removes the refresh token from the file (the e-mail stays). */
    void signOut();

    static constexpr const char* notSignedInText = "Please log-in through the account section first.";
    static constexpr const char* expiredText = "Your account session has expired. Please log in again.";
    static constexpr const char* unreachableText = "Cannot reach the account service. Please check your internet connection.";
    static constexpr const char* tooLargeText = "The answer of the account service is too large.";
    static constexpr const char* unexpectedText = "Unexpected answer from the account service.";

private:
    struct Tokens
    {
        std::string access, refresh;
        int64_t expiresAtMs = 0;
    };

    /** Sends a JSON body to the endpoint; the body is wiped afterwards. */
    SharingResponse post(const char* endpoint, std::string body) const;
    /** Reads a 200 answer's tokens; an error text when it holds none. */
    std::string readTokens(const SharingResponse& answer, Tokens& tokens, bool* verified) const;
    void storeFile(const std::string& email, const std::string& refreshToken);

    const std::string baseAddress;
    const std::unique_ptr<SharingTransport> transport;
    const AccountFile file;
    const Clock clock;

    mutable std::mutex lock;
    std::string email;
    Tokens tokens;
};

/** The error text of an account answer that is not 200: its "error" or "detail" text when it has
    one (cut to a readable length), else a text for the status; a service that did not answer, or
    whose answer was too large to read, is said to be so. */
std::string accountErrorText(const SharingResponse& answer);

} // namespace Rigvale::Sharing
