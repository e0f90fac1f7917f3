#include "Source/content/PluginGlobalSettings.h"

#include "Source/content/SettingsFile.h"
#include "Source/content/SettingsSections.h"
#include "framework/application/PluginProperties.h"

using Ostrum::File;
using Ostrum::Result;
using Ostrum::String;
using Ostrum::Variant;

namespace
{
const char* const parseErrorMessage = "Error parsing global settings file";

Result success() { return Result(true, "OK"); }
} // namespace

// ---- sections ----------------------------------------------------------------------------------

Result PluginGlobalSettings::SubSettings::save() { return owner->saveSection(*this); }

Result PluginGlobalSettings::SubSettings::load() { return owner->loadSection(*this); }

// ---- the store ---------------------------------------------------------------------------------

PluginGlobalSettings& PluginGlobalSettings::getInstance()
{
    static PluginGlobalSettings instance(PluginProperties::getSettingsFile());
    return instance;
}

PluginGlobalSettings::PluginGlobalSettings(const File& file) : sectionsById(16, 0.75f), settingsFile(file)
{
    if (settingsFile.getFullPath().isEmpty() || !settingsFile.exists())
        (void)settingsFile.create();

    addSubSettings(favoritePacksId, new FavoritePackSettings(this));
    addSubSettings(presetTableId, new TableSettings(this, String::fromUTF8("Preset Table Settings")));
    addSubSettings(presetFilterId, new BrowserFilterComponentSettings(this, String::fromUTF8("Preset Filter Component Settings")));
    addSubSettings(traceTableId, new TableSettings(this, String::fromUTF8("Trace Table Settings")));
    addSubSettings(traceFilterId, new BrowserFilterComponentSettings(this, String::fromUTF8("Trace Filter Component Settings")));
    addSubSettings(loadingAmpTraceAlertBypassId, new GlobalIntegerSettings(this, String::fromUTF8("Loading Amp Trace Alert Bypass")));
    addSubSettings(mimeonCloseAlertBypassId, new GlobalIntegerSettings(this, String::fromUTF8("Mimeon Close Alert Bypass")));

    (void)loadOrWriteDefaults();
}

PluginGlobalSettings::~PluginGlobalSettings() = default;

PluginGlobalSettings::SubSettings* PluginGlobalSettings::getSubSettings(int id) const
{
    const auto* entry = sectionsById.findEntry(id);
    return entry != nullptr ? entry->value : nullptr;
}

void PluginGlobalSettings::addSubSettings(int id, SubSettings* section)
{
    sectionsById.set(id, section);
    sections.addIfNotAlreadyThere(section);
}

Result PluginGlobalSettings::loadAll() { return loadSections(nullptr); }

Result PluginGlobalSettings::saveAll()
{
    bool allSaved = true;
    for (int i = 0; i < sections.getCount(); ++i)
        allSaved = sections[i]->save().ok && allSaved;
    return allSaved ? success() : Result(false, "KO");
}

Result PluginGlobalSettings::loadOrWriteDefaults()
{
    Ostrum::PointersArray<SubSettings> failed;
    if (loadSections(&failed).ok)
        return success();

    // Only the sections that could not be loaded get their defaults written; every save re-reads
    // the file, so on a first start the members end up in registration order.
    bool allSaved = true;
    for (int i = 0; i < failed.getCount(); ++i)
        allSaved = failed[i]->save().ok && allSaved;
    return allSaved ? success() : Result(false, "KO");
}

Result PluginGlobalSettings::checkFileExists() const
{
    if (settingsFile.getFullPath().isEmpty() || !settingsFile.exists() || settingsFile.isDirectory())
        return Result(false, "Global settings file does not exist");
    return success();
}

Result PluginGlobalSettings::loadSections(Ostrum::PointersArray<SubSettings>* failed)
{
    const std::lock_guard<std::mutex> lock(fileLock);
    Result exists = checkFileExists();
    if (!exists.ok)
    {
        if (failed != nullptr)
            failed->addArray(sections);
        return exists;
    }

    Variant root;
    if (!SettingsFile::readRoot(settingsFile, root).ok)
    {
        if (failed != nullptr)
            failed->addArray(sections);
        return Result(false, parseErrorMessage);
    }

    Result first = success();
    for (int i = 0; i < sections.getCount(); ++i)
    {
        const Result loaded = loadSectionFrom(*sections[i], root);
        if (loaded.ok)
            continue;
        if (first.ok)
            first = loaded;
        if (failed != nullptr)
            failed->add(sections[i]);
    }
    return first;
}

Result PluginGlobalSettings::loadSection(SubSettings& section)
{
    const std::lock_guard<std::mutex> lock(fileLock);
    const Result exists = checkFileExists();
    if (!exists.ok)
        return exists;

    Variant root;
    const Result parsed = SettingsFile::readRoot(settingsFile, root);
    if (!parsed.ok)
        return parsed;
    return loadSectionFrom(section, root);
}

Result PluginGlobalSettings::loadSectionFrom(SubSettings& section, const Variant& root)
{
    const Variant* member = nullptr;
    const Result found = SettingsFile::findMember(root, section.getName(), section.getExpectedType(), member);
    if (!found.ok)
        return found;
    return section.fromVariant(*member);
}

Result PluginGlobalSettings::saveSection(const SubSettings& section)
{
    const std::lock_guard<std::mutex> lock(fileLock);
    Variant value = Variant::makeEmpty(section.getExpectedType());
    const Result converted = section.toVariant(value);
    if (!converted.ok)
        return converted;
    return SettingsFile::replaceMember(settingsFile, section.getName(), std::move(value), parseErrorMessage);
}
