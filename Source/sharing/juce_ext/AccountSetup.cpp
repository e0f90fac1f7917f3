/*
 * Builds the account service on the first call and installs its address in AccountSession. An
 * early return also uses up the once flag, so a later call does not try again.
 */
#include "Source/sharing/juce_ext/AccountSetup.h"

#include "Source/sharing/AccountService.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/sharing/juce_ext/RigvalePatchmartImpl.h"

#include "framework/core/File.h"

#include <mutex>

namespace Rigvale::Sharing
{

void installProductAccount()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (AccountSession::installed() != nullptr)
            return;
        const std::string configuration =
            Ostrum::File::getSpecialLocation(Ostrum::File::userApplicationDataFolder).getFullPath().toStdString();
        if (configuration.empty())
            return; // no home folder: nobody can sign in, and every sharing action says so
        // A function-local static, so the pointer installed below stays valid after this call. It
        // is constructed only when both checks above have passed.
        static AccountService service(RigvalePatchmartImpl::getServiceBaseUrl().toStdString(), std::make_unique<JuceSharingTransport>(),
                                      AccountFile(configuration + "/Korvane/Rigvale Sola/Account.json"));
        AccountSession::install(&service);
    });
}

} // namespace Rigvale::Sharing
