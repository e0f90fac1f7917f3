#pragma once

namespace Rigvale::Sharing
{

/** Makes the product's account layer (an AccountService at the sharing service's address, its
    file in the user's configuration folder) the process's account session, unless a session is
    installed already. Once per process; the layer then lives until the module unloads. */
void installProductAccount();

} // namespace Rigvale::Sharing
