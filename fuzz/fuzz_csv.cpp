// Reads arbitrary bytes as a semicolon-separated table.
#include "framework/core/CSVReader.h"
#include "framework/core/MemoryStreams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ostrum::HeapBlock<unsigned char> bytes;
    bytes.copyFrom(data, static_cast<int64_t>(size));
    Ostrum::MemoryInputStream in(bytes);
    Ostrum::CSVReader reader;
    const Ostrum::Result r = reader.read(in);
    if (r.ok && !in.isExhausted())
        __builtin_trap();
    for (int i = 1; i < reader.rows.getCount(); ++i)
        if (reader.rows[i].values.getCount() != reader.rows[0].values.getCount())
            __builtin_trap(); // every stored row has the first row's cell count
    return 0;
}
