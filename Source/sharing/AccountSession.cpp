/*
 * Gives callers one lasting session object whose calls are passed to whichever session is
 * installed at that moment. A reference from processWide therefore stays good while install swaps
 * or clears the session behind it, and with none installed each call returns a fixed fallback.
 */
#include "Source/sharing/AccountSession.h"

#include <atomic>

namespace Rigvale::Sharing
{

namespace
{

// Not owned: nothing here deletes the session. Atomic because install and the forwarding calls may
// run on different threads.
std::atomic<AccountSession*> installedSession{ nullptr };

class ProcessSession final : public AccountSession
{
public:
    bool isSignedIn() const override
    {
        // Loaded once into a local, so the null test and the call see the same pointer even if
        // install runs between them.
        const AccountSession* session = installedSession.load();
        return session != nullptr && session->isSignedIn();
    }

    std::string refreshAccessToken() override
    {
        AccountSession* session = installedSession.load();
        return session != nullptr ? session->refreshAccessToken() : "Please log-in through the account section first.";
    }

    SignInOutcome signIn(const std::string& email, const std::string& password) override
    {
        AccountSession* session = installedSession.load();
        return session != nullptr ? session->signIn(email, password) : SignInOutcome{ "The account service is not available.", false };
    }

    std::string rememberedEmail() const override
    {
        const AccountSession* session = installedSession.load();
        return session != nullptr ? session->rememberedEmail() : std::string();
    }

    std::string getAccessToken() const override
    {
        const AccountSession* session = installedSession.load();
        return session != nullptr ? session->getAccessToken() : std::string();
    }
};

} // namespace

AccountSession& AccountSession::processWide()
{
    static ProcessSession session;
    return session;
}

// Does not wait for running calls: one that has already loaded the old pointer finishes on the old
// session.
void AccountSession::install(AccountSession* session) { installedSession.store(session); }

AccountSession* AccountSession::installed() { return installedSession.load(); }

} // namespace Rigvale::Sharing
