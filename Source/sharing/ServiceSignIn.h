#pragma once

#include "Source/sharing/AccountSession.h"
#include "Source/sharing/PatchmartClient.h"

#include <string>

namespace Rigvale::Sharing
{

/** Signs in to the sharing service with the account, as a service action does when the stored
    service token is missing, near its end or refused: the account's access token is renewed and
    sent to the service's login, and the service token of the answer is stored in the client's
    token state. Blocks for up to two requests, so it runs on a worker thread.

    The error text is empty on success; otherwise it is the account layer's text ("Please log-in
    through the account section first." when nobody is signed in to the account) or the login's,
    and result.statusCode holds what the login answered (404: the account has no service user
    yet, and may register one). */
std::string signInToService(PatchmartClient& client, AccountSession* account, PatchmartAuthResult& result);

} // namespace Rigvale::Sharing
