// The resource archive: reading the build's archive whole (against reading its file's bytes
// alone, and against the toolkit's own zip reader extracting and keeping every entry; memory
// touched for the first time, one page fault a page, bounds all three), the first request for
// its largest picture (against decoding the same bytes directly; a repeated request comes from
// the image cache), and the artwork generator's whole run (against PNG-encoding the pictures it
// draws, which every run also does). The archive's size is a counter of the load row.
#include "Source/content/RigvaleResourceLoader.h"
#include "tools/artwork/Catalogue.h"

#include "framework/core/FileStreams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <limits>
#include <vector>

namespace
{
const Ostrum::File& archiveFile()
{
    static const Ostrum::File file(Ostrum::String::fromUTF8(RIGVALE_RESOURCE_ARCHIVE));
    return file;
}

/** The toolkit runs for one benchmark at a time: a static one would be shut down after the
    toolkit's own statics are gone. */
using Toolkit = juce::ScopedJuceInitialiser_GUI;

void BM_ArchiveFileRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        Ostrum::HeapBlock<unsigned char> bytes;
        Ostrum::FileInputStream in(archiveFile());
        benchmark::DoNotOptimize(in.readIntoBlock(bytes, std::numeric_limits<int64_t>::max()));
    }
}
BENCHMARK(BM_ArchiveFileRead)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        const RigvaleResourceLoader::Archive archive(archiveFile());
        benchmark::DoNotOptimize(archive.getEntryCount());
    }
    state.counters["entries"] = RigvaleResourceLoader::Archive(archiveFile()).getEntryCount();
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(RIGVALE_RESOURCE_ARCHIVE)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ArchiveLoad)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoadWithToolkitZip(benchmark::State& state)
{
    // Every entry read whole and kept, as the loader keeps them.
    for (auto _ : state)
    {
        juce::ZipFile zip(juce::File(RIGVALE_RESOURCE_ARCHIVE));
        std::vector<juce::MemoryBlock> blocks(static_cast<size_t>(zip.getNumEntries()));
        int64_t total = 0;
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
            if (in != nullptr)
                total += in->readIntoMemoryBlock(blocks[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(total);
        state.counters["read_MB"] = static_cast<double>(total) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ArchiveLoadWithToolkitZip)->Unit(benchmark::kMillisecond);

/** The picture entry with the most pixels. */
juce::String largestPicture()
{
    juce::ZipFile zip(juce::File(RIGVALE_RESOURCE_ARCHIVE));
    juce::String largest;
    int64_t most = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::String name = zip.getEntry(i)->filename;
        if (name.endsWith(".svg"))
            continue;
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        const juce::Image image = juce::ImageFileFormat::loadFrom(*in);
        const int64_t pixels = static_cast<int64_t>(image.getWidth()) * image.getHeight();
        if (pixels > most)
            most = pixels, largest = name;
    }
    return largest;
}

RigvaleResourceLoader& loader()
{
    static RigvaleResourceLoader instance(archiveFile().getParentDirectory());
    return instance;
}

void BM_FirstImageOfTheLargestPicture(benchmark::State& state)
{
    Toolkit toolkit;
    static const juce::String name = largestPicture();
    loader().loadArchive(RigvaleResourceLoader::editorArchiveName());
    for (auto _ : state)
    {
        {
            const juce::Image image = loader().findImage(name);
            benchmark::DoNotOptimize(image.getWidth());
        }
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages(); // the next request decodes again
        state.ResumeTiming();
    }
    state.SetLabel(name.toStdString());
}
BENCHMARK(BM_FirstImageOfTheLargestPicture)->Unit(benchmark::kMillisecond);

void BM_DecodeOfTheLargestPicture(benchmark::State& state)
{
    Toolkit toolkit;
    static const juce::String name = largestPicture();
    const auto* block = loader().loadArchive(RigvaleResourceLoader::editorArchiveName()).find(Ostrum::String::fromUTF8(name.toRawUTF8()));
    for (auto _ : state)
    {
        const juce::Image image = juce::ImageFileFormat::loadFrom(block->getData(), static_cast<size_t>(block->getSize()));
        benchmark::DoNotOptimize(image.getWidth());
    }
}
BENCHMARK(BM_DecodeOfTheLargestPicture)->Unit(benchmark::kMillisecond);

void BM_RepeatedImageOfTheLargestPicture(benchmark::State& state)
{
    Toolkit toolkit;
    static const juce::String name = largestPicture();
    {
        const juce::Image held = loader().findImage(name);
        for (auto _ : state)
            benchmark::DoNotOptimize(loader().findImage(name).getWidth());
    }
    juce::ImageCache::releaseUnusedImages();
}
BENCHMARK(BM_RepeatedImageOfTheLargestPicture);

void BM_GeneratorRun(benchmark::State& state)
{
    Toolkit toolkit;
    const Artwork::Catalogue catalogue = Artwork::fullCatalogue();
    for (auto _ : state)
        for (const auto& entry : catalogue.entries())
            benchmark::DoNotOptimize(entry.make().getSize());
    state.counters["entries"] = static_cast<double>(catalogue.entries().size());
}
BENCHMARK(BM_GeneratorRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeneratorPngEncodingAlone(benchmark::State& state)
{
    Toolkit toolkit;
    std::vector<juce::Image> pictures;
    juce::ZipFile zip(juce::File(RIGVALE_RESOURCE_ARCHIVE));
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (zip.getEntry(i)->filename.endsWith(".png"))
        {
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
            pictures.push_back(juce::ImageFileFormat::loadFrom(*in));
        }
    for (auto _ : state)
        for (const auto& picture : pictures)
        {
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream(picture, out);
            benchmark::DoNotOptimize(out.getDataSize());
        }
}
BENCHMARK(BM_GeneratorPngEncodingAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
