#pragma once

#include "framework/core/File.h"
#include "framework/core/HashMap.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/String.h"
#include "framework/core/Thread.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <memory>

namespace juce
{
class AffineTransform;
class Drawable;
class Image;
class String;
} // namespace juce

/** The one place that opens the user interface's resource archives: zip files named
    "<name>.rsc" in the product's Resources folder, of which the editor uses one, "Rigvale.rsc".

    On the first request for an archive every entry is read whole into memory, and the file is
    never touched again: from then on pictures (PNG, JPEG, GIF) and vector drawings (SVG) are
    handed out by entry name, compared byte for byte (letter case matters). Nothing is ever
    evicted or read again, not even an archive whose file was missing or unreadable: that one
    stays empty, and every request for its entries finds nothing.

    The toolkit-facing half (juce_ext) decodes: getImage through the toolkit's image cache, keyed
    by the address of the entry's bytes (which live until the process ends, so a repeated request
    shares the decoded pixels while the cache keeps them), getDrawable afresh on every call. A
    missing entry, a folder entry or bytes that do not decode give a null result; nothing is
    reported.

    Loading takes the loader's lock, so concurrent first requests read an archive once; an
    archive is complete before it becomes visible and never changes, so lookups need no lock. */
class RigvaleResourceLoader : private Ostrum::Uncopyable
{
public:
    /** The whole content of one archive file. */
    class Archive : private Ostrum::Uncopyable
    {
    public:
        /** Bytes an archive may hold in all: entries beyond it are kept empty, so an archive that
            claims huge sizes cannot exhaust memory (each entry is also capped by the zip
            reader). */
        static constexpr int64_t maximumTotalSize = 512ll * 1024 * 1024;

        /** Reads every entry of the file; an archive that cannot be read has no entries. */
        explicit Archive(const Ostrum::File& file);

        /** The same from an archive's bytes in memory (which may be freed afterwards). */
        Archive(const void* bytes, int64_t size);

        /** The bytes of the entry of that name: the later of two entries with one name; null when
            the archive has none. A folder entry, an empty entry and an entry that could not be
            extracted (damaged, encrypted, over a size cap) are blocks without storage. */
        const Ostrum::HeapBlock<unsigned char>* find(const Ostrum::String& entryName) const;

        /** The number of entries read, one per entry of the archive's directory. */
        int getEntryCount() const noexcept { return blocks.getCount(); }

        /** What became of the file: not there, there but not an archive that can be read (no
            entries at all), some entries that could not be extracted, or read whole. */
        enum class Condition
        {
            missing,
            unreadable,
            damaged,
            whole
        };
        Condition getCondition() const noexcept { return condition; }

        /** The entries with content that could not be extracted (a CRC mismatch, a damaged
            stream, a size over the caps). */
        int getDamagedEntryCount() const noexcept { return damagedEntries; }

    private:
        void read(const void* bytes, int64_t size);

        // The framework map has no const lookup; a lookup changes nothing.
        mutable Ostrum::HashMap<Ostrum::String, Ostrum::HeapBlock<unsigned char>*> entries{ 16, 0.75f };
        Ostrum::OwnedPointersArray<Ostrum::HeapBlock<unsigned char>> blocks; // storage for 16 at first
        Condition condition = Condition::unreadable;
        int damagedEntries = 0;
    };

    /** The product's loader, on the Resources folder of the product's data (built on first use,
        destroyed at exit). */
    static RigvaleResourceLoader& getInstance();

    /** A loader whose archives are "<name>.rsc" in the given folder. */
    explicit RigvaleResourceLoader(const Ostrum::File& resourcesFolder);
    ~RigvaleResourceLoader();

    /** The archive of that name (no extension), read now when it was not read before. */
    const Archive& loadArchive(const Ostrum::String& name);

    /** The entry of the archive "Rigvale" as a picture, or a null image. */
    static juce::Image getImage(const juce::String& entryName);

    /** The entry of the archive "Rigvale" as a new drawing (a picture drawable for bitmaps, an SVG
        drawing for SVG text), or null. The caller owns it. */
    static std::unique_ptr<juce::Drawable> getDrawable(const juce::String& entryName);

    /** The same on this loader. */
    juce::Image findImage(const juce::String& entryName);
    std::unique_ptr<juce::Drawable> findDrawable(const juce::String& entryName);

    /** The name of the archive the editor uses. */
    static const Ostrum::String& editorArchiveName();

private:
    const Ostrum::HeapBlock<unsigned char>* findEditorEntry(const juce::String& entryName);

    Ostrum::File folder;
    Ostrum::HashMap<Ostrum::String, Archive*> archives{ 16, 0.75f };
    Ostrum::OwnedPointersArray<Archive> ownedArchives; // in load order
    Ostrum::CriticalSection lock;
};

/** A uniform scale by one half about the origin, shared by the views that show a child at half its
    size (built on first use). */
const juce::AffineTransform& halfScaleTransform();
