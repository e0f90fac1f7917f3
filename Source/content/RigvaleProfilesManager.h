#pragma once

#include "Source/content/PackBanks.h"
#include "Source/content/PackPicture.h"

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/ProgramBank.h"
#include "framework/application/units/Program.h"
#include "framework/core/Array.h"
#include "framework/core/CSVReader.h"
#include "framework/core/Comparator.h"
#include "framework/core/File.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/OutputStream.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/Result.h"
#include "framework/core/Singleton.h"
#include "framework/core/String.h"
#include "framework/core/Thread.h"
#include "framework/core/Uncopyable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** The process-wide manager of the installed factory packs.

    A pack is a bank of presets installed as four files in the traces folder, all named after the
    pack: "N.rvt" (the bank), "N.rvp" (its picture), "N.rvi" (its info text) and "N.rvidx" (its
    preset index). Packs that are not installed can be advertised by a picture in the "Refs"
    folder. The manager lists the packs once, when it is built: the core pack "Rigvale Sola Core"
    first, then the other installed packs by name ignoring case, then the advertised packs by the
    bytes of their names. The position of a pack in that list is its index in every operation.

    Banks load on demand, one pack at a time: on the pack's own thread when a view asks for it
    (requestPackLoad), or at once on the caller's thread when a caller needs the bank
    (getPackBank), which then waits for a load that the pack's thread has under way. The preset
    indexes of all packs load together on one thread that starts when the manager is built. Every
    step records its outcome in the pack's load states, which the views poll.

    Threads: the list, the names, info texts, kinds and pictures never change after construction
    and may be read from any thread. The states are atomics, stored after what they announce is in
    place: a bank is found by getPackBank once its state is Loaded, and a pack's index rows may be
    read once its index state is Loaded. A bank handed out is never changed or freed while the
    manager lives, so a reference to it stays valid (a reload puts a new bank in its place). The
    destructor asks every loading thread to stop and waits for it. */
class RigvaleProfilesManager : private Ostrum::Uncopyable
{
public:
    /** The outcome of loading a pack's bank or index, and of all index loading. 3 to 5 are final:
        no load is attempted again. */
    enum LoadState : uint32_t
    {
        NotLoaded = 0,
        Loading = 1,
        Loaded = 2,           // the bank is in the bank set; the index rows are in presetIndex
        Unavailable = 3,      // the data could not be read; also every advertised pack
        Damaged = 4,          // the data was read but is no usable bank or index
        NeedsNewerVersion = 5 // the bank was made for a newer product
    };

    enum PackKind : int32_t
    {
        Amp = 0,   // a pack of amplifier profiles
        Artist = 1 // a pack of artists' presets
    };

    /** One pack as the views read it. Copies share texts and the picture; a copy carries the index
        rows only once they are published (index state Loaded), so copying a reference while the
        index thread runs is safe. Two references are equal when their names hold the same bytes. */
    class ProgramBankReference
    {
    public:
        /** "Unknown", info "TBA", both states NotLoaded, kind Artist, no picture, no index rows. */
        ProgramBankReference();

        /** An installed pack: the name is the bank file's name without its extension (the info
            "TBA" until the scan reads it); the picture, decoded from the "rvp" file beside the bank
            file when there is one. */
        ProgramBankReference(const Ostrum::File& bankFile, const PackPictureDecoder* decoder);

        /** An advertised pack: both states Unavailable, kind Artist, the picture from the file. */
        ProgramBankReference(const Ostrum::String& packName, const Ostrum::String& packInfo, const Ostrum::File& pictureFile,
                             const PackPictureDecoder* decoder);

        ProgramBankReference(const ProgramBankReference& other);
        ProgramBankReference& operator=(const ProgramBankReference& other);

        bool operator==(const ProgramBankReference& other) const noexcept { return name == other.name; }

        /** Amp for "amp" in any letter case, otherwise Artist. */
        static int kindFromText(const Ostrum::String& text);

        /** Orders references by the unsigned bytes of their names (so by code point, letter case
            counting, a prefix first). */
        class NameComparator : public Ostrum::AbstractComparator<ProgramBankReference>,
                               public Ostrum::Singleton<NameComparator>,
                               private Ostrum::Uncopyable
        {
        public:
            int compare(const ProgramBankReference& a, const ProgramBankReference& b) const override;
            bool equals(const ProgramBankReference& a, const ProgramBankReference& b) const override;
        };

        Ostrum::String name;
        Ostrum::String info;
        std::atomic<uint32_t> state{ NotLoaded };      // a LoadState
        int32_t kind = Artist;                         // a PackKind
        std::shared_ptr<const PackPicture> picture;    // null when the pack has none
        std::atomic<uint32_t> indexState{ NotLoaded }; // a LoadState
        Ostrum::CSVReader presetIndex;                 // one row per preset; read it once indexState is Loaded

    private:
        void copyFrom(const ProgramBankReference& other);
    };

    /** The application identity of every pack bank: "Rigvale - Mimeon", code "RGMN", version
        2.0.1 in the four-part scheme (2010), 160 parameters. A pack bank names this application. */
    class ApplicationDescriptor : public Ostrum::ApplicationDescriptor,
                                  public Ostrum::Singleton<const ApplicationDescriptor>,
                                  private Ostrum::Uncopyable
    {
    public:
        using Ostrum::Singleton<const ApplicationDescriptor>::getInstance;

    private:
        friend class Ostrum::Singleton<const ApplicationDescriptor>;
        ApplicationDescriptor();
    };

    /** The product's manager on the product's traces and "Refs" folders, with the toolkit's picture
        decoder; built (and the packs listed) on first use, from any thread. Defined with the
        toolkit side (juce_ext). */
    static RigvaleProfilesManager& getInstance();

