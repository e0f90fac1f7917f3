#pragma once

#include "framework/application/InstalledDataRoots.h"
#include "framework/core/String.h"

#include <vector>

/** What of the product's installed data a user would miss, and what to do about it: the one
    account the editor gives when its data is missing or damaged (the interface without its
    pictures, the rig playing its built-in sound instead of the factory preset).

    It looks at the installed product folder the getters of PluginProperties found: the interface
    archive as the editor reads it (through the resource loader), the factory pack, the cabinet
    packages and the capture recordings. */
class InstallationCheck
{
public:
    struct Finding
    {
        std::vector<Ostrum::String> missing; // what is not installed, in the user's words
        std::vector<Ostrum::String> damaged; // what is installed but cannot be read
        bool ok() const noexcept { return missing.empty() && damaged.empty(); }
    };

    /** The installed data as it is now. Reads the interface archive when nothing has yet. */
    static Finding inspect();

    /** The editor's notice of a finding: a headline, and the details (what is missing or
        damaged, where the data was looked for, how to install it again); both empty when nothing
        is wrong. */
    struct Notice
    {
        Ostrum::String headline;
        Ostrum::String details;
    };
    static Notice notice(const Finding& finding, const InstalledDataRoots::Search& search);
};
