/*
 * Renews the account's access token, trades it for a service token and stores that, stopping at
 * the first error, so the stored token state changes only after a successful login.
 */
#include "Source/sharing/ServiceSignIn.h"

#include "Source/sharing/AccountService.h"

namespace Rigvale::Sharing
{

std::string signInToService(PatchmartClient& client, AccountSession* account, PatchmartAuthResult& result)
{
    // Cleared first, so an early return leaves no status of an earlier attempt.
    result = {};
    if (account == nullptr || !account->isSignedIn())
        return AccountService::notSignedInText;
    if (std::string error = account->refreshAccessToken(); !error.empty())
        return error;
    std::string error = client.login(account->getAccessToken(), result);
    if (error.empty())
        client.getTokenState().store(result.serviceToken);
    return error;
}

} // namespace Rigvale::Sharing
