// Where an installed plug-in or program looks for its data: the override alone, else the share
// folder of the installation it belongs to, then the XDG data folders; the first that holds the
// product's folder is taken.
#include "framework/application/InstalledDataRoots.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using InstalledDataRoots::Environment;

namespace
{
Environment environment(const std::string& module, const std::string& dataHome = {}, const std::string& dataDirs = {},
                        const std::string& override = {})
{
    Environment e;
    e.dataOverride = override;
    e.xdgDataHome = dataHome;
    e.xdgDataDirs = dataDirs;
    e.home = "/home/ann";
    e.modulePath = module;
    return e;
}
} // namespace

TEST(InstalledDataRoots, SearchOrderByWhereTheModuleIsInstalled)
{
    struct Case
    {
        const char* what;
        Environment environment;
        std::vector<std::string> roots;
    };
    const std::vector<std::string> xdgDefaults = { "/home/ann/.local/share", "/usr/local/share", "/usr/share" };
    const auto after = [&xdgDefaults](const std::string& first) {
        std::vector<std::string> roots{ first };
        roots.insert(roots.end(), xdgDefaults.begin(), xdgDefaults.end());
        return roots;
    };
    const Case cases[] = {
        // The installation's own data comes before the user's.
        { "a system-wide VST3",
          environment("/usr/local/lib/vst3/RigvaleSola.vst3/Contents/x86_64-linux/RigvaleSola.so"),
          { "/usr/local/share", "/home/ann/.local/share", "/usr/share" } },
        { "a VST3 below another prefix", environment("/opt/rig/lib/vst3/RigvaleSola.vst3/Contents/x86_64-linux/RigvaleSola.so"),
          after("/opt/rig/share") },
        { "an LV2 below another prefix", environment("/opt/rig/lib/lv2/RigvaleSola.lv2/RigvaleSola.so"), after("/opt/rig/share") },
        { "a multiarch LV2 folder", environment("/opt/rig/lib/x86_64-linux-gnu/lv2/RigvaleSola.lv2/RigvaleSola.so"),
          after("/opt/rig/share") },
        { "a program below another prefix", environment("/opt/rig/bin/rigvale-host"), after("/opt/rig/share") },
        { "a per-user VST3", environment("/home/ann/.vst3/RigvaleSola.vst3/Contents/x86_64-linux/RigvaleSola.so"), xdgDefaults },
        { "a per-user program", environment("/home/ann/.local/bin/rigvale-host"), xdgDefaults },
        { "a bundle in a build tree", environment("/src/build/Source/RigvaleSola_artefacts/VST3/RigvaleSola.vst3/RigvaleSola.so"),
          xdgDefaults },
        { "the XDG variables", environment("/x/RigvaleSola.so", "/data/home", "/d1:relative:/d2/:/d1"), { "/data/home", "/d1", "/d2" } },
        { "a relative XDG data home", environment("/x/RigvaleSola.so", "data"), xdgDefaults },
        { "the override", environment("/opt/rig/bin/rigvale-host", "/data/home", "/d1", "/moved/"), { "/moved" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledDataRoots::candidates(c.environment), c.roots) << c.what;

    Environment noHome = environment("");
    noHome.home.clear();
    EXPECT_EQ(InstalledDataRoots::candidates(noHome), (std::vector<std::string>{ "/usr/local/share", "/usr/share" }));
}

TEST(InstalledDataRoots, TheFirstRootHoldingTheProductIsTaken)
{
    const Environment e = environment("/opt/rig/lib/lv2/RigvaleSola.lv2/RigvaleSola.so");
    struct Case
    {
        std::set<std::string> installed;
        std::string chosen;
        bool found;
    };
    const Case cases[] = {
        { { "/opt/rig/share/K/P", "/usr/share/K/P" }, "/opt/rig/share/K/P", true },
        { { "/home/ann/.local/share/K/P", "/usr/share/K/P" }, "/home/ann/.local/share/K/P", true },
        { { "/usr/share/K/P" }, "/usr/share/K/P", true },
        // Nowhere: the installation's own folder, where an install of it would put the data.
        { {}, "/opt/rig/share/K/P", false },
    };
    for (const Case& c : cases)
    {
        const InstalledDataRoots::Search search =
            InstalledDataRoots::find(e, "K/P", [&c](const std::string& folder) { return c.installed.count(folder) > 0; });
        EXPECT_EQ(search.chosen, c.chosen);
        EXPECT_EQ(search.found, c.found);
        EXPECT_EQ(search.searched, (std::vector<std::string>{ "/opt/rig/share/K/P", "/home/ann/.local/share/K/P", "/usr/local/share/K/P",
                                                              "/usr/share/K/P" }));
    }
}
