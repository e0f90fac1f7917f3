#include "framework/application/InstalledDataRoots.h"

#include "framework/core/File.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace InstalledDataRoots
{
namespace
{
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

/** The installation prefix of a module: the folder above its nearest ancestor named "bin", "lib"
    or "lib64"; empty when it has none. */
std::string prefixOf(const std::string& modulePath)
{
    std::string folder = modulePath.substr(0, modulePath.find_last_of('/'));
    while (!folder.empty())
    {
        const size_t slash = folder.find_last_of('/');
        const std::string name = folder.substr(slash + 1);
        const std::string parent = folder.substr(0, slash);
        if (name == "bin" || name == "lib" || name == "lib64")
            return parent.empty() ? std::string("/") : parent;
        folder = parent;
    }
    return {};
}
} // namespace

Environment current()
{
    Environment environment;
    environment.dataOverride = variable("RIGVALE_DATA_DIR");
    environment.xdgDataHome = variable("XDG_DATA_HOME");
    environment.xdgDataDirs = variable("XDG_DATA_DIRS");
    environment.home = variable("HOME");
    // The module's real file: a bundle reached through a link belongs to the installation the
    // link leads to.
    const Ostrum::File module = Ostrum::File::getModuleFile(reinterpret_cast<const void*>(&current));
    if (!module.isNull())
    {
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(module.getFullPath().toUTF8(), nullptr), &std::free);
        environment.modulePath = resolved != nullptr ? std::string(resolved.get()) : std::string(module.getFullPath().toUTF8());
    }
    return environment;
}

std::vector<std::string> candidates(const Environment& environment)
{
    if (!environment.dataOverride.empty())
        return { withoutTrailingSlashes(environment.dataOverride) };

    std::vector<std::string> roots;
    const auto add = [&roots](const std::string& root) {
        if (!absolute(root))
            return;
        const std::string clean = withoutTrailingSlashes(root);
        if (std::find(roots.begin(), roots.end(), clean) == roots.end())
            roots.push_back(clean);
    };
    if (absolute(environment.modulePath))
        if (const std::string prefix = prefixOf(environment.modulePath); !prefix.empty())
            add(prefix == "/" ? std::string("/share") : prefix + "/share");
    if (absolute(environment.xdgDataHome))
        add(environment.xdgDataHome);
    else if (absolute(environment.home))
        add(withoutTrailingSlashes(environment.home) + "/.local/share");
    const std::string dirs = environment.xdgDataDirs.empty() ? std::string("/usr/local/share:/usr/share") : environment.xdgDataDirs;
    for (size_t start = 0; start <= dirs.size();)
    {
        const size_t colon = std::min(dirs.find(':', start), dirs.size());
        add(dirs.substr(start, colon - start));
        start = colon + 1;
    }
    return roots;
}

Search find(const Environment& environment, const std::string& productFolder, const std::function<bool(const std::string&)>& isFolder)
{
    Search search;
    for (const std::string& root : candidates(environment))
        search.searched.push_back(root + "/" + productFolder);
    for (const std::string& folder : search.searched)
        if (isFolder(folder))
        {
            search.chosen = folder;
            search.found = true;
            return search;
        }
    if (!search.searched.empty())
        search.chosen = search.searched.front();
    return search;
}
} // namespace InstalledDataRoots
