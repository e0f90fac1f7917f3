#include "Source/neural/WaveNetKernels.h"

namespace Ostrum
{
namespace WaveNetKernels
{

namespace
{

struct Builds
{
    const Table* tables[3] = {};
    int count = 0;

    Builds() noexcept
    {
        __builtin_cpu_init();
        // __builtin_cpu_supports reports the AVX families only where the system saves their
        // registers too.
        if (const Table* t = avx512Table(); t != nullptr && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma"))
            tables[count++] = t;
        if (const Table* t = avx2Table(); t != nullptr && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            tables[count++] = t;
        tables[count++] = &baselineTable();
    }
};

// Chosen on first use; the layers take their table when they are built, off the audio thread.
const Builds& builds() noexcept
{
    static const Builds chosen;
    return chosen;
}

} // namespace

const Table& best() noexcept { return *builds().tables[0]; }

const Table* const* available(int& count) noexcept
{
    count = builds().count;
    return builds().tables;
}

} // namespace WaveNetKernels
} // namespace Ostrum
