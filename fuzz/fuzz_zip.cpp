// Opens arbitrary bytes as a zip archive and extracts every entry it lists.
#include "framework/core/MemoryStreams.h"
#include "framework/core/ZipFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ostrum::ZipFile zip;
    zip.openFromMemory(data, size);
    const auto& entries = zip.getEntries();
    for (int i = 0; i <= entries.getCount(); ++i)
    {
        Ostrum::HeapBlock<unsigned char> target;
        Ostrum::MemoryOutputStream out(target);
        const Ostrum::Result r = zip.extractEntry(static_cast<uint32_t>(i), out);
        if (r.ok && static_cast<uint64_t>(target.getSize()) != entries[i]->uncompressedSize)
            __builtin_trap(); // a success always delivers exactly the stated size
    }
    return 0;
}