    /** Lists the packs of the traces folder and the advertised packs of the refs folder, makes the
        loading threads and starts loading the indexes. Extensions are given without a dot. The
        decoder may be null (no pictures); productVersion is the product's version number, which
        the version rule of the pack banks compares. */
    RigvaleProfilesManager(const Ostrum::File& tracesFolder, const Ostrum::File& refsFolder, const Ostrum::String& bankExtension,
                           const Ostrum::String& spareExtension, const Ostrum::String& pictureExtension,
                           const Ostrum::String& infoExtension, const PackPictureDecoder* pictureDecoder, int32_t productVersion);

    /** Stops every loading thread (each is asked at once and waited for). */
    virtual ~RigvaleProfilesManager();

    // ---- the pack list -----------------------------------------------------------------------

    /** The position of the first pack whose name equals name byte for byte, or -1. */
    int findPackIndex(const Ostrum::String& name) const;

    int getPackCount() const noexcept { return references.getCount(); }

    /** The pack at index (0 <= index < getPackCount()). */
    const ProgramBankReference& getReference(int index) const noexcept { return references[index]; }

    /** The outcome of the scan: "Not initialized" until it ran, then "OK" or "Profiles folder does
        not exist". */
    const Ostrum::Result& getScanResult() const noexcept { return scanResult; }

    /** The state of the index loading as a whole. */
    LoadState getIndexesState() const noexcept { return static_cast<LoadState>(indexesState.load(std::memory_order_acquire)); }

    /** The master program every pack preset is read on. */
    const Ostrum::Program& getDefaultProgram() const noexcept { return defaultProgram; }

    // ---- loading -------------------------------------------------------------------------------

    /** Starts the pack's thread unless the pack is loaded or in a final state, or its thread runs.
        An index outside the list does nothing. */
    void requestPackLoad(int index);

    /** Starts the index thread unless it runs or has finished. */
    void requestPackIndexesLoad();

    /** Loads the pack's bank on the calling thread (again when it is loaded); "OK" when the bank is
        in the bank set, otherwise "KO". Waits for a load of the same pack that runs elsewhere. */
    Ostrum::Result loadPack(int index);

    /** The pack's bank, loaded first on the calling thread when it is not loaded; the empty bank
        "Default" when the pack cannot be loaded, its bank is not found or the index is outside the
        list. The bank is never changed afterwards and lives as long as the manager. Never call it
        on the audio thread: it may read and parse files. */
    const Ostrum::ProgramBank& getPackBank(int index);

    /** Reads the index file of every pack that is not in a final state; always "OK". */
    Ostrum::Result loadPackIndexes();

    /** Copies the only entry of a zip archive held in the bytes to output; false (output untouched)
        when the bytes are no archive, hold no entry or more than one, or the entry cannot be read. */
    static bool extractSingleZipEntry(const void* bytes, int64_t count, Ostrum::OutputStream& output);

    /** The bank held in a bank file's bytes (the JSON text, or a one-entry zip of it), read on top
        of the master program: Loaded (with the bank, its programs sorted), Damaged, or
        NeedsNewerVersion when the bank is newer than a product of version productVersion may
        read. The bytes may be replaced by the extracted entry. */
    static LoadState decodeBankFile(Ostrum::HeapBlock<unsigned char>& bytes, const Ostrum::Program& master, int32_t productVersion,
                                    std::unique_ptr<Ostrum::ProgramBank>& bank);

private:
    class ProfilePackLoadTask;
    class ProfilePackIndexesLoadTask;

    Ostrum::Result scanPacks();
    void readInfoFile(ProgramBankReference& reference, const Ostrum::File& infoFile) const;
    void createLoadingThreads();
    bool isValidIndex(int index) const noexcept { return index >= 0 && index < references.getCount(); }
    uint32_t stateOf(int index) const noexcept { return references[index].state.load(std::memory_order_acquire); }

    /** Loads the pack unless it is loaded (also when another thread loaded it meanwhile). */
    Ostrum::Result ensurePackLoaded(int index);

    /** loadPack's work; the caller holds the pack's load lock. */
    Ostrum::Result loadPackLocked(int index);
    Ostrum::Result refuseLoad(int index, LoadState finalState);
    void loadPackIndex(ProgramBankReference& reference);

    /** The file of a pack with an extension (stored with or without a leading dot). */
    Ostrum::File packFile(const Ostrum::File& folder, const Ostrum::String& packName, const Ostrum::String& extension) const;

    Ostrum::Program defaultProgram;
    PackBanks banks;
    Ostrum::Array<ProgramBankReference> references;
    Ostrum::OwnedPointersArray<ProfilePackLoadTask> loadTasks;
    Ostrum::OwnedPointersArray<Ostrum::Thread> loadThreads;
    Ostrum::OwnedPointersArray<Ostrum::CriticalSection> packLocks; // held while deciding to start a pack's thread
    std::unique_ptr<std::mutex[]> loadLocks;                       // held for a whole load of a pack
    std::unique_ptr<ProfilePackIndexesLoadTask> indexesTask;
    std::unique_ptr<Ostrum::Thread> indexesThread;
    std::unique_ptr<Ostrum::CriticalSection> indexesLock;
    const Ostrum::File tracesFolder;
    const Ostrum::File refsFolder;
    const Ostrum::String bankExtension;
    const Ostrum::String spareExtension; // kept for the packs' file set; nothing reads it
    const Ostrum::String pictureExtension;
    const Ostrum::String infoExtension;
    const PackPictureDecoder* const pictureDecoder;
    const int32_t productVersion;
    Ostrum::Result scanResult;
    std::atomic<uint32_t> indexesState{ NotLoaded };
    Ostrum::ProgramBank emptyBank;
};
