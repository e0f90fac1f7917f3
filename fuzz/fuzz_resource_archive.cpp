// Reads arbitrary bytes as a resource archive and looks entries up: a damaged or truncated archive
// gives entries without bytes or none at all, never more bytes than the archive may hold.
#include "Source/content/RigvaleResourceLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RigvaleResourceLoader::Archive archive(data, static_cast<int64_t>(size));
    int64_t total = 0;
    for (const char* name : { "IndicatorRedLed.png", "IconPower.svg", "IconReset.svg", "FaderBoost.png", "Amp&CabViewDarkMode.png", "" })
        if (const auto* block = archive.find(Ostrum::String::fromUTF8(name)))
        {
            if ((block->getData() == nullptr) != (block->getSize() == 0))
                __builtin_trap(); // a block has storage exactly when it has bytes
            total += block->getSize();
        }
    if (total > RigvaleResourceLoader::Archive::maximumTotalSize * 6 || archive.getEntryCount() < 0)
        __builtin_trap();
    return 0;
}
