/*
 * Builds the product's file paths and fills in its descriptor. Getters for user data go through
 * documentsPath, which starts at the Documents folder, while getters for installed data go through
 * dataPath, which starts at the folder searchDataFolder chooses. Both helpers append a tail and
 * return an empty text when their base is missing. Each path getter keeps its result in a
 * function-local static, so the base is looked up on that getter's first call, and different
 * getters may do their lookup at different times.
 */
#include "framework/application/PluginProperties.h"

#include "framework/core/NumberText.h"

#include <atomic>
#include <cstdio>

using Ostrum::File;
using Ostrum::String;

namespace
{
// The slashes on both sides let this be appended directly to a base path; searchDataFolder skips
// the leading one to get a relative path.
const char* const makerFolder = "/Korvane/";
const char* const productFolder = "Rigvale Sola";

/** Reports once that a base folder is missing: its product files cannot be used. */
void reportMissingBase(std::atomic<bool>& reported, const char* what)
{
    // exchange returns the previous value in one atomic step, so when several threads arrive
    // together only the one that saw false prints.
    if (!reported.exchange(true))
        std::fprintf(stderr, "Rigvale Sola: the %s folder is not available; its product files cannot be used\n", what);
}

/** The product folder's path text below the Documents folder followed by tail; the empty text
    when there is no Documents folder. */
String documentsPath(const char* tail)
{
    const File base = File::getSpecialLocation(File::documentsFolder);
    if (base.isNull() || base.getFullPath().isEmpty())
    {
        // This flag is separate from the one in dataPath, so a missing Documents folder does not
        // silence the report about installed data.
        static std::atomic<bool> reported{ false };
        reportMissingBase(reported, "Documents");
        return String::fromUTF8("");
    }
    // The product folder has no trailing slash, so tail must start with one: base
    // "/home/ann/Documents" and tail "/Banks" give "/home/ann/Documents/Korvane/Rigvale
    // Sola/Banks".
    return base.getFullPath().withSuffix(makerFolder).withSuffix(productFolder).withSuffix(tail);
}

/** The installed product folder's path text followed by tail; the empty text when no data root
    can be named at all. */
String dataPath(const char* tail)
{
    const InstalledDataRoots::Search search = PluginProperties::searchDataFolder();
    if (search.chosen.empty())
    {
        static std::atomic<bool> reported{ false };
        reportMissingBase(reported, "installed data");
        return String::fromUTF8("");
    }
    return String::fromUTF8(search.chosen.c_str()).withSuffix(tail);
}
} // namespace

InstalledDataRoots::Search PluginProperties::searchDataFolder()
{
    // Adding 1 to the pointer drops the leading slash, giving the relative "Korvane/Rigvale Sola".
    // The std::string is needed because two C strings cannot be joined with +. The lambda accepts
    // a candidate only if it is an existing directory.
    return InstalledDataRoots::find(InstalledDataRoots::current(), std::string(makerFolder + 1) + productFolder,
                                    [](const std::string& folder) { return File(String::fromUTF8(folder.c_str())).isDirectory(); });
}

const char* const PluginProperties::userPresetExtension = "rvup";
const char* const PluginProperties::traceExtension = "kvntrc";
const char* const PluginProperties::cabinetExtension = "rvc";
const char* const PluginProperties::coreBankName = "Rigvale Sola Core";
const char* const PluginProperties::productWebPage = "https://www.korvane.example/rigvale-sola";

PluginProperties::PluginProperties() : Ostrum::AudioApplicationDescriptor(true)
{
    setApplicationCode(Ostrum::makeFourCharacterCode("RGVL"));
    setName(String::fromUTF8("Korvane Rigvale Sola"));
    setDescription(String::fromUTF8("Korvane Rigvale Sola"));
    setManufacturer(String::fromUTF8("Korvane"));
    setVersionString(String::fromUTF8("2.0.1"));
    setBuildNumber(String::fromUTF8("198"));
    setDefaultInputChannels(2);
    setDefaultOutputChannels(2);
    setAcceptsSidechain(false);
    setParameterCount(180);
}

File PluginProperties::getBanksFolder() const
{
    // Returned by value, unlike the static getters, so each caller gets its own File made from the
    // one stored here.
    static const File folder(documentsPath("/Banks"));
    return folder;
}

const File& PluginProperties::getSettingsFile()
{
    static const File file(documentsPath("/Settings.json"));
    return file;
}

const File& PluginProperties::getPackSettingsFolder()
{
    static const File folder(documentsPath("/Pack Settings"));
    return folder;
}

const File& PluginProperties::getGlobalMidiBindingsFile()
{
    static const File file(documentsPath("/GlobalMidiBindings.rvmb"));
    return file;
}

const String& PluginProperties::getUserPresetsFolderPath()
{
    static const String path(documentsPath("/User Presets"));
    return path;
}

const String& PluginProperties::getUserTracesFolderPath()
{
    static const String path(documentsPath("/User Traces"));
    return path;
}

const File& PluginProperties::getResourcesFolder()
{
    static const File folder(dataPath("/Resources"));
    return folder;
}

const String& PluginProperties::getCabinetsFolderPath()
{
    static const String path(dataPath("/Resources/Cabinets"));
    return path;
}

const String& PluginProperties::getMimeonToneFilePath()
{
    static const String path(dataPath("/Audio/MimeonTone.wav"));
    return path;
}

const String& PluginProperties::getWhiteNoiseFilePath()
{
    static const String path(dataPath("/Audio/WhiteNoise.wav"));
    return path;
}

const File& PluginProperties::getTracesFolder()
{
    static const File folder(dataPath("/Traces"));
    return folder;
}

const File& PluginProperties::getReferenceTracesFolder()
{
    static const File folder(dataPath("/Traces/Refs"));
    return folder;
}

const File& PluginProperties::getUserManualFile()
{
    static const File file(dataPath("/Manual/Korvane Rigvale Sola User Manual.pdf"));
    return file;
}

int PluginProperties::getProductNumber()
{
    // Goes through the singleton, so the first use also constructs the descriptor; the
    // constructor's build text "198" then parses to 198.
    const String number = getInstance().getBuildNumber();
    return Ostrum::parseInt(number.toUTF8());
}
