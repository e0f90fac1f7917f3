// Cabinet packages from outside: any archive is read; one that is accepted must play, and play
// finite samples wherever the microphone stands. The zip reader checks every entry's CRC, so
// mutated archives seldom reach the configuration or the responses; two more forms of input
// reach them inside a valid package (the small package of the package tests): an input that
// starts with '{' is its "Config.json", one that starts with "RIFF" one more response, which
// replaces one of its grid's. The dictionary holds the numbers that once got through (1000 dB,
// -1e30 dB, 1e39, NaN, huge counts).

#include "Source/neural/RadialIR4DCabinetProcessor.h"
#include "Source/neural/RigvaleCabinetV2.h"
#include "tests/neural/CabinetPackageFixtures.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void readAndPlay(const uint8_t* data, size_t size)
{
    Ostrum::ZipFile zip;
    zip.openFromMemory(data, size);
    RigvaleCabinetV2 cabinet(zip);
    if (!cabinet.getStatus().ok)
        return;
    Ostrum::RadialIR4DCabinetProcessor processor(*cabinet.getIRSet(), 48000.0f, 400.0f, 0.0f, 0.0f);
    processor.setBlockSize(64);
    std::vector<float> block(64, 0.0f);
    for (float x : { -1.0f, 0.3f, 1.0f })
    {
        std::fill(block.begin(), block.end(), 0.0f);
        block[0] = 1.0f;
        processor.setZValue(0.5f * (x + 1.0f));
        processor.setWValue(0.5f * (1.0f - x));
        processor.setMicPosition(x, -x);
        processor.processMono(block.data(), block.data(), 64);
        for (float y : block)
            check(std::isfinite(y));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace CabinetFixtures;
    const Bytes input(reinterpret_cast<const char*>(data), size);
    Bytes archive;
    if (size > 0 && data[0] == '{')
        archive = zip(smallPackage(input));
    else if (input.compare(0, 4, "RIFF") == 0)
    {
        auto entries = smallPackage();
        entries.emplace_back(responseName(1, 'L', 1, 0), input);
        archive = zip(entries);
    }
    if (archive.empty())
        readAndPlay(data, size);
    else
        readAndPlay(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    return 0;
}
