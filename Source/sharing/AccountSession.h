#pragma once

#include <string>

namespace Rigvale::Sharing
{

/** What a sign-in attempt gave: an error text (empty when the account service answered) and
    whether the account is signed in now (false with no error: the account still needs its
    e-mail address verified). */
struct SignInOutcome
{
    std::string error;
    bool signedIn = false;
};

/** The account the sharing features sign in to the service with: the account layer signs the
    user in and keeps the account access token, which login and register send as their bearer
    token. isSignedIn and rememberedEmail are asked on the message thread, signIn on the sign-in
    screen's pool threads, refreshAccessToken and getAccessToken on the sharing manager's worker
    threads (and, for a registration, on the message thread), so an implementation guards its
    state itself. Tokens and passwords are secrets: never logged, shown or stored in the clear
    where others can read them; a password is never stored at all. */
class AccountSession
{
public:
    virtual ~AccountSession() = default;

    /** Signs in with the e-mail address and the password (blocks for a network request). The
        password is only sent: the caller wipes its own copy afterwards. */
    virtual SignInOutcome signIn(const std::string& email, const std::string& password) = 0;

    /** The e-mail address of the last sign-in, empty when there is none. */
    virtual std::string rememberedEmail() const = 0;

    /** Whether the user has signed in to the account (false when nobody has). */
    virtual bool isSignedIn() const = 0;

    /** Obtains a current account access token (may block for a network request); an error text,
        empty on success. */
    virtual std::string refreshAccessToken() = 0;

    /** The account access token, empty when there is none. */
    virtual std::string getAccessToken() const = 0;

    /** The process's account session: it answers for the session the account layer installed,
        and reports nobody signed in while none is, so every sharing action then asks the user to
        sign in first. */
    static AccountSession& processWide();

    /** Makes the process's session answer for this one (null: nobody signed in). The installed
        session must stay until it is replaced. */
    static void install(AccountSession* session);

    /** The installed session, or null. */
    static AccountSession* installed();
};

} // namespace Rigvale::Sharing
