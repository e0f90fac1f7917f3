// Loading the factory core pack's bank: the whole decode (extraction of the one zip entry, JSON
// reading and every preset read on top of the master program, then the sort) against the JSON
// reading of the same text alone in the same run. Compare the Decode figure with its Parse
// neighbour: the difference is the cost of building the presets.
#include "Source/content/MasterProgram.h"
#include "Source/content/RigvaleProfilesManager.h"

#include "framework/core/FileStreams.h"
#include "framework/core/JSON.h"
#include "framework/core/MemoryStreams.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void readCorePackFile(Ostrum::HeapBlock<unsigned char>& bytes)
{
    const std::string path = std::string(RIGVALE_BUILD_DATA_ROOT) + "/Korvane/Rigvale Sola/Traces/Rigvale Sola Core.rvt";
    Ostrum::FileInputStream in(Ostrum::File(Ostrum::String::fromUTF8(path.c_str())));
    in.readIntoBlock(bytes, 1 << 20);
}

void BM_CorePackParse(benchmark::State& state)
{
    Ostrum::HeapBlock<unsigned char> archive;
    readCorePackFile(archive);
    Ostrum::HeapBlock<unsigned char> json;
    Ostrum::MemoryOutputStream out(json);
    if (!RigvaleProfilesManager::extractSingleZipEntry(archive.getData(), archive.getSize(), out))
        state.SkipWithError("the core pack is missing from the build tree's data root");
    const Ostrum::String text = Ostrum::String::fromUTF8Bytes(reinterpret_cast<const char*>(json.getData()), json.getSize());
    for (auto _ : state)
    {
        Ostrum::Variant root;
        benchmark::DoNotOptimize(Ostrum::JSON::parse(text, root).ok);
    }
}
BENCHMARK(BM_CorePackParse)->Unit(benchmark::kMillisecond);

void BM_CorePackDecode(benchmark::State& state)
{
    Ostrum::Program master = MasterProgram::makePlaceholders();
    MasterProgram::fill(master);
    Ostrum::HeapBlock<unsigned char> archive;
    readCorePackFile(archive);
    int presets = 0;
    for (auto _ : state)
    {
        Ostrum::HeapBlock<unsigned char> bytes;
        bytes.copyFrom(archive.getData(), archive.getSize());
        std::unique_ptr<Ostrum::ProgramBank> bank;
        if (RigvaleProfilesManager::decodeBankFile(bytes, master, 20001, bank) != RigvaleProfilesManager::Loaded)
        {
            state.SkipWithError("the core pack does not load");
            break;
        }
        presets = bank->getProgramCount();
    }
    state.counters["presets"] = presets;
}
BENCHMARK(BM_CorePackDecode)->Unit(benchmark::kMillisecond);
} // namespace
