#pragma once

#include <functional>
#include <string>
#include <vector>

/** Where a product's installed data is looked for: the folders ("data roots") below which an
    installation puts "<maker>/<product>", in the order they are searched.

    1. $RIGVALE_DATA_DIR when it is set: that root alone, nothing else is searched.
    2. The share folder of the installation the running program or plug-in belongs to: the
       module's nearest ancestor folder named "bin", "lib" or "lib64" is in the installation's
       prefix, whose "share" folder is searched (so <prefix>/lib/vst3/X.vst3/.../X.so,
       <prefix>/lib/lv2/X.lv2/X.so and <prefix>/bin/X all find <prefix>/share).
    3. $XDG_DATA_HOME, else ~/.local/share: a per-user installation.
    4. Each folder of $XDG_DATA_DIRS in its order, else /usr/local/share and then /usr/share.

    Relative paths in the variables are ignored, as the XDG rules ask; a root named twice is
    searched once. The data is taken from the first root that holds the product's folder. */
namespace InstalledDataRoots
{
/** What the search reads from the process: the variables and the module's own file. */
struct Environment
{
    std::string dataOverride; // $RIGVALE_DATA_DIR
    std::string xdgDataHome;
    std::string xdgDataDirs;
    std::string home;
    std::string modulePath; // the file of the running program or plug-in
};

/** The environment of this process; the module is the one that holds this code. */
Environment current();

/** The roots to search, in order. */
std::vector<std::string> candidates(const Environment& environment);

/** The product's folder below each root ("<root>/<productFolder>"), in order; and which of them
    the data is taken from: the first that `isFolder` says exists, else the first (where an
    installation would put it). Empty when there is no root at all (no home folder and no
    other). */
struct Search
{
    std::vector<std::string> searched;
    std::string chosen;
    bool found = false;
};
Search find(const Environment& environment, const std::string& productFolder, const std::function<bool(const std::string&)>& isFolder);
} // namespace InstalledDataRoots
