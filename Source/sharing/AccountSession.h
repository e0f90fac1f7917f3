#pragma once

#include <string>

namespace Rigvale::Sharing
{

/** The account the sharing features sign in to the service with: the account layer signs the
    user in and keeps the account access token, which login and register send as their bearer
    token. isSignedIn is asked on the message thread, refreshAccessToken and getAccessToken on the
    sharing manager's worker threads (and, for a registration, on the message thread), so an
    implementation guards its state itself. The token is a secret: never logged or shown. */
class AccountSession
{
public:
    virtual ~AccountSession() = default;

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
};

} // namespace Rigvale::Sharing
