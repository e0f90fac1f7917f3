/*
 * Looks through the installed data for what a user would miss and words the result as a notice.
 * inspect tests the interface archive, the factory pack, the cabinets and the capture recordings
 * in turn, and files each problem as a ready phrase under missing or damaged. notice joins those
 * phrases into a headline and details, and adds where the data came from or was looked for and how
 * to install it. A finding carries nothing but phrases, so notice depends on the wording inspect
 * chose.
 */
#include "Source/content/juce_ext/InstallationCheck.h"

#include "Source/content/RigvaleProfilesManager.h"
#include "Source/content/RigvaleResourceLoader.h"

#include "framework/application/PluginProperties.h"
#include "framework/core/DirectoryIterator.h"

#include <string>

using Ostrum::File;
using Ostrum::String;

namespace
{
String text(const std::string& s) { return String::fromUTF8(s.c_str()); }

// A folder that happens to carry the expected name does not count as the file.
bool isFile(const File& file) { return file.exists() && !file.isDirectory(); }

/** The items joined as a reader lists them: "a", "a and b", "a, b and c". */
std::string listed(const std::vector<std::string>& items)
{
    std::string joined;
    // The first item is tested before the last, so a single item gets no separator at all.
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return joined;
}

std::string utf8(const String& s) { return s.isNull() ? std::string() : std::string(s.toUTF8()); }

/** How to install the product, led by what to do ("To install it", "To reinstall it"). */
std::string installHow(const char* lead)
{
    return std::string(lead)
           + ", from the source folder: bash scripts/install.sh --user (for you alone) or bash "
             "scripts/install.sh --prefix /usr/local (for everyone); see \"Install\" in the README.";
}
} // namespace

InstallationCheck::Finding InstallationCheck::inspect()
{
    Finding finding;

    const RigvaleResourceLoader::Archive& archive =
        RigvaleResourceLoader::getInstance().loadArchive(RigvaleResourceLoader::editorArchiveName());
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when a Condition is added.
    switch (archive.getCondition())
    {
        case RigvaleResourceLoader::Archive::Condition::missing:
            finding.missing.push_back(text("the interface pictures (Resources/Rigvale.rsc)"));
            break;
        case RigvaleResourceLoader::Archive::Condition::unreadable:
            finding.damaged.push_back(text("the interface pictures (Resources/Rigvale.rsc cannot be read)"));
            break;
        case RigvaleResourceLoader::Archive::Condition::damaged:
            finding.damaged.push_back(text("the interface pictures (" + std::to_string(archive.getDamagedEntryCount()) + " of the "
                                           + std::to_string(archive.getEntryCount()) + " in Resources/Rigvale.rsc cannot be read)"));
            break;
        case RigvaleResourceLoader::Archive::Condition::whole: break;
    }

    // The core pack is listed only with its bank, picture and info files.
    const File traces = PluginProperties::getTracesFolder();
    const String core = String::fromUTF8(PluginProperties::coreBankName);
    // Stands first in the && below, so with a null folder, or after the first absent file, no
    // further path is looked up.
    bool packInstalled = !traces.isNull();
    for (const char* extension : { ".rvt", ".rvp", ".rvi" })
        packInstalled = packInstalled && isFile(traces.getChildFile(core + String::fromUTF8(extension)));
    // The pack is reported once at most: its state is asked for only when all three files are
    // there.
    if (!packInstalled)
        finding.missing.push_back(text("the factory presets (Traces/" + utf8(core) + ")"));
    else
    {
        const RigvaleProfilesManager& packs = RigvaleProfilesManager::getInstance();
        const int index = packs.findPackIndex(core);
        // Read once, so both comparisons below see the same value even if a load is going on. A
        // pack the manager does not list counts as NotLoaded, which is not reported as damage.
        const uint32_t state = index >= 0 ? packs.getReference(index).state.load() : RigvaleProfilesManager::NotLoaded;
        if (state == RigvaleProfilesManager::Unavailable || state == RigvaleProfilesManager::Damaged)
            finding.damaged.push_back(text("the factory presets (Traces/" + utf8(core) + ".rvt cannot be read)"));
    }

    bool cabinets = false;
    const std::string cabinetSuffix = std::string(".") + PluginProperties::cabinetExtension;
    // One cabinet is enough, so the walk over the folder stops at the first match.
    for (Ostrum::DirectoryIterator it{ File(PluginProperties::getCabinetsFolderPath()) }; !cabinets && it.hasNext();)
    {
        const File entry = it.next();
        const std::string name = utf8(entry.getFileName());
        // The size test keeps the subtraction from wrapping below zero on short names, and refuses
        // a name that is nothing but the suffix. The file system is asked last, only for names
        // that match.
        cabinets = name.size() > cabinetSuffix.size()
                   && name.compare(name.size() - cabinetSuffix.size(), cabinetSuffix.size(), cabinetSuffix) == 0 && isFile(entry);
    }
    if (!cabinets)
        finding.missing.push_back(text("the cabinets (Resources/Cabinets)"));

    std::vector<std::string> recordings;
    // The pairs hold the addresses of the getters' strings, so the getters have to go on returning
    // references.
    for (const auto& [path, name] : { std::pair{ &PluginProperties::getMimeonToneFilePath(), "Audio/MimeonTone.wav" },
                                      std::pair{ &PluginProperties::getWhiteNoiseFilePath(), "Audio/WhiteNoise.wav" } })
        if (!isFile(File(*path)))
            recordings.push_back(name);
    // Both recordings share one item, so the notice shows them in a single pair of brackets.
    if (!recordings.empty())
        finding.missing.push_back(text("the capture recordings (" + listed(recordings) + ")"));
    return finding;
}

InstallationCheck::Notice InstallationCheck::notice(const Finding& finding, const InstalledDataRoots::Search& search)
{
    if (finding.ok())
        return { String::fromUTF8(""), String::fromUTF8("") };

    std::vector<std::string> missing, damaged;
    for (const String& item : finding.missing)
        missing.push_back(utf8(item));
    for (const String& item : finding.damaged)
        damaged.push_back(utf8(item));

    std::string details;
    // Damage is told first, in line with the headline and the closing instruction, which also put
    // it before missing items.
    if (!damaged.empty())
        details += "Damaged: " + listed(damaged) + ". ";
    if (!missing.empty())
        details += "Not installed: " + listed(missing) + ". ";
    if (search.found)
        details += "The data was taken from " + search.chosen + ". ";
    else
        details += "The data was looked for in " + listed(search.searched) + ". ";
    // rfind from position 0 is a test for the beginning of the phrase. It has to match the wording
    // in inspect, or this sentence silently disappears. A damaged pack starts with the same words
    // but is in the other list, so it does not add the sentence.
    for (const std::string& item : missing)
        if (item.rfind("the factory presets", 0) == 0)
            details += "Until the factory presets are installed, the plug-in plays its built-in sound. ";
    // A single damaged item turns the advice to reinstalling, even when other items are merely
    // missing.
    details += installHow(damaged.empty() ? "To install it" : "To reinstall it");

    const char* headline = damaged.empty() ? "Rigvale Sola is not completely installed." : "The installation of Rigvale Sola is damaged.";
    return { String::fromUTF8(headline), text(details) };
}
