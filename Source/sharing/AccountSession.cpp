#include "Source/sharing/AccountSession.h"

#include <atomic>

namespace Rigvale::Sharing
{

namespace
{

std::atomic<AccountSession*> installedSession{ nullptr };

class ProcessSession final : public AccountSession
{
public:
    bool isSignedIn() const override
    {
        const AccountSession* session = installedSession.load();
        return session != nullptr && session->isSignedIn();
    }

    std::string refreshAccessToken() override
    {
        AccountSession* session = installedSession.load();
        return session != nullptr ? session->refreshAccessToken() : "Please log-in through the account section first.";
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

void AccountSession::install(AccountSession* session) { installedSession.store(session); }

} // namespace Rigvale::Sharing
