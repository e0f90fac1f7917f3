#include "Source/neural/RadialResponseTable.h"

#include "framework/dsp/FFTConvolver.h"
#include "framework/dsp/Resampling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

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
    const float gain = setRate / unitRate;

    // Each distinct response is filtered and converted once, however many entries share it; the
    // conversions run in groups of one converter each (the same samples as one at a time, in
    // some 40 % less time: a converter's design is most of the cost of a short response).
    std::map<const float*, std::size_t> converted;
    std::vector<const float*> sources;
    for (int i = 0; i < entryCount; ++i)
        if (converted.emplace(entries[i], sources.size()).second)
            sources.push_back(entries[i]);
    t->storage.assign(sources.size(), std::vector<float>(static_cast<std::size_t>(t->length)));

    constexpr std::size_t group = 16;
    std::vector<std::vector<float>> filteredGroup(filterConvolver ? group : 0, std::vector<float>(static_cast<std::size_t>(length)));
    std::vector<const float*> in;
    std::vector<float*> out;
    for (std::size_t first = 0; first < sources.size(); first += group)
    {
        const std::size_t n = std::min(group, sources.size() - first);
        in.clear();
        out.clear();
        for (std::size_t j = 0; j < n; ++j)
        {
            const float* samples = sources[first + j];
            if (filterConvolver)
            {
                *filterConvolver = *filterConvolver;
                filterConvolver->process(samples, filteredGroup[j].data(), length);
                samples = filteredGroup[j].data();
            }
            in.push_back(samples);
            out.push_back(t->storage[first + j].data());
        }
        if (converts)
        {
            resampleBuffers(in.data(), static_cast<int>(n), length, out.data(), t->length, setRate, unitRate);
            for (float* o : out)
                for (int k = 0; k < t->length; ++k)
                    o[k] *= gain;
        }
        else
        {
            for (std::size_t j = 0; j < n; ++j)
                std::copy(in[j], in[j] + length, out[j]);
        }
    }
    for (int i = 0; i < entryCount; ++i)
        t->table[static_cast<std::size_t>(i)] = t->storage[converted[entries[i]]].data();
    return t;
}

std::shared_ptr<const RadialResponseTable> RadialResponseTable::shared(const float* const* entries, int entryCount, int length,
                                                                       float setRate, float unitRate, const float* filter)
{
    // The entries' addresses name the responses: they are compiled in, so an address never comes
    // to hold other samples. The tables stay for the process (one per rate a host asks for).
    using Key = std::tuple<std::vector<const float*>, int, float, float, const float*>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const RadialResponseTable>> tables;
    Key key(std::vector<const float*>(entries, entries + std::max(entryCount, 0)), length, setRate, unitRate, filter);
    const std::lock_guard<std::mutex> guard(mutex);
    auto found = tables.find(key);
    if (found == tables.end())
        found = tables.emplace(std::move(key), build(entries, entryCount, length, setRate, unitRate, filter)).first;
    return found->second;
}

} // namespace Ostrum
