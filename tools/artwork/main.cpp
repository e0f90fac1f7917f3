// Draws every picture and icon of the editor and writes them into the resource archive:
//
//   rigvale-artwork ARCHIVE [--dump FOLDER] [--only TEXT] [--threads N]
//
// ARCHIVE is written whole to a temporary file beside it and renamed over it. --dump also writes
// every entry as a file into FOLDER (to look at them); --only keeps the entries whose name
// contains TEXT, or one of several texts separated by commas (for a quick look at one part; the
// archive then holds only those). The output
// is the same on every run: entries in a fixed order with a fixed time stamp.

#include "tools/artwork/Catalogue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: rigvale-artwork ARCHIVE [--dump FOLDER] [--only TEXT] [--threads N]\n");
    return 2;
}

/** Makes every entry's bytes, spread over threads (each entry is independent). */
std::vector<juce::MemoryBlock> render(const std::vector<Artwork::Catalogue::Entry>& entries, int threads)
{
    std::vector<juce::MemoryBlock> bytes(entries.size());
    std::atomic<size_t> next{ 0 };
    auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++)
            bytes[i] = entries[i].make();
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& thread : pool)
        thread.join();
    return bytes;
}

bool writeArchive(const juce::File& target, const std::vector<Artwork::Catalogue::Entry>& entries,
                  const std::vector<juce::MemoryBlock>& bytes)
{
    // A fixed time stamp keeps the archive the same from run to run.
    const juce::Time stamp(2024, 0, 1, 0, 0, 0, 0, true);
    juce::ZipFile::Builder builder;
    for (size_t i = 0; i < entries.size(); ++i)
        builder.addEntry(new juce::MemoryInputStream(bytes[i], true), entries[i].compress ? 9 : 0, entries[i].name, stamp);
    if (!target.getParentDirectory().createDirectory())
        return false;
    const juce::File temporary = target.getSiblingFile(target.getFileName() + ".part");
    temporary.deleteFile();
    {
        juce::FileOutputStream out(temporary);
        if (!out.openedOk() || !builder.writeToStream(out, nullptr))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.moveFileTo(target);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
        return usage();
    const juce::File archive = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    juce::File dump;
    juce::StringArray only;
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (i + 1 >= argc)
            return usage();
        if (arg == "--dump")
            dump = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[++i]));
        else if (arg == "--only")
            only = juce::StringArray::fromTokens(juce::String::fromUTF8(argv[++i]), ",", "");
        else if (arg == "--threads")
            threads = juce::String(argv[++i]).getIntValue();
        else
            return usage();
    }
    threads = juce::jlimit(1, 8, threads);

    const Artwork::Catalogue catalogue = Artwork::fullCatalogue();
    std::vector<Artwork::Catalogue::Entry> entries;
    for (const auto& entry : catalogue.entries())
    {
        bool wanted = only.isEmpty();
        for (const auto& text : only)
            wanted = wanted || entry.name.contains(text);
        if (wanted)
            entries.push_back(entry);
    }

    const auto bytes = render(entries, threads);
    if (!writeArchive(archive, entries, bytes))
    {
        std::fprintf(stderr, "rigvale-artwork: cannot write %s\n", archive.getFullPathName().toRawUTF8());
        return 1;
    }
    if (dump != juce::File())
    {
        dump.createDirectory();
        for (size_t i = 0; i < entries.size(); ++i)
            dump.getChildFile(entries[i].name).replaceWithData(bytes[i].getData(), bytes[i].getSize());
    }
    std::printf("rigvale-artwork: %d entries written to %s\n", static_cast<int>(entries.size()), archive.getFullPathName().toRawUTF8());
    return 0;
}
