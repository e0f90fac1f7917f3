// Cabinet packages from outside: any archive is read; one that is accepted must play.

#include "Source/neural/RadialIR4DCabinetProcessor.h"
#include "Source/neural/RigvaleCabinetV2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ostrum::ZipFile zip;
    zip.openFromMemory(data, size);
    RigvaleCabinetV2 cabinet(zip);
    if (!cabinet.getStatus().ok)
        return 0;
    Ostrum::RadialIR4DCabinetProcessor processor(*cabinet.getIRSet(), 48000.0f, 400.0f, 0.0f, 0.0f);
    processor.setBlockSize(64);
    std::vector<float> block(64, 0.0f);
    block[0] = 1.0f;
    for (float x : { -1.0f, 0.3f, 1.0f })
    {
        processor.setZValue(0.5f * (x + 1.0f));
        processor.setWValue(0.5f * (1.0f - x));
        processor.setMicPosition(x, -x);
        processor.processMono(block.data(), block.data(), 64);
    }
    return 0;
}
