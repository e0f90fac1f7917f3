#include "Source/neural/RadialResponseTable.h"

#include "framework/dsp/FFTConvolver.h"
#include "framework/dsp/Resampling.h"

#include <cmath>
#include <map>

namespace Ostrum
{

int RadialResponseTable::convertedLength(int setLength, float setRate, float unitRate) noexcept
{
    if (unitRate == setRate)
        return setLength;
    const float ratio = unitRate / setRate;
    return static_cast<int>(std::trunc(static_cast<float>(setLength) * ratio)) + 1;
}

std::unique_ptr<const RadialResponseTable> RadialResponseTable::build(const float* const* entries, int entryCount, int length,
                                                                      float setRate, float unitRate, const float* filter)
{
    std::unique_ptr<RadialResponseTable> t(new RadialResponseTable());
    t->unitRate = unitRate;
    t->length = convertedLength(length, setRate, unitRate);
    t->table.resize(static_cast<std::size_t>(entryCount));
    const bool converts = unitRate != setRate;
    if (!converts && filter == nullptr)
    {
        for (int i = 0; i < entryCount; ++i)
            t->table[static_cast<std::size_t>(i)] = entries[i];
        return t;
    }

    // Each filtering starts from silence: a convolver that kept the previous response's input
    // would leak it into the next one.
    std::unique_ptr<FFTConvolver<float, 1>> filterConvolver;
    if (filter != nullptr)
        filterConvolver = std::make_unique<FFTConvolver<float, 1>>(filter, length, 64, 1e-6f);
    std::vector<float> filtered(static_cast<std::size_t>(length));
    const float gain = setRate / unitRate;

    std::map<const float*, std::size_t> converted;
    for (int i = 0; i < entryCount; ++i)
    {
        const float* source = entries[i];
        auto found = converted.find(source);
        if (found == converted.end())
        {
            const float* samples = source;
            if (filterConvolver)
            {
                *filterConvolver = *filterConvolver;
                filterConvolver->process(source, filtered.data(), length);
                samples = filtered.data();
            }
            std::vector<float> out(static_cast<std::size_t>(t->length));
            if (converts)
            {
                resampleBuffer(samples, length, out.data(), t->length, setRate, unitRate);
                for (float& x : out)
                    x *= gain;
            }
            else
            {
                std::copy(samples, samples + length, out.begin());
            }
            t->storage.push_back(std::move(out));
            found = converted.emplace(source, t->storage.size() - 1).first;
        }
        t->table[static_cast<std::size_t>(i)] = t->storage[found->second].data();
    }
    return t;
}

} // namespace Ostrum
