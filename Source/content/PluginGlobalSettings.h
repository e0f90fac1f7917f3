#pragma once

#include "framework/core/File.h"
#include "framework/core/HashMap.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <mutex>

/** The user's interface preferences that belong to no host project (favourite packs, the column
    and filter-list layouts of the preset and trace browsers, two alert flags), kept in seven
    sections and persisted in one JSON file, "Settings.json" in the user's Documents folder. The
    file holds one object with one member per section, named after the section; members of other
    names are kept as they are.

    The file is read once, when the store is built; afterwards the sections live in memory. A
    caller takes a section by its id, changes it through the section's own operations and asks the
    section to save itself, which rewrites only that section's member of the file.

    Each section is loaded on its own: a member that is missing or malformed leaves only its own
    section at its defaults (and the start-up load writes those defaults into the file), never the
    valid stored values of the other sections. A file that is not valid JSON is never overwritten:
    every save then fails with "Error parsing global settings file" and the sections run on their
    defaults until the process ends.

    Sections are used on the message thread. Reading and rewriting the file is serialised by the
    store, so sections saved from different threads never lose each other's member, and a reader
    of the file always finds a whole, valid text. */
class PluginGlobalSettings : private Ostrum::Uncopyable
{
public:
    /** A section of the store: a named member of the settings file with its own in-memory
        content and its own JSON form. */
    class SubSettings : private Ostrum::Uncopyable
    {
    public:
        explicit SubSettings(PluginGlobalSettings* settingsOwner) : owner(settingsOwner) {}
        virtual ~SubSettings() = default;

        /** The section's name, which is also its member name in the file. */
        virtual Ostrum::String getName() const = 0;

        /** The Variant kind of the section's member (Variant::intKind or Variant::arrayKind). */
        virtual int32_t getExpectedType() const = 0;

        /** Replaces the content with what the value holds; a refused value changes nothing. */
        virtual Ostrum::Result fromVariant(const Ostrum::Variant& value) = 0;

        /** Writes the content into a Variant of the expected kind. */
        virtual Ostrum::Result toVariant(Ostrum::Variant& value) const = 0;

        /** Writes the current content into the section's member of the file. */
        Ostrum::Result save();

        /** Replaces the content from the section's member of the file. */
        Ostrum::Result load();

        /** The store that holds the section. */
        PluginGlobalSettings* const owner;
    };

    /** The ids of the seven sections, in registration order. */
    enum SectionId
    {
        favoritePacksId = 0,
        presetTableId = 1,
        presetFilterId = 2,
        traceTableId = 3,
        traceFilterId = 4,
        loadingAmpTraceAlertBypassId = 5,
        mimeonCloseAlertBypassId = 6,
        sectionCount = 7
    };

    /** The product's store, on "Settings.json" in the user's Documents folder; built (and the file
        read) on first use. */
    static PluginGlobalSettings& getInstance();

    /** A store on the given file: creates it when nothing is there (with its missing folders),
        registers the seven sections and loads them, writing the defaults of every section that
        could not be loaded. */
    explicit PluginGlobalSettings(const Ostrum::File& file);
    ~PluginGlobalSettings();

    /** The section registered under id, or null for any other id. */
    SubSettings* getSubSettings(int id) const;

    const Ostrum::File& getSettingsFile() const noexcept { return settingsFile; }

    /** Loads every section from the file; the first failure is returned (its ok flag cleared),
        but the sections after it are loaded all the same. */
    Ostrum::Result loadAll();

    /** Saves every section in registration order, also after a failure; "KO" when any failed. */
    Ostrum::Result saveAll();

    /** Loads every section and saves the defaults of those whose member could not be loaded
        (every section, when the file was empty). */
    Ostrum::Result loadOrWriteDefaults();

    /** Registers a section under id (replacing an earlier entry of that id) and takes ownership
        of it. Used while the store is built. */
    void addSubSettings(int id, SubSettings* section);

private:
    friend class SubSettings;

    /** Loads every section from the file, reading it once; failed collects the sections that
        could not be loaded (when not null). */
    Ostrum::Result loadSections(Ostrum::PointersArray<SubSettings>* failed);
    Ostrum::Result loadSection(SubSettings& section);
    Ostrum::Result loadSectionFrom(SubSettings& section, const Ostrum::Variant& root);
    Ostrum::Result saveSection(const SubSettings& section);
    Ostrum::Result checkFileExists() const;

    Ostrum::OwnedPointersArray<SubSettings> sections;
    Ostrum::HashMap<int, SubSettings*> sectionsById;
    const Ostrum::File settingsFile;

    /** Serialises every read-modify-write of the file. */
    std::mutex fileLock;
};
