#include "Source/sharing/AccountSession.h"

namespace Rigvale::Sharing
{

namespace
{

class SignedOutSession final : public AccountSession
{
public:
    bool isSignedIn() const override { return false; }
    std::string refreshAccessToken() override { return "Please log-in through the account section first."; }
    std::string getAccessToken() const override { return {}; }
};

} // namespace

AccountSession& AccountSession::processWide()
{
    static SignedOutSession session;
    return session;
}

} // namespace Rigvale::Sharing
